/*
 * Decides which single entry the radio box should offer and rebuilds the box when that entry or
 * the state behind its buttons changes. ComputeDialogIntent picks the entry from the flight's
 * state and the tuned frequency, ComputeButtonSignature packs the state into one number, and
 * DialogReconciler_Tick compares both with what is shown. While the radio or another window is
 * busy the tick does nothing, and changes made meanwhile are picked up on the first free tick. On
 * arrival the tick also settles the parking before the ground call is offered or made.
 */
#include "atc/DialogReconciler.h"

#include <cstdio>

#include "atc/ArrivalGround.h"
#include "atc/PilotRequests.h"
#include "base/AutoFlyLink.h"
#include "base/AutoFlyLog.h"
#include "base/GeoConstants.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "taxi/TaxiRoute.h"

namespace {

constexpr const char* kTag = "DialogReconciler";

// What the radio box shows, and the entry the user closed last.
DialogIntent shownIntent = DialogIntent::None;
// Kept beside the intent because the same entry can need other buttons: a changed signature alone
// is enough to rebuild the box.
uint64_t shownSignature = 0;
// Used only to choose the log line after a rebuild. Closing an entry does not suppress it; it is
// offered again as long as it is still wanted.
DialogIntent closedIntent = DialogIntent::None;
uint64_t closedSignature = 0;
bool forceReeval = false;
bool wasBlocked = false;
bool headlessLogged = false;
void (*showParkingMap)(const Parser& airport) = nullptr;

bool onGround(const pilot& f) { return f.onGround == 1; }
int phaseOf(const pilot& f) { return static_cast<int>(f.flightPhase); }
bool validIndex(const pilot& f, int i) { return i >= 0 && i < static_cast<int>(f.runwayCrossings.size()); }

bool vacatedPending(pilot& f) { return DialogControl_FirstVacatedReportDue(f) >= 0; }

bool crossingRequestDue(const pilot& f) {
    const int ci = f.currentCrossingIndex;
    if (!validIndex(f, ci)) return false;
    // With the current crossing at index 2, crossings 0 and 1 must both be vacated; at index 0 the
    // loop does not run and the condition holds.
    bool earlierVacated = true;
    for (int i = 0; i < ci; ++i)
        earlierVacated = earlierVacated && f.runwayCrossings[static_cast<size_t>(i)].runwayVacated;
    return DialogReconciler_CrossingRequestReady(f.runwayCrossings[static_cast<size_t>(ci)], earlierVacated);
}

// Two tests in a row. A crossing from the current one on that was cleared but not yet reported
// vacated blocks the tower call. After that the current crossing must be reported, or be the entry
// to the take-off runway with no report ready, no clearance and no traffic hold. With no current
// crossing the way counts as clear.
bool towerDepartureCrossingsClear(pilot& f) {
    const int ci = f.currentCrossingIndex;
    if (ci >= 0)
        for (size_t i = static_cast<size_t>(ci); i < f.runwayCrossings.size(); ++i)
            if (f.runwayCrossings[i].crossingCleared && !f.runwayCrossings[i].vacatedReported) return false;
    if (!validIndex(f, ci)) return true;
    const pilot::runwayCrossing& c = f.runwayCrossings[static_cast<size_t>(ci)];
    return c.vacatedReported || (c.isTakeoffRunwayEntry && !TaxiPathfinding_TakeoffRunwayEntryReportsReady(&f, c) &&
                                 !c.crossingCleared && !c.trafficHold);
}

DialogIntentResult result(DialogIntent intent, const char* label) {
    DialogIntentResult r;
    r.intent = intent;
    r.label = label;
    if (intent == DialogIntent::None) return r;
    // The y value is the top edge, since build subtracts the height: 100 with a height of 80 puts
    // the bottom at 20, and 30 with a width of 230 puts the right edge at 260.
    r.x = 30;
    r.y = 100;
    const bool ground = intent == DialogIntent::GroundDeparture || intent == DialogIntent::GroundArrival ||
                        intent == DialogIntent::GroundCrossingRequest || intent == DialogIntent::GroundCrossingVacated;
    r.width = intent == DialogIntent::CenterInitialCall ? 240 : ground ? 230 : 160;
    r.height = intent == DialogIntent::CenterInitialCall ? 65 : 80;
    return r;
}

// The aircraft has come to the stop where the automated pilot makes the ground call.
constexpr float kKnotsPerMetrePerSecond = static_cast<float>(geo::kMetresPerSecondToKnots);

bool stoppedForAutoFly(const pilot& f) {
    // Height and speed are converted from metres and metres per second. A moving aircraft passes
    // too while it is slow enough: 20 m/s is 38.9 kt, 21 m/s is 40.8 kt.
    return onGround(f) && f.agl * geo::kFeetPerMetreRounded < 5.0f && f.speed * kKnotsPerMetrePerSecond < 40.0f;
}

void removeShown() { SafeDestroyDialogControl(); }

void build(const DialogIntentResult& wanted, uint64_t signature) {
    CreateDialogControl(wanted.x, wanted.y, wanted.x + wanted.width, wanted.y - wanted.height, wanted.label);
    // Records what really opened. If the box did not open, the shown intent stays None, differs
    // from the wanted one, and the next free tick tries again.
    shownIntent = dialogIsOpen ? wanted.intent : DialogIntent::None;
    shownSignature = signature;
}

}  // namespace

