#include "enroute/AltitudeController.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XPLMProcessing.h"
#include "airport/RouteGeometry.h"
#include "atc/ATCFlowState.h"
#include "atc/CenterCalls.h"
#include "atc/NavigationCheckCalls.h"
#include "base/AircraftProfile.h"
#include "base/Altimeter.h"
#include "base/DeveloperMode.h"
#include "base/FixedText.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "flightplan/FlightPlanList.h"
#include "radio/ATCPipeline.h"
#include "radio/DialogueState.h"
#include "radio/PlayOut.h"
#include "radio/RadioState.h"
#include "windows/FrequencySelector.h"

int16_t expedite = 0;
bool requestedFLChange = false;

namespace {
constexpr const char* kTag = "ControlloAltitudine";
constexpr const char* kMonitorTag = "AltitudeController";

constexpr AutoFlyAltitudeMonitorProfile kPhaseProfiles[6] = {
    {600.0f, 120.0f, true},  // DEPARTURE
    {400.0f, 150.0f, true},  // ENROUTE
    {500.0f, 90.0f, true},   // ARRIVAL
    {400.0f, 70.0f, true},   // APPROACH
    {0.0f, 0.0f, false},     // FINAL
    {0.0f, 0.0f, false},     // HANDOFF
};

constexpr float kSampleSeconds = 5.0f;
constexpr float kLowVspeedCheckSeconds = 60.0f;
constexpr int kLowVspeedChecks = 3;
constexpr float kImmediateCorrectionFt = 2000.0f;
constexpr float kMinMonitorAltFt = 1500.0f;

int phaseNumber(const pilot* f) { return static_cast<int>(f->flightPhase); }

bool sameFrequency(double a, double b) { return a > 0.0 && std::fabs(a - b) < 0.5; }

// Vertical speed that counts as converging on the cleared level, by category.
float minConvergingFpm(int category) {
    switch (category) {
        case LIGHT:
            return 350.0f;
        case HEAVY:
        case SUPER:
            return 900.0f;
        default:
            return 700.0f;
    }
}

std::string spokenLevel(int feet) { return Utils_FeetsOrFL(feet); }

bool insidePlan(const pilot* f, int index) { return index >= 0 && index < static_cast<int>(f->FlightPlan.size()); }

// The level of a plan entry in feet; 0 for none or no entry.
int fixLevelFt(const pilot* f, int index) {
    if (!insidePlan(f, index)) return 0;
    const int fl = f->FlightPlan[static_cast<size_t>(index)].fl;
    return fl > 0 ? fl * 100 : 0;
}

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
    m.busy = isSpeechActivated ? static_cast<int>(std::strlen(m.text)) / 7 : 3 + std::rand() % 3;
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
    if (!preciseHeading) {
        heading = (heading + 2) / 5 * 5;
        f->turnDirectionText = GetLeftRightDirectionStringa(f->heading, static_cast<float>(heading));
    }
    const int delta = static_cast<int>(std::fabs(f->heading - static_cast<float>(heading)));
    const std::string fix = insidePlan(f, f->actualFlightPlanIndex)
                                ? f->FlightPlan[static_cast<size_t>(f->actualFlightPlanIndex)].name
                                : "";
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
    if (f->todReached == 1) return first({D, CL, F, P});
    if (f->todReached != 0) return first({F, CL, P});
    if (CL <= 0) return first({F, P});
    if (f->nuovaAltitudineAnnunciata) {
        const int M = F > CL ? F : CL;
        return (altFt <= M || altFt >= P) ? M : CL;
    }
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
    const bool correction =
        errorDelta >= 1 && errorDelta <= 3 * tolerance && !f->nuovaAltitudineAnnunciata && f->belowAbove <= 20;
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
        pre = kPreambles[std::rand() % 5];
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
            S = std::rand() % 2 == 0 ? "check your altitude, assigned level is " + T + ", climb and maintain"
                                     : "you are " + std::to_string(errorDelta) +
                                           " feet below your clearance altitude, climb and maintain";
            R = "climbing to";
            expedite = static_cast<int16_t>(expedite + 1);
        } else {
            S = std::rand() % 5 == 0 ? "climb now to" : "climb to";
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
            S = std::rand() % 2 == 0 ? "check your altitude, assigned level is " + T + ", descend and maintain"
                                     : "you are " + std::to_string(errorDelta) +
                                           " feet above your clearance altitude, descend and maintain";
            R = "descending to";
            expedite = static_cast<int16_t>(expedite + 1);
        } else {
            static const char* const kVerbs[] = {"descend to", "descend and maintain", "descend now to"};
            S = kVerbs[std::rand() % 3];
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
            const std::string X = direction == 0 ? spokenLevel(A / 100 * 100) : T;
            FormatMessageText(m, "%s, cruise altitude %s approved, %s %s", CS.c_str(), P.c_str(), S.c_str(), X.c_str());
            std::snprintf(m.response, sizeof m.response, "cruise altitude %s approved, %s %s, %s", P.c_str(), R.c_str(),
                          X.c_str(), CS.c_str());
        }
        worded = true;
    }
    if (!worded && direction > 0 && (!hasNext || nextLevel == activeLevel) && activeLevel / 100 < transLevelFLArr &&
        f->alt > static_cast<float>(transLevelFLArr * 100)) {
        const std::string altimeter = printAltimeter(true);
        FormatMessageText(m, "%s, descend to %s, %s, transition level #%i#", CS.c_str(), T.c_str(), altimeter.c_str(),
                          transLevelFLArr);
        std::snprintf(m.response, sizeof m.response, "descend to %s, %s, transition level #%i#, %s", T.c_str(),
                      altimeter.c_str(), transLevelFLArr, CS.c_str());
        worded = true;
    }
    if (!worded && hasNext) {
        const int r = std::rand();
        const bool expectable =
            nextLevel > 0 && ((target < nextLevel && direction < 0) || (nextLevel < target && direction > 0));
        if (expedite < 5 && !requestedFLChange && r % 15 == 1 && f->todReached != 1 && nextLevel != activeLevel &&
            expectable) {
            const std::string N = spokenLevel(nextLevel);
            const std::string& Nx = f->FlightPlan[static_cast<size_t>(fixIndex + 1)].name;
            if (std::rand() % 2 == 0 && !Nx.empty())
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
    queueInstruction(f, m, target);
}

int activeLegOrder(const pilot* f) {
    if (!insidePlan(f, f->actualFlightPlanIndex)) return 2;
    return f->FlightPlan[static_cast<size_t>(f->actualFlightPlanIndex)].order;
}

void setReason(pilot* f, const char* format, ...) VORLANE_PRINTF_FORMAT(2, 3);
void setReason(pilot* f, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    f->altMonitorReason = text;
}

void showOnDebugOverlay(const pilot* f, float delta, float cooldownLeft) {
    if (!developerDEBUG) return;
    char line[256];
    const float now = XPLMGetElapsedTime();
    std::snprintf(line, sizeof line, "[ALT CTRL] %s  clearedFL=%d", AltitudeController_PhaseName(f->altMonitorPhase),
                  f->clearedFL);
    StampaDebug("Altitude", line);
    std::snprintf(line, sizeof line, "Target: %.0fft  Current: %.0fft", f->clearedFL * 100.0, double(f->alt));
    StampaDebug("Altitude", line);
    std::snprintf(line, sizeof line, "Delta: %+.0fft  Trend: %.1fft/s", double(delta), double(f->deltaTrend));
    StampaDebug("Altitude", line);
    std::snprintf(line, sizeof line, "Converging: %s  vSpeed: %.0ffpm", f->convergingToLevel ? "yes" : "no",
                  double(f->vSpeed));
    StampaDebug("Altitude", line);
    std::snprintf(line, sizeof line, "Cooldown: %.0fs  Reason: %s", double(cooldownLeft), f->altMonitorReason.c_str());
    StampaDebug("Altitude", line);
    std::snprintf(line, sizeof line, "SIDtop: FL%d  CruiseIssued: %s  Cat: %s", f->sidTopFL,
                  f->cruiseClimbIssued ? "yes" : "no", DescentController_CategoryName(f->category));
    StampaDebug("Altitude", line);
    std::snprintf(line, sizeof line, "LowVspeedCount: %d/3  LastCheck: %.0fs ago", f->lowVspeedCount,
                  f->lowVspeedLastCheck > 0.0f ? double(now - f->lowVspeedLastCheck) : 0.0);
    StampaDebug("Altitude", line);
}

// The SID fix (leg order 1 or 2) with the lowest level above the cleared one; -1 for none.
int nextStepClimbFix(const pilot* f) {
    const int floor = f->clearedFL > 0 ? f->clearedFL : 0;
    int best = -1;
    for (size_t i = 0; i < f->FlightPlan.size(); ++i) {
        const pilot::flightPlanLoc& e = f->FlightPlan[i];
        if (e.order > 2 || e.fl <= floor) continue;
        if (best < 0 || e.fl < f->FlightPlan[static_cast<size_t>(best)].fl) best = static_cast<int>(i);
    }
    return best;
}
}  // namespace

