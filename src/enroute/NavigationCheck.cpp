#include "enroute/NavigationCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "XPLMProcessing.h"
#include "airport/AirportGround.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "airport/CenterFrequencies.h"
#include "airport/RouteGeometry.h"
#include "airport/RunwaySelection.h"
#include "atc/ATCFlowState.h"
#include "atc/ApproachCalls.h"
#include "atc/ApproachHandoff.h"
#include "atc/CenterCalls.h"
#include "atc/ArrivalGround.h"
#include "atc/DialogReconciler.h"
#include "atc/LandingRunwayWatch.h"
#include "atc/TowerArrival.h"
#include "atc/TowerHandoff.h"
#include "atc/UnauthorizedMoves.h"
#include "base/DataRefs.h"
#include "base/FilingState.h"
#include "base/FirstFrameState.h"
#include "base/FixedText.h"
#include "base/FlatEarth.h"
#include "base/GeoConstants.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/TextUtils.h"
#include "base/TickState.h"
#include "enroute/AltitudeController.h"
#include "enroute/ClimbController.h"
#include "enroute/DescentController.h"
#include "enroute/WaypointSequencing.h"
#include "enroute/WeatherDeviation.h"
#include "flightplan/ArrivalPath.h"
#include "flightplan/ArrivalPathPoints.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/ATCPipeline.h"
#include "radio/Frequencies.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "ui/VrWindows.h"
#include "radio/RadioWindows.h"
#include "radio/Speech.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiRecords.h"
#include "taxi/TaxiRoute.h"
#include "traffic/LiveTraffic.h"
#include "ui/MuiWindow.h"

int Data1 = 8;
int Data3 = 8;

