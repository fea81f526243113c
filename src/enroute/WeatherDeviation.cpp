/*
 * Looks for weather along the plan of an en-route flight and leads the pilot around it by radio.
 * WeatherDeviation_Tick drives it: the look-ahead samples points on the route, a strong enough one
 * becomes the cell in the flight's weatherDeviation state, and an advisory opens a choice for the
 * pilot. From there the radio messages carry the sequence, as their onProcessed callbacks lead
 * from request to approval to readback, and the readback puts a waypoint beside the cell into the
 * plan. A later change of the active entry, or a later tick if the plan lost the waypoint, brings
 * the resume call that ends the deviation. Simulator weather edits are queued on the way and made
 * when WeatherDeviation_ApplyWeatherChanges runs, and the map keeps its own cache of cells sampled
 * from the same route.
 */
#include "enroute/WeatherDeviation.h"

#include "XPLMNavigation.h"
#include "XPLMProcessing.h"
#include "airport/FmsProgramming.h"
#include "airport/RouteGeometry.h"
#include "atc/PilotRequests.h"
#include "base/DeveloperMode.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "enroute/NavDisplayNotices.h"
#include "flightplan/ArrivalPathPoints.h"
#include "radio/ATCPipeline.h"
#include "radio/Frequencies.h"
#include "radio/PlayOut.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kTag = "WeatherDeviation";
constexpr double kPi = 3.14159265358979323846;
// One degree of latitude. Longitude differences are also scaled by the cosine of the latitude
// where this is used.
constexpr double kNmPerDegree = 60.0;
constexpr double kMetresPerFoot = 0.3048;

// After the active entry, a plan entry with an order other than these three ends the walk along
// the plan, in the look-ahead and in the search for the cell's leg.
constexpr int kOrderEnroute = 2;
constexpr int kOrderStar = 3;
constexpr int kOrderApproach = 4;

constexpr float kChoiceTimeout = 120.0f;        // the pilot's choice is answered for him after this
constexpr float kQuietAfterAdvisory = 1200.0f;  // no new look-ahead after an answered advisory
constexpr float kQuietAfterFailure = 300.0f;    // nor after a refused weather waypoint
constexpr float kLookAheadEvery = 45.0f;
constexpr float kNearDestinationNm = 70.0f;
constexpr int kLegsAhead = 12;  // entries after the active one: 13 legs in all
// The sampled window is measured along the route from the aircraft, not in a straight line.
constexpr float kLookFromNm = 12.0f;
constexpr float kLookToNm = 80.0f;
// Longest step between two samples. A leg is cut into equal steps, so one of 25 nm gets three of
// about 8.3 nm.
constexpr float kSampleEveryNm = 10.0f;
// Shorter legs are not sampled, and their length is not added to the route distance either.
constexpr float kShortLegNm = 1.0f;
constexpr int kMaxProbes = 14;
// Route points whose bearing differs from the heading by more than this are passed over, so a plan
// that doubles back does not raise an advisory for weather behind the aircraft.
constexpr float kConeDeg = 115.0f;
// A weather sample says nothing about the extent of a cell, so each cell found gets this radius.
// The storm put into the simulator uses it too.
constexpr float kCellRadiusNm = 8.0f;
constexpr float kMinFixDistanceNm = 8.0f;
constexpr float kStormExpiry = 1200.0f;
constexpr float kMapRefreshSeconds = 20.0f;
constexpr float kMapRefreshMoveNm = 8.0f;
constexpr int kMapCellsMax = 96;
constexpr int kLevelSourceAtc = 9;

float now() { return XPLMGetElapsedTime(); }

// Flat-earth distance (nm) and true bearing (degrees 0..360) between two points.
double flatNm(double lat1, double lon1, double lat2, double lon2) {
    const double dLat = (lat2 - lat1) * kNmPerDegree;
    // The cosine is taken at the mean latitude: at 60 degrees north one degree of longitude counts
    // 30 nm. The wrapped difference keeps two points on either side of the 180 degree meridian
    // close together.
    const double dLon = WrapLongitudeDelta(lon1, lon2) * kNmPerDegree * std::cos((lat1 + lat2) * 0.5 * kPi / 180.0);
    return std::sqrt(dLat * dLat + dLon * dLon);
}

// With east as the first argument and north as the second, atan2 counts clockwise from north, from
// -180 to 180. A point due west gives -90, which becomes 270.
double trueBearing(double lat1, double lon1, double lat2, double lon2) {
    const double dLat = lat2 - lat1;
    const double dLon = WrapLongitudeDelta(lon1, lon2) * std::cos((lat1 + lat2) * 0.5 * kPi / 180.0);
    double b = std::atan2(dLon, dLat) * 180.0 / kPi;
    if (b < 0) b += 360.0;
    return b;
}

// The bearing in the convention of the aircraft's heading (magnetic variation added).
float headingBearing(pilot* f, double lat, double lon) {
    distanceToCoord d;
    CalcolaDistanzaCoordinataMini(f->lat, f->lon, lat, lon, &d, f);
    return d.bearing;
}

bool validIndex(const pilot* f, int i) { return i >= 0 && i < static_cast<int>(f->FlightPlan.size()); }

void post(const char* text) { NavDisplay_PostStatus(text, 0); }

WeatherDeviationState& wx(pilot* f) { return f->weatherDeviation; }

// -1 is left and 1 is right, as the radio texts and the placing of the waypoint read it.
int drawSide() { return (Random_Draw() % 2) ? 1 : -1; }

// The waypoint's name for an advisory count: WX01..WX99.
void wxName(int count, char* out, size_t size) { std::snprintf(out, size, "WX%02d", (count % 99) + 1); }

// A point on a flat grid in nm around a reference point (east, north).
struct GridPoint {
    double x = 0.0, y = 0.0;
};

// Both axes are scaled at the reference latitude, so points converted with the same reference
// share one plane and can be subtracted and projected on each other.
GridPoint grid(double refLat, double refLon, double lat, double lon) {
    return {WrapLongitudeDelta(refLon, lon) * kNmPerDegree * std::cos(refLat * kPi / 180.0),
            (lat - refLat) * kNmPerDegree};
}

// Latitude and longitude both zero stand for no cell. A zero in just one of them is still a
// position.
bool hasCell(const WeatherDeviationState& s) { return s.cellLat != 0.0 || s.cellLon != 0.0; }

// The leg of the plan that meets the cell: of the legs the look-ahead walks (from the
// aircraft to the active fix, then from fix to fix), the one passing nearest the cell.
// index is the plan entry the leg ends at; alongNm how far along the leg the cell lies.
struct CellLeg {
    int index = -1;
    double alongNm = 0.0;
};

