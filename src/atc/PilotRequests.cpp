/*
 * Decides which requests the pilot can make at this moment and shows them as buttons in one radio
 * log entry. CreateDialogControlModern clears the earlier entry, stops while a readback is
 * outstanding, and otherwise has DialogControl_ChooseButtons fill a new entry from the flight's
 * state, the tuned frequency and the runway crossings. The choice works on shared globals such as
 * pilotObj, isFPFiled and actualFrequency, so these must be up to date before a rebuild. The
 * crossing helpers also supply the distance and readiness rules that decide when a crossing may be
 * asked for or reported vacated.
 */
#include "atc/PilotRequests.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "atc/ApproachHandoff.h"
#include "atc/RunwayCrossingExchange.h"
#include "base/DeveloperMode.h"
#include "base/FilingState.h"
#include "base/FixedText.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "radio/DialogueState.h"
#include "radio/Frequencies.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "radio/RadioWindows.h"
#include "taxi/TaxiRoute.h"
#include "taxi/TaxiSearch.h"
#include "ui/Theme.h"

namespace {

// The requests are the radio box's action entry, and their log lines go under its tag.
constexpr const char* kTag = "RadioBoxActions";

// Counts the action entries built (see PilotRequests_EntryGeneration).
unsigned actionEntryGeneration = 0;

// Either condition is enough: with lookForSID at 0 the flight's own sidSelezionata no longer
// matters.
bool sidReady(const pilot& f) { return f.sidSelezionata || lookForSID == 0; }

// The tower frequency stands in only when the arrival airport has no ground frequency (0.0). With
// one set, being tuned to the tower gives false. Frequencies are compared exactly, without
// tolerance.
bool onArrivalGround(const pilot& f) {
    const Parser& a = f.arrivalAirport;
    if (a.groundFrequency != 0.0) return actualFrequency == a.groundFrequency;
    return a.towerFrequency != 0.0 && actualFrequency == a.towerFrequency;
}

// A crossed runway whose vacating is still to be reported.
bool vacatedReportDue(pilot& f, const pilot::runwayCrossing& c) {
    // An entry onto the take-off runway that reports ready is left out, because it owes no vacated
    // report, unless it is one that reports vacated at the pad.
    return c.crossingCleared && c.runwayVacated && !c.vacatedReported &&
           (!TaxiPathfinding_TakeoffRunwayEntryReportsReady(&f, c) ||
            TaxiPathfinding_TakeoffRunwayEntryReportsVacatedAtPad(&f, c));
}

// Must pass before the index is cast to size_t: -1, which stands for no current crossing, would
// become a huge subscript.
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
        // Smallest angle between nose and node, correct across north: heading 350 and bearing 10
        // give 880, then 160 after fmod, then -20, so 20 degrees. Adding 540 keeps the fmod
        // argument positive for headings and bearings from 0 to 360.
        float diff = std::fabs(std::fmod(f.heading - dc.bearing + 540.0f, 360.0f) - 180.0f);
        // A node almost under the aircraft is passed over, since its bearing says little about the
        // way ahead. One node within 60 degrees either side of the nose is enough.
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
    // Put back whatever the answer, so the pretence of a closed dialog lasts for this one query.
    dialogIsOpen = saved;
    return free;
}

// Returns false when the departure side ended the choice ("finish").
bool chooseDepartureButtons(DialogueEntry& e, pilot& f) {
    // Steps are taken in order: clearance, start-up, push-back, taxi. The first one not yet
    // granted decides the buttons, and later ones stay hidden until it is.
    if (!f.isIFRCleared) {
        // Before the clearance only the clearance itself can be requested, and only
        // once: start-up and push-back wait for the clearance.
        if (!f.isIFRRequested && frequencyFreeForClearance() && sidReady(f)) {
            char label[64];
            std::snprintf(label, sizeof label, "Request %s Clearance", f.vfrFlight ? "VFR" : "IFR");
            DialogueEntry_AddButton(e, label, kTagClearance);
            // The clearance button stands alone: false makes the caller return before it looks at
            // the crossing, tower, centre and approach requests.
            return false;
        }
        // Already requested, frequency busy or SID not ready: no departure button, but the caller
        // still goes on to the other requests.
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
            // Both buttons are offered either way and only their order changes: taxi first when a
            // node lies ahead, push-back first when the aircraft has no way out forward.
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
    // All runways crossed from the same bar go into one request, for example "Request cross runway
    // 05R and runway 09R".
    std::snprintf(
        label, sizeof label,
        TaxiPathfinding_TakeoffRunwayEntryReportsReady(&f, c) ? "Request runway entry %s" : "Request cross runway %s",
        RunwayCrossing_SharedBarRunways(&f, f.currentCrossingIndex, " and runway ").c_str());
    DialogueEntry_AddButton(e, label, kTagCrossRunway);
}

// Keeps the take-off request back while the current crossing is unfinished. An ordinary crossing
// stays open until reported vacated; an entry onto the take-off runway counts only if it reports
// ready or is held for traffic.
bool crossingOpenAhead(pilot& f) {
    if (!validCrossing(f, f.currentCrossingIndex)) return false;
    const pilot::runwayCrossing& c = f.runwayCrossings[static_cast<size_t>(f.currentCrossingIndex)];
    return !c.vacatedReported &&
           (!c.isTakeoffRunwayEntry || TaxiPathfinding_TakeoffRunwayEntryReportsReady(&f, c) || c.trafficHold);
}

}  // namespace