namespace {

constexpr const char* kTag = "NaviCheck";
constexpr float kRunInterval = 0.2f;
constexpr float kReminderInterval = 25.0f;
constexpr float kReminderSeconds = 5.0f;
constexpr float kFastTakeoffWindow = 25.0f;
constexpr float kInstructionQuietSeconds = 8.0f;
constexpr float kSectorChangeInterval = 30.0f;
constexpr float kLandingWaitSeconds = 12.0f;
constexpr int kLandedWithinNm = 2;  // on the ground this near the destination (whole miles)
constexpr float kLandingWindowFlagSeconds = 3.0f;
constexpr float kLandedBelowKnots = 60.0f;
constexpr float kMetresPerSecondToKnots = static_cast<float>(geo::kMetresPerSecondToKnots);
constexpr float kTowerHandoffHeightIFR = 200.0f;
constexpr float kTowerHandoffHeightVFR = 100.0f;
constexpr float kMinArrivalDistance = 0.05f;
constexpr float kTodMinNm = 1.0f;
constexpr float kTodMaxNm = 52.0f;
constexpr float kArrivalPathIFR = 80.0f, kArrivalPathVFR = 40.0f;
constexpr float kArrivalLoadIFR = 90.0f, kArrivalLoadVFR = 50.0f;
constexpr float kHoldingPointMaxSpeed = 20.0f;  // m/s
constexpr float kMassReadInterval = 10.0f;
constexpr float kFeetPerMetre = 3.28084f;
constexpr float kElsewhereLookSeconds = 10.0f;

float lastRun = -1.0f;
float lastReminder = 0.0f;
float landingWaitStart = 0.0f;
float lastElsewhereLook = -100.0f;  // when a landing away from the arrival airport was last looked for
Parser elsewhereField;              // the field landed at, while read off the frame
float lastMassRead = -1.0f;
bool frequenzaLibera = false;
NavigationCheckScreens screens;
std::string navDebugText;

bool airborne(const pilot* f) { return f->onGround == 0; }
bool handoffPending(const pilot* f) { return f->frequenzaObiettivoHandoffOnly != 0.0; }
bool tunedTo(double tuned, double frequency) { return frequency > 0.0 && std::fabs(tuned - frequency) < 0.5; }
float approachDistance(const pilot* f) {
    return static_cast<float>(f->vfrFlight ? approachHandoffDistVFR : approachHandoffDistIFR);
}
bool withinApproachDistance(const pilot* f) {
    return !f->arrICAO.empty() && f->distanzaDestinazioneLinear > 0.0f &&
           f->distanzaDestinazioneLinear < approachDistance(f);
}
bool phasePast(const pilot* f, FlightPhase p) { return static_cast<int>(f->flightPhase) > static_cast<int>(p); }

// The six clearance flags of a flight that is treated as cleared in the air.
void treatAsCleared(pilot* f, float now) {
    f->isOnHoldingPoint = f->isPBApproved = f->isEngStartApproved = f->isTaxiingApproved = 1;
    f->clearedToTakeOff = f->isIFRCleared = 1;
    f->vfrFlight = false;
    if (f->orarioDiDecollo == 0.0f) f->orarioDiDecollo = now;
}

void moveTo(pilot* f, FlightPhase phase, ATCPhase flow) {
    f->flightPhase = phase;
    atcFlow.Transition(flow);
}

void handoffReminder(const pilot* f, float now) {
    if (!handoffPending(f) || f->isIFRCleared != 1) {
        lastReminder = now;
        return;
    }
    if (now - lastReminder < kReminderInterval) return;
    lastReminder = now;
    const char* name = f->nextFrequencyName.empty() ? "ATC" : f->nextFrequencyName.c_str();
    char text[128];
    std::snprintf(text, sizeof text, "Contact %s on %s", name,
                  printFrequenciesDecimals(f->frequenzaObiettivoHandoffOnly).c_str());
    // Amber and blinking, apart from the accent colour of other flashes.
    FlashOSDColour(text, kReminderSeconds, 1.0f, 0.75f, 0.1f, true);
}

void keepSpeechTokenAlive() { Speech_KeepTokenAlive(XPLMGetElapsedTime()); }

void fastUnauthorizedTakeoff(pilot* f, float now) {
    if (!airborne(f) || f->clearedToTakeOff != 0 || f->isIFRCleared != 1 || !f->HandoffTorreComunicato) return;
    if (now - f->orarioDiDecollo >= kFastTakeoffWindow) return;
    if (readbackWinIsOpen == 1 || now - f->lastInstructionTime < kInstructionQuietSeconds) {
        LogDebugThrottled("fastTakeoff", kTag, "Unauthorized takeoff suppressed — fast roll during/after readback");
        return;
    }
    // The controller's call, made once per flight: a later run finds it made.
    UnauthorizedTakeoff_Call(f);
}

// Whether the aircraft stands at the destination: within 2 nm (in whole miles) of its
// reference point, or of one of its runway ends. A scenery pack may misplace a runway end,
// and with it the reference point of an airport placed by its first runway: the landing
// on the real runway must still count, or no controller would ever speak again.
bool atDestination(const pilot* f) {
    if (static_cast<int>(f->distanzaDestinazioneLinear) <= kLandedWithinNm) return true;
    for (const Parser::runway& end : f->arrivalAirport.runways)
        if (geo::FlatDistanceNm(f->lat, f->lon, end.lat, end.lon, f->lat) < kLandedWithinNm + 1.0) return true;
    return false;
}

// Stopped on the ground after a take-off, away from the arrival airport.
bool stoppedAwayFromArrival(const pilot* f) {
    return f->onGround == 1 && !f->landedNotified && f->orarioDiDecollo > 0.0f && phasePast(f, FlightPhase::Departure) &&
           f->speed * kMetresPerSecondToKnots < kLandedBelowKnots && !atDestination(f);
}

// The field the aircraft stands at, as the navigation database gives it.
struct FieldStoodAt {
    std::string ident, name;
    float lat = 0.0f, lon = 0.0f, elevationM = 0.0f;
};
bool takeFieldAsArrival(pilot* f, const FieldStoodAt& field, bool groundUnknown);

// On the ground at another airport than the arrival one (the destination's neighbour, or
// back at the departure airport): that field becomes the arrival airport and the runway the
// aircraft rolls on its arrival runway. The landing then goes on as one that field's tower
// was never told of: the tower's word (its ground and frequency, or the way to a parking),
// heard on whatever is tuned, and the taxi-in there. False when the aircraft stands at no
// airport of the index (an off-field landing: looked at again every kElsewhereLookSeconds)
// or at the arrival airport itself.
bool landedAtAnotherField(pilot* f, float now) {
    if (!stoppedAwayFromArrival(f)) return false;
    if (now >= lastElsewhereLook && now - lastElsewhereLook < kElsewhereLookSeconds) return false;
    lastElsewhereLook = now;
    // The field it stands at, with what of it: an airport too large to look at in a frame
    // is looked at in its model, once that has been read off the frame.
    VK::AirportGround::Ground ground = VK::AirportGround::Ground::None;
    const XPLMNavRef ref =
        VK::AirportGround::FindDepartureAirport(static_cast<float>(f->lat), static_cast<float>(f->lon), &ground);
    if (ref == XPLM_NAV_NOT_FOUND || ground == VK::AirportGround::Ground::None) return false;
    char ident[32] = {}, name[256] = {};
    FieldStoodAt field;
    XPLMGetNavAidInfo(ref, nullptr, &field.lat, &field.lon, &field.elevationM, nullptr, nullptr, ident, name, nullptr);
    if (ident[0] == '\0' || f->arrICAO == ident) return false;
    field.ident = ident;
    field.name = name;
    return takeFieldAsArrival(f, field, ground == VK::AirportGround::Ground::Unknown);
}

bool takeFieldAsArrival(pilot* f, const FieldStoodAt& field, bool groundUnknown) {
    const auto entry = IcaoMap.find(field.ident);
    if (entry == IcaoMap.end() || entry->second.path.empty()) return false;
    // A field larger than a frame's share of its file is read off the frame: the aircraft
    // still stopped there, it becomes the arrival on the frame the read lands.
    if (!AptDat_ReadOrWait(elsewhereField, field.ident, entry->second.path, entry->second.offset, f->magneticVariation,
                           "landed elsewhere", [f, field, groundUnknown] {
                               if (stoppedAwayFromArrival(f) && f->arrICAO != field.ident)
                                   takeFieldAsArrival(f, field, groundUnknown);
                           }))
        return false;
    if (elsewhereField.runways.empty()) return false;
    if (groundUnknown &&
        VK::AirportGround::StandsOn(elsewhereField, f->lat, f->lon) == VK::AirportGround::Ground::None) {
        char line[kLogFormatBufferSize];
        std::snprintf(line, sizeof line,
                      "Stopped near %s, on none of its parking positions, runways or taxi routes: not landed there",
                      field.ident.c_str());
        WriteLogLine(line);
        return false;
    }
    const char* ident = field.ident.c_str();
    const char* name = field.name.c_str();
    const float lat = field.lat, lon = field.lon, elevationM = field.elevationM;

    LogInfo(kTag, "Landed at %s (%s), not at the arrival airport %s: %s becomes the arrival airport", ident, name,
            f->arrICAO.c_str(), ident);
    f->arrICAO = ident;
    std::string spoken = name;
    replaceString(spoken, "Intl", "");
    f->arrFullName = spoken;
    f->arrAirportHeightFt = elevationM * kFeetPerMetre;
    f->LatDestino = lat;
    f->LonDestino = lon;
    f->distanzaDestinazioneLinear = 0.0f;
    AptDat_MoveRead(elsewhereField, f->arrivalAirport);  // the parking assignment keeps it
    f->preferedArrRwyID = 0;
    f->todReached = 1;  // arrived, wherever the descent stood

    // The runway rolled on: the end whose centre line and direction suit the aircraft best.
    f->RunwayArrival = pilot::runwayInfo();
    int best = -1;
    double bestScore = 0.0;
    for (int i = 0; i < static_cast<int>(f->arrivalAirport.runways.size()); ++i) {
        const double score = ScoreLandingRunwaySample(f, i, nullptr, nullptr, nullptr, nullptr, f->lat, f->lon,
                                                      TrueHeadingOf(f));
        if (best < 0 || score < bestScore) best = i, bestScore = score;
    }
    const Parser::runway& end = f->arrivalAirport.runways[static_cast<std::size_t>(best)];
    f->RunwayArrival.id = end.number;
    CopyText(f->RunwayArrival.name, sizeof f->RunwayArrival.name, end.name);
    f->RunwayArrival.lat = end.lat;
    f->RunwayArrival.lon = end.lon;
    f->RunwayArrival.heading = end.heading;
    f->RunwayArrival.thresholdMeters = end.displacedThreshold;
    f->RunwayArrival.heightft = f->arrAirportHeightFt;
    f->landingRunwaySampleCount = 0;
    f->landingRunwaySampleNext = 0;
    f->landingRollRunwayEnd = -1;
    f->actualLandingRunwayDetected = false;
    f->landedOnWrongRunway = false;

    // That field's tower was never called, and nothing of the other field's stays due: a
    // hand-off to its tower, its parking.
    f->HandoffTorreComunicato = true;
    f->targetAirportTowerInitialCallDone = 0;
    f->frequenzaObiettivoHandoffOnly = 0.0;
    f->nextFrequencyName.clear();
    f->finalParkingName.clear();
    f->RunwayParking = pilot::runwayInfo();
    AssignArrivalParking(f);
    return true;
}

void landingDetection(pilot* f, float now) {
    landedAtAnotherField(f, now);
    const bool waiting =
        f->onGround == 1 && atDestination(f) && f->todReached == 1 && !f->landedNotified && f->orarioDiDecollo > 0.0f;
    if (!waiting) {
        landingWaitStart = now;
        LogDebugThrottled("landingWait", kTag,
                          "LandingWait: onGround=%d distLinear=%.1f TOD=%d landed=%d speed=%.0fkt takeoffTime=%.0f",
                          f->onGround, static_cast<double>(f->distanzaDestinazioneLinear), f->todReached,
                          f->landedNotified ? 1 : 0, static_cast<double>(f->speed * kMetresPerSecondToKnots),
                          static_cast<double>(f->orarioDiDecollo));
        return;
    }
    const float knots = f->speed * kMetresPerSecondToKnots;
    if (now - landingWaitStart > kLandingWaitSeconds && knots < kLandedBelowKnots) {
        LogDebug(kTag, "LandingDetection: 12s elapsed, speed=%.0fkt < 60kt — marking landed",
                 static_cast<double>(knots));
        f->landedNotified = true;
        f->isTaxiingApproved = f->clearedToTakeOff = 0;
        taxiGuide.clear();
        f->destroyMissedApproach = f->distruggereFinestraTower = true;
        f->clearedToLand = 1;
        SafeDestroyDialogControl();
        // The tower's own vacate call follows a landing it was told of. A pilot who was
        // handed to the tower but never called it landed without clearance, as one never
        // handed over did: the tower answers the landing all the same.
        if (f->HandoffTorreComunicato && f->targetAirportTowerInitialCallDone == 1) {
            LogDebug(kTag,
                     "LandingDetection: normal tower flow — skipping Tower_RunwayVacatedResponse, arrival ground "
                     "flow will handle");
        } else {
            LogDebug(kTag, "LandingDetection: landed without a tower call — calling Tower_RunwayVacatedResponse");
            atcFlow.Transition(ATCPhase::LANDED);
            Tower_RunwayVacatedResponse(f);
        }
    } else if (now - landingWaitStart > kLandingWindowFlagSeconds && !f->destroyMissedApproach) {
        f->destroyMissedApproach = f->distruggereFinestraTower = true;
        SafeDestroyDialogControl();
    }
}

void earlyArrivalSetup(pilot* f, float loadDistance) {
    if (f->RunwayArrival.id != 0 || f->arrICAO.empty() || !phasePast(f, FlightPhase::Departure)) return;
    if (f->distanzaDestinazioneLinear <= 0.0f || f->distanzaDestinazioneLinear >= loadDistance) return;
    if (f->arrivalAirport.runways.empty()) {
        const auto it = IcaoMap.find(f->arrICAO);
        if (it == IcaoMap.end() || it->second.path.empty()) return;
        // A scenery pack's oversized airport is read off the frame: the set-up is done on a
        // later frame, once it is there.
        if (!AptDat_ReadOrWait(f->arrivalAirport, f->arrICAO, it->second.path, it->second.offset,
                               f->magneticVariation, "early arrival set-up", {}))
            return;
        LogDebug(kTag, "Early arrival airport loaded for approach setup");
    }
    if (!f->arrivalAirport.runways.empty()) {
        SetMatchingRunway(f, 0);
        LogDebug(kTag, "Early arrival runway set for approach setup");
    }
}

// A window the user hid with its close box: its simulator window still exists but is no
// longer visible. Its close callback runs, it is destroyed and its open flag cleared. A flag
// without a window is left alone: the readback prompt and the action entry live in the
// radio box and open a window only on request.
void sweepHiddenWindow(MUI_Window& window, int* openFlag) {
    if (openFlag && *openFlag != 1) return;
    if (!openFlag && !window.isOpen) return;
    if (window.windowId == nullptr || XPLMGetWindowIsVisible(window.windowId)) return;
    // In VR the simulator hides every window not moved into the headset: the user closed
    // nothing of such a window.
    if (VrWindows_HiddenByVr(window.windowId)) return;
    if (window.onClose) window.onClose(&window);
    MUI_DestroyWindow(&window);
    if (openFlag) *openFlag = 0;
}

}  // namespace