// Measures the distance from the cell to each leg as a segment, not as an endless line, and keeps
// the smallest. The approval uses the result to name the fix to expect, and
// WeatherDeviation_InjectWxFix uses it to place the waypoint, so both must see the same plan and
// cell to agree.
CellLeg legMeetingCell(pilot* f) {
    CellLeg best;
    const int first = f->actualFlightPlanIndex;
    if (!validIndex(f, first)) return best;
    // The active entry is the answer when no cell is stored. The index stays -1 only if the active
    // index itself is outside the plan.
    best.index = first;
    const WeatherDeviationState& s = wx(f);
    if (!hasCell(s)) return best;
    const int last = std::min(first + kLegsAhead, static_cast<int>(f->FlightPlan.size()) - 1);
    double bestNm = -1.0;
    double fromLat = f->lat, fromLon = f->lon;
    for (int i = first; i <= last; ++i) {
        const pilot::flightPlanLoc& e = f->FlightPlan[i];
        // The active entry is accepted whatever its order; the check starts with the one after it.
        if (i > first && e.order != kOrderEnroute && e.order != kOrderStar && e.order != kOrderApproach) break;
        const GridPoint end = grid(fromLat, fromLon, e.lat, e.lon);
        const GridPoint cell = grid(fromLat, fromLon, s.cellLat, s.cellLon);
        const double len2 = end.x * end.x + end.y * end.y;
        // The share of the leg at which the cell lies abeam, held between 0 and 1 so that the
        // nearest point stays on the leg. For a leg 40 nm north and a cell 3 nm east and 10 nm
        // north, t is 400 / 1600 = 0.25, the distance 3 nm and alongNm 10. A leg without length
        // gives 0 instead of a division by zero.
        double t = len2 > 0.0 ? (cell.x * end.x + cell.y * end.y) / len2 : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        const double nm = std::hypot(cell.x - t * end.x, cell.y - t * end.y);
        // On equal distances the earlier leg is kept.
        if (bestNm < 0.0 || nm < bestNm) {
            bestNm = nm;
            best.index = i;
            best.alongNm = t * std::sqrt(len2);
        }
        fromLat = e.lat;
        fromLon = e.lon;
    }
    return best;
}

// Where the aircraft is with the deviation, along the route through the cell ("ahead" is
// the way from the cell to the fix behind it; without a cell, from the waypoint to that
// fix): past the waypoint or the cell, and out of the cell.
struct DeviationProgress {
    bool past = false;
    bool outOfCell = false;
};

// Projects the aircraft's position on the direction from the cell to the fix behind it. A positive
// result means that the aircraft has gone beyond the point in that direction, however far to the
// side it flies, so a wide deviation is recognised as past as well as a narrow one.
DeviationProgress progress(pilot* f) {
    const WeatherDeviationState& s = wx(f);
    DeviationProgress r;
    const GridPoint rejoin = grid(f->lat, f->lon, s.rejoinLat, s.rejoinLon);
    const GridPoint point = grid(f->lat, f->lon, s.deviationPointLat, s.deviationPointLon);
    const GridPoint cell = hasCell(s) ? grid(f->lat, f->lon, s.cellLat, s.cellLon) : point;
    GridPoint from = cell;
    // A cell lying on the fix itself gives no direction, so the one from the waypoint is taken
    // instead.
    if (std::hypot(rejoin.x - from.x, rejoin.y - from.y) < 0.1) from = point;
    const double ux = rejoin.x - from.x, uy = rejoin.y - from.y;
    const double len = std::hypot(ux, uy);
    // With no direction from the waypoint either, both answers stay false and the deviation does
    // not count as past or clear.
    if (len < 0.1) return r;
    // The aircraft is at the origin of the grid.
    const double pastPoint = -(point.x * ux + point.y * uy) / len;
    // The minus sign turns the vector to the cell into the vector from the cell to the aircraft.
    // With the fix due north and the cell 3 nm south of the aircraft, this gives 3.
    const double pastCell = hasCell(s) ? -(cell.x * ux + cell.y * uy) / len : pastPoint;
    const float radius = s.cellRadiusNm > 0.0f ? s.cellRadiusNm : kCellRadiusNm;
    // Passing either one is enough, since the waypoint is placed beyond the cell and the pilot may
    // turn in before reaching it.
    r.past = pastPoint > 0.0 || pastCell > 0.0;
    r.outOfCell = !hasCell(s) || std::hypot(cell.x, cell.y) > radius;
    return r;
}

// Both parts are needed. An aircraft still on its way to the cell is outside it but not past, and
// one just past its centre may still be inside the radius.
bool clearOfCell(pilot* f) {
    const DeviationProgress p = progress(f);
    return p.past && p.outOfCell;
}

// Whether the active fix is the weather waypoint of a deviation not yet ended.
bool waypointActive(pilot* f) {
    const WeatherDeviationState& s = wx(f);
    // From the moment the resume call is queued the waypoint no longer counts as active, so
    // WeatherDeviation_WaypointCleared and WeatherDeviation_WaypointBehind turn false.
    if (!s.deviating || s.resumeQueued || s.resumed) return false;
    const int i = f->actualFlightPlanIndex;
    // The name is compared along with the index, because a rebuilt plan can hold another fix at
    // the same place.
    return i == s.wxFixIndex && validIndex(f, i) && f->FlightPlan[i].name == s.wxFixName;
}

// The fix the pilot is sent back to.
const char* rejoinTarget(pilot* f) {
    WeatherDeviationState& s = wx(f);
    // The pointer leads into the state or into the plan's own string, so it must be used before
    // either changes. The callers format it into their message at once.
    if (s.rejoinFixName[0]) return s.rejoinFixName;
    if (validIndex(f, f->actualFlightPlanIndex) && !f->FlightPlan[f->actualFlightPlanIndex].name.empty())
        return f->FlightPlan[f->actualFlightPlanIndex].name.c_str();
    return "route";
}

// Each radio message built here starts from this one, so the pilot's and the controller's calls
// share the same center filter. isPilot tells whose voice it is.
messaggio centerMessage(bool isPilot) {
    messaggio m = kEmptyMessage;
    m.isPilot = isPilot;
    m.speak = 1;
    SetFrequencyFilter(m.frequencyFilter, FrequencyFilterType::CENTER);
    return m;
}

void QueuePilotReadback(const char* text) {
    messaggio m = centerMessage(true);
    // The text is passed as an argument, not as the format, so a percent sign in it does no harm.
    // It is cut at 511 characters, and null gives an empty message.
    FormatMessageText(m, "%.511s", text ? text : "");
    pipeline.dispatch(&pilotObj, m, "QueuePilotReadback");
}

// Changes to the simulator's weather, made by the weather-changes flight loop: the
// simulator takes them only in a before-flight-model flight loop, while the navigation
// check, a reset or a menu decides them elsewhere.
struct WeatherChange {
    bool inject = false;  // else erase
    double lat = 0.0, lon = 0.0, groundM = 0.0;
};
// Changes wait here in the order they were decided until WeatherDeviation_ApplyWeatherChanges
// makes them or WeatherDeviation_Stop drops them. Keeping the order matters when an erase and a
// new storm are queued together.
std::vector<WeatherChange>& weatherChanges() {
    static std::vector<WeatherChange> changes;
    return changes;
}

