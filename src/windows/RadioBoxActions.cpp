#include "windows/RadioBoxActions.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "atc/ApproachHandoff.h"
#include "atc/RunwayCrossingExchange.h"
#include "atc/TakeoffClearance.h"
#include "atc/TowerArrival.h"
#include "autofly/AutoFlyServices.h"
#include "base/DeveloperMode.h"
#include "base/FilingState.h"
#include "base/FixedText.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "radio/DialogueState.h"
#include "radio/RadioBoxExchanges.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "taxi/TaxiRoute.h"
#include "taxi/TaxiSearch.h"
#include "ui/Theme.h"
#include "windows/FileFlightPlanForm.h"
#include "windows/FrequencySelector.h"
#include "windows/RadioBox.h"

int lookForSID = 0;

namespace {

constexpr const char* kTag = "RadioBoxActions";

// Counts the action entries built; a ground initial call remembers the entry it was
// pressed on, so a second press of the same entry (a double click, the handoff key
// right after a click) makes no second call.
unsigned actionEntryGeneration = 0;
unsigned groundCallGeneration = 0;
bool groundCallMade = false;

bool departureContext(const pilot& f) {
    return !f.HandoffTorreComunicato && static_cast<int>(f.flightPhase) < 1 && f.targetRunwayVacated == 0 &&
           f.clearedToLand == 0;
}

bool arrivalGroundContext(const pilot& f) {
    return f.HandoffTorreComunicato && f.onGround == 1 && f.targetRunwayVacated == 1 && !f.serviceTerminated;
}

bool sidReady(const pilot& f) { return f.sidSelezionata || lookForSID == 0; }

bool onArrivalGround(const pilot& f) {
    const Parser& a = f.arrivalAirport;
    if (a.groundFrequency != 0.0) return actualFrequency == a.groundFrequency;
    return a.towerFrequency != 0.0 && actualFrequency == a.towerFrequency;
}

// A crossed runway whose vacating is still to be reported.
bool vacatedReportDue(pilot& f, const pilot::runwayCrossing& c) {
    return c.crossingCleared && c.runwayVacated && !c.vacatedReported &&
           (!TaxiPathfinding_TakeoffRunwayEntryReportsReady(&f, c) ||
            TaxiPathfinding_TakeoffRunwayEntryReportsVacatedAtPad(&f, c));
}

bool validCrossing(const pilot& f, int index) {
    return index >= 0 && index < static_cast<int>(f.runwayCrossings.size());
}

// Whether a taxi node lies ahead of the nose, so the aircraft can taxi out forward.
bool canTaxiForward(pilot& f) {
    std::vector<int> nodes;
    cercaTaxiPiuVicina(f.lat, f.lon, 0.05f, &f, &nodes);
    for (int n : nodes) {
        const auto& node = f.departureAirport.puntiTaxi[static_cast<size_t>(n)];
        distanceToCoord dc;
        CalcolaDistanzaCoordinataMini(f.lat, f.lon, static_cast<float>(node.lat), static_cast<float>(node.lon), &dc,
                                      &f);
        float diff = std::fabs(std::fmod(f.heading - dc.bearing + 540.0f, 360.0f) - 180.0f);
        if (dc.distance > 0.005 && diff < 60.0f) return true;
    }
    return false;
}

// The clearance may be requested: the frequency is free. The action entry being rebuilt
// is already erased, so it does not count as an open dialog here.
bool frequencyFreeForClearance() {
    const int saved = dialogIsOpen;
    dialogIsOpen = 0;
    const bool free = IsFrequencyAvailable();
    dialogIsOpen = saved;
    return free;
}

// Returns false when the departure side ended the choice ("finish").
bool chooseDepartureButtons(DialogueEntry& e, pilot& f) {
    if (!f.isIFRCleared) {
        // Before the clearance only the clearance itself can be requested, and only
        // once: start-up and push-back wait for the clearance.
        if (!f.isIFRRequested && frequencyFreeForClearance() && sidReady(f)) {
            char label[64];
            std::snprintf(label, sizeof label, "Request %s Clearance", f.vfrFlight ? "VFR" : "IFR");
            DialogueEntry_AddButton(e, label, kTagClearance);
            return false;
        }
        return true;
    }
    if (f.isEngStartApproved == 0) {
        if (sidReady(f) && f.clearedToTakeOff == 0 && f.onGround == 1) {
            DialogueEntry_AddButton(e, "Request engine startup", kTagEngineStartup);
            DialogueEntry_AddButton(e, "Request engine startup and pushback", kTagStartupAndPushback);
        }
        return true;
    }
    if (!sidReady(f)) return true;
    if (f.isPBApproved == 0) {
        if (f.isOnHoldingPoint == 1 || f.onGround != 1) return true;
        if (f.isTaxiingApproved == 0 && f.isOnHoldingPoint == 0) {
            if (canTaxiForward(f)) {
                DialogueEntry_AddButton(e, "Request taxi", kTagTaxi);
                DialogueEntry_AddButton(e, "Request pushback", kTagPushback);
            } else {
                DialogueEntry_AddButton(e, "Request pushback", kTagPushback);
                DialogueEntry_AddButton(e, "Request taxi", kTagTaxi);
            }
        } else {
            DialogueEntry_AddButton(e, "Request pushback", kTagPushback);
        }
    } else if (f.isTaxiingApproved == 0 && f.isOnHoldingPoint == 0 && f.onGround == 1) {
        DialogueEntry_AddButton(e, "Request taxi", kTagTaxi);
    }
    return true;
}

void chooseCrossingButton(DialogueEntry& e, pilot& f) {
    if (f.runwayCrossings.empty() || !validCrossing(f, f.currentCrossingIndex)) return;
    const pilot::runwayCrossing& c = f.runwayCrossings[static_cast<size_t>(f.currentCrossingIndex)];
    if (!DialogControl_CrossingRequestable(f, c, "cross_button_wait_stop", "hide crossing button")) return;
    char label[64];
    std::snprintf(
        label, sizeof label,
        TaxiPathfinding_TakeoffRunwayEntryReportsReady(&f, c) ? "Request runway entry %s" : "Request cross runway %s",
        c.name.c_str());
    DialogueEntry_AddButton(e, label, kTagCrossRunway);
}

bool crossingOpenAhead(pilot& f) {
    if (!validCrossing(f, f.currentCrossingIndex)) return false;
    const pilot::runwayCrossing& c = f.runwayCrossings[static_cast<size_t>(f.currentCrossingIndex)];
    return !c.vacatedReported &&
           (!c.isTakeoffRunwayEntry || TaxiPathfinding_TakeoffRunwayEntryReportsReady(&f, c) || c.trafficHold);
}

// Erases the action entry and marks the dialog closed.
void erase() {
    RadioBox_EraseActionEntries();
    dialogIsOpen = 0;
}

void callGround(pilot& f) {
    if (groundCallMade && groundCallGeneration == actionEntryGeneration) {
        LogDebug(kTag, "ground initial call already made from this entry; press ignored");
        return;
    }
    groundCallMade = true;
    groundCallGeneration = actionEntryGeneration;
    Ground_InitialCall(&f);
}

}  // namespace