void NaviCheck_SetScreens(const NavigationCheckScreens& connected) { screens = connected; }

int NaviCheck_FacilityId(const char* facility) {
    static const struct {
        const char* name;
        int id;
    } kIds[] = {{"DELIVERY", 1}, {"GROUND", 2},   {"TOWER", 3}, {"DEPARTURE", 4},
                {"CENTER", 5},   {"APPROACH", 6}, {"ATIS", 8}};
    if (!facility) return 0;
    for (const auto& e : kIds)
        if (std::strcmp(facility, e.name) == 0) return e.id;
    return 0;
}

int NaviCheck_RadioInUse(const pilot* f, float now) {
    if (frequencyBusyUntil == 0.0f) return 0;
    if (now < frequencyBusyUntil) return 1;
    if (!releaseRadioBetweenDialogs && f && f->isRadioBusy != 0) return 1;
    return 0;
}

void NaviCheck_Reset() {
    lastRun = -1.0f;
    lastReminder = 0.0f;
    landingWaitStart = 0.0f;
    lastElsewhereLook = -100.0f;
    elsewhereField = Parser();
    lastMassRead = -1.0f;
    WaypointSequencing_Reset();
}

bool NaviCheck_AnyDialogOpen() {
    return dialogIsOpen == 1 || readbackWinIsOpen == 1 || fileFlightPlanWinIsOpen == 1 || RunwayDialogs_AnyShown();
}