void eraseInjectedCell(pilot* f) {
    WeatherDeviationState& s = wx(f);
    if (!s.cellInjected) return;
    // The erase goes to the place where the cell was injected, since stormLat and stormLon may
    // already hold a newer storm.
    weatherChanges().push_back({false, s.injectLat, s.injectLon, 0.0});
    // Clearing the flag with the queueing keeps a second call from queueing the same erase again.
    s.cellInjected = false;
}

// True means that the change was queued, not that the simulator has made it. The ground elevation
// arrives in feet and is queued in metres.
bool injectCell(pilot* f) {
    WeatherDeviationState& s = wx(f);
    if (!WeatherSim_CanInject()) return false;
    const double groundM =
        CalcolaGroundElevation(static_cast<float>(s.stormLat), static_cast<float>(s.stormLon)) * kMetresPerFoot;
    weatherChanges().push_back({true, s.stormLat, s.stormLon, groundM});
    s.injectLat = s.stormLat;
    s.injectLon = s.stormLon;
    return true;
}

void runInjection(pilot* f) {
    WeatherDeviationState& s = wx(f);
    // Cleared before the attempt, so an armed storm is tried once. If the simulator takes no
    // injection, the storm still works for the advisory, because WeatherDeviation_Tick uses its
    // stored position and not a sample.
    s.injectPending = false;
    if (injectCell(f)) {
        s.cellInjected = true;
        post("X-Plane weather cell injected");
    } else {
        post("Synthetic weather cell active");
    }
}

// Finds the weather waypoint again when the plan changed around it; false when it is gone.
bool locateWaypoint(pilot* f) {
    WeatherDeviationState& s = wx(f);
    // The remembered index is tried first, and the plan is searched by name only if it no longer
    // fits.
    if (validIndex(f, s.wxFixIndex) && f->FlightPlan[s.wxFixIndex].name == s.wxFixName) return true;
    for (int i = 0; i < static_cast<int>(f->FlightPlan.size()); ++i) {
        if (f->FlightPlan[i].name != s.wxFixName) continue;
        s.wxFixIndex = i;
        // One past the end if the waypoint is the last entry. That does no harm, because
        // resumeTowards only compares it with an index its callers have checked.
        s.rejoinIndex = i + 1;
        return true;
    }
    return false;
}

// --- the radio exchanges ---------------------------------------------------------------

void WeatherDeviation_OnAdvisorySpoken(pilot* f) {
    if (!f) return;
    WeatherDeviationState& s = wx(f);
    // The callback runs some time after the advisory was queued. If a reset or a newly armed storm
    // has withdrawn the advisory by then, no choice is opened.
    if (!s.advisoryGiven || s.deviating) return;
    s.choicePending = true;
    s.choiceShown = false;
    // The time to answer runs from the spoken call, so waiting in the radio queue costs the pilot
    // nothing.
    s.choiceSince = now();
}

void AnnounceWeatherAdvisory(pilot* f) {
    WeatherDeviationState& s = wx(f);
    s.choiceShown = s.resumeQueued = s.resumed = false;
    // Set when the message is queued, not when it is spoken, so that no further look-ahead starts
    // in between. The choice itself opens in WeatherDeviation_OnAdvisorySpoken.
    s.advisoryGiven = true;
    s.choicePending = false;
    // Rounded to whole miles, so 23.6 is spoken as 24, and never below 1.
    const int d = std::max(1, static_cast<int>(s.cellDistanceNm + 0.5f));
    const int clock = s.deviationSide < 0 ? 11 : (s.deviationSide == 0 ? 12 : 1);
    messaggio m = centerMessage(false);
    switch (Random_Draw() % 3) {
        case 0:
            FormatMessageText(m, "%s, heavy precipitation ahead, %d o'clock, %d miles, advise intentions", f->nomeVolo,
                              clock, d);
            break;
        case 1:
            FormatMessageText(m, "%s, weather returns ahead, %d miles, deviation available on request", f->nomeVolo, d);
            break;
        default:
            FormatMessageText(m, "%s, significant weather ahead, %d miles, say intentions", f->nomeVolo, d);
            break;
    }
    m.onProcessed = WeatherDeviation_OnAdvisorySpoken;
    pipeline.dispatch(f, m, "AnnounceWeatherAdvisory");
}

// Declared ahead because the approval and its say-again handler name each other as callbacks.
void WeatherDeviation_QueueApproval(pilot* f);

void WeatherDeviation_OnApprovalReadback(pilot* f) {
    if (!f) return;
    WeatherDeviationState& s = wx(f);
    messaggio m = centerMessage(true);
    FormatMessageText(m, "%s", response);
    pipeline.dispatch(f, m, "WeatherDeviation_OnApprovalReadback");
    // The plan changes only here, after the approval has been read back. On success advisoryGiven
    // stays set, and deviating takes over as the sign that the exchange goes on.
    if (WeatherDeviation_InjectWxFix(f)) {
        s.choicePending = s.choiceShown = false;
        return;
    }
    // The waypoint is refused, for example, when the fix behind the cell is 6 nm away and so
    // nearer than the 8 nm minimum. The exchange is then closed completely, and the look-ahead may
    // start again after 300 seconds.
    s.advisoryGiven = s.choicePending = s.choiceShown = false;
    s.choiceSince = 0.0f;
    s.quietUntil = now() + kQuietAfterFailure;
    LogDebug(kTag, "Approval readback: injection failed");
}

void WeatherDeviation_OnApprovalSayAgain(pilot* f) {
    if (!f) return;
    messaggio m = centerMessage(true);
    FormatPilotSayAgain(m, f->nomeVolo);
    // The approval is built afresh once the request to repeat has been processed, so it can come
    // in another of the three wordings and with the target as it is by then.
    m.onProcessed = WeatherDeviation_QueueApproval;
    pipeline.dispatch(f, m, "WeatherDeviation_OnApprovalSayAgain");
}

// The level the deviation keeps: the cleared one, else the planned one.
const char* keptLevel(pilot* f) { return Utils_FeetsOrFL((f->clearedFL > 0 ? f->clearedFL : f->plannedFL) * 100); }