int DialogControl_FirstVacatedReportDue(pilot& f) {
    if (f.currentCrossingIndex < 0) return -1;
    for (int i = f.currentCrossingIndex; i < static_cast<int>(f.runwayCrossings.size()); ++i)
        if (vacatedReportDue(f, f.runwayCrossings[static_cast<size_t>(i)])) return i;
    return -1;
}

double DialogControl_CrossingStopDistance(pilot& f, const pilot::runwayCrossing& c) {
    double best = -1.0;
    auto consider = [&](double lat, double lon) {
        if (lat == 0.0 && lon == 0.0) return;
        const double d = distanzaCoordinataM(f.lat, f.lon, lat, lon);
        if (best < 0.0 || d < best) best = d;
    };
    if (c.guideIndex >= 0 && c.guideIndex < static_cast<int>(taxiGuide.size()))
        consider(taxiGuide[static_cast<size_t>(c.guideIndex)].lat, taxiGuide[static_cast<size_t>(c.guideIndex)].lon);
    if (c.routeIndex >= 0 && c.routeIndex < static_cast<int>(f.taxiPoints.size()))
        consider(f.taxiPoints[static_cast<size_t>(c.routeIndex)].lat,
                 f.taxiPoints[static_cast<size_t>(c.routeIndex)].lon);
    consider(c.holdShortLat, c.holdShortLon);
    return best;
}

bool DialogControl_CrossingRequestable(pilot& f, const pilot::runwayCrossing& c, const char* waitKey,
                                       const char* waitWhat) {
    if (c.crossingCleared || c.trafficHold || !c.holdShortReached) return false;
    if (c.isTakeoffRunwayEntry && !TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(&f, c)) return false;
    const double d = DialogControl_CrossingStopDistance(f, c);
    if (d > 30.0) {
        if (developerDEBUG)
            LogDebugThrottled(waitKey, kTag, "%s until stop point rwy=%s ci=%d dist=%.1fm", waitWhat, c.name.c_str(),
                              f.currentCrossingIndex, d);
        return false;
    }
    return true;
}

void DialogueEntry_AddButton(DialogueEntry& entry, const char* label, int tag) {
    if (entry.buttonCount >= 8) return;
    DialogueButton& b = entry.buttons[entry.buttonCount];
    CopyText(b.label, label ? label : "");
    b.tag = tag;
    ++entry.buttonCount;
}

