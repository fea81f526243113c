#include "atc/TowerHandoff.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "XPLMProcessing.h"
#include "airport/RouteGeometry.h"
#include "atc/ATCFlowState.h"
#include "atc/AltitudeInstruction.h"
#include "atc/RunwayRadioMessages.h"
#include "base/AircraftProfile.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "flightplan/FlightPlanList.h"
#include "radio/Frequencies.h"

using namespace runwayradio;

namespace {
constexpr int kHandoffId = 882;
constexpr int kSayAgainId = 881;
// Phrases of (callsign, frequency).
constexpr Phrase2 kHandoff[] = {
    {"%s, contact tower on #%s#", false}, {"%s, tower now on #%s#", false},     {"%s, switch to tower on #%s#", false},
    {"Tower on #%s#, %s", true},          {"%s, over to tower on #%s#", false},
};
bool tunedTo(double tuned, double frequency) { return frequency > 0.0 && std::fabs(tuned - frequency) < 0.5; }
}  // namespace

void HandOverTower(pilot* f) {
    f->handOffTo = std::string(f->depFullName) + " tower";
    const std::string mhz = printFrequenciesDecimals(f->departureAirport.towerFrequency);
    const char* cs = f->nomeVolo;
    const char* fq = mhz.c_str();
    char text[512], readback[512];
    WordPhrase(text, kHandoff, 3, 5, cs, fq);
    std::snprintf(readback, sizeof readback, "Contact tower on #%s#, %s.", fq, cs);
    messaggio m = HeldMessage(kHandoffId, text, readback, FrequencyFilterType::GROUND, HandOverTowerReadBack,
                              HandOverTowerSayAgain);
    pipeline.dispatch(f, m, "HandOverTower");
    f->nextFrequencyName = "TOWER";
}

void HandOverTowerReadBack(pilot* f) {
    // A pilot who tuned the tower before reading back is heard there; the readback waiting
    // for Ground's frequency would hold every call on the tower's behind it.
    const double tower = f->departureAirport.towerFrequency;
    const bool onTower = tunedTo(f->actualFrequency, tower);
    messaggio m = Message(0, response, onTower ? FrequencyFilterType::ALL : FrequencyFilterType::GROUND, true);
    pipeline.dispatch(f, m, "HandOverTowerReadBack");
    f->isRadioBusy = 0;
    if (onTower) {
        f->frequenzaObiettivoHandoffOnly = 0.0;
        f->nextFrequencyName.clear();
    } else {
        f->frequenzaObiettivoHandoffOnly = tower;
    }
}

void HandOverTowerSayAgain(pilot* f) {
    messaggio m = Message(kSayAgainId, "", FrequencyFilterType::GROUND, true);
    FormatPilotSayAgain(m, f->nomeVolo);
    m.onProcessed = HandOverTower;
    pipeline.dispatch(f, m, "HandOverTowerSayAgain");
}

bool TowerHandoff_DropWhenOnTower(pilot* f, double tunedKHz) {
    if (!f || f->HandoffTorreComunicato) return false;
    const Parser& dep = f->departureAirport;
    // Where one frequency serves ground and tower the hand-off is heard where it is tuned.
    if (!tunedTo(tunedKHz, dep.towerFrequency) || dep.groundFrequency <= 0.0 || tunedTo(tunedKHz, dep.groundFrequency))
        return false;
    // The pilot who read the hand-off back and tuned the tower before his readback was heard
    // is heard there, as when he tunes it before reading back; the tower takes over.
    if (pipeline.hearAnywhere("HandOverTowerReadBack", FrequencyFilterType::GROUND) > 0) {
        f->frequenzaObiettivoHandoffOnly = 0.0;
        f->nextFrequencyName.clear();
        LogDebug("TowerHandoff", "on the tower's frequency before the hand-off readback was heard: heard there");
        return true;
    }
    // A silent repeat after an unanswered readback is heard anywhere and asks for the readback.
    constexpr int kIds[] = {kHandoffId, kSayAgainId};
    const int removed = pipeline.purgeByMessageIds(kIds, 2, FrequencyFilterType::GROUND);
    if (removed == 0) return false;
    f->frequenzaObiettivoHandoffOnly = 0.0;
    f->nextFrequencyName.clear();
    LogDebug("TowerHandoff", "on the tower's frequency before Ground's hand-off: %d queued message(s) dropped",
             removed);
    return true;
}