void WeatherDeviation_QueueApproval(pilot* f) {
    if (!f) return;
    WeatherDeviationState& s = wx(f);
    const char* side = s.deviationSide < 0 ? "left" : "right";
    // The pilot is to expect the fix behind the cell, where the deviation will end.
    const CellLeg leg = legMeetingCell(f);
    // An active index outside the plan or a fix without a name falls back on rejoinTarget, which
    // ends at the word route if it finds no name either.
    const char* target = leg.index >= 0 && !f->FlightPlan[leg.index].name.empty()
                             ? f->FlightPlan[leg.index].name.c_str()
                             : rejoinTarget(f);
    // Levels are held in hundreds of feet, so 350 is passed on as 35000.
    const char* level = keptLevel(f);
    messaggio m = centerMessage(false);
    switch (Random_Draw() % 3) {
        case 0:
            FormatMessageText(m, "%s, deviation %s approved, maintain %s, expect direct #%s# when clear of weather",
                              f->nomeVolo, side, level, target);
            break;
        case 1:
            FormatMessageText(m, "%s, approved deviation %s of course for weather, maintain %s, advise clear",
                              f->nomeVolo, side, level);
            break;
        default:
            FormatMessageText(m, "%s, weather deviation approved, turn %s as required, maintain %s", f->nomeVolo, side,
                              level);
            break;
    }
    // One readback serves all three wordings. The pilot's text is stored with the call, since the
    // side, level and target are known here.
    std::snprintf(m.response, sizeof m.response, "Deviation %s approved, maintain %s, expect direct #%s#, %s.", side,
                  level, target, f->nomeVolo);
    m.confirm = true;
    m.onProcessed = WeatherDeviation_OnApprovalReadback;
    m.onSayAgain = WeatherDeviation_OnApprovalSayAgain;
    pipeline.dispatch(f, m, "WeatherDeviation_QueueApproval");
}

void QueueResumeOwnNavigation(pilot* f);

void WeatherDeviation_OnResumeReadback(pilot* f) {
    if (!f) return;
    WeatherDeviationState& s = wx(f);
    messaggio m = centerMessage(true);
    FormatMessageText(m, "%s", response);
    pipeline.dispatch(f, m, "WeatherDeviation_OnResumeReadback");
    // The exchange is closed as a whole, but the cell's position stays in the state. That is why
    // cellActive, and not the position alone, decides whether the map shows it.
    s.advisoryGiven = s.choicePending = s.choiceShown = s.deviating = s.resumeQueued = false;
    // Marks the deviation as done, so that a late say-again does not queue the resume call once
    // more.
    s.resumed = true;
    s.quietUntil = now() + kQuietAfterAdvisory;
    // The mark is lifted from whichever entry is active at the readback.
    if (validIndex(f, f->actualFlightPlanIndex)) f->FlightPlan[f->actualFlightPlanIndex].forced = false;
    post("Resumed own navigation");
}

void WeatherDeviation_OnResumeSayAgain(pilot* f) {
    if (!f) return;
    WeatherDeviationState& s = wx(f);
    messaggio m = centerMessage(true);
    FormatPilotSayAgain(m, f->nomeVolo);
    pipeline.dispatch(f, m, "WeatherDeviation_OnResumeSayAgain");
    // Taken back so that the flag follows the repeated call: QueueResumeOwnNavigation sets it
    // again at once unless the deviation has already been resumed.
    s.resumeQueued = false;
    if (!s.resumed) QueueResumeOwnNavigation(f);
}

// Ends the deviation with the resume call towards a plan entry (the fix behind the cell,
// or the one the plan moved on to instead).
void resumeTowards(pilot* f, int index) {
    // The index must lie inside the plan, as it is used here without a check. Both callers test it
    // first.
    WeatherDeviationState& s = wx(f);
    // The name is compared too, because after a rebuild the same index may belong to another fix.
    // If either differs, the new entry replaces the stored fix, so the radio call and the rejoin
    // point on the map agree.
    if (index != s.rejoinIndex || f->FlightPlan[index].name != s.rejoinFixName) {
        const pilot::flightPlanLoc& e = f->FlightPlan[index];
        s.rejoinIndex = index;
        std::snprintf(s.rejoinFixName, sizeof s.rejoinFixName, "%.31s", e.name.c_str());
        s.rejoinLat = e.lat;
        s.rejoinLon = e.lon;
    }
    QueueResumeOwnNavigation(f);
}

void QueueResumeOwnNavigation(pilot* f) {
    WeatherDeviationState& s = wx(f);
    // Set before the message goes out. It keeps the following ticks and index changes from
    // queueing the same call again while this one waits to be spoken.
    s.resumeQueued = true;
    const char* target = rejoinTarget(f);
    messaggio m = centerMessage(false);
    switch (Random_Draw() % 3) {
        case 0:
            FormatMessageText(m, "%s, clear of weather, proceed direct #%s#, resume own navigation", f->nomeVolo,
                              target);
            break;
        case 1:
            FormatMessageText(m, "%s, when able proceed direct #%s#, resume own navigation", f->nomeVolo, target);
            break;
        default:
            FormatMessageText(m, "%s, resume own navigation direct #%s#", f->nomeVolo, target);
            break;
    }
    std::snprintf(m.response, sizeof m.response, "Direct #%s#, resume own navigation, %s.", target, f->nomeVolo);
    m.confirm = true;
    m.onProcessed = WeatherDeviation_OnResumeReadback;
    m.onSayAgain = WeatherDeviation_OnResumeSayAgain;
    pipeline.dispatch(f, m, "QueueResumeOwnNavigation");
    post("Clear of weather, resume own navigation");
}

// --- the look-ahead --------------------------------------------------------------------

bool lookAheadAllowed(pilot* f) {
    const WeatherDeviationState& s = wx(f);
    if (s.deviating || s.advisoryGiven || f->emergencyDeclared) return false;
    if (f->flightPhase != FlightPhase::Enroute || f->onGround) return false;
    if (f->todReached != 0 || f->clearedToLand != 0 || f->HandoffTorreComunicato) return false;
    if (f->frequenzaObiettivoHandoffOnly != 0.0) return false;
    // A distance of zero is read as not known and does not block the look-ahead. At 69 nm it is
    // blocked, at 70 nm it is not.
    if (f->distanzaDestinazioneLinear > 0.0f && f->distanzaDestinazioneLinear < kNearDestinationNm) return false;
    if (!validIndex(f, f->actualFlightPlanIndex) || f->FlightPlan[f->actualFlightPlanIndex].order != kOrderEnroute)
        return false;
    if (f->frequenzaCenter == 0.0) return false;
    // Either the tuned frequency is the center's own or the tuned station is called CENTER.
    // Without one of them the advisory would go out where the pilot is not listening.
    if (f->frequenzaCenter != f->actualFrequency && f->actualFrequencyName != "CENTER") return false;
    const float t = now();
    if (s.quietUntil != 0.0f && t < s.quietUntil) return false;
    return t - s.lastLookAheadTime >= kLookAheadEvery;
}