void DialogControl_ChooseButtons(DialogueEntry& e) {
    pilot& f = pilotObj;
    if (WeatherDeviation_HasPendingPilotChoice(&f)) {
        DialogueEntry_AddButton(e, "Roger", kTagWeatherRoger);
        DialogueEntry_AddButton(e, "Request weather deviation", kTagWeatherDeviation);
        return;
    }
    bool departureEvaluated = false;
    if (isFPFiled != 1 && f.isFPFiled != 1) {
        DialogueEntry_AddButton(e, "File flight plan", kTagFileFlightPlan);
        return;
    }
    if (isFPFiled == 1 && f.isFPFiled == 0) f.isFPFiled = 1;
    if (isFPFiled != 1 && f.isFPFiled == 1 && isFPFiled == 0) isFPFiled = 1;
    if (departureContext(f)) {
        departureEvaluated = true;
        if (!chooseDepartureButtons(e, f)) return;
    }

    chooseCrossingButton(e, f);

    const int vacated = DialogControl_FirstVacatedReportDue(f);
    if (vacated >= 0) {
        char label[64];
        std::snprintf(label, sizeof label, "Report runway %s vacated",
                      f.runwayCrossings[static_cast<size_t>(vacated)].name.c_str());
        DialogueEntry_AddButton(e, label, kTagRunwayVacatedGround);
    }

    if (arrivalGroundContext(f) && onArrivalGround(f))
        DialogueEntry_AddButton(e, "Ground initial call", kTagGroundInitialCall);

    const bool onDepartureTower =
        f.departureAirport.towerFrequency != 0.0 && actualFrequency == f.departureAirport.towerFrequency;
    const bool onArrivalTower =
        f.arrivalAirport.towerFrequency != 0.0 && actualFrequency == f.arrivalAirport.towerFrequency;
    if (departureEvaluated && onDepartureTower && sidReady(f) && f.isOnHoldingPoint == 1 && f.clearedToTakeOff == 0 &&
        !f.takeoffTrafficHold && !f.lineUpAndWaitActive && !crossingOpenAhead(f))
        DialogueEntry_AddButton(
            e, TaxiPathfinding_HasCompletedTakeoffRunwayEntry(&f) ? "Report ready for takeoff" : "Request takeoff",
            kTagTakeoff);

    if (onDepartureTower || onArrivalTower) {
        if (sidReady(f) && f.HandoffTorreComunicato && f.targetAirportTowerInitialCallDone == 0) {
            if (f.clearedToTakeOff == 1 && !f.landedNotified)
                DialogueEntry_AddButton(e, "Tower initial call", kTagTowerInitialCall);
        } else if (f.targetAirportTowerInitialCallDone == 1 && !f.landedNotified && f.targetRunwayVacated == 0 &&
                   f.onGround == 0) {
            DialogueEntry_AddButton(e, "Report missed approach", kTagMissedApproach);
        }
    }

    const float handoffDist = static_cast<float>(f.vfrFlight ? approachHandoffDistVFR : approachHandoffDistIFR);
    const float dist = f.distanzaDestinazioneLinear;
    if ((dist <= 0.0f || dist >= handoffDist || firstCallToThisCenter) && actualFrequency == f.frequenzaCenter &&
        static_cast<int>(f.flightPhase) < 2 && f.clearedToTakeOff == 1) {
        const std::string label = std::string(f.nomeFreqCenter) + " initial call";
        DialogueEntry_AddButton(e, label.c_str(), kTagCenterInitialCall);
    }

    const Parser& arr = f.arrivalAirport;
    const int phase = static_cast<int>(f.flightPhase);
    if (arr.approachFrequency != 0.0 && actualFrequency == arr.approachFrequency && (phase == 1 || phase == 2))
        DialogueEntry_AddButton(e, "Approach initial call", kTagApproachInitialCall);
}

void CreateDialogControlModern(const std::string&) {
    RadioBox_EraseActionEntries();
    RadioBox_DestroyDialogControlWindow();
    if (pipeline.isWaitingForConfirm()) {
        LogDebug(kTag, "SKIP: readback pending (pipeline waiting confirm)");
        return;
    }
    for (const DialogueEntry& d : outputDialogues) {
        if (d.hasReadbackButtons) {
            LogDebug(kTag, "SKIP: existing entry has readback buttons");
            return;
        }
    }
    DialogueEntry e{};
    e.r = themeAccent[0];
    e.g = themeAccent[1];
    e.b = themeAccent[2];
    e.timeAdded = cachedElapsedTime;
    e.text = " ";
    e.isActionEntry = true;
    DialogControl_ChooseButtons(e);
    if (e.buttonCount == 0) return;
    outputDialogues.push_back(e);
    ++actionEntryGeneration;
    dialogIsOpen = 1;
    radioLogAutoHideCounter = cachedElapsedTime;
    if (radioLogAnimProgress < 1.0f) {
        radioLogAnimDir = 1;
        radioLogAnimStart = cachedElapsedTime;
    }
}