void NaviCheck_SetSwitchCause(char* buffer, std::size_t size, const char* cause) {
    if (buffer && size > 0) CopyText(buffer, size, cause ? cause : "");
}

void NaviCheck_Setup(pilot* f) {
    const int size = static_cast<int>(f->FlightPlan.size());
    if (size > 0) {
        const int was = f->actualFlightPlanIndex;
        if (was < 0) {
            LogDebug(kTag, ">>> MARKER: NaviCheck CLAMPING actualFlightPlanIndex from %i to 0 (fpVecSize=%i)", was,
                     size);
            SetFlightPlanIndex(f, 0, "NaviCheck clamp lower (was <0)");
        } else if (was >= size) {
            LogDebug(kTag, ">>> MARKER: NaviCheck CLAMPING actualFlightPlanIndex from %i to %i (fpVecSize=%i)", was,
                     size - 1, size);
            SetFlightPlanIndex(f, size - 1, "NaviCheck clamp upper (>=size)");
        }
    }
    keepSpeechTokenAlive();
    const float now = XPLMGetElapsedTime();
    // The add-on 737's VNAV and LNAV annunciators, when the aircraft flown publishes them
    // (0 with any other aircraft).
    f->vnavSwitchValue = DataRefs_ReadFloat(ixeg_VNAV);
    f->lnavSwitchValue = DataRefs_ReadFloat(ixeg_LNAV);
    if (lastMassRead < 0.0f || now < lastMassRead || now - lastMassRead >= kMassReadInterval) {
        f->aircraftMassKg = DataRefs_ReadFloat(aircraftWeight, f->aircraftMassKg);
        lastMassRead = now;
    }
    f->windSpeed = cachedWindSpeed;
    f->windHeading = cachedWindHeading;
    f->trueAirSpeed = DataRefs_ReadTrueAirspeed(f->trueAirSpeed, static_cast<float>(f->windHeading),
                                                static_cast<float>(f->windSpeed));
    f->autopilot_state = DataRefs_ReadInt(vNavAutopilotStateRef, f->autopilot_state);
    Data1 = NaviCheck_RadioInUse(f, now);
    Data3 = NaviCheck_FacilityId(f->actualFrequencyName.c_str());
    sweepHiddenWindow(muiDialogControlWin, &dialogIsOpen);
    sweepHiddenWindow(muiReadbackWin, &readbackWinIsOpen);
    sweepHiddenWindow(muiChooseRunwayWin, nullptr);
    sweepHiddenWindow(muiFileFlightPlanWin, &fileFlightPlanWinIsOpen);
    if (screens.serveDialogSearches) screens.serveDialogSearches(f);
    frequenzaLibera = IsFrequencyAvailable();
    showSkipFix = 0;
    if (f->flightPhase == FlightPhase::Departure) {
        const int knots = static_cast<int>(f->trueAirSpeed * kMetresPerSecondToKnots);
        if (knots > f->massimaVelRaggiunta) f->massimaVelRaggiunta = knots;
    }
}