// Walks the next 13 legs from the aircraft, sampling from 12 to 80 nm along the route;
// true when a cell was found (and announced).
bool lookAhead(pilot* f) {
    if (!WeatherSim_CanSample()) return false;
    const int first = f->actualFlightPlanIndex;
    const int last = std::min(first + kLegsAhead, static_cast<int>(f->FlightPlan.size()) - 1);
    double prevLat = f->lat, prevLon = f->lon;
    // Route length of the legs already walked, so that the window from 12 to 80 nm holds across
    // leg boundaries.
    double cumulative = 0.0;
    int probes = 0;
    for (int i = first; i <= last; ++i) {
        const pilot::flightPlanLoc& e = f->FlightPlan[i];
        // An entry of another kind ends the whole look-ahead, not just its own leg.
        if (e.order != kOrderEnroute && e.order != kOrderStar && e.order != kOrderApproach) return false;
        const double legNm = flatNm(prevLat, prevLon, e.lat, e.lon);
        if (legNm >= kShortLegNm) {
            const int n = std::max(1, static_cast<int>(std::ceil(legNm / kSampleEveryNm)));
            // Counting starts at 1 because the start of a leg is the aircraft or the end of the
            // leg before. On a first leg of 25 nm the samples fall at about 8.3, 16.7 and 25 nm,
            // and the first is skipped as too near.
            for (int k = 1; k <= n; ++k) {
                const double frac = static_cast<double>(k) / n;
                const double along = cumulative + frac * legNm;
                if (along < kLookFromNm) continue;
                // Later points lie still further along the route, so nothing more can be found.
                if (along > kLookToNm) return false;
                const double lat = prevLat + (e.lat - prevLat) * frac;
                const double lon = prevLon + (e.lon - prevLon) * frac;
                const float bearing = headingBearing(f, lat, lon);
                if (calcolaDifferenzaTraAngoli(f->heading, bearing) > kConeDeg) continue;
                // The first point strong enough is taken, not the strongest on the route. The
                // probe has then already stored the cell that the advisory reads.
                if (WeatherDeviation_ProbePoint(f, lat, lon, static_cast<float>(along), bearing)) {
                    ++wx(f).advisoryCount;
                    AnnounceWeatherAdvisory(f);
                    return true;
                }
                // Counts the points asked about without a find. Those skipped for their distance
                // or bearing are not counted, so they do not use up the limit.
                if (++probes >= kMaxProbes) return false;
            }
            cumulative += legNm;
            if (cumulative > kLookToNm) return false;
        }
        prevLat = e.lat;
        prevLon = e.lon;
    }
    return false;
}

// --- the map ---------------------------------------------------------------------------

struct MapCells {
    std::vector<WeatherDeviationMapCell> cells;
    // Far enough in the past for the first request to refresh at once. WeatherDeviation_ResetState
    // puts the same value back for that reason.
    float refreshedAt = -9999.0f;
    double lat = 0.0, lon = 0.0;
};

MapCells& mapCells() {
    static MapCells m;
    return m;
}

// Milder than WeatherDeviation_Severity: cloud cover counts only together with rain. Rain 0.1,
// turbulence 0.2 and cover 0.5 give max(0.05, 0.1) + 0.08 = 0.18 here, while the advisory's
// formula gives 0.39 for the same sample.
float mapSeverity(const WeatherSample& w) {
    const float rain = std::max(w.precipAlt, w.precipGround);
    const float turbulence = std::max(0.0f, w.turbulenceAlt);
    float cover = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (w.cloudType[i] >= 3.0f) cover = std::max(cover, std::min(1.0f, std::max(0.0f, w.coverage[i])));
    const float s = std::max(0.25f * turbulence, rain) + (rain > 0.05f ? 0.16f * cover : 0.0f);
    return std::min(1.0f, std::max(0.0f, s));
}

// The stored cell outlives its exchange, so this tells whether it still concerns the flight.
bool cellActive(const WeatherDeviationState& s) {
    return s.stormTest || s.advisoryGiven || s.choicePending || s.deviating;
}

void addMapCell(double lat, double lon, float radius, float severity, const char* label) {
    MapCells& m = mapCells();
    if (static_cast<int>(m.cells.size()) >= kMapCellsMax) return;
    // A cell within 10 nm of one already listed is dropped, so the earlier one wins. On a straight
    // stretch of rain sampled every 8 nm, the point at 16 is kept, the one at 24 dropped and the
    // one at 32 kept.
    for (const WeatherDeviationMapCell& c : m.cells)
        if (flatNm(c.lat, c.lon, lat, lon) < 10.0) return;
    WeatherDeviationMapCell c;
    c.lat = lat;
    c.lon = lon;
    c.radiusNm = radius;
    c.severity = severity;
    std::snprintf(c.label, sizeof c.label, "%s", label);
    m.cells.push_back(c);
}

void refreshMapCells(pilot* f, bool force) {
    MapCells& m = mapCells();
    const float t = now();
    // Both limits must hold for the cached cells to be used again: a refresh comes after 20
    // seconds or after 8 nm of flight, whichever is first.
    if (!force && t - m.refreshedAt < kMapRefreshSeconds && flatNm(m.lat, m.lon, f->lat, f->lon) < kMapRefreshMoveNm)
        return;
    m.refreshedAt = t;
    m.lat = f->lat;
    m.lon = f->lon;
    // Emptied before the checks below, so a flight whose plan is gone shows no cells left over
    // from it.
    m.cells.clear();
    const WeatherDeviationState& s = wx(f);
    // The flight's own cell goes in first. Sampled points near it are then dropped by addMapCell,
    // and it keeps its own radius and label.
    if ((s.cellLat != 0.0 || s.cellLon != 0.0) && cellActive(s))
        addMapCell(s.cellLat, s.cellLon, s.cellRadiusNm > 0 ? s.cellRadiusNm : kCellRadiusNm,
                   s.cellSeverity > 0 ? s.cellSeverity : 1.0f, s.stormTest ? "WX TEST" : "WX");
    if (!WeatherSim_CanSample() || !validIndex(f, f->actualFlightPlanIndex)) return;
    const int first = f->actualFlightPlanIndex;
    const int last = std::min(first + kLegsAhead, static_cast<int>(f->FlightPlan.size()) - 1);
    double prevLat = f->lat, prevLon = f->lon, cumulative = 0.0;
    int queries = 0;
    const double altM = std::max(0.0f, f->alt) * kMetresPerFoot;
    for (int i = first; i <= last; ++i) {
        const pilot::flightPlanLoc& e = f->FlightPlan[i];
        if (e.order < 1 || e.order > 4) return;
        const double legNm = flatNm(prevLat, prevLon, e.lat, e.lon);
        // The marks lie at multiples of 8 nm along the whole route, not at leg starts. For a leg
        // from 13 to 30 nm they are 16 and 24. A mark that falls exactly on a fix is sampled in
        // both legs, and addMapCell drops the second.
        for (double along = std::ceil(cumulative / 8.0) * 8.0; along <= cumulative + legNm; along += 8.0) {
            if (along < 8.0) continue;
            if (along > 90.0 || queries >= 120) return;
            // A leg without length would divide by zero; its one possible mark is the fix itself.
            const double frac = legNm > 0 ? (along - cumulative) / legNm : 1.0;
            const double lat = prevLat + (e.lat - prevLat) * frac, lon = prevLon + (e.lon - prevLon) * frac;
            WeatherSample w;
            ++queries;
            // A failed sample ends the refresh, and the cells found up to there stay on the map.
            if (!WeatherSim_Sample(lat, lon, altM, &w)) return;
            const float sev = mapSeverity(w);
            // The radius grows with the severity from 3 to 10 nm: 0.5 gives 6.5 nm.
            if (sev >= 0.004f) addMapCell(lat, lon, 7.0f * sev + 3.0f, sev, "WX");
        }
        cumulative += legNm;
        prevLat = e.lat;
        prevLon = e.lon;
    }
}

}  // namespace