void DialogReconciler_SetParkingMapOpener(void (*show)(const Parser& airport)) { showParkingMap = show; }

const char* DialogIntentName(DialogIntent intent) {
    static const char* const names[] = {"None",
                                        "DeliveryClearance",
                                        "GroundDeparture",
                                        "TowerDeparture",
                                        "CenterFileFlightPlan",
                                        "CenterInitialCall",
                                        "ApproachInitialCall",
                                        "TowerArrival",
                                        "GroundArrival",
                                        "GroundCrossingRequest",
                                        "GroundCrossingVacated",
                                        "ParkingMapModal"};
    const int i = static_cast<int>(intent);
    // The names are looked up by the enum's number, so their order has to follow the enum, and the
    // limit of 12 has to grow with the list.
    return i >= 0 && i < 12 ? names[i] : "Unknown";
}

bool DialogReconciler_Blocked() {
    // Any one of these is enough to hold the box back: a busy radio, queued messages, a readback
    // still awaited, the flight plan window or a runway dialog.
    return pilotObj.isRadioBusy != 0 || !pipeline.isEmpty() || pipeline.isWaitingForConfirm() ||
           fileFlightPlanWinIsOpen != 0 || RunwayDialogs_AnyShown();
}

bool DialogReconciler_CrossingRequestReady(const pilot::runwayCrossing& c, bool earlierAllVacated) {
    // The order matters for the trace: the second check, which is given the text for a withheld
    // request, is not made while an earlier crossing is still open.
    return earlierAllVacated &&
           DialogControl_CrossingRequestable(pilotObj, c, "cross_request_wait_stop", "crossing request withheld");
}

