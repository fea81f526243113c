/*
 * Compares the aircraft's position with the one remembered at the last check and, after a long
 * jump on the ground, either keeps the taxi state because the jump fits work in progress or throws
 * it away. After a discard, a flight that is filed and cleared, or flown automatically, has its
 * departure runway matched again and its guide rebuilt, at once or when the held searches end.
 * Apart from a position of exactly zero, each path through a check ends by remembering the present
 * position, so a jump is handled once.
 */
#include "atc/TeleportWatch.h"
#include "base/GeoConstants.h"

#include "airport/RunwaySelection.h"
#include "atc/DialogReconciler.h"
#include "base/AutoFlyLink.h"
#include "base/FilingState.h"
#include "base/FlatEarth.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"

#include <cmath>
#include <cstdio>

TeleportWatch teleportWatch;

namespace {

constexpr const char* kTag = "TeleportWatch";

// A taxi skip of the automated flight counts when it is this recent and ended this close.
constexpr float kTaxiSkipMaxAgeS = 3.0f;
constexpr double kTaxiSkipMaxDistM = 45.0;

// Flat-earth distance from the aircraft to the departure runway slot, nm; 999 with no slot.
double distanceToDepartureSlotNm(const pilot& f) {
    const pilot::runwayInfo& slot = f.RunwayDeparture;
    // A slot at exactly zero latitude and longitude counts as not set.
    if (slot.lat == 0.0 && slot.lon == 0.0) return 999.0;
    return geo::FlatLength(geo::FlatOffsetWrapped(slot.lat, slot.lon, f.lat, f.lon, geo::kNmPerDegree));
}

}  // namespace

void TeleportWatch::remember(double lat, double lon) {
    haveLast_ = true;
    lastLat_ = lat;
    lastLon_ = lon;
}

bool TeleportWatch::isExpectedJump(pilot* f, double jump) {
    // The tests run in order and the first match decides. The jump length goes only into the log
    // lines; which jumps are long enough was settled by the caller.
    const char* skipSource = nullptr;
    if (AutoFlyProvider_ConsumeRecentTaxiSkipReposition(f->lat, f->lon, kTaxiSkipMaxAgeS, kTaxiSkipMaxDistM,
                                                        &skipSource)) {
        LogInfo(kTag,
                "TELEPORT ignored after internal taxi skip (source=%s jump=%.0f m, pos=(%.5f,%.5f)); keeping taxi "
                "route/crossings",
                skipSource ? skipSource : "UNKNOWN", jump, f->lat, f->lon);
        return true;
    }

    if (f->flightPhase == FlightPhase::Departure && f->clearedToTakeOff == 0 &&
        TaxiPathfinding_HasCompletedTakeoffRunwayEntry(f)) {
        // Nautical miles, like the distance it is compared with. A setting of 0.2 allows 0.3, and
        // zero or less falls back to 0.15, about 280 m.
        const double readyRadius = holdingPointRadius > 0.0f ? holdingPointRadius * 1.5 : 0.15;
        const double distReady = distanceToDepartureSlotNm(*f);
        if (distReady <= readyRadius) {
            LogInfo(kTag, "TELEPORT ignored after report-ready runway entry (jump=%.0f m, distReady=%.4fnm rwy=%s)",
                    jump, distReady, f->RunwayDeparture.name);
            return true;
        }
    }

    // A landing without a clearance is not covered here: clearedToLand must be 1 and the runway
    // not yet vacated.
    if ((f->flightPhase == FlightPhase::Landing || f->flightPhase == FlightPhase::Arrival) &&
        f->targetRunwayVacated == 0 && f->clearedToLand == 1) {
        LogInfo(kTag, "TELEPORT ignored during landing rollout/vacate (jump=%.0f m, ph=%d landed=%d vacated=%d)", jump,
                static_cast<int>(f->flightPhase), f->landedNotified ? 1 : 0, 0);
        return true;
    }

    if (f->currentCrossingIndex >= 0) {
        // Starts at the current crossing, so earlier ones cannot hold the route, but a later one
        // can: with index 1, crossing 1 untouched and crossing 2 holding short, the jump is
        // accepted.
        for (size_t i = static_cast<size_t>(f->currentCrossingIndex); i < f->runwayCrossings.size(); ++i) {
            const pilot::runwayCrossing& c = f->runwayCrossings[i];
            const bool active =
                c.holdShortReached || c.dialogShown || c.crossingCleared || c.runwayVacated || c.trafficHold;
            if (c.vacatedReported || !active) continue;
            LogInfo(kTag,
                    "TELEPORT ignored during active runway crossing (jump=%.0f m, crossing[%d]=%s hs=%d dlg=%d clr=%d "
                    "vac=%d vacR=%d)",
                    jump, static_cast<int>(i), c.name.c_str(), c.holdShortReached, c.dialogShown, c.crossingCleared,
                    c.runwayVacated, c.vacatedReported);
            return true;
        }
    }
    return false;
}