bool NaviCheck_FrequencyHandoffs(pilot* f) {
    const float now = XPLMGetElapsedTime();
    if (airborne(f) && f->clearedToTakeOff == 1 && f->orarioDiDecollo == 0.0f) {
        f->orarioDiDecollo = now;
        LogDebugThrottled("takeoffTime", kTag, "Recovered missing takeoff timestamp while already airborne");
    }
    const bool departure = f->flightPhase == FlightPhase::Departure;
    const int approachNm = static_cast<int>(approachDistance(f));

    // An aircraft that left the ground without clearance while still on a departure airport
    // frequency gets the controller's call for that first (its readback hands it on); only
    // then, or away from those frequencies, is it taken for a plan filed in the air.
    const bool unclearedCallOwed = UnauthorizedTakeoff_Due(f);
    if (isFPFiled == 1 && departure && airborne(f) && f->clearedToTakeOff == 0 && f->isIFRCleared == 0 &&
        frequenzaLibera && !handoffPending(f) && !unclearedCallOwed) {
        const double com1 = DataRefs_ReadInt(actualFrequencyRef);
        if (f->frequenzaCenter != 0.0 && tunedTo(com1, f->frequenzaCenter)) {
            LogInfo(kTag, "In-flight FP filing: already on center freq, need initial call");
            moveTo(f, FlightPhase::Airborne, ATCPhase::DEPARTURE);
            treatAsCleared(f, now);
            return false;
        }
        if (!withinApproachDistance(f)) {
            LogInfo(kTag, "In-flight FP filing detected → triggering Center initial call");
            moveTo(f, FlightPhase::Airborne, ATCPhase::DEPARTURE);
            // Cleared as the flight filed in the air always is: the Center's initial call
            // follows its hand-off.
            treatAsCleared(f, now);
            HandOverCenter(f);
            return true;
        }
        LogInfo(kTag, "In-flight FP filing: SKIP CENTER — within approach distance (%.0fnm < %dnm)",
                static_cast<double>(f->distanzaDestinazioneLinear), approachNm);
        moveTo(f, FlightPhase::Enroute, ATCPhase::ENROUTE);
        treatAsCleared(f, now);
        return false;
    }

    const bool taxiing = departure && f->isTaxiingApproved == 1 && !taxiGuide.empty();
    if (isFPFiled == 1 && airborne(f) && f->clearedToTakeOff == 0 && !taxiing && departure && !handoffPending(f) &&
        withinApproachDistance(f) && frequenzaLibera && !unclearedCallOwed) {
        LogInfo(kTag,
                "SKIP CENTER: aircraft within approach distance (%.0fnm < %dnm) — setting all center+ground flags",
                static_cast<double>(f->distanzaDestinazioneLinear), approachNm);
        moveTo(f, FlightPhase::Enroute, ATCPhase::ENROUTE);
        treatAsCleared(f, now);
        return false;
    }

    const float above = f->vfrFlight ? kTowerHandoffHeightVFR : kTowerHandoffHeightIFR;
    if (frequenzaLibera && departure && f->clearedToTakeOff == 1 && airborne(f) &&
        tunedTo(f->actualFrequency, f->departureAirport.towerFrequency) &&
        f->alt > f->RunwayDeparture.heightft + above && !handoffPending(f) && !f->HandoffTorreComunicato) {
        LogInfo(kTag, "HandOverCenter");
        if (f->orarioDiDecollo == 0.0f) f->orarioDiDecollo = now;
        HandOverCenter(f);
        return true;
    }

    // A flight that cancelled IFR is handed to no further Center sector: it stays with the
    // controller it is tuned to until the arrival's frequencies.
    if (now - static_cast<float>(f->cicloFrequenzaCenter) > kSectorChangeInterval &&
        (f->flightPhase == FlightPhase::Airborne || f->flightPhase == FlightPhase::Enroute) &&
        !f->HandoffTorreComunicato && !f->ifrCancelled && frequenzaLibera) {
        Radio_settaFrequenzaCenter(f);
        if (f->centerCandidateFreq != 0.0 && f->centerCandidateConfirmCount > 1) {
            // The same Center moved off a channel it shared stays what it was (a stand-in or not).
            const bool sameCenter = std::strcmp(f->centerCandidateName, f->nomeFreqCenter) == 0;
            f->frequenzaCenter = f->centerCandidateFreq;
            CopyText(f->nomeFreqCenter, sizeof f->nomeFreqCenter, f->centerCandidateName);
            f->frequenzaCenterIsfake = sameCenter && f->frequenzaCenterIsfake;
            f->centerCandidateFreq = 0.0;
            f->centerCandidateConfirmCount = 0;
            f->centerCandidateName[0] = '\0';
            f->isRadioBusy = 1;
            LogDebug(kTag, "Center sector change CONFIRMED: %s (%.0f) — triggering handoff", f->nomeFreqCenter,
                     f->frequenzaCenter);
            HandOverCenter(f);
            return true;
        }
    }
    return false;
}