AutoFlyAltitudeMonitorPhase AltitudeController_ClassifyPhase(int legOrder) {
    switch (legOrder) {
        case 0:
        case 1:
            return ALT_MON_DEPARTURE;
        case 2:
            return ALT_MON_ENROUTE;
        case 3:
            return ALT_MON_ARRIVAL;
        case 4:
            return ALT_MON_APPROACH;
        case 5:
            return ALT_MON_FINAL;
        default:
            return ALT_MON_HANDOFF;
    }
}

const char* AltitudeController_PhaseName(int phase) {
    static const char* const kNames[] = {"DEPARTURE", "ENROUTE", "ARRIVAL", "APPROACH", "FINAL", "HANDOFF"};
    return phase >= 0 && phase <= 5 ? kNames[phase] : "UNKNOWN";
}

const AutoFlyAltitudeMonitorProfile* AltitudeController_GetProfile(int phase) {
    const unsigned index = static_cast<unsigned>(phase);
    return &kPhaseProfiles[index > 5u ? 5u : index];
}

void AltitudeController_ResetCooldown(pilot* flight) {
    if (flight) flight->lastAltitudeCallTime = XPLMGetElapsedTime();
}

void ControlloAltitudine(pilot* flight, int withHeading) {
    if (!flight) return;
    buildInstruction(flight, withHeading, flight->actualFlightPlanIndex);
}