DialogIntentResult ComputeDialogIntent() {
    pilot& f = pilotObj;
    if (headlessRandomPlanOnly && !AutoFly_IsActive()) {
        if (!headlessLogged) LogDebug(kTag, "headless random plan-only active: suppressing ATC dialog intent");
        headlessLogged = true;
        return result(DialogIntent::None, "None");
    }
    headlessLogged = false;

    const double fq = actualFrequency;
    const Parser& dep = f.departureAirport;
    const Parser& arr = f.arrivalAirport;
    const double D = dep.deliveryFrequency, G = dep.groundFrequency, T = dep.towerFrequency;
    const double AT = arr.towerFrequency, AG = arr.groundFrequency;
    // An approach frequency equal to the tower's is set to 0, so that the tower rules alone decide
    // on that frequency.
    const double AA = (arr.approachFrequency > 0.0 && arr.approachFrequency != AT) ? arr.approachFrequency : 0.0;
    const double CF = f.frequenzaCenter;
    const int phase = phaseOf(f);

    // The clearance comes from the first facility the airport has: with no delivery but a ground
    // frequency, K is ground's; with neither, it is the tower's.
    const double K = D != 0.0 ? D : G != 0.0 ? G : T;
    if (fq == K && f.isIFRCleared == 0 && onGround(f)) {
        // The clearance comes from whichever facility issues it here: named after it.
        const char* label = fq == D ? "Delivery" : fq == G ? "Ground" : "Tower";
        return result(DialogIntent::DeliveryClearance, label);
    }
    // The first match wins, so the order is a ranking: a vacated report that is due comes before
    // the arrival call, the departure calls and the next crossing request.
    if (vacatedPending(f)) return result(DialogIntent::GroundCrossingVacated, "Ground");
    // Where the airport has no ground frequency its tower takes the role. The tests against 0 keep
    // an untuned radio from matching a frequency that is not set.
    const bool arrivalGround = (AG != 0.0 && fq == AG) || (AG == 0.0 && AT != 0.0 && fq == AT);
    if (arrivalGround && f.HandoffTorreComunicato && onGround(f) && f.targetRunwayVacated == 1 && !f.serviceTerminated)
        return result(DialogIntent::GroundArrival, "Ground");
    const bool departureGround = fq == G || (G == 0.0 && (fq == T || fq == D));
    if (departureGround && !f.HandoffTorreComunicato && phase == 0 && f.isIFRCleared == 1 && onGround(f) &&
        f.targetRunwayVacated == 0 && f.clearedToLand == 0 && f.clearedToTakeOff == 0 && f.isOnHoldingPoint == 0)
        return result(DialogIntent::GroundDeparture, "Ground");
    if (crossingRequestDue(f)) return result(DialogIntent::GroundCrossingRequest, "Ground");
    // The holding-point flag must be 1 here and 0 for the ground departure call, which keeps the
    // two apart even at an airport where the tower also serves as ground.
    if (!f.HandoffTorreComunicato && phase == 0 && fq == T && f.targetRunwayVacated == 0 && f.clearedToLand == 0 &&
        f.clearedToTakeOff == 0 && f.isOnHoldingPoint == 1 && !f.takeoffTrafficHold && !f.lineUpAndWaitActive &&
        towerDepartureCrossingsClear(f) && f.isTaxiingApproved == 1 && onGround(f))
        return result(DialogIntent::TowerDeparture, "Tower");
    // On the Center frequency every path below returns, so the approach and tower rules are not
    // reached from it.
    if (fq == CF && fq != 0.0) {
        if (!onGround(f) && f.isIFRCleared == 0)
            return fileFlightPlanWinIsOpen ? result(DialogIntent::None, "None")
                                           : result(DialogIntent::CenterFileFlightPlan, "Center");
        // This entry goes away once contact is made, because CenterInitialCallGot sets the phase
        // to Enroute; a hand-off to another sector brings it back.
        if (f.isIFRCleared && f.clearedToTakeOff == 1 && phase < 2 && !onGround(f))
            return result(DialogIntent::CenterInitialCall, "Center");
        return result(DialogIntent::None, "None");
    }
    // A route that reaches the arrival's fixes before Approach's range is in its Approach
    // (or Landing) phase already when Center hands it over: the first call is still to be made.
    const bool approachCallDue =
        phase == 1 || phase == 2 ||
        ((phase == 3 || phase == 4) && f.targetAirportApproachInitialCallDone == 0 && !f.HandoffTorreComunicato);
    if (AA != 0.0 && fq == AA && approachCallDue && f.clearedToTakeOff == 1)
        return result(DialogIntent::ApproachInitialCall, "Approach");
    if (AT != 0.0 && fq == AT && f.HandoffTorreComunicato && !f.landedNotified && phase > 0)
        return result(DialogIntent::TowerArrival, "Tower");
    return result(DialogIntent::None, "None");
}