// ---- the landing hand-off -------------------------------------------------------------------

namespace {
constexpr int kLandingHandoffId = 610;
constexpr int kLandingSayAgainId = 600;
constexpr double kDefaultTowerKHz = 126850.0;
constexpr float kFinalDescentAboveFt = 3000.0f;
// A 3-degree path climbs 318 ft a nautical mile (6,076 ft x tan 3 degrees); the approach
// clearance allows the aircraft this much above it.
constexpr double kGlidePathFtPerNm = 318.4;
constexpr double kGlidePathMarginFt = 1000.0;
// Within this of the final approach altitude the aircraft counts as down at it.
constexpr double kAtFinalAltitudeFt = 500.0;
// A fix this far or less off the aircraft's heading lies ahead of it.
constexpr float kAheadWithinDeg = 90.0f;

bool instrumentApproach(const pilot* f) {
    return (f->RunwayArrival.landingType == 4 || f->RunwayArrival.landingType == 5) && !f->vfrFlight;
}
int roundUpToHundreds(int feet) { return feet <= 0 ? feet / 100 * 100 : (feet + 99) / 100 * 100; }

// The nautical miles the aircraft will fly to the arrival threshold: to the active plan
// entry, along the entries after it, and from the last of them to the threshold (straight
// there when no entry lies ahead). Entries without a position are passed over.
double routeToThresholdNm(const pilot* f) {
    double lat = f->lat, lon = f->lon, total = 0.0;
    auto leg = [&](double toLat, double toLon) {
        distanceToCoord d;
        CalcolaDistanzaCoordinata(lat, lon, toLat, toLon, &d, 0, nullptr);
        total += d.distance;
        lat = toLat;
        lon = toLon;
    };
    const int size = static_cast<int>(f->FlightPlan.size());
    for (int i = std::max(f->actualFlightPlanIndex, 0); i < size; ++i) {
        const pilot::flightPlanLoc& e = f->FlightPlan[static_cast<std::size_t>(i)];
        if (e.lat != 0.0f || e.lon != 0.0f) leg(e.lat, e.lon);
    }
    leg(f->RunwayArrival.lat, f->RunwayArrival.lon);
    return total;
}
}  // namespace

int Approach_FinalDescentSafeAltitude(const pilot* f) {
    int margin = static_cast<int>(DescentController_GetProfile(f->category)->obstacleClearanceFt) - 500;
    if (margin < 1000) margin = 1000;
    return roundUpToHundreds(f->ostacoloMassimoFt + margin);
}

bool Approach_WithinGlidePathReach(const pilot* f) {
    if (!f || f->vfrFlight) return true;
    const float elevation = f->RunwayArrival.heightft >= 1.0f ? f->RunwayArrival.heightft : f->arrAirportHeightFt;
    const double height = f->alt - elevation;
    // Down at the final approach altitude (or the lowest one clear of the obstacles ahead) the
    // aircraft is as low as it is brought before the clearance, wherever it is.
    const double lowest =
        std::max(static_cast<double>(kFinalDescentAboveFt),
                 static_cast<double>(Approach_FinalDescentSafeAltitude(f)) - static_cast<double>(elevation));
    if (height <= lowest + kAtFinalAltitudeFt) return true;
    double distanceNm = f->distanzaDestinazioneTotale;
    if (f->RunwayArrival.lat != 0.0f || f->RunwayArrival.lon != 0.0f) distanceNm = routeToThresholdNm(f);
    if (distanceNm < 0.0) distanceNm = 0.0;
    return height <= distanceNm * kGlidePathFtPerNm + kGlidePathMarginFt;
}

bool Approach_HeldAfterGoAround(const pilot* f) {
    if (!f || f->cicloMissed == 0) return false;
    const int index = f->actualFlightPlanIndex;
    if (index < 0 || index >= static_cast<int>(f->FlightPlan.size())) return true;
    const pilot::flightPlanLoc& fix = f->FlightPlan[static_cast<std::size_t>(index)];
    if (fix.order < kLegFinal) return true;
    const float bearing = TrueBearing(f->lat, f->lon, fix.lat, fix.lon);
    return GetHeadingDifference(TrueHeadingOf(f), bearing) >= kAheadWithinDeg;
}