bool NaviCheck_ApproachSequence(pilot* f) {
    const float now = XPLMGetElapsedTime();
    if (f->distanzaDestinazioneTotale >= kTodMinNm && f->distanzaDestinazioneTotale <= kTodMaxNm &&
        f->todReached == 0) {
        f->todReached = 1;
        LogDebug(kTag, "TOD REACHED at dist=%dnm alt=%.0fft", f->distanzaDestinazioneTotale,
                 static_cast<double>(f->alt));
    }
    const float pathDistance = f->vfrFlight ? kArrivalPathVFR : kArrivalPathIFR;
    const float loadDistance = f->vfrFlight ? kArrivalLoadVFR : kArrivalLoadIFR;
    earlyArrivalSetup(f, loadDistance);

    const float dist = f->distanzaDestinazioneLinear;
    const double depTower = f->departureAirport.towerFrequency;
    const bool onDepartureTower = depTower > 0.0 && tunedTo(f->actualFrequency, depTower) &&
                                  !f->HandoffTorreComunicato && f->flightPhase < FlightPhase::Approach;
    if (f->vfrFlight && airborne(f) && f->clearedToTakeOff == 1 && f->flightPhase == FlightPhase::Airborne &&
        !handoffPending(f) && !onDepartureTower && !f->arrICAO.empty() && dist >= kMinArrivalDistance &&
        dist <= kArrivalPathVFR) {
        moveTo(f, FlightPhase::Enroute, ATCPhase::ENROUTE);
        if (f->orarioDiDecollo == 0.0f) f->orarioDiDecollo = now;
        LogDebug(kTag, "Short VFR arrival: promoted AIRBORNE -> ENROUTE to unlock arrival path");
    }

    if (!f->emergencyDeclared && f->arrivalState == 0 && frequenzaLibera && dist >= kMinArrivalDistance &&
        dist <= pathDistance && f->informazioniDiAtterraggioComunicate == 0 && phasePast(f, FlightPhase::Airborne) &&
        !f->arrICAO.empty() && f->isRadioBusy == 0) {
        BuildArrivalPath(f);
        if (f->arrivalState == 2) {
            f->informazioniDiAtterraggioComunicate = 1;
            ComunicaInformazioniAtterraggio(f);
            return true;
        }
    }

    // Approach takes the flight once it is within its range, however the route gets there: a
    // route whose last fix lies beyond that range has already moved the flight to its
    // Approach (or, straight to the final, Landing) phase on the arrival's first fix, still
    // talking to Center.
    const float handoffNm = approachDistance(f);
    const double app = f->arrivalAirport.approachFrequency;
    const bool ownApproach = app > 0.0 && app != f->arrivalAirport.towerFrequency;
    const bool arrivalFixes = f->flightPhase == FlightPhase::Approach || f->flightPhase == FlightPhase::Landing;
    const bool withCenter =
        f->flightPhase == FlightPhase::Enroute ||
        (arrivalFixes && ownApproach && !f->HandoffTorreComunicato && f->targetAirportApproachInitialCallDone == 0);
    if (frequenzaLibera && f->informazioniDiAtterraggioComunicate == 1 && dist >= kMinArrivalDistance &&
        dist <= handoffNm && withCenter && !CenterCalls_OnArrivalApproach(f)) {
        LogDebug(kTag, "HandOverApproach trigger MET — checking approach frequency");
        if (ownApproach) {
            HandOverApproach(f);
        } else {
            LogDebug(kTag, "Destination Approach frequency not available — staying with Center until landing handoff");
            moveTo(f, FlightPhase::Approach, ATCPhase::APPROACH);
        }
    }
    return false;
}

