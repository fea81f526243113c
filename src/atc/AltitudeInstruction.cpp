#include "atc/AltitudeInstruction.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XPLMNavigation.h"
#include "XPLMProcessing.h"
#include "airport/FmsProgramming.h"
#include "airport/RouteGeometry.h"
#include "atc/ATCFlowState.h"
#include "atc/ApproachCalls.h"
#include "atc/CenterCalls.h"
#include "atc/HeadingInstruction.h"
#include "base/AircraftProfile.h"
#include "base/Altimeter.h"
#include "base/FixedText.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "flightplan/FlightPlanList.h"
#include "radio/ATCPipeline.h"
#include "radio/DialogueState.h"
#include "radio/PlayOut.h"
#include "traffic/ClearanceChannel.h"
#include "traffic/TrafficProviderReaders.h"

int16_t expedite = 0;
bool requestedFLChange = false;

int AltitudeInstruction_FixLevelFt(const pilot* f, int index) {
    if (!f || index < 0 || index >= static_cast<int>(f->FlightPlan.size())) return 0;
    const pilot::flightPlanLoc& fix = f->FlightPlan[static_cast<size_t>(index)];
    // The runway's point carries the field's elevation: where the wheels touch, not a level.
    if (fix.order == kLegRunway) return 0;
    return fix.fl > 0 ? fix.fl * 100 : 0;
}