namespace {
float arrivalElevationFt(const pilot* f) {
    return f->RunwayArrival.heightft >= 1.0f ? f->RunwayArrival.heightft : f->arrAirportHeightFt;
}

// The final descent to `target` ft becomes the flight's cleared level, given with the landing
// hand-off that follows.
void clearFinalDescent(pilot* f, int target) {
    f->todReached = 1;
    if (atcFlow.phase == ATCPhase::ENROUTE) atcFlow.Transition(ATCPhase::DESCENT);
    f->altezzaDiscesaFeet = target;
    f->clearedFL = target / 100;
    f->lastAnnouncedTargetAlt = target;
    f->nuovaAltitudineAnnunciata = false;
    f->faseDiscesa = 4;
    f->targetAltitudeFt = target;
    f->approachAltitudeFt = target;
    f->lastAltitudeCallTime = XPLMGetElapsedTime();
    f->finalDescentTargetFeet = target;
    AltitudeInstruction_LowerLevelsAhead(f, target);
}

// A visual approach is flown from the pattern height (VFR) or 3,000 ft above the field, and
// never below the lowest altitude clear of the obstacles ahead: an aircraft still higher
// than that, or cleared higher (a short hop still climbing to its cruise level), is given
// that altitude with its clearance. 0 when it needs none.
int visualApproachDescent(const pilot* f) {
    if (f->finalDescentTargetFeet > 0) return 0;
    const float elevation = arrivalElevationFt(f);
    const AircraftCategoryProfile* profile = DescentController_GetProfile(f->category);
    const float above = f->vfrFlight ? static_cast<float>(profile->patternHeightFt) : kFinalDescentAboveFt;
    int target = static_cast<int>(elevation + above) / 100 * 100;
    if (!f->vfrFlight) target = std::max(target, Approach_FinalDescentSafeAltitude(f));
    const float highest = std::max(f->alt, static_cast<float>(f->clearedFL) * 100.0f);
    if (target <= 0 || highest <= static_cast<float>(target + profile->altitudeToleranceFt)) return 0;
    return target;
}
}  // namespace

bool Approach_TryFinalDescentTowerHandoff(pilot* f) {
    if (!f || !instrumentApproach(f) || f->HandoffTorreComunicato || f->ilsAltitudeReached) return false;
    const float elevation = arrivalElevationFt(f);
    const int target = static_cast<int>(elevation + kFinalDescentAboveFt) / 100 * 100;
    if (target <= 0) return false;
    const int safe = Approach_FinalDescentSafeAltitude(f);
    if (target < safe) {
        LogDebugThrottled("finalDescentBlocked", "TowerHandoff",
                          "final descent to %d ft held: below the safe altitude %d ft (obstacle %d ft)", target, safe,
                          f->ostacoloMassimoFt);
        return false;
    }
    f->ilsAltitudeReached = true;
    f->QuotaIntercILSAnnunciata = true;
    clearFinalDescent(f, target);
    HandOverTowerForLanding(f);
    return true;
}