bool PilotRequests_DepartureContext(const pilot& f) {
    return !f.HandoffTorreComunicato && static_cast<int>(f.flightPhase) < 1 && f.targetRunwayVacated == 0 &&
           f.clearedToLand == 0;
}

// The tower hand-off must be set here and unset in the departure context, so the two contexts
// cannot hold together.
bool PilotRequests_ArrivalGroundContext(const pilot& f) {
    return f.HandoffTorreComunicato && f.onGround == 1 && f.targetRunwayVacated == 1 && !f.serviceTerminated;
}

// Grows only when an entry is really appended; a rebuild that ends without buttons leaves the
// number as it was.
unsigned PilotRequests_EntryGeneration() { return actionEntryGeneration; }

int DialogControl_FirstVacatedReportDue(pilot& f) {
    if (f.currentCrossingIndex < 0) return -1;
    // The runways crossed from one bar are reported together, once the aircraft is clear of
    // all of them.
    for (int i = f.currentCrossingIndex, end = 0; i < static_cast<int>(f.runwayCrossings.size()); i = end) {
        // For a valid index the end is at least i + 1, so the loop moves on. With crossings 0 and
        // 1 on one bar and 2 on its own, i is 0 and then 2.
        end = RunwayCrossing_SharedBarEnd(&f, i);
        bool due = true;
        // One runway of the group not yet vacated holds back the report for the whole bar; the
        // search then tries the next bar.
        for (int k = i; k < end; ++k) due = due && vacatedReportDue(f, f.runwayCrossings[static_cast<size_t>(k)]);
        if (due) return i;
    }
    return -1;
}

double DialogControl_CrossingStopDistance(pilot& f, const pilot::runwayCrossing& c) {
    // Negative means no stop point found yet, so the first candidate is taken whatever its
    // distance.
    double best = -1.0;
    auto consider = [&](double lat, double lon) {
        // Exactly 0,0 marks a point that was not placed, not a real position.
        if (lat == 0.0 && lon == 0.0) return;
        const double d = distanzaCoordinataM(f.lat, f.lon, lat, lon);
        if (best < 0.0 || d < best) best = d;
    };
    // Indexes are checked against the present list sizes because the guide and the route can be
    // cleared while the crossings keep their old indexes.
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
    // With a guide point at 80 m and the bar at 25 m, d is 25 and the request passes. Exactly 30
    // passes too, as does the negative value for no stop point.
    if (d > 30.0) {
        if (developerDEBUG)
            LogDebugThrottled(waitKey, kTag, "%s until stop point rwy=%s ci=%d dist=%.1fm", waitWhat, c.name.c_str(),
                              f.currentCrossingIndex, d);
        return false;
    }
    return true;
}

void DialogueEntry_AddButton(DialogueEntry& entry, const char* label, int tag) {
    // A full entry is left as it is and the caller gets no sign of it, so buttons added first win.
    if (entry.buttonCount >= 8) return;
    DialogueButton& b = entry.buttons[entry.buttonCount];
    CopyText(b.label, label ? label : "");
    b.tag = tag;
    ++entry.buttonCount;
}