uint64_t ComputeButtonSignature() {
    const pilot& f = pilotObj;
    uint64_t s = 0;
    auto bit = [&s](int n, bool on) {
        if (on) s |= uint64_t{1} << n;
    };
    // Each flag has a fixed bit, so one change gives another number: with only the clearance and
    // the on-ground flag set, the value is 0x82 from bits 1 and 7.
    bit(0, f.isFPFiled != 0);
    bit(1, f.isIFRCleared != 0);
    bit(2, f.isEngStartApproved != 0);
    bit(3, f.isPBApproved != 0);
    bit(4, f.isTaxiingApproved != 0);
    bit(5, f.clearedToTakeOff != 0);
    bit(6, f.isOnHoldingPoint != 0);
    bit(7, f.onGround != 0);
    bit(8, f.HandoffTorreComunicato);
    bit(9, f.landedNotified);
    bit(10, f.targetRunwayVacated != 0);
    bit(11, f.serviceTerminated);
    // The phase takes the three bits from 12 up: phase 3 adds 0x3000. A phase above 7 would be cut
    // to its low three bits.
    s |= static_cast<uint64_t>(static_cast<uint32_t>(f.flightPhase) & 7u) << 12;
    // With no valid current crossing these bits stay 0; otherwise a step in the crossing's
    // progress is enough to rebuild the box.
    if (validIndex(f, f.currentCrossingIndex)) {
        const pilot::runwayCrossing& c = f.runwayCrossings[static_cast<size_t>(f.currentCrossingIndex)];
        bit(16, c.holdShortReached);
        bit(17, c.crossingCleared);
        bit(18, c.runwayVacated);
        bit(20, c.vacatedReported);
        bit(21, c.trafficHold);
        bit(22, c.isTakeoffRunwayEntry && TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(&pilotObj, c));
    }
    return s;
}

DialogIntent DialogReconciler_CurrentIntent() { return shownIntent; }

void DialogReconciler_ForceReeval() {
    // The shown intent is left as it is, so the tick still knows about an open box, takes it down
    // and builds it again.
    forceReeval = true;
    shownSignature = 0;
    closedIntent = DialogIntent::None;
    closedSignature = 0;
}

void DialogReconciler_Reset() {
    // Only the bookkeeping is reset: an open box is not removed here, and the parking map opener
    // stays registered.
    shownIntent = closedIntent = DialogIntent::None;
    shownSignature = closedSignature = 0;
    forceReeval = wasBlocked = headlessLogged = false;
}