void TeleportWatch::Check(pilot* f) {
    // The remembered position is left alone here, so the next real position is compared with the
    // last real one.
    if (f->lat == 0.0 && f->lon == 0.0) return;
    if (!haveLast_) {
        remember(f->lat, f->lon);
        return;
    }

    const double jump =
        geo::FlatLength(geo::FlatOffsetWrapped(lastLat_, lastLon_, f->lat, f->lon, geo::kMetresPerDegreeNm));
    // The position moves on at each check, so distances don't add up: taxiing 50 m between checks
    // never counts, and neither does a jump of exactly 120 m.
    if (jump <= kJumpMeters || f->onGround != 1) {
        remember(f->lat, f->lon);
        return;
    }

    if (isExpectedJump(f, jump)) {
        // The route and crossings stay, but arrows and dialogs are worked out again for the new
        // position.
        TaxiArrows_InvalidateCache();
        DialogReconciler_ForceReeval();
        remember(f->lat, f->lon);
        return;
    }

    const bool filed = f->isFPFiled == 1 || isFPFiled == 1;
    // The phase test relies on the order of the enum: a phase listed after Approach counts as
    // cleared.
    const bool cleared = f->isIFRCleared == 1 || f->isTaxiingApproved == 1 || f->isOnHoldingPoint == 1 ||
                         f->clearedToTakeOff == 1 || f->flightPhase > FlightPhase::Approach;
    const bool rebuild = AutoFly_IsActive() || (filed && cleared);

    char line[201];
    std::snprintf(line, sizeof line,
                  "TELEPORT detected on ground (jump=%.0f m, (%.5f,%.5f) -> (%.5f,%.5f)) — clearing stale taxi state%s",
                  jump, lastLat_, lastLon_, f->lat, f->lon, rebuild ? " and rebuilding guide" : " only");
    PrintInfo(kTag, line);

    f->taxiPoints.clear();
    taxiGuide.clear();
    f->runwayCrossings.clear();
    // Must go with the emptied list, since a zero or positive index is used to walk the crossings.
    f->currentCrossingIndex = -1;
    f->isOnHoldingPoint = 0;
    AutoFlyProvider_ResetTaxiState(true);
    TaxiArrows_InvalidateCache();
    DialogReconciler_ForceReeval();

    if (rebuild) {
        SetMatchingRunway(f, 1);
        // The route from where the aircraft now stands is searched over the next frames; the
        // guide is drawn on the frame the searches end.
        if (!DepartureTaxi_HoldAnswer(f, TeleportWatch_RebuildGuide)) TeleportWatch_RebuildGuide(f);
    }
    remember(f->lat, f->lon);
}

void TeleportWatch_RebuildGuide(pilot* f) {
    // Also handed over as a callback, so it may run on a later frame than the check that asked for
    // it.
    if (f == nullptr) return;
    TracciaTaxiPath(f);
    taxiGuide.clear();
    TracciaTaxiGuide(f);
    DetectRunwayCrossings(f);
    TaxiArrows_InvalidateCache();
}