namespace {
constexpr const char* kTag = "ControlloAltitudine";

int phaseNumber(const pilot* f) { return static_cast<int>(f->flightPhase); }

bool sameFrequency(double a, double b) { return a > 0.0 && std::fabs(a - b) < 0.5; }

std::string spokenLevel(int feet) { return Utils_FeetsOrFL(feet); }

bool insidePlan(const pilot* f, int index) { return index >= 0 && index < static_cast<int>(f->FlightPlan.size()); }

int fixLevelFt(const pilot* f, int index) { return AltitudeInstruction_FixLevelFt(f, index); }

// The message's facility, id and readback handlers; false when it must not be sent. The
// instruction proper (changePhase) may move the flight to the approach phase; the
// radar-contact call without a fix never does and takes the approach form only once the
// approach initial call is done.
bool chooseFacility(pilot* f, messaggio& m, bool changePhase) {
    bool approachForm = false;
    if (CenterCalls_OnArrivalApproach(f)) {
        if (f->targetAirportApproachInitialCallDone == 0) {
            LogDebug(kTag, changePhase ? "CallVectoring SKIP: on approach freq but initial call not done yet"
                                       : "ControlloAlt SKIP: on approach freq but initial call not done yet");
            return false;
        }
        approachForm = changePhase || f->targetAirportApproachInitialCallDone == 1;
    } else {
        approachForm = phaseNumber(f) > 2 && (changePhase || f->targetAirportApproachInitialCallDone == 1);
    }
    if (!approachForm) {
        m.id = 520;
        SetFrequencyFilter(m.frequencyFilter, FrequencyFilterType::CENTER);
        m.onProcessed = CenterInitialCallReadback;
        m.onSayAgain = CenterInitialCallSayAgain;
        LogDebug(kTag, "Assigning center frequency to %s, flightPhase: %i", f->nomeFreqCenter, phaseNumber(f));
        return true;
    }
    m.id = 525;
    SetFrequencyFilter(m.frequencyFilter, CenterCalls_ArrivalHasOwnApproach(f) ? FrequencyFilterType::APPROACH
                                                                               : FrequencyFilterType::CENTER);
    m.onProcessed = ApproachInitialCallReadback;
    m.onSayAgain = ApproachInitialCallSayAgain;
    if (changePhase && phaseNumber(f) < 3) {
        f->flightPhase = FlightPhase::Approach;
        atcFlow.Transition(ATCPhase::APPROACH);
    }
    LogDebug(kTag, "Assigning approach frequency to %s, flightPhase: %i", f->nomeFreqCenter, phaseNumber(f));
    return true;
}

void queueInstruction(pilot* f, messaggio& m, int target) {
    f->isRadioBusy = 1;
    radioBusySince = XPLMGetElapsedTime();
    m.confirm = true;
    m.isPilot = false;
    m.speak = 1;
    CopyText(m.src, sizeof m.src, kTag);
    f->lastAnnouncedTargetAlt = target;
    pipeline.enqueue(m);
    const int slot = VFT_LookupSlotByCallsign(f->nomeVolo);
    if (slot >= 0) Clearance_PublishAltitude(slot, static_cast<float>(target), 0.0f, 0);
}

// No active fix: a radar-contact call with the cleared (or planned) level.
void radarContactWithoutFix(pilot* f) {
    const int level = f->clearedFL > 0 ? f->clearedFL * 100 : f->plannedFL * 100;
    if (level > 0 && f->lastAnnouncedTargetAlt == level) {
        LogDebug(kTag, "ControlloAlt SKIP (no-WP): already announced, not repeating");
        return;
    }
    messaggio m = kEmptyMessage;
    if (level > 0) {
        const int tolerance = DescentController_GetProfile(f->category)->altitudeToleranceFt;
        const int dir = isClimbOrDescend(static_cast<int>(f->alt), level, 0, tolerance);
        // The verb follows the aircraft: a level above it is climbed to, one below descended to.
        const char* verb = dir < 0 ? "climb and maintain" : dir > 0 ? "descend and maintain" : "maintain";
        const std::string t = spokenLevel(level);
        FormatMessageText(m, "%s, radar contact, %s %s.", f->nomeVolo, verb, t.c_str());
        std::snprintf(m.response, sizeof m.response, "%c%s %s, %s.",
                      static_cast<char>(std::toupper(static_cast<unsigned char>(verb[0]))), verb + 1, t.c_str(),
                      f->nomeVolo);
    } else {
        FormatMessageText(m, "%s, radar contact.", f->nomeVolo);
        std::snprintf(m.response, sizeof m.response, "Radar contact, %s.", f->nomeVolo);
    }
    m.busy = isSpeechActivated ? static_cast<int>(std::strlen(m.text)) / 7 : 3 + Random_Draw() % 3;
    if (!chooseFacility(f, m, false)) return;
    PrintDebug(kTag, "ControlloAltitudine: no waypoints, generating radar contact with altitude");
    queueInstruction(f, m, level);
}

// The heading part "<instruction>, " or empty.
std::string headingPart(pilot* f, bool* requested) {
    if (f->autopilotaAttivo) {
        LogDebug(kTag, "ControlloAltitudine - silencing heading because autopilot");
        *requested = false;
        return "";
    }
    CalcolaHeadingError(f);
    if (f->headingError < 2.5f) {
        *requested = false;
        return "";
    }
    int heading = static_cast<int>(f->headingToTarget);
    if (!preciseHeading) heading = (heading + 2) / 5 * 5;
    heading = HeadingAsSaid(heading);
    if (!preciseHeading) {
        f->turnDirectionText = GetLeftRightDirectionStringa(f->heading, static_cast<float>(heading));
    }
    // The turn the short way round: 355 to 005 is ten degrees, not 350.
    const int delta = static_cast<int>(GetHeadingDifference(f->heading, static_cast<float>(heading)));
    // Only a fix of the navigation data is named; a point the arrival is built of is not.
    const bool named = insidePlan(f, f->actualFlightPlanIndex) &&
                       FlightPlanLeg_NamesAFix(f->FlightPlan[static_cast<size_t>(f->actualFlightPlanIndex)].order);
    const std::string fix = named ? f->FlightPlan[static_cast<size_t>(f->actualFlightPlanIndex)].name : "";
    char text[128] = {}, readback[128] = {};
    BuildHeadingInstruction(text, readback, f->turnDirectionText.c_str(), FormatHeading(heading, 3).c_str(), delta,
                            fix.c_str());
    const float now = XPLMGetElapsedTime();
    f->lastInstructionTime = now;
    f->lastCenterExchangeTime = now;
    if (text[0] == '\0') {
        *requested = false;
        return "";
    }
    return std::string(text) + ", ";
}

// The target level in feet, from the active fix (fixIndex), the cleared, planned and
// descent levels.
int chooseTarget(pilot* f, int fixIndex, int altFt) {
    const int F = fixLevelFt(f, fixIndex);
    const int CL = f->clearedFL > 0 ? f->clearedFL * 100 : 0;
    const int P = f->plannedFL > 0 ? f->plannedFL * 100 : 0;
    const int D = f->altezzaDiscesaFeet;
    auto first = [](std::initializer_list<int> values) {
        for (int v : values)
            if (v > 0) return v;
        return 0;
    };
    if (f->todReached == 1) {
        // Past the top of descent the plan's own levels are no longer climbed to: with neither
        // a descent target nor a cleared level (a plan filed close to the destination) the
        // aircraft keeps the level it holds: the hundred feet nearest, as it reports it (one
        // a hair below 2000 ft holds 2000 ft, not 1900).
        const int target = first({D, CL, F, P});
        if (D <= 0 && CL <= 0 && target > altFt && altFt > 0) return (altFt + 50) / 100 * 100;
        return target;
    }
    if (f->todReached != 0) return first({F, CL, P});
    if (CL <= 0) return first({F, P});
    if (f->nuovaAltitudineAnnunciata) {
        const int M = F > CL ? F : CL;
        return (altFt <= M || altFt >= P) ? M : CL;
    }
    // On the arrival (a STAR or later fix) the route's level never takes the flight higher
    // than it is cleared: the climb ended with the en-route legs.
    const bool arrivalFix = insidePlan(f, fixIndex) && f->FlightPlan[static_cast<size_t>(fixIndex)].order >= kLegStar;
    if (F > CL && arrivalFix) return CL;
    if (F > 0 && (phaseNumber(f) > 2 || F >= CL) && (F >= altFt || altFt >= P)) return F;
    if (F > 0 && F < CL && phaseNumber(f) <= 2)
        LogDebug(kTag, "ControlloAlt target: monotonic climb guard keeps clearedFL %d over lower route target %dft",
                 f->clearedFL, F);
    return CL;
}

// The instruction for the fix at fixIndex (the active one, or a step climb's fix).
// controllerCorrection: the altitude controller's correction of an aircraft off its cleared level.
// Its level is usually the one already announced: it is said again only in a correction's own
// words (check your altitude, or the expedite that follows those checks), never as the plain
// instruction repeated.
void buildInstruction(pilot* f, int withHeading, int fixIndex, bool controllerCorrection = false) {
    const bool ifrWaiting = !f->vfrFlight && f->clearedToTakeOff == 1 && phaseNumber(f) < 2 &&
                            !CenterCalls_OnArrivalApproach(f) && f->frequenzaCenter != 0.0 &&
                            !sameFrequency(f->actualFrequency, f->frequenzaCenter);
    if (f->vfrFlight && phaseNumber(f) < 2 && !CenterCalls_OnArrivalApproach(f) && f->clearedToTakeOff == 1 &&
        !f->HandoffTorreComunicato) {
        const double tower = f->departureAirport.towerFrequency;
        if (tower != 0.0 && sameFrequency(f->actualFrequency, tower) && f->frequenzaObiettivoHandoffOnly == 0.0) {
            LogDebug(kTag,
                     "ControlloAltitudine VFR initial — still on departure Tower, waiting for Tower->Center handoff");
            return;
        }
        LogDebug(kTag, "ControlloAltitudine VFR initial — using normal Center response path");
    }
    if (ifrWaiting) {
        LogDebug(
            kTag,
            "ControlloAltitudine IFR initial — waiting for Tower->Center handoff/tune before CENTER altitude response");
        return;
    }
    if (!insidePlan(f, fixIndex)) {
        radarContactWithoutFix(f);
        return;
    }

    bool headingRequested = withHeading == 1;
    const std::string H = headingRequested ? headingPart(f, &headingRequested) : std::string();

    const int A = static_cast<int>(f->alt);
    f->vertDiff = std::abs(static_cast<int>(f->alt / 100.0f) - f->plannedFL);
    const int target = chooseTarget(f, fixIndex, A);
    const int tolerance = DescentController_GetProfile(f->category)->altitudeToleranceFt;
    int delta = std::abs(A - target);
    if (delta > 100) delta = delta / 100 * 100;
    f->errorDelta = static_cast<int16_t>(delta);
    const int direction = isClimbOrDescend(A, target, f->vertDiff, tolerance);

    const int errorDelta = f->errorDelta;
    // On its way to the target: the level it flies to (and reports on a first call) is the
    // target, and it climbs or descends toward it at the category's converging rate at least.
    const float converging = AircraftCategory_ConvergingFpm(f->category);
    const bool onItsWay = InitialCall_Levels(f).targetFt == target &&
                          ((direction < 0 && f->vSpeed >= converging) || (direction > 0 && f->vSpeed <= -converging));
    // A small deviation from a level already given is a correction whatever asks for the call,
    // unless the aircraft is on its way to it (a first contact passing a level for the one it
    // was cleared to is told that level in the plain words); the altitude controller's
    // correction, given only to an aircraft it found not converging, is one however large the
    // deviation, when the target is the level the aircraft was cleared to (an aircraft
    // thousands of feet off it is told so, not left there); a new target is a new instruction
    // in the plain words.
    const bool correction = errorDelta >= 1 && (controllerCorrection || !onItsWay) &&
                            (errorDelta <= 3 * tolerance || (controllerCorrection && target == f->clearedFL * 100)) &&
                            !f->nuovaAltitudineAnnunciata && f->belowAbove <= 20;
    // The corrections' wording: a check-your-altitude phrase, or the first expedite after such checks.
    const bool correctionWording =
        direction != 0 && (expedite >= 5 ? f->belowAbove > 0 && !requestedFLChange : correction);
    if (!(controllerCorrection && correctionWording) && !firstCallToThisCenter && !requestedFLChange &&
        !headingRequested && !f->nuovaAltitudineAnnunciata && target > 0 && target == f->lastAnnouncedTargetAlt) {
        LogDebug(kTag, "ControlloAlt SKIP: already announced targetAlt %d dir=%d, not repeating", target, direction);
        return;
    }

    std::string pre;
    if (firstCallToThisCenter) {
        static const char* const kPreambles[] = {"radar contact, ", "radar contact, ", "identified, ", "roger, ", ""};
        pre = kPreambles[Random_Draw() % 5];
    }

    const std::string T = spokenLevel(target);
    std::string S, R;
    if (direction < 0) {
        if (f->emergencyDeclared) {
            LogDebug(kTag, "returning from controllaltitudine as CLIMB on EMERGENCY");
            return;
        }
        if (expedite >= 5) {
            S = requestedFLChange ? "cleared to climb" : "expedite climb to";
            f->belowAbove = 0;
        } else if (requestedFLChange) {
            S = R = "climb to";
            f->belowAbove = 0;
            expedite = 0;
        } else if (correction) {
            f->belowAbove += 1;
            S = Random_Draw() % 2 == 0 ? "check your altitude, assigned level is " + T + ", climb and maintain"
                                       : "you are " + std::to_string(errorDelta) +
                                             " feet below your clearance altitude, climb and maintain";
            R = "climbing to";
            expedite = static_cast<int16_t>(expedite + 1);
        } else {
            S = Random_Draw() % 5 == 0 ? "climb now to" : "climb to";
            R = "climbing to";
            f->nuovaAltitudineAnnunciata = false;
            f->belowAbove = 0;
        }
        if (expedite < 5 && firstCallToThisCenter) S = "climb to";
    } else if (direction > 0) {
        if (expedite >= 5) {
            if (requestedFLChange) {
                S = "descend to";
            } else {
                S = "expedite descent to";
                R = "expediting descent to";
            }
            f->belowAbove = 0;
        } else if (requestedFLChange) {
            S = "descend to";
            f->belowAbove = 0;
            requestedFLChange = false;
        } else if (correction) {
            f->belowAbove += 1;
            S = Random_Draw() % 2 == 0 ? "check your altitude, assigned level is " + T + ", descend and maintain"
                                       : "you are " + std::to_string(errorDelta) +
                                             " feet above your clearance altitude, descend and maintain";
            R = "descending to";
            expedite = static_cast<int16_t>(expedite + 1);
        } else {
            static const char* const kVerbs[] = {"descend to", "descend and maintain", "descend now to"};
            S = kVerbs[Random_Draw() % 3];
            R = "descending to";
            f->nuovaAltitudineAnnunciata = false;
            f->belowAbove = 0;
        }
    } else {
        S = "maintain";
        R = "maintaining";
        f->belowAbove = 0;
        expedite = 0;
    }
    if (R.empty()) R = S;

    messaggio m = kEmptyMessage;
    const int activeLevel = fixLevelFt(f, fixIndex);
    const bool hasNext = insidePlan(f, fixIndex + 1);
    const int nextLevel = hasNext ? fixLevelFt(f, fixIndex + 1) : 0;
    const std::string CS = f->nomeVolo;
    bool worded = false;
    if (requestedFLChange) {
        const std::string P = spokenLevel(f->plannedFL * 100);
        if (f->plannedFL * 100 == activeLevel) {
            FormatMessageText(m, "%s, %s%s %s", CS.c_str(), H.c_str(), S.c_str(), P.c_str());
            std::snprintf(m.response, sizeof m.response, "%s%s %s, %s", H.c_str(), R.c_str(), P.c_str(), CS.c_str());
        } else {
            // Maintaining: the level flown, to the nearest hundred feet (18,998 ft is FL190).
            const std::string X = direction == 0 ? spokenLevel((A + 50) / 100 * 100) : T;
            FormatMessageText(m, "%s, cruise altitude %s approved, %s %s", CS.c_str(), P.c_str(), S.c_str(), X.c_str());
            std::snprintf(m.response, sizeof m.response, "cruise altitude %s approved, %s %s, %s", P.c_str(), R.c_str(),
                          X.c_str(), CS.c_str());
        }
        worded = true;
    }
    // A correction of a deviation keeps its own words: the transition level goes with a
    // descent given, not with the aircraft told back to it.
    if (!worded && direction > 0 && !correctionWording && (!hasNext || nextLevel == activeLevel) &&
        activeLevel / 100 < transLevelFLArr && f->alt > static_cast<float>(transLevelFLArr * 100)) {
        const std::string altimeter = printAltimeter(true);
        FormatMessageText(m, "%s, descend to %s, %s, transition level #%i#", CS.c_str(), T.c_str(), altimeter.c_str(),
                          transLevelFLArr);
        std::snprintf(m.response, sizeof m.response, "descend to %s, %s, transition level #%i#, %s", T.c_str(),
                      altimeter.c_str(), transLevelFLArr, CS.c_str());
        worded = true;
    }
    if (!worded && hasNext) {
        const int r = Random_Draw();
        const bool expectable =
            nextLevel > 0 && ((target < nextLevel && direction < 0) || (nextLevel < target && direction > 0));
        if (expedite < 5 && !requestedFLChange && r % 15 == 1 && f->todReached != 1 && nextLevel != activeLevel &&
            expectable) {
            const std::string N = spokenLevel(nextLevel);
            const pilot::flightPlanLoc& next = f->FlightPlan[static_cast<size_t>(fixIndex + 1)];
            const std::string Nx = FlightPlanLeg_NamesAFix(next.order) ? next.name : std::string();
            if (Random_Draw() % 2 == 0 && !Nx.empty())
                FormatMessageText(m, "%s, %s%s %s, expect %s by #%s#", CS.c_str(), H.c_str(), S.c_str(), T.c_str(),
                                  N.c_str(), Nx.c_str());
            else
                FormatMessageText(m, "%s, %s%s %s, expect %s", CS.c_str(), H.c_str(), S.c_str(), T.c_str(), N.c_str());
            std::snprintf(m.response, sizeof m.response, "%s%s %s, expect %s, %s.", H.c_str(), R.c_str(), T.c_str(),
                          N.c_str(), CS.c_str());
            worded = true;
        }
    }
    if (!worded) {
        FormatMessageText(m, "%s, %s%s%s %s", CS.c_str(), pre.c_str(), H.c_str(), S.c_str(), T.c_str());
        std::snprintf(m.response, sizeof m.response, "%s%s %s, %s.", H.c_str(), R.c_str(), T.c_str(), CS.c_str());
    }

    m.busy = isSpeechActivated ? static_cast<int>(std::strlen(m.text)) / 7 : 3;
    m.speak = 1;
    // Nothing is committed for an instruction that is not sent.
    if (!chooseFacility(f, m, true)) return;

    f->nuovaAltitudineAnnunciata = false;
    requestedFLChange = false;
    f->clearedFL = target / 100;
    firstCallToThisCenter = false;
    AltitudeController_ResetCooldown(f);
    if (direction > 0) AltitudeInstruction_LowerLevelsAhead(f, target);
    if (direction < 0) AltitudeInstruction_RaiseLevelsAhead(f, target);
    queueInstruction(f, m, target);
}
}  // namespace