// Weather choice, flight plan filing and clearance each return with their own buttons alone; the
// requests after them add up in the order tested. Besides filling the entry, this brings the two
// filed flags into line.
void DialogControl_ChooseButtons(DialogueEntry& e) {
    pilot& f = pilotObj;
    if (WeatherDeviation_ChoiceAwaited(f.weatherDeviation)) {
        DialogueEntry_AddButton(e, "Roger", kTagWeatherRoger);
        DialogueEntry_AddButton(e, "Request weather deviation", kTagWeatherDeviation);
        return;
    }
    bool departureEvaluated = false;
    if (isFPFiled != 1 && f.isFPFiled != 1) {
        DialogueEntry_AddButton(e, "File flight plan", kTagFileFlightPlan);
        return;
    }
    // The global and the flight's own flag are evened out when one is 1 and the other 0. Any other
    // value is left untouched.
    if (isFPFiled == 1 && f.isFPFiled == 0) f.isFPFiled = 1;
    if (isFPFiled != 1 && f.isFPFiled == 1 && isFPFiled == 0) isFPFiled = 1;
    if (PilotRequests_DepartureContext(f)) {
        departureEvaluated = true;
        if (!chooseDepartureButtons(e, f)) return;
    }

    chooseCrossingButton(e, f);

    // The answer may be a crossing after the current one, so the label is built from the returned
    // index.
    const int vacated = DialogControl_FirstVacatedReportDue(f);
    if (vacated >= 0) {
        char label[64];
        std::snprintf(label, sizeof label, "Report runway %s vacated",
                      RunwayCrossing_SharedBarRunways(&f, vacated, " and runway ").c_str());
        DialogueEntry_AddButton(e, label, kTagRunwayVacatedGround);
    }

    if (PilotRequests_ArrivalGroundContext(f) && onArrivalGround(f))
        DialogueEntry_AddButton(e, "Ground initial call", kTagGroundInitialCall);

    // The 0.0 test keeps an airport without a tower from matching when the tuned frequency is 0.0
    // too.
    const bool onDepartureTower =
        f.departureAirport.towerFrequency != 0.0 && actualFrequency == f.departureAirport.towerFrequency;
    const bool onArrivalTower =
        f.arrivalAirport.towerFrequency != 0.0 && actualFrequency == f.arrivalAirport.towerFrequency;
    // Take-off is offered only if the departure context held above, and an open crossing blocks it
    // because that has to be settled first.
    if (departureEvaluated && onDepartureTower && sidReady(f) && f.isOnHoldingPoint == 1 && f.clearedToTakeOff == 0 &&
        !f.takeoffTrafficHold && !f.lineUpAndWaitActive && !crossingOpenAhead(f))
        DialogueEntry_AddButton(
            e, TaxiPathfinding_HasCompletedTakeoffRunwayEntry(&f) ? "Report ready for takeoff" : "Request takeoff",
            kTagTakeoff);

    if (onDepartureTower || onArrivalTower) {
        // The first-call flag splits the two buttons: at 0 the tower call may be due, at 1 a
        // missed approach may be reported while airborne and before landing is notified.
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
    // Distance rules the centre call out only between 0 and the hand-off distance. With a hand-off
    // distance of 40, a flight at 60 passes, one at 25 passes only on its first call to this
    // centre, and 0 or less passes.
    if ((dist <= 0.0f || dist >= handoffDist || firstCallToThisCenter) && actualFrequency == f.frequenzaCenter &&
        static_cast<int>(f.flightPhase) < 2 && f.clearedToTakeOff == 1) {
        const std::string label = std::string(f.nomeFreqCenter) + " initial call";
        DialogueEntry_AddButton(e, label.c_str(), kTagCenterInitialCall);
    }

    const Parser& arr = f.arrivalAirport;
    const int phase = static_cast<int>(f.flightPhase);
    // A flight handed to Approach already on the arrival's fixes (its Approach or Landing
    // phase) still makes its first call.
    const bool approachCallDue =
        phase == 1 || phase == 2 ||
        ((phase == 3 || phase == 4) && f.targetAirportApproachInitialCallDone == 0 && !f.HandoffTorreComunicato);
    if (arr.approachFrequency != 0.0 && actualFrequency == arr.approachFrequency && approachCallDue)
        DialogueEntry_AddButton(e, "Approach initial call", kTagApproachInitialCall);
}

void CreateDialogControlModern(const std::string&) {
    // Erasing comes before the checks, so an early return leaves no outdated request buttons
    // behind.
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
    // Returning here leaves the generation count, the open-dialog flag and the auto-hide time
    // unset by this rebuild.
    if (e.buttonCount == 0) return;
    outputDialogues.push_back(e);
    ++actionEntryGeneration;
    dialogIsOpen = 1;
    radioLogAutoHideCounter = cachedElapsedTime;
    // At full progress the animation is left alone, so rebuilding the entry in a log already shown
    // does not start it again.
    if (radioLogAnimProgress < 1.0f) {
        radioLogAnimDir = 1;
        radioLogAnimStart = cachedElapsedTime;
    }
}

void CreateDialogControl(int, int, int, int, const std::string& label) { CreateDialogControlModern(label); }