void HandOverTowerForLanding(pilot* f) {
    if (!f) return;
    if (instrumentApproach(f) && !f->ilsAltitudeReached) {
        LogDebug("TowerHandoff", "HandOverTowerForLanding blocked: final instrument altitude not cleared yet");
        return;
    }
    if (!instrumentApproach(f)) {
        const int descent = visualApproachDescent(f);
        if (descent > 0) {
            LogDebug("TowerHandoff", "visual approach from %.0f ft (cleared FL%d): %d ft given with the clearance",
                     static_cast<double>(f->alt), f->clearedFL, descent);
            clearFinalDescent(f, descent);
        }
    }
    Parser& arr = f->arrivalAirport;
    if (arr.towerFrequency <= 0.0) arr.towerFrequency = kDefaultTowerKHz;
    f->handOffTo = f->arrFullName + " tower";
    f->HandoffTorreComunicato = true;
    f->flightPhase = FlightPhase::Landing;
    atcFlow.Transition(ATCPhase::ARRIVAL_TOWER);

    const int type = f->RunwayArrival.landingType;
    const char* approachType = type == 4 ? "ILS" : type == 5 ? "localizer" : "visual";

    // The heading: to the point of the arrival flown to next (an approximation point that turns
    // the aircraft round, the final's interception point, the runway), whatever the approach;
    // straight to the runway only without a plan to follow.
    double toLat = f->RunwayArrival.lat, toLon = f->RunwayArrival.lon;
    const int index = f->actualFlightPlanIndex;
    if (!f->vfrFlight && index >= 0 && index < static_cast<int>(f->FlightPlan.size())) {
        toLat = f->FlightPlan[static_cast<std::size_t>(index)].lat;
        toLon = f->FlightPlan[static_cast<std::size_t>(index)].lon;
    }
    distanceToCoord d;
    CalcolaDistanzaCoordinata(f->lat, f->lon, toLat, toLon, &d, calculateWCA ? 1 : 0, f);
    const float finalHeading = calculateWCA ? d.correctedHeading : d.bearing;
    int heading = static_cast<int>(finalHeading);
    if (!preciseHeading) heading = (heading + 2) / 5 * 5;
    heading = HeadingAsSaid(heading);
    // The turn is the one onto the heading said.
    f->turnDirectionText = GetLeftRightDirectionStringa(f->heading, static_cast<float>(heading));
    const std::string hdg = FormatHeading(heading, 3);
    const bool turn = Heading_IsTurn(f->heading, finalHeading);
    const bool descent = f->finalDescentTargetFeet > 0;
    const std::string level = descent ? Utils_FeetsOrFL(f->finalDescentTargetFeet) : std::string();
    // The final approach altitude is descended to from above; an aircraft already below it is
    // told to climb to it, or, within the category's tolerance, to maintain it.
    const char* verb = "descend to ";
    if (descent && f->alt < static_cast<float>(f->finalDescentTargetFeet)) {
        const int tolerance = DescentController_GetProfile(f->category)->altitudeToleranceFt;
        verb = isClimbOrDescend(static_cast<int>(f->alt), f->finalDescentTargetFeet, 0, tolerance) < 0 ? "climb to "
                                                                                                       : "maintain ";
    }
    const bool onTower = tunedTo(f->actualFrequency, arr.towerFrequency);
    if (onTower) {
        f->frequenzaObiettivoHandoffOnly = 0.0;
        f->nextFrequencyName.clear();
    }
    const std::string mhz = printFrequenciesDecimals(arr.towerFrequency);
    const char* cs = f->nomeVolo;
    const char* rwy = f->RunwayArrival.name;
    const char* dir = f->turnDirectionText.c_str();

    // "[descend to X, ][turn D heading H. ]cleared T runway R approach", the readback
    // starting with a capital.
    std::string lead;
    if (descent) lead = verb + level + (turn ? ", " : ". ");
    if (turn) lead += "turn " + std::string(dir) + " heading #" + hdg + "#. ";
    std::string cleared = std::string("cleared ") + approachType + " runway *" + rwy + "* approach";
    if (!lead.empty()) cleared[0] = 'C';
    std::string said = lead + cleared;
    std::string readback = said;
    readback[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(readback[0])));
    std::string text = std::string(cs) + ", " + said;
    if (onTower) {
        readback += ", " + std::string(cs) + ".";
    } else {
        text += ". Contact tower on #" + mhz + "# when established";
        readback += ". Contact tower on #" + mhz + "#, " + std::string(cs) + ".";
    }
    messaggio m = kEmptyMessage;
    m.id = kLandingHandoffId;
    m.frequencyFilter = FrequencyFilterType::ALL;
    CopyText(m.text, text.c_str());
    CopyText(m.response, readback.c_str());
    m.confirm = true;
    m.onProcessed = HandOverTowerForLandingReadBack;
    m.onSayAgain = HandOverTowerForLandingSayAgain;
    pipeline.dispatch(f, m, "HandOverTowerForLanding");
    if (!onTower) {
        f->frequenzaObiettivoHandoffOnly = arr.towerFrequency;
        f->nextFrequencyName = "TOWER";
    }
}

void HandOverTowerForLandingReadBack(pilot* f) {
    if (!f) return;
    messaggio m = Message(0, response, FrequencyFilterType::ALL, true);
    pipeline.dispatch(f, m, "HandOverTowerForLandingReadBack");
    f->finalDescentTargetFeet = 0;
    f->cicloMissed = 0;
    f->destroyMissedApproach = false;
    f->autoFlyLandingCaptured = false;
    f->isRadioBusy = 0;
}

void HandOverTowerForLandingSayAgain(pilot* f) {
    if (!f) return;
    messaggio m = Message(kLandingSayAgainId, "", FrequencyFilterType::ALL, true);
    FormatPilotSayAgain(m, f->nomeVolo);
    m.onProcessed = HandOverTowerForLanding;
    pipeline.dispatch(f, m, "HandOverTowerForLandingSayAgain");
}