void NaviCheck_CheckNavigation(pilot* f) {
    if (!f) return;
    const float now = XPLMGetElapsedTime();
    if (lastRun >= 0.0f && now >= lastRun && now - lastRun < kRunInterval) return;
    lastRun = now;

    DialogReconciler_Tick();
    handoffReminder(f, now);
    if (screens.refreshPanels) screens.refreshPanels(f);
    if (!navDebugText.empty()) StampaDebug("Nav", navDebugText.c_str());
    NaviCheck_Setup(f);
    LiveTraffic_AmbientDispatch(f);
    // The distance to the destination before the hand-offs: a plan just filed in the air is
    // taken as near or far by where the aircraft is now.
    if (isFPFiled == 1 && f->LatDestino != 0.0f && f->LonDestino != 0.0f) {
        distanceToCoord d;
        CalcolaDistanzaCoordinata(f->lat, f->lon, f->LatDestino, f->LonDestino, &d, calculateWCA ? 1 : 0, f);
        f->distanzaDestinazioneLinear = d.distance;
    }
    if (NaviCheck_FrequencyHandoffs(f) || isFPFiled != 1) return;
    fastUnauthorizedTakeoff(f, now);
    landingDetection(f, now);
    if (NaviCheck_ApproachSequence(f)) return;
    DescentController_Update(f);
    AltitudeController_Update(f);
    ClimbController::Tick(f);
    WeatherDeviation_Tick(f);
    VfrPatternDebug_Render(f);
    if (!f->FlightPlan.empty()) NaviCheck_SequenceWaypoints(f);
}

namespace {

// How near a painted hold-short bar of the departure runway (nm) an aircraft stands that
// holds short there: its reference point lies up to a long fuselage's length behind the bar.
constexpr double kAtHoldShortBarNm = 0.05;

// Whether the aircraft within the radius of its departure runway's end has reached that
// runway's holding point, which never lies across another runway from it. With a departure
// route, the holding point is the route's end (its hold-short point), reached once every
// runway the route crosses before it has been reported vacated. Before the taxi clearance,
// where the airport paints hold-short bars for the runway, the aircraft stands at one of
// them (or on a runway), the straight way there meeting no runway: a stand or tie-down near
// the runway's end is no holding point when the taxiways lead there only across or along
// another runway. Elsewhere the end's radius alone tells it.
bool holdingPointReached(pilot* f) {
    if (!f->taxiPoints.empty()) {
        const pilot::linePoint& end = f->taxiPoints.back();
        if (!(TaxiDistanceNm(f->lat, f->lon, end.lat, end.lon) < holdingPointRadius)) return false;
        for (const pilot::runwayCrossing& c : f->runwayCrossings)
            if (!c.isTakeoffRunwayEntry && !c.vacatedReported) return false;
        return true;
    }
    if (f->isTaxiingApproved != 0 || f->startedOnRunway) return true;
    switch (DepartureTaxi_HoldShortBarReach(f, std::min<double>(kAtHoldShortBarNm, holdingPointRadius))) {
    case HoldShortBarReach::None:
    case HoldShortBarReach::Near:
        return true;
    case HoldShortBarReach::Far:
        break;
    }
    return DetectAircraftOnRunway(f).found;
}

}  // namespace