// --- the entry points ------------------------------------------------------------------

float WeatherDeviation_Severity(const WeatherSample& w) {
    const float rain = std::max(w.precipAlt, w.precipGround);
    const float turbulence = 0.45f * std::max(0.0f, w.turbulenceAlt);
    float cover = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (w.cloudType[i] >= 3.0f) cover = std::max(cover, std::min(1.0f, std::max(0.0f, w.coverage[i])));
    // The strongest of the three parts counts, and cloud adds to it once there is real rain. Cover
    // 0.8, turbulence 0.2 and rain 0.3 give 0.624 + 0.2 = 0.824; without the rain it stays at
    // 0.624. The cover is never negative, so no lower limit is needed.
    const float severity = std::max({0.78f * cover, turbulence, rain}) + (rain > 0.15f ? 0.25f * cover : 0.0f);
    return std::min(1.0f, severity);
}

// The state is written only when the sample reaches the threshold, so a failed or weak probe
// leaves an earlier cell as it was. The caller counts the advisory and announces it.
bool WeatherDeviation_ProbePoint(pilot* f, double lat, double lon, float alongNm, float bearing) {
    if (!f) return false;
    WeatherSample w;
    if (!WeatherSim_Sample(lat, lon, f->alt * kMetresPerFoot, &w)) return false;
    const float severity = WeatherDeviation_Severity(w);
    if (!(severity >= kWeatherCellSeverity)) return false;
    WeatherDeviationState& s = wx(f);
    s.cellLat = lat;
    s.cellLon = lon;
    s.cellRadiusNm = kCellRadiusNm;
    s.cellSeverity = severity;
    s.deviationSide = drawSide();
    s.cellDistanceNm = alongNm;
    s.cellBearing = bearing;
    return true;
}

// The stages exclude each other, in this order: an open choice, then a running deviation, then the
// look-ahead. Each of the first two returns early, so no new advisory can start while one is being
// dealt with.
void WeatherDeviation_Tick(pilot* f) {
    if (!f) return;
    WeatherDeviationState& s = wx(f);
    if (s.injectPending) runInjection(f);
    // Handled after the injection, so an erase asked for together with one is queued behind it.
    if (s.erasePending) {
        s.erasePending = false;
        eraseInjectedCell(f);
    }
    const float t = now();
    if (s.choicePending) {
        if (t - s.choiceSince > kChoiceTimeout) {
            // The radio box's Weather entry would keep offering a choice that is gone, and
            // keep the radio box open for every other exchange: close it.
            if (s.choiceShown && dialogIsOpen == 1) SafeDestroyDialogControl();
            // Silence is treated as if the pilot had answered roger, with the same quiet time
            // afterwards.
            QueuePilotReadback("Roger, weather advisory received");
            s.choiceShown = s.advisoryGiven = s.choicePending = false;
            s.choiceSince = 0.0f;
            s.quietUntil = t + kQuietAfterAdvisory;
        } else if (!s.choiceShown && t >= frequencyBusyUntil && !pipeline.hasBlockingNonAmbientPending() &&
                   !readbackWinIsOpen) {
            // Set before the dialog is made, so it opens once per advisory. Until the frequency is
            // quiet and no readback window is open the tick tries again, while the time to answer
            // already runs.
            s.choiceShown = true;
            CreateDialogControlModern("Weather");
        }
        return;
    }
    if (s.deviating) {
        // A plan rebuilt without the weather waypoint (the arrival built meanwhile): once the
        // aircraft is clear of the cell, ATC sends it on to the fix it now flies to.
        if (!s.resumeQueued && !s.resumed && validIndex(f, f->actualFlightPlanIndex) && !locateWaypoint(f) &&
            clearOfCell(f))
            resumeTowards(f, f->actualFlightPlanIndex);
        return;
    }
    if (!lookAheadAllowed(f)) return;
    // Noted even if the radio turns out to be busy on the next line, so a look-ahead given up for
    // that reason is tried again 45 seconds later and not on the next tick.
    s.lastLookAheadTime = t;
    if (!IsFrequencyAvailable() || pipeline.hasBlockingNonAmbientPending()) return;
    if (s.stormTest) {
        // An expiry of zero means that the storm does not run out. After the expiry the same tick
        // goes on to the real weather, and the erase is queued by the next one.
        if (s.stormExpiry > 0.0f && t > s.stormExpiry) {
            s.stormTest = false;
            if (s.cellInjected) s.erasePending = true;
        } else {
            // Copied back at each look-ahead, since a probe of real weather may have put another
            // cell here meanwhile. The distance and bearing are measured anew because the aircraft
            // has moved.
            s.cellLat = s.stormLat;
            s.cellLon = s.stormLon;
            s.cellRadiusNm = kCellRadiusNm;
            s.cellSeverity = 1.0f;
            s.cellDistanceNm = static_cast<float>(flatNm(f->lat, f->lon, s.stormLat, s.stormLon));
            s.cellBearing = headingBearing(f, s.stormLat, s.stormLon);
            // Outside the window the storm stays armed, and the real weather is looked at instead.
            if (s.cellDistanceNm >= kLookFromNm && s.cellDistanceNm <= kLookToNm) {
                ++s.advisoryCount;
                AnnounceWeatherAdvisory(f);
                return;
            }
        }
    }
    lookAhead(f);
}

bool WeatherDeviation_HasPendingPilotChoice(pilot* f) { return f && WeatherDeviation_ChoiceAwaited(wx(f)); }

void WeatherDeviation_HandleRoger(pilot* f) {
    // Acts only while the choice is open, so a second answer, or one given after the timeout, does
    // nothing.
    if (!f || !wx(f).choicePending) return;
    WeatherDeviationState& s = wx(f);
    QueuePilotReadback("Roger, weather advisory received");
    s.advisoryGiven = s.choicePending = s.choiceShown = false;
    s.choiceSince = 0.0f;
    s.quietUntil = now() + kQuietAfterAdvisory;
    post("Weather advisory acknowledged");
}

void WeatherDeviation_HandleDeviationRequest(pilot* f) {
    if (!f || !wx(f).choicePending) return;
    WeatherDeviationState& s = wx(f);
    // This also stops the timeout in WeatherDeviation_Tick, which would otherwise answer roger
    // while the request is under way.
    s.choicePending = s.choiceShown = false;  // advisoryGiven stays: no look-ahead meanwhile
    messaggio m = centerMessage(true);
    FormatMessageText(m, "%s, request weather deviation", f->nomeVolo);
    m.onProcessed = WeatherDeviation_QueueApproval;
    pipeline.dispatch(f, m, "WeatherDeviation_HandleDeviationRequest");
}