namespace {
// The FMS entry plan index i was written to, when it is a navaid entry: entries written as
// a position carry no altitude, so only a navaid entry's level can change.
bool navaidFmsEntry(pilot* flight, int i, int* entry, XPLMNavRef* ref, int* altitude) {
    *entry = FmsEntryForPlanIndex(flight, i);
    if (*entry <= 0 || *entry >= XPLMCountFMSEntries()) return false;
    XPLMNavType type = xplm_Nav_Unknown;
    float lat = 0.0f, lon = 0.0f;
    XPLMGetFMSEntryInfo(*entry, &type, nullptr, ref, altitude, &lat, &lon);
    return *ref != XPLM_NAV_NOT_FOUND;
}
}  // namespace

void AltitudeInstruction_LowerLevelsAhead(pilot* flight, int targetFt) {
    if (!flight || targetFt <= 0) return;
    auto& plan = flight->FlightPlan;
    for (int i = std::max(flight->actualFlightPlanIndex, 0); i < static_cast<int>(plan.size()); ++i) {
        pilot::flightPlanLoc& e = plan[static_cast<size_t>(i)];
        int level = targetFt / 100;
        if (e.order < kLegStar || e.order == kLegRunway || e.fl <= level) continue;
        if (e.restT == '+' && e.rest > level) level = e.rest;
        if (level >= e.fl) continue;
        LogDebug(kTag, "%s: level FL%d down to FL%d with the descent cleared", e.name.c_str(), e.fl, level);
        e.fl = level;
        if (!enableFmcProgramming) continue;
        int entry = 0, altitude = 0;
        XPLMNavRef ref = XPLM_NAV_NOT_FOUND;
        if (navaidFmsEntry(flight, i, &entry, &ref, &altitude) && altitude > level * 100)
            XPLMSetFMSEntryInfo(entry, ref, level * 100);
    }
}

