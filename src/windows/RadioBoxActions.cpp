/*
 * Turns the tag of a pressed request button into the matching radio call or dialog and closes the
 * request entry. DialogControl_HandleTag picks the action; cases that break share the erase at its
 * end, while those that return have had the entry dealt with already, except for an unknown tag,
 * which leaves it alone. Departure requests first pass DialogControl_DepartureGuard, which lets
 * them through, turns them into a ground initial call or drops them. Ground calls all go through
 * callGround, which remembers the entry it last called from.
 */
#include "windows/RadioBoxActions.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "atc/ApproachCalls.h"
#include "atc/ArrivalGround.h"
#include "atc/CenterCalls.h"
#include "atc/EngineStartup.h"
#include "atc/IFRClearance.h"
#include "atc/Pushback.h"
#include "atc/RunwayCrossingExchange.h"
#include "atc/TakeoffClearance.h"
#include "atc/TaxiClearance.h"
#include "atc/TowerArrival.h"
#include "base/AutoFlyLink.h"
#include "base/DeveloperMode.h"
#include "base/FixedText.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "enroute/WeatherDeviation.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "taxi/TaxiRoute.h"
#include "windows/FileFlightPlanForm.h"
#include "windows/ParkingMap.h"
#include "windows/RunwayDialogs.h"

namespace {

constexpr const char* kTag = "RadioBoxActions";

// The action entry a ground initial call was pressed on (PilotRequests_EntryGeneration).
unsigned groundCallGeneration = 0;
// Tells a real stored generation from the initial 0, so a first entry numbered 0 is not taken for
// one already used.
bool groundCallMade = false;

// Erases the action entry and marks the dialog closed.
void erase() {
    RadioBox_EraseActionEntries();
    dialogIsOpen = 0;
}

void callGround(pilot& f) {
    if (groundCallMade && groundCallGeneration == PilotRequests_EntryGeneration()) {
        LogDebug(kTag, "ground initial call already made from this entry; press ignored");
        return;
    }
    // Recorded before the call goes out, so the mark belongs to the entry that was pressed even if
    // the call itself changes the generation.
    groundCallMade = true;
    groundCallGeneration = PilotRequests_EntryGeneration();
    Ground_InitialCall(&f);
}

}  // namespace

// Returns true when the press has been dealt with and the caller must stop, false when the
// departure request may go ahead. An aircraft on the ground after arrival makes its ground initial
// call instead; outside both contexts the entry is just closed.
bool DialogControl_DepartureGuard(const char* logTag, const char* actionName) {
    const pilot& f = pilotObj;
    if (PilotRequests_DepartureContext(f)) return false;
    if (PilotRequests_ArrivalGroundContext(f)) {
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
        // Choosing the parking by hand opens the map and makes no call yet. While the automated
        // flight is active the parking is assigned automatically, even with manual selection
        // switched on.
        if (manualParkingSelection && !AutoFly_IsActive()) {
            erase();
            ParkingMap_Show(f.arrivalAirport);
            return;
        }
        erase();
        AssignArrivalParking(&f);
        // Set only on this automatic path; it keeps a later press from assigning a parking again.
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
            // The form opens only if no plan is filed and it is not open yet, but the entry closes
            // either way.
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
            // Asking for taxi marks the pushback as approved, even if none was requested. It comes
            // after the guard, so a rejected press leaves the flag alone.
            f.isPBApproved = 1;
            Ground_RequestTaxi(&f);
            break;
        case kTagGroundInitialCall:
            DialogControl_GroundInitialCall("tag406", "ground initial call");
            return;
        case kTagTakeoff:
            if (DialogControl_DepartureGuard("tag407", "takeoff")) return;
            // A pilot who has completed the entry to the takeoff runway reports ready; otherwise
            // takeoff is requested.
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
            char name[64] = {};
            // A negative index means that no report is due: name stays empty and the announcement
            // is still made.
            const int i = DialogControl_FirstVacatedReportDue(f);
            if (i >= 0) {
                // The runways crossed from one bar, vacated together, in one report.
                CopyText(name, RunwayCrossing_SharedBarRunways(&f, i, "* and runway *").c_str());
                // The end is exclusive: i = 1 and end = 3 mark crossings 1 and 2, the same ones
                // that were named together in the report.
                for (int k = i, end = RunwayCrossing_SharedBarEnd(&f, i); k < end; ++k)
                    f.runwayCrossings[static_cast<size_t>(k)].vacatedReported = true;
            }
            Ground_AnnounceRunwayVacated(&f, name);
            break;
        }
        case kTagArrivalRunway:
            // The entry is erased before the dialog is created, and the return skips the shared
            // erase below, which would set dialogIsOpen to 0 a second time.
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