void AltitudeController_Update(pilot* f) {
    if (!f || phaseNumber(f) < 1 || f->clearedToLand == 1 || f->onGround == 1) return;
    const float now = XPLMGetElapsedTime();
    const int order = activeLegOrder(f);
    f->altMonitorPhase = AltitudeController_ClassifyPhase(order);
    const AutoFlyAltitudeMonitorProfile* row = AltitudeController_GetProfile(f->altMonitorPhase);
    if (f->sidTopFL == 0 && f->clearedFL > 0) {
        f->sidTopFL = f->clearedFL;
        f->lastFixOrder = order;
    }

    const float delta = f->alt - static_cast<float>(f->clearedFL * 100);
    const float minFpm = minConvergingFpm(f->category);
    f->convergingToLevel = (delta < 0.0f && f->vSpeed > minFpm) || (delta > 0.0f && f->vSpeed < -minFpm);

    if (now - f->lastDeltaSampleTime >= kSampleSeconds || now < f->lastDeltaSampleTime) {
        f->deltaRing[f->deltaRingIndex % 6] = std::fabs(delta);
        f->deltaRingIndex = (f->deltaRingIndex + 1) % 6;
        f->lastDeltaSampleTime = now;
        const float newest = f->deltaRing[(f->deltaRingIndex + 5) % 6];
        const float oldest = f->deltaRing[f->deltaRingIndex];
        f->deltaTrend = oldest > 1.0f ? (newest - oldest) / 25.0f : 0.0f;
    }
    const float cooldownEnd = f->lastAltitudeCallTime + row->callIntervalS;
    showOnDebugOverlay(f, delta, cooldownEnd > now ? cooldownEnd - now : 0.0f);

    if (!row->monitorActive) {
        setReason(f, "[phase %s: inactive — no altitude monitoring in this phase]",
                  AltitudeController_PhaseName(f->altMonitorPhase));
        return;
    }
    if (!IsFrequencyAvailable()) {
        setReason(f, "[freq unavailable — waiting for frequency to free up before issuing altitude call]");
        return;
    }
    if (readbackWinIsOpen) {
        setReason(f, "[readback window open — pilot busy with readback, altitude call suppressed]");
        return;
    }
    if (f->frequenzaObiettivoHandoffOnly != 0.0) {
        setReason(f, "[freq change pending (target=%d) — waiting for tune before altitude call]",
                  static_cast<int>(f->frequenzaObiettivoHandoffOnly));
        return;
    }
    if (f->isRadioBusy || pipeline.isWaitingForConfirm()) {
        setReason(f, "[radio busy (isRadioBusy=%d waitConfirm=%d) — altitude call suppressed]", f->isRadioBusy,
                  pipeline.isWaitingForConfirm() ? 1 : 0);
        return;
    }
    const int phase = phaseNumber(f);
    if (phase < 1 || phase > 3) {
        setReason(f, "[flight phase %d not in {AIRBORNE, ENROUTE, APPROACH} — altitude call suppressed]", phase);
        return;
    }
    if (f->alt < kMinMonitorAltFt) {
        setReason(f, "[alt %.0fft < 1500ft AGL — too low, altitude monitoring suppressed]", double(f->alt));
        return;
    }

    if (f->lastFixOrder == 1 && order == 2 && !f->cruiseClimbIssued) {
        f->cruiseClimbIssued = true;
        f->lastFixOrder = 2;
        if (f->clearedFL >= f->plannedFL || f->alt >= static_cast<float>(f->plannedFL * 100) - row->toleranceFt) {
            setReason(f, "[order 1→2: SID complete, clearedFL=%d plannedFL=%d alt=%.0f — already at cruise, no call]",
                      f->clearedFL, f->plannedFL, double(f->alt));
            return;
        }
        setReason(f, "[order 1→2: SID complete, clearedFL=%d < cruiseFL=%d — climb to cruise issued]", f->clearedFL,
                  f->plannedFL);
        f->nuovaAltitudineAnnunciata = true;
        f->clearedFL = f->plannedFL;
        expedite = 0;
        ControlloAltitudine(f, 0);
        return;
    }
    f->lastFixOrder = order;

    const float absDelta = std::fabs(delta);
    const bool inCooldown = now < cooldownEnd;
    auto cooldownReason = [&]() {
        setReason(f, "[cooldown: %.0fs elapsed of %.0fs interval — waiting before next call]",
                  double(now - f->lastAltitudeCallTime), double(row->callIntervalS));
    };
    if ((f->altMonitorPhase == ALT_MON_DEPARTURE || f->altMonitorPhase == ALT_MON_ENROUTE) && f->todReached == 0 &&
        !f->FlightPlan.empty() && absDelta < row->toleranceFt) {
        const int step = nextStepClimbFix(f);
        if (step >= 0) {
            if (inCooldown) {
                cooldownReason();
                return;
            }
            // The step's fix is handed to the instruction builder as its fix: the active
            // fix itself never changes, so the route seen by the other controllers and the
            // weather monitor stays as it is.
            f->nuovaAltitudineAnnunciata = true;
            LogDebug(kMonitorTag, "SID step-climb to FL%d at %s", f->FlightPlan[static_cast<size_t>(step)].fl,
                     f->FlightPlan[static_cast<size_t>(step)].name.c_str());
            buildInstruction(f, 0, step);
            return;
        }
    }
    if (absDelta < row->toleranceFt) {
        expedite = 0;
        setReason(f, "[delta %.0fft < tol %.0fft — at level FL%d, no correction needed]", double(absDelta),
                  double(row->toleranceFt), f->clearedFL);
        return;
    }
    const char* side = delta < 0.0f ? "below" : "above";
    if (f->convergingToLevel) {
        setReason(f, "[%.0fft %s FL%d, vSpeed %.0ffpm %s > min %.0ffpm — converging, call suppressed]",
                  double(absDelta), side, f->clearedFL, double(f->vSpeed), delta < 0.0f ? "climbing" : "descending",
                  double(minFpm));
        f->lowVspeedCount = 0;
        f->lowVspeedLastCheck = 0.0f;
        return;
    }
    if (absDelta <= kImmediateCorrectionFt) {
        if (inCooldown) {
            cooldownReason();
            return;
        }
        if (f->lowVspeedLastCheck == 0.0f || now - f->lowVspeedLastCheck >= kLowVspeedCheckSeconds) {
            f->lowVspeedCount += 1;
            f->lowVspeedLastCheck = now;
        }
        if (f->lowVspeedCount < kLowVspeedChecks) {
            setReason(f,
                      "[not converging but lowVspeedCount=%d/3 — waiting for 3 consecutive 60s checks before "
                      "correction]",
                      f->lowVspeedCount);
            return;
        }
        f->lowVspeedCount = 0;
        f->lowVspeedLastCheck = 0.0f;
    } else if (inCooldown && f->lastAnnouncedTargetAlt == f->clearedFL * 100) {
        // A large deviation is corrected at once, but the same correction is not repeated
        // on every check: once said, it waits for the interval like any other call.
        cooldownReason();
        return;
    }
    setReason(f, "[delta %+.0fft %s FL%d > tol %.0fft, vSpeed %.0ffpm < min %.0ffpm — correction issued]",
              double(delta), side, f->clearedFL, double(row->toleranceFt), double(f->vSpeed), double(minFpm));
    buildInstruction(f, 0, f->actualFlightPlanIndex, true);
}