void DialogReconciler_Tick() {
    // Returns before the check for a closed box, so one closed while the radio is busy is noticed
    // on the first free tick.
    if (DialogReconciler_Blocked()) {
        if (!wasBlocked) LogDebug(kTag, "blocked");
        wasBlocked = true;
        return;
    }
    if (wasBlocked) LogDebug(kTag, "unblocked");
    wasBlocked = false;

    // The parking map is left out because it is not the radio box, and dialogIsOpen says nothing
    // about it. Once the shown intent is None again, the same tick can already rebuild the entry.
    if (shownIntent != DialogIntent::None && shownIntent != DialogIntent::ParkingMapModal && dialogIsOpen == 0) {
        LogDebug(kTag, "dialog externally closed \u2014 resetting");
        closedIntent = shownIntent;
        closedSignature = shownSignature;
        shownIntent = DialogIntent::None;
        shownSignature = 0;
    }

    const DialogIntentResult wanted = ComputeDialogIntent();
    const uint64_t signature = ComputeButtonSignature();
    // Saved before the branches below change the shown values, because the log and the telemetry
    // compare old with new after the build.
    const DialogIntent old = shownIntent;
    const uint64_t oldSignature = shownSignature;

    // A forced pass takes the open box down first and then, unless nothing is wanted, goes on to
    // build, even when intent and signature are unchanged.
    if (forceReeval && dialogIsOpen) {
        forceReeval = false;
        removeShown();
        if (wanted.intent == DialogIntent::None) {
            shownIntent = DialogIntent::None;
            shownSignature = signature;
            return;
        }
    } else if (!forceReeval && signature == shownSignature && wanted.intent == shownIntent) {
        // The steady state: the same entry and the same signature leave the box alone, so it is
        // not rebuilt on every tick.
        return;
    } else if (wanted.intent == DialogIntent::None && shownIntent == DialogIntent::None) {
        forceReeval = false;
        return;
    } else if (wanted.intent == DialogIntent::None) {
        forceReeval = false;
        removeShown();
        shownIntent = DialogIntent::None;
        shownSignature = signature;
        return;
    } else {
        // Remembered in a local because the flag has to be cleared before it is used; left set, it
        // would force another rebuild on the next tick.
        const bool forced = forceReeval;
        forceReeval = false;
        if (shownIntent != DialogIntent::None || forced) removeShown();
    }

    pilot& f = pilotObj;
    if (wanted.intent == DialogIntent::GroundArrival) {
        if (!arrivalParkingMapDone) {
            if (f.arrivalAirport.parkings.empty()) {
                LogDebug(kTag, "no parkings \u2014 Ground_InitialCall direct");
                // With no parking to choose from there is nothing to settle, so the call goes out
                // without a box.
                Ground_InitialCall(&f);
                shownIntent = DialogIntent::None;
                shownSignature = signature;
                return;
            }
            if (manualParkingSelection && !AutoFly_IsActive()) {
                // While the map is up, the wanted intent is still GroundArrival and differs from
                // the shown one, so each free tick comes this far. This return keeps the map from
                // being opened again.
                if (shownIntent == DialogIntent::ParkingMapModal) return;
                removeShown();
                if (showParkingMap) showParkingMap(f.arrivalAirport);
                LogDebug(kTag, "ParkingMapModal shown");
                shownIntent = DialogIntent::ParkingMapModal;
                shownSignature = signature;
                return;
            }
            // The parking is assigned before the call, since ground's answer needs it for the
            // instruction and the route. The flag set next keeps later ticks from assigning
            // another.
            AssignArrivalParking(&f);
            arrivalParkingMapDone = true;
            LogDebug(kTag, "auto parking assigned");
            // The automated flight makes the call itself once it meets the stop condition, so no
            // box is built for it.
            if (AutoFly_IsActive() && stoppedForAutoFly(f)) {
                Ground_InitialCall(&f);
                shownIntent = DialogIntent::None;
                shownSignature = signature;
                return;
            }
        } else if (AutoFly_IsActive() && !stoppedForAutoFly(f)) {
            removeShown();
            // Leaving None as the shown intent makes the next free tick differ again, so the stop
            // condition is tested anew each time.
            shownIntent = DialogIntent::None;
            shownSignature = signature;
            LogDebugThrottled("dlgrecon_autofly_hold", kTag,
                              "GroundArrival held for AutoFly until stopped (agl=%.1fft speed=%.1fkt)",
                              f.agl * geo::kFeetPerMetreRounded, f.speed * kKnotsPerMetrePerSecond);
            return;
        }
    } else if (wanted.intent == DialogIntent::GroundCrossingRequest) {
        // The index needs no check here: this intent comes only from crossingRequestDue, which has
        // already tested it.
        f.runwayCrossings[static_cast<size_t>(f.currentCrossingIndex)].dialogShown = true;
    }

    build(wanted, signature);
    if (old == DialogIntent::None && closedIntent == wanted.intent && closedSignature == signature)
        LogDebugThrottled("dlgrecon_silent_retry", kTag, "retry of the closed %s entry",
                          DialogIntentName(wanted.intent));
    else
        LogDebug(kTag, "%s -> %s [intent=%d btn=%d] sig %llx -> %llx (label=%s)", DialogIntentName(old),
                 DialogIntentName(wanted.intent), old != wanted.intent ? 1 : 0, dialogIsOpen,
                 static_cast<unsigned long long>(oldSignature), static_cast<unsigned long long>(signature),
                 wanted.label);
    // A rebuild for changed buttons alone keeps the same intent and is logged but not sent as a
    // dialog change.
    if (old != wanted.intent) {
        char reason[320];
        std::snprintf(reason, sizeof reason, "label=%s btnSig=%llx", wanted.label,
                      static_cast<unsigned long long>(signature));
        Telemetry_Flow("USER", "DIALOG", DialogIntentName(old), DialogIntentName(wanted.intent), reason);
    }
}