bool WeatherDeviation_InjectWxFix(pilot* f) {
    if (!f || !validIndex(f, f->actualFlightPlanIndex)) return false;
    WeatherDeviationState& s = wx(f);
    const int active = f->actualFlightPlanIndex;
    // The waypoint goes beside the cell, on the leg that meets it: the leg to the active fix
    // or one further down the plan.
    const CellLeg leg = legMeetingCell(f);
    const int index = leg.index;
    // A copy, not a reference: the insertion below moves the entries of the plan, and a reference
    // into it would no longer be valid.
    const pilot::flightPlanLoc fix = f->FlightPlan[index];
    const double fixNm = flatNm(f->lat, f->lon, fix.lat, fix.lon);
    // Refused before the plan is touched, so the caller has only its own flags to put right.
    if (fixNm < kMinFixDistanceNm) return false;
    if (s.deviationSide == 0) s.deviationSide = drawSide();

    // The turn-off point: 4 nm past the cell along the leg, held 4 nm short of the fix behind
    // it; on the leg to the active fix, measured from the aircraft and at least 8 nm out.
    double fromLat = f->lat, fromLon = f->lon;
    float turnOffNm;
    if (index == active) {
        // With the cell at 30 nm and the fix at 60, this gives min(34, 56) = 34 nm. With the fix
        // at 10 nm the limit before the fix would be 6, and the minimum raises it to 8.
        turnOffNm = std::max(kMinFixDistanceNm,
                             std::min(std::max(s.cellDistanceNm + 4.0f, 10.0f), static_cast<float>(fixNm) - 4.0f));
    } else {
        // The index is greater than the active one here, so an entry before it exists.
        fromLat = f->FlightPlan[index - 1].lat;
        fromLon = f->FlightPlan[index - 1].lon;
        const double legNm = flatNm(fromLat, fromLon, fix.lat, fix.lon);
        // On a leg of 30 nm with the cell 20 nm along, the point lies at 24; with the cell at 28
        // it is held at 26. On a leg shorter than 4 nm it is the start of the leg.
        turnOffNm = static_cast<float>(std::max(0.0, std::min(leg.alongNm + 4.0, legNm - 4.0)));
    }
    const float toFix = static_cast<float>(trueBearing(fromLat, fromLon, fix.lat, fix.lon));
    pilot::flightPlanLoc turnOff;
    DisegnaTraiettoria(fromLat, fromLon, toFix, turnOffNm, &turnOff, f);
    // Five miles more than the radius, between 9 and 16. The usual radius of 8 gives 13 nm, so the
    // waypoint lies outside the cell.
    const float offsetNm = std::min(16.0f, std::max(9.0f, s.cellRadiusNm + 5.0f));
    float side = toFix + (s.deviationSide > 0 ? 90.0f : -90.0f);
    // Brings the bearing back to the range from 0 to below 360: a right turn from 300 gives 390
    // and so 30, a left turn from 40 gives -50 and so 310.
    if (side < 0.0f) side += 360.0f;
    if (side >= 360.0f) side -= 360.0f;
    pilot::flightPlanLoc wp;
    DisegnaTraiettoria(turnOff.lat, turnOff.lon, side, offsetNm, &wp, f);

    char name[16];
    // The count is already raised when the advisory goes out. A count of 1 gives WX02, 98 gives
    // WX99 and 99 wraps to WX01.
    wxName(s.advisoryCount, name, sizeof name);
    wp.name = name;
    // Order, level and nav come from the fix behind the cell, so the waypoint belongs to the same
    // part of the plan and the walks along it do not stop there. The restriction and speed fields
    // are set to zero and not copied; the fix keeps its own.
    wp.order = fix.order;
    wp.fl = fix.fl;
    wp.flSrc = kLevelSourceAtc;
    wp.nav = fix.nav;
    wp.rest = 0;
    wp.restT = 0;
    wp.spd = 0;
    wp.spdT = 0;
    wp.flags = 0;
    wp.forced = true;
    // Name and position are kept in the state because the plan may be rebuilt. locateWaypoint
    // searches by this name, and progress still works if the entry is gone.
    std::snprintf(s.wxFixName, sizeof s.wxFixName, "%s", name);
    std::snprintf(s.rejoinFixName, sizeof s.rejoinFixName, "%.31s", fix.name.c_str());
    s.deviationPointLat = wp.lat;
    s.deviationPointLon = wp.lon;
    s.rejoinLat = fix.lat;
    s.rejoinLon = fix.lon;

    // Inserted before the fix, which moves to the next index. An active entry further up the plan
    // keeps its index, so its passage goes on undisturbed.
    f->FlightPlan.insert(f->FlightPlan.begin() + index, wp);
    s.wxFixIndex = index;
    s.rejoinIndex = index + 1;
    s.deviating = true;
    s.resumeQueued = s.resumed = false;
    if (index == active) {
        // The waypoint is the active entry now: the passage of the fix starts over.
        SetFlightPlanIndex(f, index, "WeatherDeviation inject WX fix");
        f->switchToNextPoint = 0;
        f->switchToNextPointFromUser = false;
        f->prossimoFixTrigged = false;
        f->siAllontanaDalFix = false;
        f->distanzaMinimaWaypoint = 0.0f;
        f->ultimaVoltaInDirContraria = 0.0f;
        f->lastDistanceToActWP = 100.0f;
        f->lastFixSwitchTime = now();
    }
    // Needed in both cases, as the way to the destination now leads over the waypoint.
    calcolaDistanzaRimanente(f);

    // The simulator's FMS keeps its own plan, without the weather waypoint: with the waypoint
    // active it flies on to the fix behind the cell; with the waypoint further on, its
    // destination stays the active fix.
    if (enableFmcProgramming && index == active) {
        const int entry = FmsEntryForPlanIndex(f, index + 1);
        XPLMSetDestinationFMSEntry(entry);
        XPLMSetDisplayedFMSEntry(entry);
    }
    char text[96];
    std::snprintf(text, sizeof text, "Weather deviation %s to %s", s.wxFixName, s.rejoinFixName);
    post(text);
    return true;
}

bool WeatherDeviation_Deviating(const pilot* f) { return f && f->weatherDeviation.deviating; }

bool WeatherDeviation_WaypointCleared(pilot* f) { return f && waypointActive(f) && clearOfCell(f); }

// Weaker than WeatherDeviation_WaypointCleared: true as soon as the aircraft is past, even if it
// is still inside the cell.
bool WeatherDeviation_WaypointBehind(pilot* f) { return f && waypointActive(f) && progress(f).past; }