void CheckIsOnHoldingPoint(pilot* f) {
    if (!f || f->speed >= kHoldingPointMaxSpeed || f->flightPhase != FlightPhase::Departure || f->engineRunning != 1)
        return;
    if (!f->sidSelezionata && manualChooseSID) return;
    if (f->RunwayDeparture.id == 0) {
        navDebugText = "CheckIsOnHoldingPoint: Pista non definita";
        return;
    }
    distanceToCoord d;
    CalcolaDistanzaCoordinataMini(f->lat, f->lon, f->RunwayDeparture.lat, f->RunwayDeparture.lon, &d, f);
    if ((d.distance < holdingPointRadius && holdingPointReached(f)) || TaxiPathfinding_AtIntersectionDepartureEnd(f)) {
        if (f->isOnHoldingPoint == 0)
            LogDebug(kTag, "Vorlane:isOnHoldingPoint 0→1 (dist=%.3f < radius=%.3f)", static_cast<double>(d.distance),
                     static_cast<double>(holdingPointRadius));
        f->isOnHoldingPoint = f->isPBApproved = f->isTaxiingApproved = 1;
        TaxiPathfinding_CompleteTakeoffRunwayEntryAtReadyPoint(f);
        CheckHoldingPointTowerHandoff(f);
    } else {
        f->isOnHoldingPoint = 0;
    }
}

void CheckHoldingPointTowerHandoff(pilot* f) {
    if (!f || f->speed >= kHoldingPointMaxSpeed || f->flightPhase != FlightPhase::Departure || f->engineRunning != 1)
        return;
    if ((!f->sidSelezionata && manualChooseSID) || f->isOnHoldingPoint != 1) return;
    if (f->onGround != 1 || f->isIFRCleared != 1 || f->clearedToTakeOff != 0) return;
    const Parser& dep = f->departureAirport;
    if (dep.towerFrequency <= 0.0) return;
    if (tunedTo(f->actualFrequency, dep.towerFrequency)) {
        // A hand-off that reached the queue after the pilot had tuned the tower.
        TowerHandoff_DropWhenOnTower(f, f->actualFrequency);
        return;
    }
    FrequencyFilterType tuned = FrequencyFilterType::NONE;
    SetFrequencyFilter(tuned, FreqFilterFromString(f->actualFrequencyName));
    const bool withGround = tuned == FrequencyFilterType::GROUND || tunedTo(f->actualFrequency, dep.groundFrequency) ||
                            dep.groundFrequency <= 0.0;
    if (!withGround) return;
    distanceToCoord d;
    CalcolaDistanzaCoordinataMini(f->lat, f->lon, f->RunwayDeparture.lat, f->RunwayDeparture.lon, &d, f);
    if (d.distance >= holdingPointRadius && !TaxiPathfinding_AtIntersectionDepartureEnd(f)) return;
    const int ci = f->currentCrossingIndex;
    if (ci >= 0 && ci < static_cast<int>(f->runwayCrossings.size())) {
        const pilot::runwayCrossing& c = f->runwayCrossings[static_cast<std::size_t>(ci)];
        if (!c.vacatedReported && (!c.isTakeoffRunwayEntry || c.crossingCleared || c.trafficHold)) {
            LogDebugThrottled("towerHandoffCrossing", kTag, "tower handoff deferred: active crossing ci=%d", ci);
            return;
        }
    }
    const bool dialogs = NaviCheck_AnyDialogOpen();
    if (!handoffPending(f) && f->isRadioBusy == 0 && !dialogs && pipeline.isEmpty() && readbackWinIsOpen == 0) {
        LogDebug(kTag, "deferred tower handoff firing at holding point (dist=%.3f)", static_cast<double>(d.distance));
        HandOverTower(f);
        return;
    }
    LogDebugThrottled(
        "towerHandoffWait", kTag,
        "tower handoff deferred at holding point: dist=%.3f busy=%d handoff=%.0f dialogs=%d pipe=%d wait=%d",
        static_cast<double>(d.distance), f->isRadioBusy, f->frequenzaObiettivoHandoffOnly, dialogs ? 1 : 0,
        pipeline.size(), readbackWinIsOpen);
}