void CreateDialogControl(int, int, int, int, const std::string& label) { CreateDialogControlModern(label); }

bool DialogControl_DepartureGuard(const char* logTag, const char* actionName) {
    const pilot& f = pilotObj;
    if (departureContext(f)) return false;
    if (arrivalGroundContext(f)) {
        DialogControl_GroundInitialCall(logTag, actionName);
        return true;
    }
    erase();
    if (developerDEBUG)
        LogDebug(kTag, "%s ignored outside departure context (phase=%d hoc=%d vacated=%d)", actionName,
                 static_cast<int>(f.flightPhase), f.HandoffTorreComunicato ? 1 : 0, f.targetRunwayVacated);
    return true;
}

void DialogControl_GroundInitialCall(const char* logTag, const char*) {
    pilot& f = pilotObj;
    LogDebug(kTag, "%s: ground initial call", logTag);
    if (f.targetRunwayVacated == 1 && !f.arrivalAirport.parkings.empty() && !arrivalParkingMapDone) {
        if (manualParkingSelection && !AutoFly_IsActive()) {
            erase();
            ParkingMap_Show(f.arrivalAirport);
            return;
        }
        erase();
        AssignArrivalParking(&f);
        arrivalParkingMapDone = true;
        callGround(f);
        return;
    }
    erase();
    callGround(f);
}

void DialogControl_HandleTag(int tag) {
    pilot& f = pilotObj;
    LogDebug(kTag, "ACTION tag=%d", tag);
    switch (tag) {
        case kTagFileFlightPlan:
            if (f.isFPFiled == 0 && fileFlightPlanWinIsOpen == 0) CreateFileFlightPlanControl(100, 550, 850, 360);
            erase();
            return;
        case kTagClearance:
            if (!f.isIFRCleared && !f.isIFRRequested) FlightPlanning_RequestIFRClearance(&f);
            erase();
            return;
        case kTagEngineStartup:
            if (DialogControl_DepartureGuard("tag402", "engine startup")) return;
            Ground_RequestEngineStartup(&f);
            break;
        case kTagStartupAndPushback:
            if (DialogControl_DepartureGuard("tag403", "engine startup and pushback")) return;
            Ground_RequestEngineStartupAndPushback(&f);
            break;
        case kTagPushback:
            if (DialogControl_DepartureGuard("tag404", "pushback")) return;
            Ground_RequestPushback(&f);
            break;
        case kTagTaxi:
            if (DialogControl_DepartureGuard("tag405", "taxi")) return;
            f.isPBApproved = 1;
            Ground_RequestTaxi(&f);
            break;
        case kTagGroundInitialCall:
            DialogControl_GroundInitialCall("tag406", "ground initial call");
            return;
        case kTagTakeoff:
            if (DialogControl_DepartureGuard("tag407", "takeoff")) return;
            if (TaxiPathfinding_HasCompletedTakeoffRunwayEntry(&f))
                Takeoff_ReportReadyForTakeoff(&f);
            else
                Takeoff_RequestTakeOff(&f);
            break;
        case kTagTowerInitialCall:
            TowerArrival_InitialCall(&f);
            break;
        case kTagMissedApproach:
            Tower_MissedApproach(&f);
            break;
        case kTagRunwayVacatedTower:
            Tower_RunwayVacated(&f);
            break;
        case kTagCenterInitialCall:
            CenterInitialCall(&f);
            break;
        case kTagApproachInitialCall:
            ApproachInitialCall(&f);
            break;
        case kTagCrossRunway:
            Ground_AnnounceHoldShortRunway(&f);
            break;
        case kTagWeatherRoger:
            WeatherDeviation_HandleRoger(&f);
            break;
        case kTagWeatherDeviation:
            WeatherDeviation_HandleDeviationRequest(&f);
            break;
        case kTagRunwayVacatedGround: {
            char name[32] = {};
            const int i = DialogControl_FirstVacatedReportDue(f);
            if (i >= 0) {
                pilot::runwayCrossing& c = f.runwayCrossings[static_cast<size_t>(i)];
                CopyText(name, c.name.c_str());
                c.vacatedReported = true;
            }
            Ground_AnnounceRunwayVacated(&f, name);
            break;
        }
        case kTagArrivalRunway:
            erase();
            ArrRwyDialog_ResetArrivalSelection();
            CreateArrivalRunwayDialog();
            return;
        case kTagParkingMap:
            erase();
            ParkingMap_Show(f.arrivalAirport);
            return;
        default:
            return;
    }
    erase();
}