void WeatherDeviation_OnFlightPlanIndexChanged(pilot* f, int /*oldIndex*/, int newIndex) {
    if (!f) return;
    WeatherDeviationState& s = wx(f);
    // Once the resume call is queued the deviation counts as ended, so further index changes do
    // not bring a second call.
    if (!s.deviating || s.resumeQueued || s.resumed) return;
    // A rebuilt plan without the waypoint: the deviation ends once the aircraft is clear of
    // the cell (WeatherDeviation_Tick).
    if (!locateWaypoint(f)) return;
    // Up to the weather waypoint the deviation goes on.
    if (newIndex <= s.wxFixIndex || !validIndex(f, newIndex)) return;
    // Past it, whichever way (the fix behind the cell, a skip, a direct-to the pilot chose):
    // ATC sends the pilot on from there.
    resumeTowards(f, newIndex);
}

void WeatherDeviation_ResetState(pilot* f) {
    if (!f) return;
    WeatherDeviationState& s = wx(f);
    // A storm still waiting for its injection is simply dropped (injecting it only to erase
    // it at once would be pointless); an injected one is removed.
    s.injectPending = false;
    // Must come before the state is overwritten, which would lose the place of the injected cell.
    // The erase is only queued here, and it survives the reset because the queue is not part of
    // the state.
    eraseInjectedCell(f);
    s = WeatherDeviationState{};
    mapCells().cells.clear();
    mapCells().refreshedAt = -9999.0f;
}

void WeatherDeviation_Stop(pilot* f) {
    if (!f) return;
    WeatherDeviationState& s = wx(f);
    s.injectPending = false;  // never injected now
    // No flight loop runs after stop to make a weather change in: a cell injected stays
    // with the weather this plugin set.
    if (s.cellInjected || !weatherChanges().empty())
        LogInfo(kTag, "stop: the injected weather cell is left to the simulator");
    // With the flag and the queue cleared, a later reset has no erase to queue.
    s.cellInjected = false;
    weatherChanges().clear();
}

// Works through the queue in the order it was filled, then empties it, so each change is made
// once.
void WeatherDeviation_ApplyWeatherChanges() {
    for (const WeatherChange& c : weatherChanges()) {
        if (c.inject)
            WeatherSim_InjectStorm(c.lat, c.lon, c.groundM, kCellRadiusNm);
        else
            WeatherSim_Erase(c.lat, c.lon);
    }
    weatherChanges().clear();
}

void WeatherDeviation_DeveloperCreateStormAhead(pilot* f, float distanceNm) {
    if (!f || !developerDEBUG) return;
    WeatherDeviationState& s = wx(f);
    // A distance below 5 nm, zero included, is replaced by 20.
    if (distanceNm < 5.0f) distanceNm = 20.0f;
    double bearing = -1.0;
    if (validIndex(f, f->actualFlightPlanIndex)) {
        const pilot::flightPlanLoc& e = f->FlightPlan[f->actualFlightPlanIndex];
        // The storm goes on the way to the active fix, so that the look-ahead meets it. Within 3
        // nm of the fix, or without one, the nose direction is taken.
        if (flatNm(f->lat, f->lon, e.lat, e.lon) > 3.0) bearing = trueBearing(f->lat, f->lon, e.lat, e.lon);
    }
    // The heading includes the magnetic variation, so taking it off gives the true bearing needed
    // for drawing. Adding 360 first keeps the result positive: heading 5 with variation 10 gives
    // 355.
    if (bearing < 0.0) bearing = std::fmod(f->heading - f->magneticVariation + 360.0, 360.0);
    pilot::flightPlanLoc p;
    DisegnaTraiettoria(f->lat, f->lon, static_cast<float>(bearing), distanceNm, &p, f);
    ++s.advisoryCount;
    // The storm's position is kept apart from the cell's, because a probe of real weather may
    // overwrite the cell while the storm is still armed.
    s.stormLat = s.cellLat = p.lat;
    s.stormLon = s.cellLon = p.lon;
    s.cellRadiusNm = kCellRadiusNm;
    s.cellSeverity = 1.0f;
    s.deviationSide = drawSide();
    s.cellDistanceNm = distanceNm;
    s.cellBearing = headingBearing(f, p.lat, p.lon);
    // The injection itself is left to the next WeatherDeviation_Tick.
    s.stormTest = s.injectPending = true;
    s.advisoryGiven = s.choicePending = s.choiceShown = false;
    // With both times at zero neither the spacing nor a quiet time holds back the next look-ahead.
    s.lastLookAheadTime = 0.0f;
    s.quietUntil = 0.0f;
    s.stormExpiry = now() + kStormExpiry;
    refreshMapCells(f, true);
    char text[64];
    std::snprintf(text, sizeof text, "Storm ahead %.0f NM armed", distanceNm);
    FlashOSD(text, 5.0f);
    post(text);
}

bool WeatherDeviation_GetMapInfo(WeatherDeviationMapInfo* info) {
    if (!info) return false;
    const WeatherDeviationState& s = pilotObj.weatherDeviation;
    *info = WeatherDeviationMapInfo{};
    // When there is nothing to show, the caller still gets a fully reset record, not its old
    // content.
    if ((s.cellLat == 0.0 && s.cellLon == 0.0) || !cellActive(s)) return false;
    info->active = true;
    info->choicePending = s.choicePending;
    info->deviating = s.deviating;
    info->hasDeviationPoint = s.deviationPointLat != 0.0 || s.deviationPointLon != 0.0;
    info->hasRejoinPoint = s.rejoinLat != 0.0 || s.rejoinLon != 0.0;
    info->cellLat = s.cellLat;
    info->cellLon = s.cellLon;
    info->deviationLat = s.deviationPointLat;
    info->deviationLon = s.deviationPointLon;
    info->rejoinLat = s.rejoinLat;
    info->rejoinLon = s.rejoinLon;
    info->radiusNm = s.cellRadiusNm > 0 ? s.cellRadiusNm : kCellRadiusNm;
    info->severity = s.cellSeverity;
    std::snprintf(info->waypointName, sizeof info->waypointName, "%s", s.wxFixName);
    std::snprintf(info->rejoinName, sizeof info->rejoinName, "%s", s.rejoinFixName);
    std::snprintf(info->label, sizeof info->label, "%s", s.stormTest ? "WX TEST" : "WX STORM");
    return true;
}

int WeatherDeviation_GetMapCells(WeatherDeviationMapCell* cells, int capacity) {
    // The refresh runs even if the caller gives no room for the cells. The result is the number
    // copied, which a small capacity cuts short.
    refreshMapCells(&pilotObj, false);
    if (!cells || capacity <= 0) return 0;
    const int n = std::min(capacity, static_cast<int>(mapCells().cells.size()));
    for (int i = 0; i < n; ++i) cells[i] = mapCells().cells[i];
    return n;
}

bool WeatherDeviation_SampleMapSeverity(double lat, double lon, double altitudeFt, float* severity) {
    WeatherSample w;
    // Altitudes below zero are sampled at zero. If the sample fails, the caller's severity is left
    // as it was.
    if (!WeatherSim_Sample(lat, lon, std::max(0.0, altitudeFt) * kMetresPerFoot, &w)) return false;
    if (severity) *severity = mapSeverity(w);
    return true;
}