void AltitudeInstruction_RaiseLevelsAhead(pilot* flight, int targetFt) {
    if (!flight || targetFt <= 0) return;
    auto& plan = flight->FlightPlan;
    for (int i = std::max(flight->actualFlightPlanIndex, 0); i < static_cast<int>(plan.size()); ++i) {
        pilot::flightPlanLoc& e = plan[static_cast<size_t>(i)];
        if (e.order != kLegSid && e.order != kLegEnroute) break;
        int level = targetFt / 100;
        if (e.restT == '-' && e.rest > 0 && e.rest < level) level = e.rest;
        if (e.fl <= 0 || e.fl >= level) continue;
        LogDebug(kTag, "%s: level FL%d up to FL%d with the climb cleared", e.name.c_str(), e.fl, level);
        e.fl = level;
        if (!enableFmcProgramming) continue;
        int entry = 0, altitude = 0;
        XPLMNavRef ref = XPLM_NAV_NOT_FOUND;
        if (navaidFmsEntry(flight, i, &entry, &ref, &altitude) && altitude > 0 && altitude < level * 100)
            XPLMSetFMSEntryInfo(entry, ref, level * 100);
    }
}

int AltitudeInstruction_TargetFt(pilot* flight) {
    if (!flight) return 0;
    return chooseTarget(flight, flight->actualFlightPlanIndex, static_cast<int>(flight->alt));
}

void AltitudeController_ResetCooldown(pilot* flight) {
    if (flight) flight->lastAltitudeCallTime = XPLMGetElapsedTime();
}

void ControlloAltitudine(pilot* flight, int withHeading) {
    if (!flight) return;
    buildInstruction(flight, withHeading, flight->actualFlightPlanIndex);
}

void ControlloAltitudineAt(pilot* flight, int withHeading, int fixIndex, bool controllerCorrection) {
    if (!flight) return;
    buildInstruction(flight, withHeading, fixIndex, controllerCorrection);
}
