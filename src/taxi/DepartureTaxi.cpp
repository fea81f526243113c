#include "taxi/DepartureTaxi.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "airport/RouteGeometry.h"
#include "base/AircraftProfile.h"
#include "base/DeveloperMode.h"
#include "base/FixedText.h"
#include "base/FlatEarth.h"
#include "base/GeoConstants.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "taxi/TaxiRecords.h"
#include "taxi/TaxiRoute.h"
#include "taxi/TaxiSearch.h"
#include "traffic/TrafficSource.h"

using namespace VK::TaxiPath;
using geo::kMetresPerDegreeRounded;

namespace {

constexpr double kMetresPerDegree = kMetresPerDegreeRounded;
// The local search's start node may lie at most this far from the aircraft (metres): the
// nearest node that leads to the runway can be on a part of the network far across the
// airport from a stand whose own part does not connect, and the route would begin with a
// straight leg across aprons and grass.
// An arrival's last taxi node this near the stand is the stand; farther, the route goes on
// into the stand along its lead-in, at most this long (metres).
constexpr double kStandSnapM = 3.0;
constexpr double kStandLeadInM = 25.0;
// The farthest an arrival route's last taxi node may lie from its stand (metres).
constexpr float kStandReachM = 130.0f;
// Whether a start location is one the airport places at a runway's hold-short line ("Hold
// Short Rwy 36", "Hold_Short 18"), where a flight starts ready to line up: no parking for
// an arrival, which ground would otherwise send to wait at the runway's edge.
bool StartsAtHoldShortLine(const std::string& name) {
    std::string words(name);
    for (char& c : words)
        c = c == '_' || c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return words.find("hold short") != std::string::npos;
}

// The sharpest turn the lead-in into a stand may make (degrees): more would fold the route
// back on itself.
constexpr double kStandTurnMaxDeg = 120.0;
// The stand's own few metres, which may lie on the grass beside the apron, are left out of
// a pavement test of the leg into it.
constexpr double kStandSkipM = 5.0;

// How a departure joins its route (JoinDepartureWhereReached): no sharper than this turn
// onto it (degrees), within this much of its start (metres), over the pavement no more than
// this much farther off (metres) than where the route begins, tried in steps of this along
// each leg (metres); legs shorter than kJoinLegMinM give no direction to turn from.
constexpr double kJoinTurnMaxDeg = 120.0;
constexpr double kJoinAlongM = 200.0;
constexpr double kPavedJoinExtraM = 40.0;
// The farthest off a route's first point may lie for the route to be joined where the aircraft
// reaches it: well beyond where a departure route begins.
constexpr double kJoinFromM = 400.0;
constexpr double kJoinStepM = 5.0;
constexpr double kJoinLegMinM = 2.0;

// A spur: the route runs out to a node and turns back by at least this much (degrees), the
// shorter of its two legs there lying within this distance (metres) of the longer one. The
// network joins a lit centre line to the nearest network node, which can lie at the far end
// of a lead-in line the centre line crosses; the route then goes out to that end and back,
// and an aircraft following the guide cuts across the fold.
constexpr double kSpurTurnDeg = 150.0;
constexpr double kSpurReturnM = 12.0;
// A leg no longer than this (metres) gives a spur no direction.
constexpr double kSpurLegMinM = 0.5;
// A fold: the route turns back by more than this (degrees) at a node a few metres past a
// junction (its shorter leg within kSpurReturnM of the longer). The network links nodes that
// lie a few metres apart (a lit centre line's node and the taxi node beside it, the data's
// nodes either side of a junction) rather than making one node of them, and a route that
// comes to one and leaves along the other runs out to it and back.
constexpr double kFoldTurnDeg = 120.0;
// A leg no longer than this (metres) gives a fold no direction to turn from.
constexpr double kFoldLegMinM = 2.0;

// The turn in degrees (0..180) from the leg a-b onto the leg b-c, and whether both legs are
// longer than legMinM to give one; with offLeg, how far the shorter leg's other end lies
// from the longer leg.
template <typename Point>
bool FoldTurn(const Point& a, const Point& b, const Point& c, double* degrees, double* offLeg = nullptr,
              double legMinM = kFoldLegMinM) {
    const double cosLat = geo::CosDeg(b.lat);
    const geo::FlatOffset in = geo::FlatOffsetScaled(a.lat, a.lon, b.lat, b.lon, cosLat, kMetresPerDegree);
    const geo::FlatOffset out = geo::FlatOffsetScaled(b.lat, b.lon, c.lat, c.lon, cosLat, kMetresPerDegree);
    const double inM = geo::FlatLength(in), outM = geo::FlatLength(out);
    if (!(inM > legMinM && outM > legMinM)) return false;
    const double turnCos = std::clamp((in.north * out.north + in.east * out.east) / (inM * outM), -1.0, 1.0);
    *degrees = std::acos(turnCos) / geo::kDegToRad;
    if (offLeg) {
        const geo::FlatOffset toA{-in.north, -in.east};
        const geo::FlatOffset& longer = inM >= outM ? toA : out;
        const geo::FlatOffset& shorter = inM >= outM ? out : toA;
        const double longLen = std::max(inM, outM);
        const double f =
            std::clamp((shorter.north * longer.north + shorter.east * longer.east) / (longLen * longLen), 0.0, 1.0);
        *offLeg = std::hypot(shorter.north - f * longer.north, shorter.east - f * longer.east);
    }
    return true;
}

// Drops the node at the tip of every spur of the route, so it goes straight on from the leg
// before to the point it came back to. The first and last points stay, and so do the added
// hold-short and turn-pad points.
template <typename Route, typename At>
void DropSpurs(Route& route, At at) {
    std::size_t k = 1;
    while (k + 1 < route.size()) {
        const auto& b = at(route[k]);
        // Seen from the tip, the shorter leg runs back along the longer one (offLeg: how far
        // the shorter leg's other end lies from the longer leg).
        double turn = 0.0, offLeg = 0.0;
        const bool spur = b.name != "HOLD_SHORT" && b.name != "TURNPAD" &&
                          FoldTurn(at(route[k - 1]), b, at(route[k + 1]), &turn, &offLeg, kSpurLegMinM) &&
                          turn >= kSpurTurnDeg && offLeg <= kSpurReturnM;
        if (!spur) {
            ++k;
            continue;
        }
        route.erase(route.begin() + static_cast<std::ptrdiff_t>(k));
        if (k > 1) --k;  // the point before may now be a spur's tip
    }
}

// Drops the node at the tip of every fold of the route where that takes the fold away: the
// route, going straight on from the point before the tip to the point after it, turns by no
// more than kFoldTurnDeg at either. A fold that would only move to the next node (the route
// runs out past the junction farther than the few metres between linked nodes) stays as it
// is. The first and last points stay, and so do the added hold-short and turn-pad points.
template <typename Route, typename At>
void DropFolds(Route& route, At at) {
    const auto sharp = [&](std::size_t i, std::size_t j, std::size_t l) {
        double turn = 0.0;
        return FoldTurn(at(route[i]), at(route[j]), at(route[l]), &turn) && turn > kFoldTurnDeg;
    };
    std::size_t k = 1;
    while (k + 1 < route.size()) {
        const auto& b = at(route[k]);
        double turn = 0.0, offLeg = 0.0;
        const bool fold = b.name != "HOLD_SHORT" && b.name != "TURNPAD" &&
                          FoldTurn(at(route[k - 1]), b, at(route[k + 1]), &turn, &offLeg) && turn > kFoldTurnDeg &&
                          offLeg <= kSpurReturnM && !(k >= 2 && sharp(k - 2, k - 1, k + 1)) &&
                          !(k + 2 < route.size() && sharp(k - 1, k + 1, k + 2));
        if (!fold) {
            ++k;
            continue;
        }
        route.erase(route.begin() + static_cast<std::ptrdiff_t>(k));
        if (k > 1) --k;  // the point before may now be a fold's tip
    }
}

// A fold across to a line beside the way the route came: the data draws a lit centre line
// 15-35 m beside the taxiway it lights and links the two only at the line's own points, and
// two taxiways may meet at an acute angle, so a route can run out along one line to where
// they are linked and come back along the other, turning by more than kFoldTurnDeg with both
// legs long. Where such a fold's two legs come within kCutReachM of each other at route
// points at most kCutSpan points either side of the tip, the route cuts across there instead:
// over the pavement, past no runway node and no added point, meeting no runway, and turning
// by no more than kFoldTurnDeg either side of the cut.
constexpr double kCutReachM = 40.0;
constexpr std::size_t kCutSpan = 4;

template <typename Point>
double LegM(const Point& a, const Point& b) {
    return geo::FlatLength(geo::FlatOffsetScaled(a.lat, a.lon, b.lat, b.lon, geo::CosDeg(a.lat), kMetresPerDegree));
}

// The foot of point p on the leg a-b, when it lies more than kFoldLegMinM from both ends.
template <typename Point>
bool FootOnLeg(const Point& a, const Point& b, double lat, double lon, pilot::linePoint* foot) {
    const double cosLat = geo::CosDeg(a.lat);
    const geo::FlatOffset leg = geo::FlatOffsetScaled(a.lat, a.lon, b.lat, b.lon, cosLat, kMetresPerDegree);
    const geo::FlatOffset to = geo::FlatOffsetScaled(a.lat, a.lon, lat, lon, cosLat, kMetresPerDegree);
    const double len = geo::FlatLength(leg);
    if (!(len > 2.0 * kFoldLegMinM)) return false;
    const double along = (to.north * leg.north + to.east * leg.east) / len;
    if (!(along > kFoldLegMinM && along < len - kFoldLegMinM)) return false;
    foot->lat = a.lat + (b.lat - a.lat) * along / len;
    foot->lon = a.lon + (b.lon - a.lon) * along / len;
    return true;
}

// Cuts every fold of the route across to where its legs come within reach (see kCutReachM),
// at the pair of route points that saves the most way. The first and last points stay.
template <typename Route, typename At>
void CutFolds(Route& route, At at, const Parser& airport) {
    if (airport.pavedAreas.empty()) return;
    constexpr bool kPlaces = std::is_same_v<typename Route::value_type, pilot::linePoint>;
    const auto sharp = [&](std::size_t i, std::size_t j, std::size_t l) {
        double turn = 0.0;
        return FoldTurn(at(route[i]), at(route[j]), at(route[l]), &turn) && turn > kFoldTurnDeg;
    };
    // A network node the route may leave out: no runway node, no point the route adds.
    const auto droppable = [&](std::size_t m) {
        const auto& p = at(route[m]);
        return p.index >= 0 && static_cast<std::size_t>(p.index) < airport.puntiTaxi.size() &&
               !airport.puntiTaxi[static_cast<std::size_t>(p.index)].isRunway && p.name != "HOLD_SHORT" &&
               p.name != "TURNPAD";
    };
    const auto turnOver = [](const auto& a, const auto& b, const auto& c) {
        double turn = 0.0;
        return !FoldTurn(a, b, c, &turn) || turn > kFoldTurnDeg;
    };
    const auto clear = [&](const auto& a, const auto& b) {
        return !TaxiLegLeavesPavement(airport, a.lat, a.lon, b.lat, b.lon) &&
               !detail::LegMeetsRunway(airport, a.lat, a.lon, b.lat, b.lon);
    };
    std::size_t k = 1;
    while (k + 1 < route.size()) {
        if (!sharp(k - 1, k, k + 1) || !droppable(k)) {
            ++k;
            continue;
        }
        std::size_t bestI = 0, bestJ = 0;
        int bestPlace = 0;  // a place on a leg the cut leaves from (-1) or comes to (1)
        pilot::linePoint place;
        double bestSaved = 0.0;
        double back = 0.0;  // the way from route point i to the tip
        for (std::size_t i = k - 1;; --i) {
            back += LegM(at(route[i]), at(route[i + 1]));
            double on = 0.0;  // the way from the tip to route point j
            for (std::size_t j = k + 1; j < route.size() && j <= k + kCutSpan; ++j) {
                if (!droppable(j - 1)) break;
                const double legOn = LegM(at(route[j - 1]), at(route[j]));
                on += legOn;
                const auto& a = at(route[i]);
                const auto& b = at(route[j]);
                const double cut = LegM(a, b);
                const double saved = back + on - cut;
                if (cut > kFoldLegMinM && cut <= kCutReachM && saved > bestSaved &&
                    !(i > 0 && turnOver(at(route[i - 1]), a, b)) &&
                    !(j + 1 < route.size() && turnOver(a, b, at(route[j + 1]))) && clear(a, b)) {
                    bestI = i;
                    bestJ = j;
                    bestPlace = 0;
                    bestSaved = saved;
                }
                if constexpr (kPlaces) {
                    // To a place on the leg into route point j, from route point i.
                    pilot::linePoint foot = b;  // named as the leg
                    if (FootOnLeg(at(route[j - 1]), b, a.lat, a.lon, &foot)) {
                        const double footCut = LegM(a, foot);
                        const double footSaved = back + on - legOn + LegM(at(route[j - 1]), foot) - footCut;
                        if (footCut > kFoldLegMinM && footCut <= kCutReachM && footSaved > bestSaved &&
                            !(i > 0 && turnOver(at(route[i - 1]), a, foot)) && !turnOver(a, foot, b) &&
                            clear(a, foot)) {
                            bestI = i;
                            bestJ = j;
                            bestPlace = 1;
                            place = foot;
                            bestSaved = footSaved;
                        }
                    }
                    // From a place on the leg out of route point i, to route point j.
                    foot = a;
                    if (FootOnLeg(a, at(route[i + 1]), b.lat, b.lon, &foot)) {
                        const double footCut = LegM(foot, b);
                        const double footSaved =
                            back - LegM(a, at(route[i + 1])) + LegM(foot, at(route[i + 1])) + on - footCut;
                        if (footCut > kFoldLegMinM && footCut <= kCutReachM && footSaved > bestSaved &&
                            !turnOver(a, foot, b) && !(j + 1 < route.size() && turnOver(foot, b, at(route[j + 1]))) &&
                            clear(foot, b)) {
                            bestI = i;
                            bestJ = j;
                            bestPlace = -1;
                            place = foot;
                            bestSaved = footSaved;
                        }
                    }
                }
            }
            if (i == 0 || k - i >= kCutSpan || !droppable(i)) break;
        }
        if (bestJ == 0) {
            ++k;
            continue;
        }
        if constexpr (kPlaces) {
            if (bestPlace != 0) {
                // The place is an added point named as the leg it lies on.
                place.index = -1;
                place.list1.clear();
                place.list2.clear();
                route[bestPlace > 0 ? bestJ - 1 : bestI + 1] = std::move(place);
                bestJ -= bestPlace > 0 ? 1 : 0;
                bestI += bestPlace < 0 ? 1 : 0;
            }
        }
        route.erase(route.begin() + static_cast<std::ptrdiff_t>(bestI + 1),
                    route.begin() + static_cast<std::ptrdiff_t>(bestJ));
        k = std::max<std::size_t>(1, bestI);
    }
}

// Along and perp in metres of a position from the departure runway end (perp positive to
// the left of the runway direction).
void FrameOf(const TaxiRunwayFrame& f, double lat, double lon, double* along, double* perp) {
    const double north = lat - f.lat;
    const double east = (lon - f.lon) * f.cosLat;
    *along = (north * f.cosHeading + east * f.sinHeading) * kMetresPerDegree;
    *perp = (north * f.sinHeading - east * f.cosHeading) * kMetresPerDegree;
}

// The hold-short bars that belong to the departure runway's end: from 150 m before the end
// to 60 m past it, at most 200 m aside. A taxiway that meets the runway at its end has its
// painted hold line beside the runway where the taxiway joins, and its points spread over
// the taxiway's width and fillets: where the taxiway joins just beyond the end, as at
// Bratislava's 04 (35 m) and 31 (51 m) or Seattle's 16R (39 m), they lie up to about 60 m
// along. The next entry down the runway meets it well beyond that. Beyond 30 m past the
// end a bar counts only beside the runway (30 m out, beyond the half-width of the widest
// runways): one on the runway itself is no holding point of its end.
constexpr double kBarBeforeEndM = 150.0;
constexpr double kBarPastEndM = 60.0;
constexpr double kBarAsideM = 200.0;
constexpr double kBarOnRunwayPastEndM = 30.0;
constexpr double kBesideRunwayM = 30.0;
bool InBarWindow(double along, double perp) {
    const double aside = std::fabs(perp);
    if (along < -kBarBeforeEndM || along > kBarPastEndM || aside > kBarAsideM) return false;
    return along <= kBarOnRunwayPastEndM || aside >= kBesideRunwayM;
}

// A hold line with another runway's centre line between it and the departure runway's (the
// far-side line of a close parallel) holds short of that runway: an aircraft stopped there
// still has the other runway to cross and is at no holding point of the departure runway.
// A runway whose two ends lie on the departure runway's centre line is that runway itself.
constexpr double kOnCentreLineM = 5.0;
bool BeyondAnotherRunway(const TaxiRunwayFrame& f, const Parser& airport, double along, double perp) {
    const auto& ends = airport.runways;
    for (std::size_t i = 0; i + 1 < ends.size(); i += 2) {
        double a0, p0, a1, p1;
        FrameOf(f, ends[i].lat, ends[i].lon, &a0, &p0);
        FrameOf(f, ends[i + 1].lat, ends[i + 1].lon, &a1, &p1);
        if (std::fabs(p0) < kOnCentreLineM && std::fabs(p1) < kOnCentreLineM) continue;
        if (!(std::fabs(a1 - a0) > 1.0)) continue;  // square across the departure runway
        const double t = (along - a0) / (a1 - a0);
        if (t < 0.0 || t > 1.0) continue;
        const double p = p0 + t * (p1 - p0);
        if (p * perp > 0.0 && std::fabs(p) < std::fabs(perp)) return true;
    }
    return false;
}

// A painted hold line that is a holding point of the departure runway's end.
bool DepartureBar(const TaxiRunwayFrame& f, const Parser& airport, double along, double perp) {
    return InBarWindow(along, perp) && !BeyondAnotherRunway(f, airport, along, perp);
}

const Parser& RoutingModel(const pilot* flight) {
    return flight->arrivalAirport.runways.empty() ? flight->departureAirport : flight->arrivalAirport;
}

// The builder's context for the flight's own aircraft: position, true heading, callsign and
// the traffic list (which must outlive the call).
TaxiContext FlightContext(const pilot* flight, const Parser& airport, int mode, const char* label, const char* runway,
                          const std::vector<TaxiTrafficAircraft>& traffic) {
    TaxiContext ctx;
    ctx.airport = &airport;
    ctx.lat = flight->lat;
    ctx.lon = flight->lon;
    ctx.headingDeg = TrueHeadingOf(flight);
    ctx.targetLabel = label;
    ctx.runway = runway;
    ctx.mode = mode;
    ctx.allowOneWayReverse = mode != HOLD_SHORT;
    ctx.traffic = traffic.empty() ? nullptr : traffic.data();
    ctx.trafficCount = static_cast<int>(traffic.size());
    ctx.ownTcasSlot = -1;
    ctx.ownCallsign = flight->nomeVolo;
    return ctx;
}

// A route search gave up on the airport's network (more work than a route may take): said
// in the log once per network, as every later route on it gives up the same way, and on
// the screen for each request, so that the user knows why no route is shown.
// Set while a prepared request is carried on ahead of its answer: the answer tells the user.
bool preparing = false;

void LogWorkLimitOnce(const Parser& airport, const char* route) {
    if (preparing) return;
    FlashOSD("No taxi route: this airport's taxi network is too large to route on", 8.0f);
    static const Parser* loggedModel = nullptr;
    static std::size_t loggedNodes = 0;
    if (loggedModel == &airport && loggedNodes == airport.puntiTaxi.size()) return;
    loggedModel = &airport;
    loggedNodes = airport.puntiTaxi.size();
    LogError("TaxiRoute",
             "%s route not built: the taxi network (%zu nodes) needs more search work than a route may take "
             "(%lld nodes); no taxi routes on it",
             route, airport.puntiTaxi.size(), kWorkLimitNodes);
}

// Why a shared-builder departure result cannot be used; null when it can.
const char* RejectDeparture(const pilot* flight, const TaxiPathResult& r, double* firstGapM) {
    *firstGapM = 0.0;
    if (r.runwayIndex >= 0) return "enters the runway before the holding point";
    const TaxiPathPoint& first = r.points.front();
    const double gap = geo::FlatDistanceNm(flight->lat, flight->lon, first.lat, first.lon, flight->lat);
    // Written so that a distance that is no number (from a position that is none) fails too.
    if (!(gap <= 0.08)) {
        *firstGapM = gap * 1852.0;
        return "first taxi node too far from the aircraft";
    }
    if (r.points.size() <= 2 && r.routeText.empty()) return "sparse direct route with no taxiway names";
    return nullptr;
}

// Whether a departure route, driven from the aircraft, crosses its own departure runway:
// passes between its ends from one side of its pavement to the other, off it again within
// 185 m along of where it came on (a route that runs on along the runway, to its end or a
// turn pad beside it, enters it). Such a route reaches a holding point from the far side.
// Where it came on and went off are measured at the band's edges: one long leg drawn
// slantwise across the runway spans far along it between its two ends, yet is on the
// pavement for a few tens of metres.
// at(k, &lat, &lon) gives the k-th of count points driven, the aircraft's position first.
constexpr float kRunwayBandM = 26.0f;
constexpr float kCrossingAlongM = 185.0f;
// The band either side of the runway's centre line the aircraft is on it within: its half
// width, kRunwayBandM at most and where it is not given.
float RunwayBandM(const Parser& airport, const detail::TaxiRunwayRef& rw) {
    const float width = airport.runways[static_cast<std::size_t>(rw.endIndex)].width;
    return width > 0.0f ? std::min(kRunwayBandM, width / 2.0f) : kRunwayBandM;
}
template <typename At>
bool CrossesDepartureRunway(const Parser& airport, const char* runway, std::size_t count, At at) {
    const detail::TaxiRunwayRef rw = detail::FindAssignedRunway(airport, runway);
    if (!rw.found) return false;
    const float band = RunwayBandM(airport, rw);
    // Along the leg p-q, where its cross offset is c.
    const auto alongAt = [](float pAlong, float pCross, float qAlong, float qCross, float c) {
        const float d = pCross - qCross;
        const float t = std::fabs(d) > 1e-6f ? std::clamp((pCross - c) / d, 0.0f, 1.0f) : 0.0f;
        return pAlong + t * (qAlong - pAlong);
    };
    bool have = false, havePrev = false;
    float lastAlong = 0.0f, lastCross = 0.0f;  // the last point off the band
    float prevAlong = 0.0f, prevCross = 0.0f;  // the point before
    float onAlong = 0.0f;                      // where the route last came onto the band
    for (std::size_t k = 0; k < count; ++k) {
        double lat = 0.0, lon = 0.0;
        at(k, &lat, &lon);
        float along = 0.0f, cross = 0.0f;
        detail::RunwayFrame(rw, lat, lon, &along, &cross);
        const bool prevOff = havePrev && std::fabs(prevCross) > band;
        if (!(std::fabs(cross) > band)) {
            if (prevOff) onAlong = alongAt(prevAlong, prevCross, along, cross, prevCross > 0.0f ? band : -band);
            prevAlong = along;
            prevCross = cross;
            havePrev = true;
            continue;
        }
        if (have && lastCross * cross < 0.0f) {
            const float on =
                prevOff ? alongAt(prevAlong, prevCross, along, cross, lastCross > 0.0f ? band : -band) : onAlong;
            const float off = alongAt(prevAlong, prevCross, along, cross, cross > 0.0f ? band : -band);
            if (std::fabs(off - on) <= kCrossingAlongM) {
                const float meet = lastAlong + (along - lastAlong) * lastCross / (lastCross - cross);
                if (meet >= 0.0f && meet <= rw.lengthM) return true;
            }
        }
        have = havePrev = true;
        lastAlong = prevAlong = along;
        lastCross = prevCross = cross;
    }
    return false;
}

// The flight's taxi points, driven from where the aircraft stands.
bool RouteCrossesDepartureRunway(const pilot* flight) {
    const auto& pts = flight->taxiPoints;
    return CrossesDepartureRunway(flight->departureAirport, flight->departureRunway, pts.size() + 1,
                                  [&](std::size_t k, double* lat, double* lon) {
                                      *lat = k == 0 ? flight->lat : pts[k - 1].lat;
                                      *lon = k == 0 ? flight->lon : pts[k - 1].lon;
                                  });
}

// Stage 1: the shared builder towards each candidate. True when the route is final;
// gaveUp set when the searches gave up on the network's size (no route at all then).
// The routes avoid the other aircraft on the ground given (traffic).
bool SharedDepartureRoute(pilot* flight, TaxiSearchReuse& searches, const std::vector<TaxiTrafficAircraft>& traffic,
                          bool* gaveUp) {
    *gaveUp = false;
    const Parser& airport = flight->departureAirport;
    if (airport.puntiTaxi.empty()) return false;
    const std::vector<DepartureTaxiCandidate> candidates = DepartureTaxi_HoldShortCandidates(flight);

    TaxiPathResult best;
    DepartureTaxiCandidate bestTarget;
    int bestScore = 0;
    bool bestCrosses = false;
    bool haveBest = false;
    // Every candidate's route starts from the aircraft: the searches from its start nodes
    // are carried on from one candidate to the next, within the request's one work limit.
    for (const DepartureTaxiCandidate& c : candidates) {
        TaxiContext ctx = FlightContext(flight, airport, HOLD_SHORT, "HOLD_SHORT", flight->departureRunway, traffic);
        ctx.targetLat = c.lat;
        ctx.targetLon = c.lon;
        TaxiPathResult r;
        if (!BuildTaxiPath(ctx, r, searches) || r.points.empty()) {
            if (!r.workLimitReached) continue;
            LogWorkLimitOnce(airport, "departure");
            *gaveUp = true;
            return false;
        }
        const TaxiPathPoint& last = r.points.back();
        const double d = geo::FlatDistanceNm(last.lat, last.lon, c.lat, c.lon, last.lat);
        if (d > 0.04) {
            if (developerDEBUG)
                LogRaw(
                    "Vorlane:SharedTaxi departure candidate rejected — endpoint %.0fm from target (points=%d "
                    "route='%s'), trying next/fallback\n",
                    d * 1852.0, static_cast<int>(r.points.size()), r.routeText.c_str());
            continue;
        }
        // Each candidate is checked before it may compete, so a route that enters the runway
        // cannot win on its point count and push out a clean route to another bar.
        double gapM = 0.0;
        if (const char* why = RejectDeparture(flight, r, &gapM)) {
            if (developerDEBUG)
                LogRaw("Vorlane:SharedTaxi departure candidate rejected — %s (%.0fm, points=%d route='%s')\n", why,
                       gapM, static_cast<int>(r.points.size()), r.routeText.c_str());
            continue;
        }
        int score = static_cast<int>(r.points.size());
        if (r.runwayIndex >= 0) score += 25;
        if (r.holdShortIndex >= 0) score -= 4;
        // A holding point on the near side of the runway comes before any on its far side,
        // which the route reaches only across the runway it is about to take off from.
        // The target counts as the route's last point: the hold-short point added there may lie
        // a few tens of metres on from the route's last node, over the runway.
        const std::size_t n = r.points.size();
        const bool crosses = CrossesDepartureRunway(
            airport, flight->departureRunway, n + 2, [&](std::size_t k, double* lat, double* lon) {
                *lat = k == 0 ? flight->lat : k <= n ? r.points[k - 1].lat : c.lat;
                *lon = k == 0 ? flight->lon : k <= n ? r.points[k - 1].lon : c.lon;
            });
        if (!haveBest || (crosses != bestCrosses ? !crosses : score < bestScore)) {
            best = std::move(r);
            bestTarget = c;
            bestScore = score;
            bestCrosses = crosses;
            haveBest = true;
        }
    }
    if (!haveBest) {
        if (developerDEBUG)
            LogRaw(
                "Vorlane:SharedTaxi departure rejected — no candidate reached the hold-short target, using local "
                "Dijkstra fallback\n");
        return false;
    }

    SharedTaxi_CopyRouteToPilot(best, airport, flight);
    const auto point = [](const pilot::linePoint& p) -> const pilot::linePoint& { return p; };
    DropSpurs(flight->taxiPoints, point);
    DropFolds(flight->taxiPoints, point);
    CutFolds(flight->taxiPoints, point, airport);
    if (!(bestTarget.lat == 0.0 && bestTarget.lon == 0.0)) {
        auto& pts = flight->taxiPoints;
        if (pts.empty() || TaxiDistanceNm(pts.back().lat, pts.back().lon, bestTarget.lat, bestTarget.lon) > 0.003) {
            const int group = pts.empty() ? 0 : pts.back().group;
            flight->AddTaxiPoint(0, 0, 0.0f, "HOLD_SHORT", group, bestTarget.lat, bestTarget.lon);
        }
    }
    if (developerDEBUG)
        LogRaw("Vorlane:SharedTaxi departure SUCCESS — taxiPoints=%d route='%s'\n",
               static_cast<int>(flight->taxiPoints.size()), best.routeText.c_str());
    return flight->taxiPoints.size() > 1;
}

// Nodes found by the widening square searches around a position (empty when none).
std::vector<int> NodesNear(pilot* flight, double lat, double lon) {
    static const float radii[] = {0.001f, 0.005f, 0.02f};
    std::vector<int> found;
    for (float r : radii) {
        found.clear();
        cercaTaxiPiuVicina(lat, lon, r, flight, &found);
        if (!found.empty()) break;
    }
    return found;
}

// The searches of one departure request: the shared builder's, carried on from one
// candidate target to the next, and the local search's, all within one work limit. Kept
// between frames for a request carried on ahead of its answer.
struct DepartureWork {
    TaxiSearchReuse searches;
    DijkstraSearches local{&searches.Budget()};
    // The other aircraft on the ground as the request began, which its routes avoid to its
    // end: read anew on each frame, traffic that moved meanwhile would make every call of
    // the shared builder another one, begun afresh on each frame and never ended.
    bool haveTraffic = false;
    std::vector<TaxiTrafficAircraft> traffic;
};

// The departure runway of a network the reader built from the painted lines, and half its
// width (kRunwayBandM when unknown). False for a network of taxi route rows, or without a
// runway end.
bool PaintedDepartureRunway(const pilot* flight, detail::TaxiRunwayRef* rw, float* halfWidth) {
    const Parser& airport = flight->departureAirport;
    const pilot::runwayInfo& slot = flight->RunwayDeparture;
    if (!airport.taxiEdges.empty() || (slot.lat == 0.0f && slot.lon == 0.0f)) return false;
    *rw = detail::FindAssignedRunway(airport, flight->departureRunway);
    if (!rw->found || !(rw->lengthM > 0.0f)) return false;
    const float width = airport.runways[static_cast<std::size_t>(rw->endIndex)].width;
    *halfWidth = width > 0.0f ? width / 2.0f : kRunwayBandM;
    return true;
}

// Of a network the reader built from the painted lines (no taxi route rows, no edges read),
// the nodes on the departure runway's pavement (within half its width of its centre line;
// 26 m when the width is unknown) that leave at least half its length ahead for the
// take-off, nearest its end first; with backTrack, those that leave less than half ahead,
// from which the route back-tracks along the runway to its end. None for a network of taxi
// route rows, or without a runway end.
std::vector<int> DepartureRunwayNodes(const pilot* flight, bool backTrack) {
    const Parser& airport = flight->departureAirport;
    std::vector<int> out;
    detail::TaxiRunwayRef rw;
    float halfWidth = 0.0f;
    if (!PaintedDepartureRunway(flight, &rw, &halfWidth)) return out;
    std::vector<std::pair<float, int>> along;
    for (int i = 0; i < static_cast<int>(airport.puntiTaxi.size()); ++i) {
        float a = 0.0f, cross = 0.0f;
        detail::RunwayFrame(rw, airport.puntiTaxi[i].lat, airport.puntiTaxi[i].lon, &a, &cross);
        if (!(std::fabs(cross) <= halfWidth && a >= 0.0f && a <= rw.lengthM)) continue;
        if ((a > rw.lengthM / 2.0f) == backTrack) along.push_back({a, i});
    }
    std::stable_sort(along.begin(), along.end(),
                     [](const std::pair<float, int>& x, const std::pair<float, int>& y) { return x.first < y.first; });
    for (const auto& p : along) out.push_back(p.second);
    return out;
}

// The id of the point at the runway's end that a back-tracking route runs on to (no node's).
constexpr int kBackTrackId = -900;
// A node of a network of painted lines farther than this from the departure runway's centre
// line (metres) lies on a line beside the runway, not at it: a holding point lies nearer, if
// some 120 m off at a wide runway's precision approach end.
constexpr float kRunwayNodeBesideM = 150.0f;

// Whether a route that ends at node i ends at the departure runway: true but on a network of
// painted lines whose node lies more than kRunwayNodeBesideM off the runway's centre line
// (how far goes to offM, when given).
bool AtDepartureRunway(const pilot* flight, int i, float* offM = nullptr) {
    const Parser& airport = flight->departureAirport;
    if (!airport.taxiEdges.empty()) return true;
    const detail::TaxiRunwayRef rw = detail::FindAssignedRunway(airport, flight->departureRunway);
    if (!rw.found) return true;
    float along = 0.0f, cross = 0.0f;
    detail::RunwayFrame(rw, airport.puntiTaxi[i].lat, airport.puntiTaxi[i].lon, &along, &cross);
    if (offM != nullptr) *offM = std::fabs(cross);
    return std::fabs(cross) <= kRunwayNodeBesideM;
}

// A hold-short bar is held at a node no farther from it than this (metres).
constexpr double kBarNodeReachM = 50.0;

// Breadth-first flood over the local search's neighbours from the source nodes: pred gets
// each reached node's predecessor (-1 for a source, -2 for a node not reached); the flood
// goes on from node u to its neighbour v only where enter(u, v) allows it.
template <typename Enter>
void FloodWhere(const Parser& airport, const std::vector<int>& sources, Enter enter, std::vector<int>* pred) {
    const auto& nodes = airport.puntiTaxi;
    const int n = static_cast<int>(nodes.size());
    pred->assign(n, -2);
    // Breadth first: every node enters the queue once, so the queue is the visit order.
    std::vector<int> queue;
    queue.reserve(static_cast<std::size_t>(n));
    for (int s : sources)
        if (s >= 0 && s < n && (*pred)[s] == -2) {
            (*pred)[s] = -1;
            queue.push_back(s);
        }
    // The neighbours in TaxiNode_Neighbours' order; one met again is already marked.
    const auto visit = [&](int u, int v) {
        if ((*pred)[v] == -2 && enter(u, v)) {
            (*pred)[v] = u;
            queue.push_back(v);
        }
    };
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int u = queue[head];
        if (u + 1 < n && nodes[u + 1].group == nodes[u].group) visit(u, u + 1);
        if (u > 0 && nodes[u - 1].group == nodes[u].group) visit(u, u - 1);
        for (int v : nodes[u].neighbours)
            if (v >= 0 && v < n) visit(u, v);
    }
}

// The nodes from which the local search reaches one of the target nodes (its edges taken as
// it drives them, one-way rows included): a breadth-first flood from the targets over the
// edges into each node. A node joined to a target only by one-way rows that lead out of it
// (a loop that runs round to the runway's end) is reached; one a one-way row leads away
// from is not. On a network without one-way rows, the nodes the targets reach.
std::vector<char> ReachingAny(const Parser& airport, const std::vector<int>& targets) {
    const auto& nodes = airport.puntiTaxi;
    const int n = static_cast<int>(nodes.size());
    std::vector<char> reached(static_cast<std::size_t>(n), 0);
    std::vector<int> queue;
    queue.reserve(static_cast<std::size_t>(n));
    const auto visit = [&](int u) {
        if (u < 0 || u >= n || reached[u]) return;
        reached[u] = 1;
        queue.push_back(u);
    };
    for (int t : targets) visit(t);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int v = queue[head];
        if (v + 1 < n && nodes[v + 1].group == nodes[v].group) visit(v + 1);
        if (v > 0 && nodes[v - 1].group == nodes[v].group) visit(v - 1);
        for (int u : nodes[v].incoming) visit(u);
        // A neighbour whose own list leads back here: a row both ways.
        for (int u : nodes[v].neighbours)
            if (u >= 0 && u < n && std::find(nodes[u].neighbours.begin(), nodes[u].neighbours.end(), v) !=
                                       nodes[u].neighbours.end())
                visit(u);
    }
    return reached;
}

// The nodes the local search's start reaches without crossing the departure runway: no leg
// of the way there passes from one side of its centre line to the other between its ends.
std::vector<char> ReachedWithoutCrossing(const pilot* flight, int start) {
    const Parser& airport = flight->departureAirport;
    const auto& nodes = airport.puntiTaxi;
    const int n = static_cast<int>(nodes.size());
    const detail::TaxiRunwayRef rw = detail::FindAssignedRunway(airport, flight->departureRunway);
    std::vector<float> along(static_cast<std::size_t>(n), 0.0f), cross(static_cast<std::size_t>(n), 0.0f);
    if (rw.found)
        for (int i = 0; i < n; ++i) detail::RunwayFrame(rw, nodes[i].lat, nodes[i].lon, &along[i], &cross[i]);
    // A leg across the centre line between the ends (no width kept clear of it).
    const auto across = [&](int u, int v) {
        return detail::EdgeAcrossRunway(along[u], cross[u], along[v], cross[v], rw.lengthM, 0.0f);
    };
    std::vector<int> pred;
    FloodWhere(
        airport, {start}, [&](int u, int v) { return !across(u, v); }, &pred);
    std::vector<char> reached(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) reached[i] = pred[i] != -2;
    return reached;
}

// The way from start to end that crosses the departure runway the fewest times the network
// allows, the shortest of those: the search with each of the runway's ends avoided at
// Dijkstra_Smart's avoiding penalty, however long the way round. Where that way crosses
// another runway twice, the search again with those runways avoided too (for as long as new
// ones turn up) gives the way taken if it crosses no runway twice and crosses the departure
// runway no more often. Empty when there is none.
constexpr int kOffRunwayPenalty = 100000;
std::vector<int> PathKeepingOffRunway(pilot* flight, int start, int end, DijkstraSearches* searches) {
    const Parser& airport = flight->departureAirport;
    const detail::TaxiRunwayRef rw = detail::FindAssignedRunway(airport, flight->departureRunway);
    const std::size_t own = static_cast<std::size_t>(rw.endIndex) & ~std::size_t{1};
    if (!rw.found || own + 1 >= airport.runways.size()) return {};
    std::set<std::string> avoid;
    for (std::size_t i = own; i <= own + 1; ++i) {
        const Parser::runway& e = airport.runways[i];
        avoid.insert(std::string(e.name, strnlen(e.name, sizeof e.name)));
    }
    const auto& nodes = airport.puntiTaxi;
    const auto crossings = [&](const std::vector<int>& path) {
        int count = 0;
        for (std::size_t k = 1; k < path.size(); ++k) {
            float a0 = 0.0f, c0 = 0.0f, a1 = 0.0f, c1 = 0.0f;
            detail::RunwayFrame(rw, nodes[path[k - 1]].lat, nodes[path[k - 1]].lon, &a0, &c0);
            detail::RunwayFrame(rw, nodes[path[k]].lat, nodes[path[k]].lon, &a1, &c1);
            if (detail::EdgeAcrossRunway(a0, c0, a1, c1, rw.lengthM, 0.0f)) ++count;
        }
        return count;
    };
    const int saved = CROSSING_PENALTY;
    CROSSING_PENALTY = kOffRunwayPenalty;
    const std::vector<int> first = Dijkstra_FindPath(flight, start, end, flight->departureRunway, &avoid, searches);
    std::vector<int> path = first;
    std::set<std::string> twice = Taxi_RunwaysCrossedTwice(airport, path);
    while (!path.empty() && !twice.empty()) {
        const std::size_t had = avoid.size();
        avoid.insert(twice.begin(), twice.end());
        if (avoid.size() == had) break;
        path = Dijkstra_FindPath(flight, start, end, flight->departureRunway, &avoid, searches);
        twice = Taxi_RunwaysCrossedTwice(airport, path);
    }
    CROSSING_PENALTY = saved;
    if (!path.empty() && twice.empty() && crossings(path) <= crossings(first)) return path;
    return first;
}

// Whether a hold-short bar lies nearer another runway's centre line than the departure
// runway's: the hold line of that runway (where a taxiway leaves it), whatever window of the
// departure runway's end it falls in.
bool NearerAnotherRunway(const pilot* flight, double lat, double lon) {
    const Parser& airport = flight->departureAirport;
    const detail::TaxiRunwayRef rw = detail::FindAssignedRunway(airport, flight->departureRunway);
    if (!rw.found) return false;
    const std::size_t own = static_cast<std::size_t>(rw.endIndex) & ~std::size_t{1};
    const auto& ends = airport.runways;
    if (own + 1 >= ends.size()) return false;
    float fraction = 0.0f;
    const float ownM = detail::PointToSegmentMeters(ends[own].lat, ends[own].lon, ends[own + 1].lat, ends[own + 1].lon,
                                                    lat, lon, &fraction);
    for (std::size_t i = 0; i + 1 < ends.size(); i += 2)
        if (i != own && detail::PointToSegmentMeters(ends[i].lat, ends[i].lon, ends[i + 1].lat, ends[i + 1].lon, lat,
                                                     lon, &fraction) < ownM)
            return true;
    return false;
}

// The point on the departure runway's centre line abeam a route's last node that is no place
// to hold or take off from: the node where a taxiway's painted lines stop at a hold line of
// the runway, beside the runway's pavement and well down it from its end (an entry at a
// displaced threshold, whose hold line lies outside the end's window of bars), with at least
// half the runway ahead. The route goes on from that hold line onto the runway there, where
// the take-off goes from, as it does where the lines themselves meet the runway; an aircraft
// stopped at the line would be at no holding point of the runway's end, with nothing to
// report there. Nothing is added on a network of taxi route rows, nor where the way onto the
// centre line meets another runway. True when the point was added.
constexpr double kReadyEndM = 185.0;  // the runway end's own holding points lie within this
bool LeadOntoRunwayFromHoldLine(pilot* flight, const TaxiRunwayFrame& frame, int node) {
    const Parser& airport = flight->departureAirport;
    if (!airport.taxiEdges.empty() || node < 0 || node >= static_cast<int>(airport.puntiTaxi.size())) return false;
    const detail::TaxiRunwayRef rw = detail::FindAssignedRunway(airport, flight->departureRunway);
    if (!rw.found || !(rw.lengthM > 0.0f)) return false;
    const Parser::linePoint& end = airport.puntiTaxi[static_cast<std::size_t>(node)];
    float along = 0.0f, cross = 0.0f;
    detail::RunwayFrame(rw, end.lat, end.lon, &along, &cross);
    if (!(std::fabs(cross) > RunwayBandM(airport, rw) && std::fabs(cross) <= kRunwayNodeBesideM)) return false;
    if (!(std::hypot(along, cross) > kReadyEndM && along <= rw.lengthM / 2.0f)) return false;
    // A painted hold line of this runway at the node, on its side of the runway.
    bool atHoldLine = false;
    for (const auto& bar : airport.holdShortPoints) {
        double barAlong = 0.0, barPerp = 0.0, nodeAlong = 0.0, nodePerp = 0.0;
        FrameOf(frame, bar.lat, bar.lon, &barAlong, &barPerp);
        FrameOf(frame, end.lat, end.lon, &nodeAlong, &nodePerp);
        if (barPerp * nodePerp <= 0.0 || NearerAnotherRunway(flight, bar.lat, bar.lon) ||
            !(geo::FlatDistanceScaled(bar.lat, bar.lon, end.lat, end.lon, frame.cosLat, kMetresPerDegree) <=
              kBarNodeReachM))
            continue;
        atHoldLine = true;
        break;
    }
    if (!atHoldLine) return false;
    // A route that has met the runway already near there, driven from the aircraft (it
    // crossed it, or ran onto it, to reach the node) would come back onto it: no lead-on.
    const auto& pts = flight->taxiPoints;
    const float band = RunwayBandM(airport, rw);
    float pa = 0.0f, pc = 0.0f;
    detail::RunwayFrame(rw, flight->lat, flight->lon, &pa, &pc);
    for (const auto& p : pts) {
        float a = 0.0f, c = 0.0f;
        detail::RunwayFrame(rw, p.lat, p.lon, &a, &c);
        const bool meets = std::fabs(c) <= band || pc * c < 0.0f;
        if (meets && (std::fabs(a - along) < kCrossingAlongM || std::fabs(pa - along) < kCrossingAlongM)) return false;
        pa = a;
        pc = c;
    }
    const double h = rw.headingDeg * geo::kDegToRad;
    const double lat = rw.lat + along * std::cos(h) / kMetresPerDegree;
    const double lon = rw.lon + along * std::sin(h) / (kMetresPerDegree * geo::CosDeg(rw.lat));
    if (detail::LegMeetsRunway(airport, end.lat, end.lon, lat, lon, flight->departureRunway)) return false;
    flight->AddTaxiPoint(0, -1, 0.0f, "", end.group, lat, lon);
    if (developerDEBUG)
        LogRaw("Vorlane:Dijkstra — runway %s entered from the hold line at node %d, %.0fm down it\n",
               flight->departureRunway, node, static_cast<double>(along));
    return true;
}

// A taxiway's painted centre line often stops at the runway's edge line, a few metres off
// its pavement, where the taxiway meets the runway: a node no farther than this beyond
// half the runway's width is where the lines meet it.
constexpr float kRunwayEdgeSlackM = 10.0f;

// Where a network of painted lines meets the departure runway when none of its nodes lies on
// the runway's pavement: the nodes at its edge between its ends (a taxiway's line stopped at
// the edge line), and the nodes beside its far end (within kReadyEndM of it and no more than
// kRunwayNodeBesideM off its centre line: what a departure the other way would hold at),
// from which the route comes onto the runway and back-tracks along it. The way from each onto
// the centre line abeam it, and a back-track from there to the runway's end, cross no other
// runway. Nearest the departure end first; none for a network of taxi route rows.
std::vector<int> DepartureRunwaySideNodes(const pilot* flight) {
    const Parser& airport = flight->departureAirport;
    std::vector<int> out;
    detail::TaxiRunwayRef rw;
    float halfWidth = 0.0f;
    if (!PaintedDepartureRunway(flight, &rw, &halfWidth)) return out;
    std::vector<std::pair<float, int>> along;
    for (int i = 0; i < static_cast<int>(airport.puntiTaxi.size()); ++i) {
        const Parser::linePoint& node = airport.puntiTaxi[static_cast<std::size_t>(i)];
        float a = 0.0f, cross = 0.0f;
        detail::RunwayFrame(rw, node.lat, node.lon, &a, &cross);
        const bool atEdge = std::fabs(cross) > halfWidth && std::fabs(cross) <= halfWidth + kRunwayEdgeSlackM &&
                            a >= 0.0f && a <= rw.lengthM;
        const bool besideFarEnd = std::fabs(cross) <= kRunwayNodeBesideM && a > rw.lengthM / 2.0f &&
                                  std::hypot(a - rw.lengthM, cross) <= kReadyEndM;
        if (!atEdge && !besideFarEnd) continue;
        const float onto = std::clamp(a, 0.0f, rw.lengthM);
        const double h = rw.headingDeg * geo::kDegToRad;
        const double lat = rw.lat + onto * std::cos(h) / kMetresPerDegree;
        const double lon = rw.lon + onto * std::sin(h) / (kMetresPerDegree * geo::CosDeg(rw.lat));
        if (detail::LegMeetsRunway(airport, node.lat, node.lon, lat, lon, flight->departureRunway)) continue;
        // Nor does the back-track along the runway to its end, where it leaves less than
        // half the runway ahead.
        if (a > rw.lengthM / 2.0f && detail::LegMeetsRunway(airport, lat, lon, rw.lat, rw.lon, flight->departureRunway))
            continue;
        along.push_back({a, i});
    }
    std::stable_sort(along.begin(), along.end(),
                     [](const std::pair<float, int>& x, const std::pair<float, int>& y) { return x.first < y.first; });
    for (const auto& p : along) out.push_back(p.second);
    return out;
}

// A route to a node beside the departure runway may come onto the runway before it gets
// there: a taxiway's painted line runs on across the runway to the node at its far edge.
// The aircraft is on the runway from where the route first meets it (crosses its centre
// line, or comes onto its pavement, between its ends): the route is cut there and goes onto
// the centre line at that place instead, then, where that leaves less than half the runway
// ahead, back along the runway to the runway point at its end (rwyLat, rwyLon); never across
// the runway to the node and back. Nothing is changed where the route meets the runway only
// at its last point, begins on it, or where the back-track would meet another runway. True
// when the route was cut.
bool EnterWhereTheRouteFirstMeetsIt(pilot* flight, const detail::TaxiRunwayRef& rw, float halfWidth, double rwyLat,
                                    double rwyLon) {
    const Parser& airport = flight->departureAirport;
    auto& pts = flight->taxiPoints;
    if (pts.size() < 2 || !(rw.lengthM > 0.0f)) return false;
    const auto onPavement = [&](float a, float c) { return std::fabs(c) <= halfWidth && a >= 0.0f && a <= rw.lengthM; };
    float pa = 0.0f, pc = 0.0f;
    detail::RunwayFrame(rw, pts[0].lat, pts[0].lon, &pa, &pc);
    if (onPavement(pa, pc)) return false;
    for (std::size_t k = 1; k < pts.size(); ++k) {
        float a = 0.0f, c = 0.0f;
        detail::RunwayFrame(rw, pts[k].lat, pts[k].lon, &a, &c);
        float along = a;  // where the route comes onto the centre line
        bool met = false;
        if (pc * c < 0.0f) {
            along = pa + (a - pa) * pc / (pc - c);
            met = along >= 0.0f && along <= rw.lengthM;
        }
        if (!met && onPavement(a, c)) {
            // The last point itself on the pavement: the usual lead-on from there.
            if (k + 1 == pts.size()) return false;
            along = a;
            met = true;
        }
        if (!met) {
            pa = a;
            pc = c;
            continue;
        }
        const double h = rw.headingDeg * geo::kDegToRad;
        const double lat = rw.lat + along * std::cos(h) / kMetresPerDegree;
        const double lon = rw.lon + along * std::sin(h) / (kMetresPerDegree * geo::CosDeg(rw.lat));
        const bool backTrack = along > rw.lengthM / 2.0f;
        if (backTrack && detail::LegMeetsRunway(airport, lat, lon, rw.lat, rw.lon, flight->departureRunway))
            return false;
        const int group = pts[k].group;
        pts.resize(k);
        flight->AddTaxiPoint(0, -1, 0.0f, "", group, lat, lon);
        if (backTrack) flight->AddTaxiPoint(kBackTrackId, kBackTrackId, 0.0f, "", 0, rwyLat, rwyLon);
        if (developerDEBUG)
            LogRaw("Vorlane:Dijkstra — runway %s met on the way to its side, %.0fm down it: entered there%s\n",
                   flight->departureRunway, static_cast<double>(along), backTrack ? ", back-track to its end" : "");
        return true;
    }
    return false;
}

// A route to one of DepartureRunwaySideNodes goes on from that node onto the departure
// runway: to its centre line abeam the node (between the runway's ends) where the node lies
// off its pavement, then, where that leaves less than half the runway ahead, back along the
// runway to the runway point at its end (rwyLat, rwyLon), where the aircraft turns round.
// A route that meets the runway on its way to the node enters it there instead
// (EnterWhereTheRouteFirstMeetsIt).
void LeadOntoRunwayFromItsSide(pilot* flight, int node, double rwyLat, double rwyLon) {
    const Parser& airport = flight->departureAirport;
    const detail::TaxiRunwayRef rw = detail::FindAssignedRunway(airport, flight->departureRunway);
    if (!rw.found || node < 0 || node >= static_cast<int>(airport.puntiTaxi.size())) return;
    const Parser::linePoint& end = airport.puntiTaxi[static_cast<std::size_t>(node)];
    const float width = airport.runways[static_cast<std::size_t>(rw.endIndex)].width;
    const float halfWidth = width > 0.0f ? width / 2.0f : kRunwayBandM;
    if (EnterWhereTheRouteFirstMeetsIt(flight, rw, halfWidth, rwyLat, rwyLon)) return;
    float along = 0.0f, cross = 0.0f;
    detail::RunwayFrame(rw, end.lat, end.lon, &along, &cross);
    if (std::fabs(cross) > halfWidth) {
        const float onto = std::clamp(along, 0.0f, rw.lengthM);
        const double h = rw.headingDeg * geo::kDegToRad;
        const double lat = rw.lat + onto * std::cos(h) / kMetresPerDegree;
        const double lon = rw.lon + onto * std::sin(h) / (kMetresPerDegree * geo::CosDeg(rw.lat));
        flight->AddTaxiPoint(0, -1, 0.0f, "", end.group, lat, lon);
    }
    const bool backTrack = along > rw.lengthM / 2.0f;
    if (backTrack) flight->AddTaxiPoint(kBackTrackId, kBackTrackId, 0.0f, "", 0, rwyLat, rwyLon);
    if (developerDEBUG)
        LogRaw("Vorlane:Dijkstra — runway %s met from its side at node %d, %.0fm down it, %.0fm off it%s\n",
               flight->departureRunway, node, static_cast<double>(along), static_cast<double>(cross),
               backTrack ? ": back-track to its end" : "");
}

// On a network of taxi route rows, the rows laid along the departure runway may stop well
// short of its end: a route that comes onto the runway and runs along it towards the end
// then stops at the last of them, out on the runway, where the aircraft is at no holding
// point and has a good part of the runway behind it. It goes on along the centre line to the
// runway point at the end (endLat, endLon), where the aircraft turns round for the take-off:
// a back-track, as on painted lines that meet the runway past its middle. Nothing is added
// where the route's last leg does not run along the runway towards its end, both its points
// on the runway and kRowsAlongRunwayM or more apart (a taxiway that meets the runway there:
// the take-off goes from there), where the route ends
// within kReadyEndM of the end, or where the way on meets another runway. True when the
// point was added.
constexpr float kRowsAlongRunwayM = 30.0f;  // the least a last leg runs along the runway
bool BackTrackPastTheRowsEnd(pilot* flight, double endLat, double endLon) {
    const Parser& airport = flight->departureAirport;
    const auto& pts = flight->taxiPoints;
    if (airport.taxiEdges.empty() || pts.size() < 2) return false;
    const detail::TaxiRunwayRef rw = detail::FindAssignedRunway(airport, flight->departureRunway);
    if (!rw.found || !(rw.lengthM > 0.0f)) return false;
    const float band = RunwayBandM(airport, rw);
    const pilot::linePoint& last = pts.back();
    const pilot::linePoint& before = pts[pts.size() - 2];
    float lastAlong = 0.0f, lastCross = 0.0f, beforeAlong = 0.0f, beforeCross = 0.0f;
    detail::RunwayFrame(rw, last.lat, last.lon, &lastAlong, &lastCross);
    detail::RunwayFrame(rw, before.lat, before.lon, &beforeAlong, &beforeCross);
    if (!(std::fabs(lastCross) <= band && std::fabs(beforeCross) <= band)) return false;
    if (!(beforeAlong - lastAlong >= kRowsAlongRunwayM && lastAlong <= rw.lengthM)) return false;
    if (!(geo::FlatDistanceScaled(last.lat, last.lon, endLat, endLon, geo::CosDeg(endLat), kMetresPerDegree) >
          kReadyEndM))
        return false;
    if (detail::LegMeetsRunway(airport, last.lat, last.lon, endLat, endLon, flight->departureRunway)) return false;
    flight->AddTaxiPoint(kBackTrackId, kBackTrackId, 0.0f, "", 0, endLat, endLon);
    if (developerDEBUG)
        LogRaw("Vorlane:Dijkstra — the rows along runway %s stop %.0fm short of its end: back-track to it\n",
               flight->departureRunway, static_cast<double>(lastAlong));
    return true;
}

// A route held at a hold line's own side by a node of the way near it (the line's own node
// not reached on that side) may end past the line: the way's painted line runs on to the
// runway's edge. The route then ends where it passes the hold line (its last legs cut at
// the bar's distance from the centre line), no farther than kBarNodeReachM from the bar,
// so that the aircraft holds short of the runway, not on its edge. True when cut.
bool HoldAtTheBarPassed(pilot* flight, const TaxiRunwayFrame& frame, double barLat, double barLon) {
    auto& pts = flight->taxiPoints;
    if (pts.size() < 2) return false;
    double barAlong = 0.0, barPerp = 0.0, endAlong = 0.0, endPerp = 0.0;
    FrameOf(frame, barLat, barLon, &barAlong, &barPerp);
    FrameOf(frame, pts.back().lat, pts.back().lon, &endAlong, &endPerp);
    if (!(endPerp * barPerp > 0.0 && std::fabs(endPerp) < std::fabs(barPerp))) return false;
    for (std::size_t k = pts.size() - 1; k-- > 0;) {
        double a = 0.0, p = 0.0;
        FrameOf(frame, pts[k].lat, pts[k].lon, &a, &p);
        if (p * barPerp <= 0.0) return false;
        if (std::fabs(p) < std::fabs(barPerp)) continue;
        // Leg k to k + 1 runs from the bar's distance or beyond to within it.
        double nextAlong = 0.0, nextPerp = 0.0;
        FrameOf(frame, pts[k + 1].lat, pts[k + 1].lon, &nextAlong, &nextPerp);
        const double t = std::fabs(p - nextPerp) > 1e-9 ? (p - barPerp) / (p - nextPerp) : 0.0;
        pilot::linePoint hold;
        hold.index = -1;
        hold.name = pts[k + 1].name;
        hold.group = pts[k + 1].group;
        hold.lat = pts[k].lat + t * (pts[k + 1].lat - pts[k].lat);
        hold.lon = pts[k].lon + t * (pts[k + 1].lon - pts[k].lon);
        if (!(geo::FlatDistanceScaled(hold.lat, hold.lon, barLat, barLon, frame.cosLat, kMetresPerDegree) <=
              kBarNodeReachM))
            return false;
        pts.resize(k + 1);
        if (t > 0.0) pts.push_back(std::move(hold));
        if (developerDEBUG)
            LogRaw("Vorlane:Dijkstra — the route held where it passes the hold line of runway %s\n",
                   flight->departureRunway);
        return true;
    }
    return false;
}

// An aircraft off the network this near (metres) the node of its holding point is at it.
constexpr double kAtLoneHoldM = 20.0;

void AddJoinPoint(pilot* flight, double lat, double lon);

// Stage 2: the local search to the cheapest hold-short bar, else to the runway node nearest
// the runway end, from the node nearest the aircraft but avoidStart (-1: any), which goes to
// startOut (when given). True when it gave up on the request's work limit (no route then).
// With pastEndNodes, the nodes round the runway's end are no targets: the route goes to where
// the lines meet the departure runway, as where none lies near its end.
bool LocalDepartureRoute(pilot* flight, DepartureWork& request, int avoidStart = -1, int* startOut = nullptr,
                         bool pastEndNodes = false) {
    Parser& airport = flight->departureAirport;
    auto& nodes = airport.puntiTaxi;
    const int n = static_cast<int>(nodes.size());
    for (auto& node : nodes) node.value = 0.0f;
    const pilot::runwayInfo& slot = flight->RunwayDeparture;

    pilot::flightPlanLoc start;
    DisegnaTraiettoria(flight->lat, flight->lon,
                       flight->parteDaGate == 1 ? invertiGradi(TrueHeadingOf(flight)) : 0.0f,
                       flight->parteDaGate == 1 ? 0.02f : 0.0f, &start, flight);
    const std::vector<int> aircraftNodes = NodesNear(flight, start.lat, start.lon);
    if (aircraftNodes.empty()) return false;

    // The runway point lies inside the displaced threshold along the runway's own true
    // heading (its designator number is only a magnetic approximation of it).
    const float bearing = slot.heading >= 0.0f ? slot.heading : 10.0f * static_cast<float>(slot.id);
    pilot::flightPlanLoc rwyPoint;
    DisegnaTraiettoria(slot.lat, slot.lon, bearing, slot.thresholdMeters / 1852.0f / 1.5f, &rwyPoint, flight);
    std::vector<int> runwayNodes = pastEndNodes ? std::vector<int>() : NodesNear(flight, rwyPoint.lat, rwyPoint.lon);

    std::vector<char> reachable(n, 0);
    const auto sq = [&](int i) {
        const double dl = nodes[i].lat - flight->lat, dg = nodes[i].lon - flight->lon;
        return dl * dl + dg * dg;
    };
    // A node the aircraft reaches only over a runway (one on a runway beside it, or across
    // one) is no start while another within the start's reach serves: the route would take
    // the aircraft onto that runway before its first point, where no crossing is held or
    // cleared.
    const auto clear = [&](int i) {
        return !detail::LegMeetsRunway(airport, flight->lat, flight->lon, nodes[i].lat, nodes[i].lon);
    };
    const double cosAircraft = geo::CosDeg(flight->lat);
    const auto withinReach = [&](int i) {
        return geo::FlatDistanceScaled(flight->lat, flight->lon, nodes[i].lat, nodes[i].lon, cosAircraft,
                                       kMetresPerDegree) <= kDepartureMaxStartGapM;
    };
    int bestStart = -1;
    double startGapM = 0.0;
    // The start node among those that reach the runway nodes; false when none lies within
    // kDepartureMaxStartGapM of the aircraft.
    const auto startFrom = [&](const std::vector<int>& sources) {
        const std::vector<char> toRunway = ReachingAny(airport, sources);
        for (int i = 0; i < n; ++i) reachable[i] = toRunway[i] && i != avoidStart;
        bestStart = -1;
        for (int i : aircraftNodes)
            if (reachable[i] && clear(i) && (bestStart < 0 || sq(i) < sq(bestStart))) bestStart = i;
        if (bestStart < 0)
            for (int i = 0; i < n; ++i)
                if (reachable[i] && withinReach(i) && clear(i) && (bestStart < 0 || sq(i) < sq(bestStart)))
                    bestStart = i;
        if (bestStart < 0)
            for (int i : aircraftNodes)
                if (reachable[i] && (bestStart < 0 || sq(i) < sq(bestStart))) bestStart = i;
        if (bestStart < 0)
            for (int i = 0; i < n; ++i)
                if (reachable[i] && (bestStart < 0 || sq(i) < sq(bestStart))) bestStart = i;
        if (bestStart < 0) {
            if (developerDEBUG) LogRaw("Vorlane:Dijkstra pathfinding — no connected start node found\n");
            return false;
        }
        startGapM = geo::FlatDistanceScaled(flight->lat, flight->lon, nodes[bestStart].lat, nodes[bestStart].lon,
                                            cosAircraft, kMetresPerDegree);
        if (!(startGapM <= kDepartureMaxStartGapM)) {
            if (developerDEBUG)
                LogRaw("Vorlane:Dijkstra pathfinding — nearest connected start node %d is %.0fm from the aircraft\n",
                       bestStart, startGapM);
            return false;
        }
        return true;
    };
    bool backTrack = false;
    bool fromSide = false;  // runwayNodes are DepartureRunwaySideNodes
    bool endNodes = true;   // runwayNodes are the nodes searched round the runway's end
    if (runwayNodes.empty() || !startFrom(runwayNodes)) {
        endNodes = false;
        // A network of painted lines may never come near the runway's end: the lines of the
        // aircraft's apron then lead onto the runway further down, or nowhere near it. The
        // route goes to where they meet the departure runway (a node on its pavement), the
        // take-off going from there. Where they meet it only past its middle, the route comes
        // onto it there and back-tracks along it to its end.
        runwayNodes = DepartureRunwayNodes(flight, false);
        if (runwayNodes.empty() || !startFrom(runwayNodes)) {
            backTrack = true;
            runwayNodes = DepartureRunwayNodes(flight, true);
            if (runwayNodes.empty() || !startFrom(runwayNodes)) {
                // No node on its pavement at all: the lines stop at its edge where the
                // taxiways meet it, or come to it only beside its far end.
                backTrack = false;
                fromSide = true;
                runwayNodes = DepartureRunwaySideNodes(flight);
                if (runwayNodes.empty() || !startFrom(runwayNodes)) return false;
            }
        }
        std::vector<int> reached;
        for (int i : runwayNodes)
            if (reachable[i]) reached.push_back(i);
        runwayNodes = std::move(reached);
    }

    // A start whose straight leg from an aircraft on the pavement runs over grass gives way
    // to the nearest node that leads to the runway, clear of every runway, whose leg keeps to
    // the pavement, if it lies no more than kPavedJoinExtraM farther off.
    const auto offPavement = [&](int i) {
        return TaxiPavementGapM(airport, flight->lat, flight->lon, nodes[i].lat, nodes[i].lon, 0.0) > kOffPavementM;
    };
    if (!airport.pavedAreas.empty() && TaxiPavementCovers(airport, flight->lat, flight->lon) &&
        offPavement(bestStart)) {
        int paved = -1;
        double pavedGapM = startGapM + kPavedJoinExtraM;
        for (int i = 0; i < n; ++i) {
            if (!reachable[i] || nodes[i].isRunway || !clear(i)) continue;
            const double gap = geo::FlatDistanceScaled(flight->lat, flight->lon, nodes[i].lat, nodes[i].lon,
                                                       cosAircraft, kMetresPerDegree);
            if (!(paved < 0 ? gap <= pavedGapM : gap < pavedGapM) || offPavement(i)) continue;
            paved = i;
            pavedGapM = gap;
        }
        if (paved >= 0) bestStart = paved;
    }
    if (startOut != nullptr) *startOut = bestStart;

    const TaxiRunwayFrame frame = TaxiRunwayFrame_FromSlot(slot);
    // Every search below starts at bestStart: each is carried on from one end to the next,
    // within what is left of the request's work limit.
    DijkstraSearches& searches = request.local;
    std::vector<int> bestPath;
    int bestCost = 0;
    bool bestCrosses = false;
    // The path to a bar's node, if it beats the best so far: a bar on the near side of the
    // runway comes before any reached across it, then the cheapest. With nearOnly, only a
    // path that keeps to the near side is taken.
    const auto tryBarNode = [&](int node, bool nearOnly, bool offRunway = false) {
        std::vector<int> path = offRunway ? PathKeepingOffRunway(flight, bestStart, node, &searches)
                                          : Dijkstra_Smart(flight, bestStart, node, flight->departureRunway, &searches);
        if (searches.WorkLimitReached() || path.empty()) return;
        int cost = Dijkstra_PathCost(airport, path);
        for (std::size_t k = 1; k < path.size(); ++k) {
            double a0, p0, a1, p1;
            FrameOf(frame, nodes[path[k - 1]].lat, nodes[path[k - 1]].lon, &a0, &p0);
            FrameOf(frame, nodes[path[k]].lat, nodes[path[k]].lon, &a1, &p1);
            if (p0 * p1 < 0.0) cost += CROSSING_PENALTY;
        }
        const bool crosses = CrossesDepartureRunway(airport, flight->departureRunway, path.size() + 1,
                                                    [&](std::size_t k, double* lat, double* lon) {
                                                        *lat = k == 0 ? flight->lat : nodes[path[k - 1]].lat;
                                                        *lon = k == 0 ? flight->lon : nodes[path[k - 1]].lon;
                                                    });
        if (nearOnly && crosses) return;
        if (bestPath.empty() || (crosses != bestCrosses ? !crosses : cost < bestCost)) {
            bestPath = std::move(path);
            bestCost = cost;
            bestCrosses = crosses;
        }
    };
    // The nodes the start reaches without crossing the runway, and for each bar whose nearest
    // node it reaches only across the runway or not at all (a node of the painted bar itself,
    // or of a stub of line that ends at it), the nearest node within the bar's reach on its
    // side that it does reach so, the start itself apart (a route of one point is none); not
    // for a bar that is another runway's hold line.
    const std::vector<char> nearSide = ReachedWithoutCrossing(flight, bestStart);
    std::vector<int> sameSideNodes;
    std::vector<std::pair<double, double>> sameSideBars;  // the bar of each
    std::vector<int> nearSideBarNodes;                    // of the bars on the start's side it reaches so
    double startAlong = 0.0, startPerp = 0.0;
    FrameOf(frame, nodes[bestStart].lat, nodes[bestStart].lon, &startAlong, &startPerp);
    for (const auto& bar : airport.holdShortPoints) {
        double along, perp;
        FrameOf(frame, bar.lat, bar.lon, &along, &perp);
        if (!DepartureBar(frame, airport, along, perp)) continue;
        int node = -1;
        double nodeDist = 0.0;
        int sameSide = -1;
        double sameSideDist = 0.0;
        for (int i = 0; i < n; ++i) {
            const double d =
                geo::FlatDistanceScaled(bar.lat, bar.lon, nodes[i].lat, nodes[i].lon, frame.cosLat, kMetresPerDegree);
            if (node < 0 || d < nodeDist) {
                node = i;
                nodeDist = d;
            }
            if (!nearSide[i] || i == bestStart || nodes[i].isRunway || d > kBarNodeReachM ||
                (sameSide >= 0 && d >= sameSideDist))
                continue;
            double nodeAlong, nodePerp;
            FrameOf(frame, nodes[i].lat, nodes[i].lon, &nodeAlong, &nodePerp);
            if (nodePerp * perp > 0.0) {
                sameSide = i;
                sameSideDist = d;
            }
        }
        if (node >= 0 && !nearSide[node] && sameSide >= 0 && !NearerAnotherRunway(flight, bar.lat, bar.lon)) {
            sameSideNodes.push_back(sameSide);
            sameSideBars.push_back({bar.lat, bar.lon});
        }
        // A bar whose nearest node lies on a runway would end the route on that runway.
        if (node < 0 || nodeDist > kBarNodeReachM || nodes[node].isRunway) continue;
        if (nearSide[node] && perp * startPerp > 0.0) nearSideBarNodes.push_back(node);
        tryBarNode(node, false);
        if (searches.WorkLimitReached()) break;
    }
    // Where every bar's route crosses the runway, a bar on the start's side whose node the
    // start reaches on that side may still be reached without crossing it: the search steers
    // round other runways, and its way round one may run across this one and back. Such a bar
    // is held at by the way that keeps off this runway, however much longer.
    if (bestCrosses && !searches.WorkLimitReached())
        for (int node : nearSideBarNodes) {
            if (developerDEBUG)
                LogRaw("Vorlane:Dijkstra — the bar at node %d is reached on this side of runway %s: kept off it\n",
                       node, flight->departureRunway);
            tryBarNode(node, true, true);
            if (searches.WorkLimitReached()) break;
        }
    // Where every bar's route crosses the runway to hold beyond it, a bar on the near side is
    // held at its own side's node instead: the route would otherwise send the aircraft across
    // the runway it is about to take off from, to line up from its far side.
    int heldBar = -1;  // the near-side bar whose node the route goes to
    if (bestCrosses && !searches.WorkLimitReached())
        for (std::size_t k = 0; k < sameSideNodes.size(); ++k) {
            const int node = sameSideNodes[k];
            if (developerDEBUG)
                LogRaw(
                    "Vorlane:Dijkstra — a near-side bar held at node %d: its nearest node is not reached on this "
                    "side of runway %s\n",
                    node, flight->departureRunway);
            const std::vector<int> kept = bestPath;
            tryBarNode(node, true);
            if (bestPath != kept) heldBar = static_cast<int>(k);
            if (searches.WorkLimitReached()) break;
        }

    if (searches.WorkLimitReached()) return true;
    const auto node = [&nodes](int i) -> const Parser::linePoint& { return nodes[i]; };
    DropSpurs(bestPath, node);
    DropFolds(bestPath, node);
    CutFolds(bestPath, node, airport);
    int fallbackNode = -1;  // rwyNode of the runway-node fallback
    if (bestPath.empty()) {
        if (developerDEBUG) LogRaw("Vorlane:Dijkstra — no hold short bar path found, fallback to runway nodes\n");
        // The path to the target nearest the runway's end, else the cheapest to any of them.
        const auto toRunwayNodes = [&](const std::vector<int>& targets) {
            int rwyNode = -1;
            double rwyDist = 0.0;
            for (int i : targets) {
                const double d = geo::FlatDistanceScaled(slot.lat, slot.lon, nodes[i].lat, nodes[i].lon, frame.cosLat,
                                                         kMetresPerDegree);
                if (rwyNode < 0 || d < rwyDist) {
                    rwyNode = i;
                    rwyDist = d;
                }
            }
            std::vector<int> found = Dijkstra_Smart(flight, bestStart, rwyNode, flight->departureRunway, &searches);
            if (found.empty()) {
                // On a network of taxi route rows the start itself may be one of them, a route
                // of one point that leads nowhere (it costs nothing): taken only where no other
                // is reached.
                const bool routeRows = !airport.taxiEdges.empty();
                std::vector<int> startOnly;
                int lowest = 0;
                for (int i : targets) {
                    std::vector<int> path = Dijkstra_Smart(flight, bestStart, i, flight->departureRunway, &searches);
                    if (searches.WorkLimitReached()) break;
                    if (path.empty()) continue;
                    if (routeRows && path.size() < 2) {
                        startOnly = std::move(path);
                        continue;
                    }
                    const int cost = Dijkstra_PathCost(airport, path);
                    if (found.empty() || cost < lowest) {
                        found = std::move(path);
                        lowest = cost;
                    }
                }
                if (found.empty()) found = std::move(startOnly);
            }
            return found;
        };
        if (fromSide) {
            // A taxiway's line stopped at the far edge of the runway is reached only across
            // it, where the lines reach the near edge too.
            std::vector<int> near;
            for (int i : runwayNodes)
                if (nearSide[i]) near.push_back(i);
            if (!near.empty()) runwayNodes = std::move(near);
        }
        bestPath = toRunwayNodes(runwayNodes);
        if (searches.WorkLimitReached()) return true;
        // The painted lines nearest the runway's end may run beside it, well off it: a route
        // to the nearest of their nodes would stop short of the runway. It goes instead to
        // where the lines the start reaches meet the departure runway.
        float offM = 0.0f;
        if (!bestPath.empty() && !AtDepartureRunway(flight, bestPath.back(), &offM)) {
            std::vector<int> fromStart;
            DepartureTaxi_Flood(flight, {bestStart}, nullptr, &fromStart);
            std::vector<int> onRunway;
            for (int i : DepartureRunwayNodes(flight, false))
                if (fromStart[i] != -2) onRunway.push_back(i);
            if (developerDEBUG)
                LogRaw("Vorlane:Dijkstra — runway node %d lies %.0fm beside runway %s, %d of its own nodes reached\n",
                       bestPath.back(), offM, flight->departureRunway, static_cast<int>(onRunway.size()));
            // None of them reached: the nodes searched round the runway point that lie at the
            // runway (a hold line's node where a taxiway comes up to it) rather than beside it,
            // taken only where the way there crosses the runway no more than the way beside it.
            bool besideOnly = false;
            if (onRunway.empty()) {
                besideOnly = true;
                for (int i : runwayNodes)
                    if (fromStart[i] != -2 && AtDepartureRunway(flight, i)) onRunway.push_back(i);
            }
            const auto crosses = [&](const std::vector<int>& path) {
                return CrossesDepartureRunway(airport, flight->departureRunway, path.size() + 1,
                                              [&](std::size_t k, double* lat, double* lon) {
                                                  *lat = k == 0 ? flight->lat : nodes[path[k - 1]].lat;
                                                  *lon = k == 0 ? flight->lon : nodes[path[k - 1]].lon;
                                              });
            };
            if (!onRunway.empty()) {
                std::vector<int> path = toRunwayNodes(onRunway);
                if (searches.WorkLimitReached()) return true;
                if (!path.empty() && (!besideOnly || !crosses(path) || crosses(bestPath))) bestPath = std::move(path);
            }
        }
        // The nodes round the runway's end take in, far out, the lines of the aircraft's own
        // apron, which may reach no runway: the start there is the node of them nearest the
        // runway's end itself, a route of one point well beside the runway that lays no
        // lights. The route then starts where the lines lead to the departure runway.
        if (endNodes && bestPath.size() == 1 && !AtDepartureRunway(flight, bestPath.back())) {
            if (developerDEBUG)
                LogRaw("Vorlane:Dijkstra — start node %d is the runway node itself, %s: where the lines meet it\n",
                       bestStart, flight->departureRunway);
            if (LocalDepartureRoute(flight, request, avoidStart, startOut, true)) return true;
            if (flight->taxiPoints.size() >= 2) return false;
            if (startOut != nullptr) *startOut = bestStart;
        }
        if (bestPath.empty()) return false;
        DropSpurs(bestPath, node);
        DropFolds(bestPath, node);
        CutFolds(bestPath, node, airport);
        fallbackNode = bestPath.back();
        if (developerDEBUG) LogRaw("Vorlane:Dijkstra — target runway node %d\n", fallbackNode);
        const auto pathCrosses = [&](const std::vector<int>& path) {
            return CrossesDepartureRunway(airport, flight->departureRunway, path.size() + 1,
                                          [&](std::size_t k, double* lat, double* lon) {
                                              *lat = k == 0 ? flight->lat : nodes[path[k - 1]].lat;
                                              *lon = k == 0 ? flight->lon : nodes[path[k - 1]].lon;
                                          });
        };
        // Where the route comes onto the runway's end from beside it, a pad across the runway
        // would take the aircraft over the runway it is about to take off from: the route ends
        // on the end. One that comes along the runway keeps its pad.
        const auto fromBeside = [&]() {
            if (bestPath.size() < 2) return false;
            const detail::TaxiRunwayRef rw = detail::FindAssignedRunway(airport, flight->departureRunway);
            if (!rw.found) return false;
            const Parser::linePoint& before = nodes[bestPath[bestPath.size() - 2]];
            float along = 0.0f, cross = 0.0f;
            detail::RunwayFrame(rw, before.lat, before.lon, &along, &cross);
            return std::fabs(cross) > RunwayBandM(airport, rw);
        };
        // A turn pad lies at the runway's end, not where the lines meet its side.
        if (!fromSide) {
            std::vector<int> padded = DepartureTaxi_ExtendIntoTurnpad(flight, frame, bestPath, fallbackNode);
            if (!fromBeside() || !pathCrosses(padded) || pathCrosses(bestPath)) {
                bestPath = std::move(padded);
            } else if (developerDEBUG) {
                LogRaw("Vorlane:Dijkstra — the turnpad beside runway %s lies across it: route ends at runway node %d\n",
                       flight->departureRunway, fallbackNode);
            }
        }
        // A way to the runway's end that still crosses it gives way to a near-side bar held at
        // its own side's node, as where a bar's own route crosses.
        if (!sameSideNodes.empty() && pathCrosses(bestPath)) {
            std::vector<int> across = std::move(bestPath);
            bestPath.clear();
            for (int near : sameSideNodes) {
                tryBarNode(near, true);
                if (searches.WorkLimitReached()) return true;
            }
            if (bestPath.empty()) {
                bestPath = std::move(across);
            } else {
                if (developerDEBUG)
                    LogRaw("Vorlane:Dijkstra — runway %s reached only across it: held at near-side node %d\n",
                           flight->departureRunway, bestPath.back());
                DropSpurs(bestPath, node);
                DropFolds(bestPath, node);
                CutFolds(bestPath, node, airport);
                fallbackNode = -1;
            }
        }
    }

    flight->taxiPoints.clear();
    for (int i : bestPath) {
        const Parser::linePoint& node = nodes[i];
        flight->AddTaxiPoint(node.indexInFeature, node.index, node.value, node.name, node.group, node.lat, node.lon);
    }
    // On a network of taxi route rows, the start is the bar's own node: the aircraft stands
    // off the network, the holding point the nearest of its nodes. The route leads there from
    // where the aircraft stands, a route of one point laying no lights.
    if (!airport.taxiEdges.empty() && fallbackNode < 0 && bestPath.size() == 1 &&
        geo::FlatDistanceScaled(flight->lat, flight->lon, nodes[bestPath[0]].lat, nodes[bestPath[0]].lon, cosAircraft,
                                kMetresPerDegree) > kAtLoneHoldM)
        AddJoinPoint(flight, flight->lat, flight->lon);
    if (fromSide && fallbackNode >= 0) {
        if (!flight->taxiPoints.empty() &&
            std::find(runwayNodes.begin(), runwayNodes.end(), fallbackNode) != runwayNodes.end())
            LeadOntoRunwayFromItsSide(flight, fallbackNode, rwyPoint.lat, rwyPoint.lon);
        fallbackNode = -1;  // none of the runway end's turn pad, back-track or lead-on below
    }
    if (heldBar >= 0 && fallbackNode < 0 && !flight->taxiPoints.empty() &&
        flight->taxiPoints.back().index == sameSideNodes[static_cast<std::size_t>(heldBar)])
        HoldAtTheBarPassed(flight, frame, sameSideBars[static_cast<std::size_t>(heldBar)].first,
                           sameSideBars[static_cast<std::size_t>(heldBar)].second);
    if (fallbackNode >= 0 && bestPath.back() == fallbackNode)
        DepartureTaxi_AddSyntheticTurnpad(frame, bestPath, flight);
    if (backTrack && fallbackNode >= 0 && bestPath.back() == fallbackNode && !flight->taxiPoints.empty() &&
        flight->taxiPoints.back().name != "TURNPAD") {
        // The back-track: on along the runway's centre line to the runway point at its end,
        // where the aircraft turns round for the take-off.
        flight->AddTaxiPoint(kBackTrackId, kBackTrackId, 0.0f, "", 0, rwyPoint.lat, rwyPoint.lon);
        if (developerDEBUG)
            LogRaw("Vorlane:Dijkstra — runway %s met only past its middle at node %d: back-track to its end\n",
                   flight->departureRunway, fallbackNode);
    }
    if (!backTrack && fallbackNode >= 0 && bestPath.back() == fallbackNode && !flight->taxiPoints.empty() &&
        flight->taxiPoints.back().name != "TURNPAD" && !LeadOntoRunwayFromHoldLine(flight, frame, fallbackNode))
        BackTrackPastTheRowsEnd(flight, rwyPoint.lat, rwyPoint.lon);
    if (developerDEBUG)
        LogRaw("Vorlane:Dijkstra pathfinding SUCCESS — %d nodes in path, taxiPoints=%d\n",
               static_cast<int>(bestPath.size()), static_cast<int>(flight->taxiPoints.size()));
    return false;
}

void JoinDepartureWhereReached(pilot* flight);

// A route that begins farther than this behind the aircraft (metres), more than this off
// its nose (degrees), has its lights led in from the nose round past the aircraft: the
// lead-in is drawn from this far on (see TaxiArrows' kConnectorNearM).
constexpr double kBehindStartM = 20.0;
constexpr double kBehindStartDeg = 120.0;
// A route from another start is taken when the aircraft joins it ahead (no more than this
// off its nose, degrees), no more than this much farther off (metres), and it is no longer
// than this.
constexpr double kAheadStartDeg = 90.0;
constexpr double kAheadStartFartherM = 30.0;
constexpr double kAheadStartLengthRatio = 1.25;
constexpr double kAheadStartExtraM = 50.0;

// The flight's route as the aircraft drives it once joined where it reaches it
// (JoinDepartureWhereReached): whether it begins behind the aircraft, the length driven from
// the aircraft and the turns sharper than kFoldTurnDeg on the way.
struct JoinedStart {
    bool behind = false;
    double gapM = 0.0, offNoseDeg = 0.0;  // to where it begins from the aircraft
    double lengthM = 0.0;
    int sharpTurns = 0;
};
JoinedStart JoinedStartOf(pilot* flight) {
    JoinedStart out;
    const std::vector<pilot::linePoint> kept = flight->taxiPoints;
    JoinDepartureWhereReached(flight);
    const std::vector<pilot::linePoint>& pts = flight->taxiPoints;
    if (!pts.empty()) {
        const double cosLat = geo::CosDeg(flight->lat);
        const double trueHeading = TrueHeadingOf(flight);
        const double gap =
            geo::FlatDistanceScaled(flight->lat, flight->lon, pts[0].lat, pts[0].lon, cosLat, kMetresPerDegree);
        double off =
            std::fabs(geo::FlatBearing(flight->lat, flight->lon, pts[0].lat, pts[0].lon, cosLat) - trueHeading);
        off = std::fmod(off, 360.0);
        if (off > 180.0) off = 360.0 - off;
        out.behind = gap > kBehindStartM && off > kBehindStartDeg;
        out.gapM = gap;
        out.offNoseDeg = off;
        out.lengthM = gap;
        struct Place {
            double lat, lon;
        };
        Place before{flight->lat, flight->lon};
        for (std::size_t k = 0; k < pts.size(); ++k) {
            if (k > 0)
                out.lengthM += geo::FlatDistanceScaled(pts[k - 1].lat, pts[k - 1].lon, pts[k].lat, pts[k].lon, cosLat,
                                                       kMetresPerDegree);
            if (k + 1 < pts.size()) {
                const Place at{pts[k].lat, pts[k].lon}, next{pts[k + 1].lat, pts[k + 1].lon};
                double degrees = 0.0;
                if (FoldTurn(before, at, next, &degrees) && degrees > kFoldTurnDeg) ++out.sharpTurns;
                before = at;
            }
        }
    }
    flight->taxiPoints = kept;
    return out;
}

// Whether a route that begins as `ahead` does may stand in for one that begins behind the
// aircraft as `from` does.
bool JoinedAhead(const JoinedStart& ahead, const JoinedStart& from) {
    return ahead.offNoseDeg <= kAheadStartDeg && ahead.gapM <= from.gapM + kAheadStartFartherM &&
           ahead.sharpTurns <= from.sharpTurns &&
           ahead.lengthM <= from.lengthM * kAheadStartLengthRatio + kAheadStartExtraM;
}

// Whether the local search's route, joined where the aircraft reaches it, is no worse than
// the one laid before (`from`, of the route `laid`) and begins where the aircraft reaches it
// ahead.
bool JoinedAheadNoWorse(pilot* flight, const JoinedStart& from, const std::vector<pilot::linePoint>& laid) {
    if (flight->taxiPoints.size() < 2) return false;
    const JoinedStart ahead = JoinedStartOf(flight);
    if (!JoinedAhead(ahead, from)) return false;
    const bool across = RouteCrossesDepartureRunway(flight);
    const std::size_t twice = Taxi_RunwaysCrossedTwice(flight->departureAirport, flight->taxiPoints).size();
    std::vector<pilot::linePoint> now = std::move(flight->taxiPoints);
    flight->taxiPoints = laid;
    const bool wasAcross = RouteCrossesDepartureRunway(flight);
    const std::size_t wasTwice = Taxi_RunwaysCrossedTwice(flight->departureAirport, flight->taxiPoints).size();
    flight->taxiPoints = std::move(now);
    return (!across || wasAcross) && twice <= wasTwice;
}

// The local search's route (LocalDepartureRoute); one the aircraft joins behind itself,
// some way off (pushed back straight from its stand between two taxiways), gives way to the
// route from the next nearest start where that one is joined ahead and is no worse. True
// when the search gave up on the request's work limit.
bool LocalDepartureRouteAhead(pilot* flight, DepartureWork& request) {
    int start = -1;
    if (LocalDepartureRoute(flight, request, -1, &start)) return true;
    if (start < 0 || flight->taxiPoints.size() < 2) return false;
    const JoinedStart from = JoinedStartOf(flight);
    if (!from.behind) return false;
    const std::vector<pilot::linePoint> laid = flight->taxiPoints;
    flight->taxiPoints.clear();
    if (LocalDepartureRoute(flight, request, start)) {
        // Only this frame's share is spent: the request goes on in the next frame.
        if (request.searches.Budget().FrameSpent()) return true;
        flight->taxiPoints = laid;
        return false;
    }
    if (!JoinedAheadNoWorse(flight, from, laid)) flight->taxiPoints = laid;
    return false;
}

// The first point of an arrival route that starts partway along an edge of the network:
// where the aircraft stands on it (the foot of the perpendicular from the aircraft), so the
// guide lights begin there and run on along the edge, not at its far node.
void AddJoinPoint(pilot* flight, double lat, double lon) {
    auto& pts = flight->taxiPoints;
    pilot::linePoint join;
    join.index = -1;
    join.name = pts.front().name;
    join.group = pts.front().group;
    join.lat = lat;
    join.lon = lon;
    pts.insert(pts.begin(), std::move(join));
}

// The turn in degrees (0..180) from the leg a-b onto the leg b-c.
double TurnAt(double aLat, double aLon, double bLat, double bLon, double cLat, double cLon) {
    const double cosLat = geo::CosDeg(bLat);
    double d =
        std::fabs(geo::FlatBearing(aLat, aLon, bLat, bLon, cosLat) - geo::FlatBearing(bLat, bLon, cLat, cLon, cosLat));
    d = std::fmod(d, 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// Where a departure joins its route. The route's first node is the start node the search
// found nearest the aircraft, which need not be where the aircraft reaches the route: the
// lights may run out past the aircraft to that node and turn back over more than
// kJoinTurnMaxDeg onto the route's first leg, or lead there over grass where the route
// passes by within reach over the pavement. Such a route starts where the aircraft reaches
// it instead, as an arrival that stands beside the edge it joins does: abeam the aircraft on
// the first leg, or at the first point of the route's first kJoinAlongM that the aircraft
// reaches over the pavement, no more than kPavedJoinExtraM farther off than the first node.
// Neither way in may leave the pavement or meet a runway where the first node's does not;
// a route already joined where the aircraft reaches it stays as it is.

void JoinDepartureWhereReached(pilot* flight) {
    auto& pts = flight->taxiPoints;
    if (pts.size() < 2) return;
    const Parser& airport = flight->departureAirport;
    const double pLat = flight->lat, pLon = flight->lon;
    const double cosLat = geo::CosDeg(pLat);
    const auto metresTo = [&](double lat, double lon) {
        return geo::FlatDistanceScaled(pLat, pLon, lat, lon, cosLat, kMetresPerDegree);
    };
    // A route that begins out of reach is not one the aircraft joins here (and its legs are
    // never looked along, metre by metre, for pavement).
    if (!(metresTo(pts[0].lat, pts[0].lon) <= kJoinFromM)) return;
    const bool onPavement = !airport.pavedAreas.empty() && TaxiPavementCovers(airport, pLat, pLon);
    const auto paved = [&](double lat, double lon) {
        return !onPavement || !(TaxiPavementGapM(airport, pLat, pLon, lat, lon, 0.0) > kOffPavementM);
    };
    const auto clear = [&](double lat, double lon) { return !detail::LegMeetsRunway(airport, pLat, pLon, lat, lon); };
    // The hold-short and turn-pad points the route adds are never passed by.
    const auto added = [&](std::size_t k) { return pts[k].name == "HOLD_SHORT" || pts[k].name == "TURNPAD"; };
    const bool firstPaved = paved(pts[0].lat, pts[0].lon), firstClear = clear(pts[0].lat, pts[0].lon);
    const auto noWorse = [&](double lat, double lon) {
        return (paved(lat, lon) || !firstPaved) && (clear(lat, lon) || !firstClear);
    };
    // The route from the point at u (0..1) along leg k on: a point of its own there, before
    // the leg's far node, unless u lies on that node.
    const auto joinAt = [&](std::size_t k, double u, double lat, double lon) {
        const pilot::linePoint to = pts[k + 1];
        pts.erase(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(k + 1));
        if (u >= 1.0) return;
        pilot::linePoint join;
        join.index = -1;
        join.name = to.name;
        join.group = to.group;
        join.lat = lat;
        join.lon = lon;
        pts.insert(pts.begin(), std::move(join));
    };
    const auto legFrom = [&](const pilot::linePoint& a, const pilot::linePoint& b, double* len2, double* t) {
        const geo::FlatOffset leg = geo::FlatOffsetScaled(a.lat, a.lon, b.lat, b.lon, cosLat, kMetresPerDegree);
        const geo::FlatOffset to = geo::FlatOffsetScaled(a.lat, a.lon, pLat, pLon, cosLat, kMetresPerDegree);
        *len2 = leg.north * leg.north + leg.east * leg.east;
        *t = *len2 > 0.0 ? (to.north * leg.north + to.east * leg.east) / *len2 : 0.0;
    };

    // Out past the aircraft and back: joined abeam on the first leg, or, where the aircraft
    // stands beyond that leg's far node, at that node (and so on along the route). The nodes
    // of two painted lines that meet lie at one place, and a route may begin with both: the
    // first leg is the one on from the last of them.
    bool moved = false, refused = false;
    while (pts.size() >= 2 && !added(0)) {
        std::size_t k0 = 0;
        while (k0 + 2 < pts.size() && !added(k0 + 1) &&
               !(geo::FlatDistanceScaled(pts[0].lat, pts[0].lon, pts[k0 + 1].lat, pts[k0 + 1].lon, cosLat,
                                         kMetresPerDegree) > kJoinLegMinM))
            ++k0;
        const pilot::linePoint& a = pts[k0];
        const pilot::linePoint& b = pts[k0 + 1];
        double len2 = 0.0, t = 0.0;
        legFrom(a, b, &len2, &t);
        if (!(metresTo(a.lat, a.lon) > kJoinLegMinM) || !(std::sqrt(len2) > kJoinLegMinM)) break;
        if (!(TurnAt(pLat, pLon, a.lat, a.lon, b.lat, b.lon) > kJoinTurnMaxDeg)) break;
        if (t * std::sqrt(len2) >= std::sqrt(len2) - kJoinLegMinM) {
            if (pts.size() < k0 + 3 || added(k0 + 1)) break;
            if (!noWorse(b.lat, b.lon)) {
                refused = true;
                break;
            }
            joinAt(k0, 1.0, b.lat, b.lon);
            moved = true;
            continue;
        }
        const double jLat = a.lat + t * (b.lat - a.lat), jLon = a.lon + t * (b.lon - a.lon);
        if (!noWorse(jLat, jLon)) {
            refused = true;
            break;
        }
        joinAt(k0, t, jLat, jLon);
        return;
    }
    // Still out past the aircraft and back where the way in abeam (or to the far node) would
    // leave the pavement or meet a runway: joined as below, at the first point farther on
    // that the aircraft reaches over the pavement.
    if (moved || !onPavement || pts.size() < 2 || (firstPaved && !refused)) return;

    // Over grass to the first node (or out past the aircraft and back): the first point
    // farther on whose way in keeps to the pavement, within reach.
    const double reach = metresTo(pts[0].lat, pts[0].lon) + kPavedJoinExtraM;
    double along = 0.0;
    for (std::size_t k = 0; k + 1 < pts.size() && along <= kJoinAlongM; ++k) {
        if (added(k)) break;
        const pilot::linePoint& a = pts[k];
        const pilot::linePoint& b = pts[k + 1];
        double len2 = 0.0, t = 0.0;
        legFrom(a, b, &len2, &t);
        const double len = std::sqrt(len2);
        along += len;
        if (!(len > kJoinLegMinM)) continue;
        // The far node is a start only with a leg on from it; the hold-short point is none.
        const bool lastLeg = k + 2 >= pts.size() || added(k + 1);
        const double step = kJoinStepM / len;
        for (double u = std::clamp(t, 0.0, 1.0); u <= 1.0 + step / 2.0; u += step) {
            const double at = std::min(u, 1.0);
            if (k == 0 && at * len < kJoinLegMinM) continue;
            if (at >= 1.0 && lastLeg) break;
            const double xLat = a.lat + at * (b.lat - a.lat), xLon = a.lon + at * (b.lon - a.lon);
            if (!(metresTo(xLat, xLon) <= reach) || !paved(xLat, xLon) || !clear(xLat, xLon)) continue;
            const pilot::linePoint& next = at >= 1.0 ? pts[k + 2] : b;
            if (TurnAt(pLat, pLon, xLat, xLon, next.lat, next.lon) > kJoinTurnMaxDeg) continue;
            joinAt(k, at, xLat, xLon);
            return;
        }
    }
}

// Route points closer together than this give the leg between them no direction (metres).
constexpr double kStandTurnLegMinM = 2.0;

// An arrival route that turns back by more than kStandTurnMaxDeg at a node onto its way into
// the stand (the points after that node all within a route's reach of the stand) runs out
// past where it could turn off and comes back: the line towards the stand leaves the
// taxiway at a sharp angle facing the way the route came, or the route runs on past the
// stand to a node and back. It cuts the corner instead, straight from the node before to
// the one after over the pavement, where that leg meets no runway and turns by no more than
// kStandTurnMaxDeg at either end; else it leaves the network before the turn: at the first
// point, within a route's reach of the stand, of the leg into the node (the node it comes
// from included) from which the straight way into the stand keeps to the pavement, meets
// no runway and turns by no more than kStandTurnMaxDeg, the legs beyond dropped. Where
// neither is found, the route stays as it is. (fromLat, fromLon) is where the aircraft
// stands, before the route's first point.
void CutTurnsBackNearStand(std::vector<pilot::linePoint>& pts, const Parser& airport, double lat, double lon,
                           double fromLat, double fromLon) {
    const double cosLat = geo::CosDeg(lat);
    const auto metres = [&](double aLat, double aLon, double bLat, double bLon) {
        return geo::FlatDistanceScaled(aLat, aLon, bLat, bLon, cosLat, kMetresPerDegree);
    };
    const auto apart = [&](const pilot::linePoint& a, const pilot::linePoint& b) {
        return metres(a.lat, a.lon, b.lat, b.lon) > kStandTurnLegMinM;
    };
    const auto paved = [&](double aLat, double aLon, double bLat, double bLon, double skipEndM) {
        return !(TaxiPavementGapM(airport, aLat, aLon, bLat, bLon, skipEndM) > kOffPavementM) &&
               !detail::LegMeetsRunway(airport, aLat, aLon, bLat, bLon);
    };
    // The last point before point k far enough from it to give the leg into it a direction
    // (-1: none).
    const auto before = [&](std::size_t k) {
        for (std::size_t i = k; i-- > 0;)
            if (apart(pts[i], pts[k])) return static_cast<int>(i);
        return -1;
    };
    // The first point after point k far enough from it (the route's size: none).
    const auto after = [&](std::size_t k) {
        std::size_t m = k + 1;
        while (m < pts.size() && !apart(pts[k], pts[m])) ++m;
        return m;
    };
    // The turn at point k from the leg into it onto the way to (toLat, toLon); none at the
    // route's first point where the aircraft stands on it.
    const auto turnAt = [&](std::size_t k, double toLat, double toLon) {
        const int h = before(k);
        const pilot::linePoint& p = pts[k];
        if (h >= 0) {
            const pilot::linePoint& q = pts[static_cast<std::size_t>(h)];
            return TurnAt(q.lat, q.lon, p.lat, p.lon, toLat, toLon);
        }
        if (!(metres(fromLat, fromLon, p.lat, p.lon) > kStandTurnLegMinM)) return 0.0;
        return TurnAt(fromLat, fromLon, p.lat, p.lon, toLat, toLon);
    };
    // The points from `near` on all lie within a route's reach of the stand.
    std::size_t near = pts.size();
    while (near > 0 && metres(pts[near - 1].lat, pts[near - 1].lon, lat, lon) <= kStandReachM) --near;
    for (std::size_t j = std::max<std::size_t>(near, 2) - 1; j + 1 < pts.size(); ++j) {
        const int ia = before(j);
        const std::size_t ic = after(j);
        if (ia < 0 || ic == pts.size()) continue;
        const std::size_t i = static_cast<std::size_t>(ia);
        const pilot::linePoint& a = pts[i];
        const pilot::linePoint& b = pts[j];
        const pilot::linePoint& c = pts[ic];
        if (!(TurnAt(a.lat, a.lon, b.lat, b.lon, c.lat, c.lon) > kStandTurnMaxDeg)) continue;
        // The corner cut: the turn at the node after it is onto the route's next leg, or into
        // the stand where it is the last.
        const std::size_t id = after(ic);
        const double dLat = id < pts.size() ? pts[id].lat : lat, dLon = id < pts.size() ? pts[id].lon : lon;
        if (apart(a, c) && paved(a.lat, a.lon, c.lat, c.lon, 0.0) && turnAt(i, c.lat, c.lon) <= kStandTurnMaxDeg &&
            TurnAt(a.lat, a.lon, c.lat, c.lon, dLat, dLon) <= kStandTurnMaxDeg) {
            pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i) + 1, pts.begin() + static_cast<std::ptrdiff_t>(ic));
            j = i;  // the node after the corner is looked at next
            continue;
        }
        // Leaving before the turn, from the leg into the node in metre steps.
        const double len = metres(a.lat, a.lon, b.lat, b.lon);
        for (double along = 0.0; along < len; along += 1.0) {
            const double u = along / len;
            const double pLat = a.lat + u * (b.lat - a.lat), pLon = a.lon + u * (b.lon - a.lon);
            if (!(metres(pLat, pLon, lat, lon) <= kStandReachM)) continue;
            const double turn = u > 0.0 ? TurnAt(a.lat, a.lon, pLat, pLon, lat, lon) : turnAt(i, lat, lon);
            if (turn > kStandTurnMaxDeg || !paved(pLat, pLon, lat, lon, kStandSkipM)) continue;
            pilot::linePoint leave = b;
            pts.resize(i + 1);
            if (u > 0.0) {
                leave.index = -1;
                leave.id = 0;
                leave.lat = pLat;
                leave.lon = pLon;
                pts.push_back(std::move(leave));
            }
            return;
        }
    }
}

// An arrival route whose points all lie within a route's reach of the stand, and whose first
// point (the join or the node the search began at, or the last left of the network's part)
// lies behind the aircraft or past the stand so that the route turns back there by more than
// kStandTurnMaxDeg onto its way on (into the stand where it is the last), is left before the
// turn as CutTurnsBackNearStand leaves a leg, the leg into that point the one from the
// aircraft: at the first point of it from which the straight way into the stand keeps to the
// pavement, meets no runway, lies more than 2 * kStandSnapM long and turns by no more than
// kStandTurnMaxDeg, the turn at the aircraft itself the one from its nose (fromHeading, true
// degrees) onto that way. The route then begins there and goes into the stand: so where a
// stand lies right beside a runway exit's clear end, the lights lead from the aircraft into
// it and do not run out a few metres behind it and back. Nothing is changed where the
// aircraft stands on a runway (the leg from the stand to it meets one) or no such point is
// found.
void LeaveFirstLegBeforeTurnBack(std::vector<pilot::linePoint>& pts, const Parser& airport, double lat, double lon,
                                 double fromLat, double fromLon, double fromHeading) {
    const double cosLat = geo::CosDeg(lat);
    const auto metres = [&](double aLat, double aLon, double bLat, double bLon) {
        return geo::FlatDistanceScaled(aLat, aLon, bLat, bLon, cosLat, kMetresPerDegree);
    };
    if (pts.empty()) return;
    for (const pilot::linePoint& p : pts)
        if (!(metres(p.lat, p.lon, lat, lon) <= kStandReachM)) return;
    const pilot::linePoint& b = pts[0];
    const double len = metres(fromLat, fromLon, b.lat, b.lon);
    if (!(len > kStandTurnLegMinM) || detail::LegMeetsRunway(airport, lat, lon, fromLat, fromLon)) return;
    std::size_t ic = 1;
    while (ic < pts.size() && !(metres(b.lat, b.lon, pts[ic].lat, pts[ic].lon) > kStandTurnLegMinM)) ++ic;
    const double cLat = ic < pts.size() ? pts[ic].lat : lat, cLon = ic < pts.size() ? pts[ic].lon : lon;
    if (!(TurnAt(fromLat, fromLon, b.lat, b.lon, cLat, cLon) > kStandTurnMaxDeg)) return;
    for (double along = 0.0; along < len; along += 1.0) {
        const double u = along / len;
        const double pLat = fromLat + u * (b.lat - fromLat), pLon = fromLon + u * (b.lon - fromLon);
        const double gap = metres(pLat, pLon, lat, lon);
        if (!(gap <= kStandReachM) || !(gap > 2.0 * kStandSnapM)) continue;
        double turn = TurnAt(fromLat, fromLon, pLat, pLon, lat, lon);
        if (!(u > 0.0)) {
            turn = std::fmod(std::fabs(geo::FlatBearing(pLat, pLon, lat, lon, cosLat) - fromHeading), 360.0);
            if (turn > 180.0) turn = 360.0 - turn;
        }
        if (!(turn <= kStandTurnMaxDeg) ||
            TaxiPavementGapM(airport, pLat, pLon, lat, lon, kStandSkipM) > kOffPavementM ||
            detail::LegMeetsRunway(airport, pLat, pLon, lat, lon))
            continue;
        pilot::linePoint leave = b;
        leave.index = -1;
        leave.id = 0;
        leave.lat = pLat;
        leave.lon = pLon;
        pts.assign(1, std::move(leave));
        return;
    }
}

// The last leg of an arrival route, from the taxi network into the stand: the route ends
// on the parking position itself, not at the last taxi node, which may lie a hundred
// metres short of it. A stand with a real heading is entered along its axis, from a
// lead-in point on the side of the stand the route comes from: behind it, where the
// aircraft enters nose first along the heading (a stand's lead-in line), or in front of it
// (a ramp start set facing its taxiway), where it enters from the side the stand faces.
// The lead-in point lies no farther out than half the way to the network, so the leg
// never runs past the last node; a lead-in that would turn the route back by more than
// kStandTurnMaxDeg is left out, and the route goes straight into the stand.
void AddStandLeg(pilot* flight, const Parser& airport, double lat, double lon, float heading, const std::string& name) {
    auto& pts = flight->taxiPoints;
    const double cosLat = geo::CosDeg(lat);
    const auto metresTo = [&](const pilot::linePoint& p) {
        return geo::FlatDistanceScaled(p.lat, p.lon, lat, lon, cosLat, kMetresPerDegree);
    };
    const auto offPavement = [&](double aLat, double aLon, double bLat, double bLon, double skipEndM) {
        return TaxiPavementGapM(airport, aLat, aLon, bLat, bLon, skipEndM) > kOffPavementM;
    };
    // Where the scenery gives the pavement and the stand stands on it, the way in keeps to it.
    const bool standPaved = !airport.pavedAreas.empty() && TaxiPavementCovers(airport, lat, lon);
    // The network also links taxi nodes some 25 m apart that no edge joins, straight across
    // whatever lies between them. A route whose last leg is such a link over grass goes round
    // by a node that both ends lead to over the pavement (the taxiway and a stand's own stub
    // line), as an aircraft would, and comes to the stand's side of the network the way the
    // scenery draws it.
    if (standPaved && pts.size() >= 2) {
        const int ia = pts[pts.size() - 2].index, ib = pts.back().index;
        const int n = static_cast<int>(airport.puntiTaxi.size());
        if (ia >= 0 && ia < n && ib >= 0 && ib < n) {
            const Parser::linePoint& na = airport.puntiTaxi[static_cast<std::size_t>(ia)];
            const Parser::linePoint& nb = airport.puntiTaxi[static_cast<std::size_t>(ib)];
            const auto joins = [](const Parser::linePoint& node, int other) {
                return std::find(node.neighbours.begin(), node.neighbours.end(), other) != node.neighbours.end() ||
                       std::find(node.incoming.begin(), node.incoming.end(), other) != node.incoming.end();
            };
            // A node the route has passed already would take it back over its own tracks.
            const auto onRoute = [&](int node) {
                for (const pilot::linePoint& p : pts)
                    if (p.index == node) return true;
                return false;
            };
            const pilot::linePoint* beforeA = pts.size() >= 3 ? &pts[pts.size() - 3] : nullptr;
            if (offPavement(na.lat, na.lon, nb.lat, nb.lon, 0.0)) {
                for (const int ic : na.neighbours) {
                    if (ic < 0 || ic >= n || ic == ia || ic == ib || onRoute(ic)) continue;
                    const Parser::linePoint& nc = airport.puntiTaxi[static_cast<std::size_t>(ic)];
                    if (!joins(nb, ic) || nc.isRunway || offPavement(na.lat, na.lon, nc.lat, nc.lon, 0.0) ||
                        offPavement(nc.lat, nc.lon, nb.lat, nb.lon, 0.0))
                        continue;
                    if (beforeA != nullptr &&
                        TurnAt(beforeA->lat, beforeA->lon, na.lat, na.lon, nc.lat, nc.lon) > kStandTurnMaxDeg)
                        continue;
                    if (TurnAt(na.lat, na.lon, nc.lat, nc.lon, nb.lat, nb.lon) > kStandTurnMaxDeg) continue;
                    // The node's point, made as the route's others are, put before the last.
                    flight->AddTaxiPoint(nc.indexInFeature, ic, nc.value, nc.name, nc.group, nc.lat, nc.lon);
                    std::swap(pts[pts.size() - 1], pts[pts.size() - 2]);
                    break;
                }
            }
        }
    }
    if (standPaved) CutTurnsBackNearStand(pts, airport, lat, lon, flight->lat, flight->lon);
    // A route that runs on past the stand and would turn back into it leaves the network
    // abeam the stand instead: on the last leg that passes it, where the stand lies square
    // to the leg (on the taxiway's pavement), the legs beyond dropped. Where the way in from
    // there would cross grass to a stand on the pavement, the route leaves the leg a little
    // farther on, at the first point whose way in keeps to the pavement, as long as the turn
    // into the stand stays within kStandTurnMaxDeg (it grows from a right angle abeam).
    while (pts.size() >= 2) {
        const pilot::linePoint& a = pts[pts.size() - 2];
        const pilot::linePoint& b = pts.back();
        if (!(TurnAt(a.lat, a.lon, b.lat, b.lon, lat, lon) > kStandTurnMaxDeg)) break;
        const geo::FlatOffset leg = geo::FlatOffsetScaled(a.lat, a.lon, b.lat, b.lon, cosLat, kMetresPerDegree);
        const geo::FlatOffset to = geo::FlatOffsetScaled(a.lat, a.lon, lat, lon, cosLat, kMetresPerDegree);
        const double len2 = leg.north * leg.north + leg.east * leg.east;
        const double t = len2 > 0.0 ? (to.north * leg.north + to.east * leg.east) / len2 : 0.0;
        if (t > 0.0 && t < 1.0) {
            double leave = t;
            const auto at = [&](double u, double* pLat, double* pLon) {
                *pLat = a.lat + u * (b.lat - a.lat);
                *pLon = a.lon + u * (b.lon - a.lon);
            };
            double pLat, pLon;
            at(t, &pLat, &pLon);
            if (standPaved && offPavement(pLat, pLon, lat, lon, kStandSkipM)) {
                constexpr double kSlideStepM = 1.0;
                const double step = kSlideStepM / std::sqrt(len2);
                for (double u = t + step; u < 1.0; u += step) {
                    at(u, &pLat, &pLon);
                    if (TurnAt(a.lat, a.lon, pLat, pLon, lat, lon) > kStandTurnMaxDeg) break;
                    if (!offPavement(pLat, pLon, lat, lon, kStandSkipM)) {
                        leave = u;
                        break;
                    }
                }
            }
            pilot::linePoint abeam = b;
            abeam.index = -1;
            abeam.id = 0;
            at(leave, &abeam.lat, &abeam.lon);
            pts.back() = std::move(abeam);
            break;
        }
        pts.pop_back();
    }
    if (standPaved)
        LeaveFirstLegBeforeTurnBack(pts, airport, lat, lon, flight->lat, flight->lon, TrueHeadingOf(flight));
    // The way in from route point k: along the stand's axis from a lead-in point on the side
    // of the stand the route comes from (behind it, where the aircraft enters nose first
    // along the heading, a stand's lead-in line; or in front of it, a ramp start set facing
    // its taxiway, entered from the side it faces), no farther out than half the way to the
    // point, so the leg never runs past it; else straight. A lead-in that would turn the
    // route back by more than kStandTurnMaxDeg is left out, and so is one that would leave
    // the pavement where the straight way in keeps to it.
    struct WayIn {
        bool leadIn = false;
        double inLat = 0.0, inLon = 0.0;
        bool paved = true;   // keeps to the pavement, the stand's own few metres aside
        bool smooth = true;  // turns back by no more than kStandTurnMaxDeg at point k
    };
    const auto wayIn = [&](std::size_t k) {
        const pilot::linePoint& from = pts[k];
        const pilot::linePoint* before = k > 0 ? &pts[k - 1] : nullptr;
        const double gap = metresTo(from);
        const bool straightPaved = !offPavement(from.lat, from.lon, lat, lon, kStandSkipM);
        WayIn w;
        if (ArrivalStandHeadingIsReal(heading) && gap > 2.0 * kStandSnapM) {
            // Behind the stand (the point lies more than 90 degrees off its heading as seen
            // from it) the lead-in point lies back along the heading; in front, ahead along it.
            const double toFrom = geo::FlatBearing(lat, lon, from.lat, from.lon, cosLat);
            double off = std::fmod(std::fabs(toFrom - heading), 360.0);
            if (off > 180.0) off = 360.0 - off;
            const double side = off > 90.0 ? -1.0 : 1.0;
            const double out = std::min(kStandLeadInM, gap / 2.0);
            const double h = heading * geo::kDegToRad;
            w.inLat = lat + side * std::cos(h) * out / kMetresPerDegree;
            w.inLon = lon + side * std::sin(h) * out / (kMetresPerDegree * cosLat);
            bool smooth = TurnAt(from.lat, from.lon, w.inLat, w.inLon, lat, lon) <= kStandTurnMaxDeg;
            if (smooth && before != nullptr)
                smooth = TurnAt(before->lat, before->lon, from.lat, from.lon, w.inLat, w.inLon) <= kStandTurnMaxDeg;
            const bool paved = !offPavement(from.lat, from.lon, w.inLat, w.inLon, 0.0) &&
                               !offPavement(w.inLat, w.inLon, lat, lon, kStandSkipM);
            if (smooth && (paved || !straightPaved)) {
                w.leadIn = true;
                w.paved = paved;
                return w;
            }
        }
        w.paved = straightPaved;
        w.smooth =
            before == nullptr || !(TurnAt(before->lat, before->lon, from.lat, from.lon, lat, lon) > kStandTurnMaxDeg);
        return w;
    };
    if (!(metresTo(pts.back()) > kStandSnapM)) return;
    WayIn way = wayIn(pts.size() - 1);
    // Where the way in from the route's end runs over grass or a road to a stand on the
    // pavement, the route leaves the network at the last point before, within a route's reach
    // of the stand, whose way in keeps to the pavement; the legs beyond are dropped.
    if (!way.paved && standPaved) {
        for (std::size_t k = pts.size() - 1; k-- > 0;) {
            if (!(metresTo(pts[k]) <= kStandReachM)) continue;
            if (!(metresTo(pts[k]) > kStandSnapM)) {
                pts.resize(k + 1);
                return;
            }
            const WayIn other = wayIn(k);
            if (!other.paved || !other.smooth) continue;
            pts.resize(k + 1);
            way = other;
            break;
        }
    }
    const pilot::linePoint last = pts.back();
    const char* label = name.empty() ? "parking" : name.c_str();
    if (way.leadIn) flight->AddTaxiPoint(0, -1, 0.0f, label, last.group, way.inLat, way.inLon);
    flight->AddTaxiPoint(0, -1, 0.0f, label, last.group, lat, lon);
}

}  // namespace

bool DepartureTaxi_RouteBackTracks(const pilot* flight) {
    return flight != nullptr && !flight->taxiPoints.empty() && flight->taxiPoints.back().index == kBackTrackId;
}

std::vector<DepartureTaxiCandidate> DepartureTaxi_HoldShortCandidates(const pilot* flight) {
    std::vector<DepartureTaxiCandidate> list;
    const pilot::runwayInfo& slot = flight->RunwayDeparture;
    if (slot.lat == 0.0f && slot.lon == 0.0f) return list;
    const TaxiRunwayFrame frame = TaxiRunwayFrame_FromSlot(slot);
    struct Scored {
        double score;
        DepartureTaxiCandidate at;
    };
    std::vector<Scored> bars;
    for (const auto& bar : flight->departureAirport.holdShortPoints) {
        double along, perp;
        FrameOf(frame, bar.lat, bar.lon, &along, &perp);
        if (!DepartureBar(frame, flight->departureAirport, along, perp)) continue;
        const double north = bar.lat - frame.lat, east = (bar.lon - frame.lon) * frame.cosLat;
        bars.push_back(
            {std::sqrt(north * north + east * east) * kMetresPerDegree + 0.15 * std::fabs(perp), {bar.lat, bar.lon}});
    }
    std::stable_sort(bars.begin(), bars.end(), [](const Scored& a, const Scored& b) { return a.score < b.score; });
    if (bars.size() > 8) bars.resize(8);
    for (const Scored& s : bars) list.push_back(s.at);
    list.push_back({slot.lat, slot.lon});
    return list;
}

HoldShortBarReach DepartureTaxi_HoldShortBarReach(const pilot* flight, double radiusNm) {
    if (flight == nullptr) return HoldShortBarReach::None;
    std::vector<DepartureTaxiCandidate> bars = DepartureTaxi_HoldShortCandidates(flight);
    if (!bars.empty()) bars.pop_back();  // the runway end
    if (bars.empty()) return HoldShortBarReach::None;
    for (const DepartureTaxiCandidate& bar : bars)
        if (TaxiDistanceNm(flight->lat, flight->lon, bar.lat, bar.lon) <= radiusNm &&
            !detail::LegMeetsRunway(flight->departureAirport, flight->lat, flight->lon, bar.lat, bar.lon))
            return HoldShortBarReach::Near;
    return HoldShortBarReach::Far;
}

void BuildSharedTaxiTraffic(const pilot* flight, std::vector<TaxiTrafficAircraft>& traffic) {
    if (flight == nullptr) return;
    // The live traffic reader gives nothing while traffic-provider support is off.
    const std::vector<LiveFlight> flights = RunwayTraffic_ReadFlights();
    if (flights.empty()) return;
    traffic.reserve(traffic.size() + flights.size());
    int added = 0;
    for (const LiveFlight& f : flights) {
        if (!f.onGround || (f.lat == 0.0 && f.lon == 0.0)) continue;
        if (!(geo::FlatDistanceNm(flight->lat, flight->lon, f.lat, f.lon, flight->lat) <= 8.0)) continue;
        TaxiTrafficAircraft t;
        CopyText(t.callsign, f.callsign.c_str());
        t.lat = f.lat;
        t.lon = f.lon;
        t.headingDeg = f.heading;
        t.speedKt = f.groundSpeedKt;
        t.valid = true;
        traffic.push_back(t);
        ++added;
    }
    if (developerDEBUG && added > 0)
        LogRaw("Vorlane:SharedTaxi traffic context — %d ground target(s) near %s\n", static_cast<int>(traffic.size()),
               flight->nomeVolo);
}

void DepartureTaxi_Flood(pilot* flight, const std::vector<int>& sources, const std::vector<char>* allowed,
                         std::vector<int>* pred) {
    FloodWhere(
        flight->departureAirport, sources, [allowed](int, int v) { return allowed == nullptr || (*allowed)[v]; }, pred);
}

namespace {

// Where the way from the aircraft onto its route's first point meets a runway (the nearest
// node the aircraft may start from lies across one: apron lines stop at a runway's edge),
// the route begins where the aircraft stands, so that the runway is met on a leg of the
// route itself: crossed with its hold-short stop and clearance as any other. The runway the
// aircraft stands on is none it meets, and a departure's own runway only where the route
// goes on across it (a route that begins on it enters it, as a take-off entry). Returns
// whether the point was added.
bool LeadInFromAircraftAcrossRunway(pilot* flight, const Parser& airport, const char* departureRunway) {
    auto& pts = flight->taxiPoints;
    if (pts.empty() || !std::isfinite(flight->lat) || !std::isfinite(flight->lon)) return false;
    const double lat = flight->lat, lon = flight->lon;
    if (!(geo::FlatDistanceScaled(lat, lon, pts[0].lat, pts[0].lon, geo::CosDeg(lat), kMetresPerDegree) > 1.0))
        return false;
    // A first point on a runway's threshold lies on that runway, though a few centimetres
    // out past its end: the route that begins there runs on along the runway.
    constexpr double kPastTheEndM = 10.0;
    bool meets = detail::LegMeetsRunway(airport, lat, lon, pts[0].lat, pts[0].lon, departureRunway, kPastTheEndM);
    if (!meets && departureRunway != nullptr && departureRunway[0] != '\0' &&
        detail::LegMeetsRunway(airport, lat, lon, pts[0].lat, pts[0].lon)) {
        // The leg meets the departure runway alone: a crossing where the route's first point
        // off the runway's band lies on its other side.
        const detail::TaxiRunwayRef rw = detail::FindAssignedRunway(airport, departureRunway);
        if (rw.found) {
            const float band = RunwayBandM(airport, rw);
            std::size_t upTo = 0;
            while (upTo < pts.size()) {
                float along = 0.0f, cross = 0.0f;
                detail::RunwayFrame(rw, pts[upTo].lat, pts[upTo].lon, &along, &cross);
                if (std::fabs(cross) > band) break;
                ++upTo;
            }
            if (upTo < pts.size())
                meets = CrossesDepartureRunway(airport, departureRunway, upTo + 2,
                                               [&](std::size_t k, double* la, double* lo) {
                                                   *la = k == 0 ? lat : pts[k - 1].lat;
                                                   *lo = k == 0 ? lon : pts[k - 1].lon;
                                               });
        }
    }
    if (!meets) return false;
    AddJoinPoint(flight, lat, lon);
    if (developerDEBUG)
        LogRaw("Vorlane:taxi route begins at the aircraft: its way onto the first point meets a runway\n");
    return true;
}

// The departure route of one request into the flight's taxi points, made with the request's
// searches (those of earlier frames carried on).
void DepartureRoute(pilot* flight, DepartureWork& request);

// A route too short to show a light that ends farther than this (metres) from the aircraft
// leads it nowhere: a stub of line near the runway, reached over the ground between, with
// nothing lit from the aircraft to it. Nearer, the aircraft stands about where the route
// ends (a start at the runway's holding point) and the route stands.
constexpr double kUnlitRouteReachM = 30.0;

// Drops a route that leads the aircraft nowhere (see kUnlitRouteReachM), as when none is
// found.
void DropUnlitRouteFarOff(pilot* flight) {
    const auto& pts = flight->taxiPoints;
    if (pts.size() < 2 || TaxiGuide_RouteLit(flight)) return;
    const double endM = geo::FlatDistanceScaled(flight->lat, flight->lon, pts.back().lat, pts.back().lon,
                                                geo::CosDeg(flight->lat), kMetresPerDegree);
    if (!(endM > kUnlitRouteReachM)) return;
    char text[256];
    std::snprintf(text, sizeof text,
                  "Vorlane: no taxi route to runway %s from where the aircraft stands: the only one found is too "
                  "short to light and ends %.0f m from it",
                  flight->departureRunway, endM);
    WriteLogLine(text);
    flight->taxiPoints.clear();
}

void DepartureRequest(pilot* flight, DepartureWork& request) {
    DepartureRoute(flight, request);
    // A request stopped by its frame's share has laid no route yet: the points are those it
    // found, which may be a route of another airport altogether.
    if (request.searches.Budget().FrameSpent()) return;
    JoinDepartureWhereReached(flight);
    LeadInFromAircraftAcrossRunway(flight, flight->departureAirport, flight->departureRunway);
    DropUnlitRouteFarOff(flight);
}

void DepartureRoute(pilot* flight, DepartureWork& request) {
    if (developerDEBUG)
        LogRaw(
            "Vorlane:TracciaTaxiPath START — taxiPoints=%d depRwy=%s rwyLat=%.6f rwyLon=%.6f acLat=%.6f "
            "acLon=%.6f\n",
            static_cast<int>(flight->taxiPoints.size()), flight->departureRunway, flight->RunwayDeparture.lat,
            flight->RunwayDeparture.lon, flight->lat, flight->lon);
    bool gaveUp = false;
    // One work limit for the whole request: every candidate target and the local search.
    request.searches.BeginRun();
    if (!request.haveTraffic) {
        BuildSharedTaxiTraffic(flight, request.traffic);
        request.haveTraffic = true;
    }
    if (SharedDepartureRoute(flight, request.searches, request.traffic, &gaveUp)) {
        const std::set<std::string> twice = Taxi_RunwaysCrossedTwice(flight->departureAirport, flight->taxiPoints);
        const bool across = RouteCrossesDepartureRunway(flight);
        if (twice.empty() && !across) return;
        // The shared route crosses a runway twice, or the departure runway to a holding point
        // on its far side: the local search's route, when it has one that crosses every runway
        // at most once and reaches the departure runway from its near side (as far as the
        // shared route did).
        const std::vector<pilot::linePoint> shared = flight->taxiPoints;
        flight->taxiPoints.clear();
        LocalDepartureRouteAhead(flight, request);
        const bool better = flight->taxiPoints.size() >= 2 &&
                            Taxi_RunwaysCrossedTwice(flight->departureAirport, flight->taxiPoints).empty() &&
                            (!across || !RouteCrossesDepartureRunway(flight));
        if (developerDEBUG)
            LogRaw("Vorlane:SharedTaxi departure crosses %s%s — %s\n",
                   twice.empty() ? "the departure runway " : "runway ",
                   twice.empty() ? flight->departureRunway : (twice.begin()->c_str()),
                   better ? "local route taken" : "no local route without, kept");
        if (!better) flight->taxiPoints = shared;
        return;
    }
    // A network too large for the shared builder's searches is too large for the local one.
    if (gaveUp) return;
    if (developerDEBUG) LogRaw("Vorlane:SharedTaxi departure unavailable — falling back to local TaxiPathfinding\n");
    if (LocalDepartureRouteAhead(flight, request)) LogWorkLimitOnce(flight->departureAirport, "departure");
    if (developerDEBUG)
        LogRaw("Vorlane:TracciaTaxiPath END — taxiPoints=%d\n", static_cast<int>(flight->taxiPoints.size()));
}

// What a departure request is asked: the searches of a request prepared for other inputs
// are of no use. The airport is told by a fingerprint of what the searches read, as the
// same model may be read anew with another airport meanwhile.
struct DepartureInputs {
    const Parser* airport = nullptr;
    std::uint64_t airportPrint = 0;
    double lat = 0.0, lon = 0.0;
    float heading = 0.0f;
    int fromGate = 0;
    pilot::runwayInfo slot;
    std::string runway;
    int crossingPenalty = 0, runwayEdgeCost = 0, detourRatio = 0;
};

// FNV-1a over the bytes of the values given.
struct Fingerprint {
    std::uint64_t h = 1469598103934665603ULL;
    void Bytes(const void* p, std::size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (std::size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ULL;
    }
    template <typename T>
    void Value(const T& v) {
        Bytes(&v, sizeof v);
    }
    void Text(const std::string& t) {
        Value(t.size());
        Bytes(t.data(), t.size());
    }
};

std::uint64_t AirportPrint(const Parser& m) {
    Fingerprint f;
    f.Value(m.puntiTaxi.size());
    for (const Parser::linePoint& n : m.puntiTaxi) {
        f.Value(n.lat);
        f.Value(n.lon);
        f.Value(n.group);
        f.Value(n.isRunway);
        f.Value(n.lineType);
        f.Text(n.name);
        f.Value(n.neighbours.size());
        if (!n.neighbours.empty()) f.Bytes(n.neighbours.data(), n.neighbours.size() * sizeof(int));
        f.Value(n.incoming.size());
        if (!n.incoming.empty()) f.Bytes(n.incoming.data(), n.incoming.size() * sizeof(int));
    }
    f.Value(m.taxiEdges.size());
    for (const Parser::taxiRouteEdge& e : m.taxiEdges) {
        f.Value(e.fromId);
        f.Value(e.toId);
        f.Value(e.twoWay);
    }
    f.Value(m.nodeIdToIndex.size());
    f.Value(m.runways.size());
    for (const Parser::runway& r : m.runways) f.Value(r);
    f.Value(m.parkings.size());
    for (const Parser::parking& p : m.parkings) {
        f.Value(p.lat);
        f.Value(p.lon);
        f.Value(p.heading);
        f.Text(p.name);
    }
    f.Value(m.holdShortPoints.size());
    for (const Parser::holdShortPoint& h : m.holdShortPoints) f.Value(h);
    return f.h;
}

// The model's fingerprint, taken once per read of it: while a model keeps its read number
// (and its lists their sizes) it is the model that read gave, and its fingerprint the one
// taken then. A model read anew gets it taken anew, so one read again unchanged still
// serves the requests prepared on it. A model no read filled is fingerprinted every time.
std::uint64_t NetworkPrint(const Parser& m) {
    if (m.readNumber == 0) return AirportPrint(m);
    struct Kept {
        const Parser* model = nullptr;
        unsigned long long read = 0;
        std::size_t sizes[6] = {};
        std::uint64_t print = 0;
    };
    // The departure and the arrival model.
    static Kept kept[2];
    static std::size_t next = 0;
    const std::size_t sizes[6] = {m.puntiTaxi.size(), m.taxiEdges.size(), m.nodeIdToIndex.size(),
                                  m.runways.size(),   m.parkings.size(),  m.holdShortPoints.size()};
    for (const Kept& k : kept)
        if (k.model == &m && k.read == m.readNumber && std::equal(sizes, sizes + 6, k.sizes)) return k.print;
    Kept& k = kept[next];
    next = (next + 1) % 2;
    k.model = &m;
    k.read = m.readNumber;
    std::copy(sizes, sizes + 6, k.sizes);
    k.print = AirportPrint(m);
    return k.print;
}

DepartureInputs InputsOf(const pilot* flight) {
    DepartureInputs in;
    in.airport = &flight->departureAirport;
    in.airportPrint = NetworkPrint(flight->departureAirport);
    in.lat = flight->lat;
    in.lon = flight->lon;
    in.heading = flight->heading;
    in.fromGate = flight->parteDaGate;
    in.slot = flight->RunwayDeparture;
    in.runway = flight->departureRunway;
    in.crossingPenalty = CROSSING_PENALTY;
    in.runwayEdgeCost = RWY_EDGE_COST;
    in.detourRatio = DETOUR_RATIO_THRESHOLD_X10;
    return in;
}

template <typename T>
bool SameBytes(const T& x, const T& y) {
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// The same inputs; with withPose false, the aircraft's position and heading aside (those of
// a request searched for where the aircraft stood as it began).
bool SameInputs(const DepartureInputs& a, const DepartureInputs& b, bool withPose = true) {
    const auto same = [](const auto& x, const auto& y) { return SameBytes(x, y); };
    const pilot::runwayInfo &s = a.slot, &t = b.slot;
    const bool sameSlot = s.id == t.id && std::strncmp(s.name, t.name, sizeof s.name) == 0 && same(s.lat, t.lat) &&
                          same(s.lon, t.lon) && same(s.thresholdMeters, t.thresholdMeters) &&
                          same(s.heading, t.heading);
    const bool samePose = !withPose || (same(a.lat, b.lat) && same(a.lon, b.lon) && same(a.heading, b.heading));
    return a.airport == b.airport && a.airportPrint == b.airportPrint && samePose && a.fromGate == b.fromGate &&
           sameSlot && a.runway == b.runway && a.crossingPenalty == b.crossingPenalty &&
           a.runwayEdgeCost == b.runwayEdgeCost && a.detourRatio == b.detourRatio;
}

// The answers held until a prepared request's searches end, each once, in the order asked.
using HeldAnswers = std::vector<void (*)(pilot*)>;
void HoldOnce(HeldAnswers& held, void (*answer)(pilot*)) {
    if (std::find(held.begin(), held.end(), answer) == held.end()) held.push_back(answer);
}

// The aircraft's position and heading set to those a request was searched for, for as long
// as it lives (none: left as they are).
class PoseOf {
public:
    PoseOf(pilot* flight, bool set, double lat, double lon, float heading)
        : flight_(flight), set_(set), lat_(flight->lat), lon_(flight->lon), heading_(flight->heading) {
        if (!set_) return;
        flight->lat = lat;
        flight->lon = lon;
        flight->heading = heading;
    }
    ~PoseOf() {
        if (!set_) return;
        flight_->lat = lat_;
        flight_->lon = lon_;
        flight_->heading = heading_;
    }
    PoseOf(const PoseOf&) = delete;
    PoseOf& operator=(const PoseOf&) = delete;

private:
    pilot* flight_;
    bool set_;
    double lat_, lon_;
    float heading_;
};

// The request prepared ahead of its answer (none when work is null).
struct PreparedDeparture {
    std::unique_ptr<DepartureWork> work;
    DepartureInputs inputs;
    bool complete = false;  // its searches ran to their end
    // Searched for the aircraft's position and heading as it began (inputs), wherever the
    // aircraft goes meanwhile: a request begun for answers that wait for it, which would
    // otherwise be begun again on every frame of a moving aircraft.
    bool pinned = false;
    int idleFrames = 0;   // frames since it was complete
    HeldAnswers answers;  // held until the searches end
    const void* Searches() const { return work.get(); }
};
PreparedDeparture prepared;
// Set while the held answers run: their route requests take the prepared request.
bool answeringDeparture = false;

// Whether the prepared request serves the flight as it is now.
bool PreparedServes(const pilot* flight) {
    return prepared.work && SameInputs(prepared.inputs, InputsOf(flight), !prepared.pinned);
}

// A request begun for the flight's inputs as they are now; the answers held stay held.
void BeginPrepared(pilot* flight, bool pinned) {
    prepared.work.reset(new DepartureWork);
    prepared.inputs = InputsOf(flight);
    prepared.complete = false;
    prepared.pinned = pinned;
    prepared.idleFrames = 0;
}
// The work the last TracciaTaxiPath call took itself.
long long lastCallWork = 0;

// A complete request not taken within this many frames is dropped (its searches' memory).
constexpr int kPreparedKeepFrames = 3000;

// What an arrival route request to an assigned parking is asked (besides the traffic, which
// the request keeps as it began: see PreparedArrival).
struct ArrivalInputs {
    const Parser* airport = nullptr;
    std::uint64_t airportPrint = 0;
    double lat = 0.0, lon = 0.0;
    float heading = 0.0f;
    pilot::runwayInfo parking;
    std::string runway;
};

ArrivalInputs ArrivalInputsOf(const pilot* flight) {
    ArrivalInputs in;
    const Parser& airport = RoutingModel(flight);
    in.airport = &airport;
    in.airportPrint = NetworkPrint(airport);
    in.lat = flight->lat;
    in.lon = flight->lon;
    in.heading = flight->heading;
    in.parking = flight->RunwayParking;
    in.runway = flight->RunwayArrival.name;
    return in;
}

bool SameArrivalInputs(const ArrivalInputs& a, const ArrivalInputs& b, bool withPose = true) {
    const auto same = [](const auto& x, const auto& y) { return SameBytes(x, y); };
    const pilot::runwayInfo &s = a.parking, &t = b.parking;
    const bool samePose = !withPose || (same(a.lat, b.lat) && same(a.lon, b.lon) && same(a.heading, b.heading));
    return a.airport == b.airport && a.airportPrint == b.airportPrint && samePose &&
           std::strncmp(s.name, t.name, sizeof s.name) == 0 && same(s.lat, t.lat) && same(s.lon, t.lon) &&
           same(s.heading, t.heading) && a.runway == b.runway;
}

// The arrival route request prepared ahead of ground's answer (none when reuse is null);
// as PreparedDeparture.
struct PreparedArrival {
    std::unique_ptr<TaxiSearchReuse> reuse;
    ArrivalInputs inputs;
    // The other aircraft on the ground as the request began, which its route avoids to its
    // end (as DepartureWork's).
    std::vector<TaxiTrafficAircraft> traffic;
    bool complete = false;
    bool pinned = false;
    int idleFrames = 0;
    HeldAnswers answers;
    const void* Searches() const { return reuse.get(); }
};
PreparedArrival preparedArrival;
bool answeringArrival = false;

bool PreparedArrivalServes(const pilot* flight) {
    return preparedArrival.reuse &&
           SameArrivalInputs(preparedArrival.inputs, ArrivalInputsOf(flight), !preparedArrival.pinned);
}

// Whether an arrival request can be prepared for the flight: to an assigned parking only
// (without one, the answer draws it first).
bool ArrivalPreparable(const pilot* flight) {
    if (flight == nullptr || !std::isfinite(flight->lat) || !std::isfinite(flight->lon)) return false;
    const Parser& airport = RoutingModel(flight);
    if (airport.puntiTaxi.empty() || airport.parkings.empty()) return false;
    return !(flight->RunwayParking.lat == 0.0 && flight->RunwayParking.lon == 0.0);
}

void BeginPreparedArrival(pilot* flight, bool pinned) {
    preparedArrival.reuse.reset(new TaxiSearchReuse);
    preparedArrival.inputs = ArrivalInputsOf(flight);
    preparedArrival.traffic.clear();
    BuildSharedTaxiTraffic(flight, preparedArrival.traffic);
    preparedArrival.complete = false;
    preparedArrival.pinned = pinned;
    preparedArrival.idleFrames = 0;
}
// The work the last arrival answer took of a prepared request (-1: none was taken).
long long lastArrivalCallWork = -1;

// The arrival route's call of the shared builder to the parking (lat, lon, heading, name):
// carried on over the prepared request's searches when given, avoiding the traffic given
// (null: the other aircraft on the ground as they are now).
bool ArrivalCall(pilot* flight, const Parser& airport, double lat, double lon, float heading, const std::string& name,
                 TaxiPathResult& r, TaxiSearchReuse* reuse, const std::vector<TaxiTrafficAircraft>* kept) {
    std::vector<TaxiTrafficAircraft> now;
    if (kept == nullptr) BuildSharedTaxiTraffic(flight, now);
    const std::vector<TaxiTrafficAircraft>& traffic = kept ? *kept : now;
    TaxiContext ctx = FlightContext(flight, airport, PARKING, name.c_str(), flight->RunwayArrival.name, traffic);
    ctx.targetLat = lat;
    ctx.targetLon = lon;
    ctx.targetHeadingDeg = heading;
    ctx.targetHeadingValid = ArrivalStandHeadingIsReal(heading);
    if (reuse == nullptr) return BuildTaxiPath(ctx, r);
    reuse->BeginRun();
    return BuildTaxiPath(ctx, r, *reuse);
}

}  // namespace

void TracciaTaxiPath(pilot* flight) {
    if (flight == nullptr) return;
    if (!std::isfinite(flight->lat) || !std::isfinite(flight->lon)) {
        LogError("TracciaTaxiPath", "no departure taxi route from an aircraft position that is no number (%f, %f)",
                 flight->lat, flight->lon);
        return;
    }
    // A held answer's request takes the prepared searches where they stand (each held answer
    // takes them in turn), for the position the request was searched for.
    if (answeringDeparture && PreparedServes(flight)) {
        DepartureWork& work = *prepared.work;
        const PoseOf pose(flight, prepared.pinned, prepared.inputs.lat, prepared.inputs.lon, prepared.inputs.heading);
        detail::WorkBudget& budget = work.searches.Budget();
        budget.SetFrameShare(-1);
        const long long before = budget.Spent();
        DepartureRequest(flight, work);
        lastCallWork = budget.Spent() - before;
        return;
    }
    // A request prepared for these very inputs carries its searches on: this call pays only
    // what is left of them. One that answers wait for is theirs: this call searches alone.
    std::unique_ptr<DepartureWork> work;
    if (prepared.answers.empty()) {
        if (prepared.work && SameInputs(prepared.inputs, InputsOf(flight))) work = std::move(prepared.work);
        DepartureTaxi_DropPrepared();
    }
    if (!work) work.reset(new DepartureWork);
    detail::WorkBudget& budget = work->searches.Budget();
    budget.SetFrameShare(-1);
    const long long before = budget.Spent();
    DepartureRequest(flight, *work);
    lastCallWork = budget.Spent() - before;
}

long long DepartureTaxi_LastCallWork() { return lastCallWork; }
long long DepartureTaxi_PreparedWork() { return prepared.work ? prepared.work->searches.Budget().Spent() : 0; }

namespace {

// Whether a departure request can be searched for the flight at all.
bool DeparturePreparable(const pilot* flight) {
    return flight != nullptr && std::isfinite(flight->lat) && std::isfinite(flight->lon) &&
           !flight->departureAirport.puntiTaxi.empty();
}

}  // namespace

void DepartureTaxi_PrepareRoute(pilot* flight) {
    // Answers held for a request begun earlier wait on for this one.
    if (prepared.answers.empty() || !DeparturePreparable(flight)) {
        DepartureTaxi_DropPrepared();
        if (!DeparturePreparable(flight)) return;
    }
    BeginPrepared(flight, !prepared.answers.empty());
}

bool DepartureTaxi_HoldAnswer(pilot* flight, void (*answer)(pilot*)) {
    if (answer == nullptr || !DeparturePreparable(flight)) return false;
    if (PreparedServes(flight)) {
        if (prepared.complete) return false;  // the answer takes the searches now
    } else {
        BeginPrepared(flight, true);
    }
    HoldOnce(prepared.answers, answer);
    return true;
}

namespace {

// One frame's share of the prepared departure searches; true when they ended.
bool AdvanceDepartureWork(pilot* flight, long long frameShare) {
    DepartureWork& work = *prepared.work;
    // A frame's share holds at least a search's set-up (a network's worth) and a call's
    // passes, and a slice of search besides; a step that runs whole (a call's graph, its
    // goals' distances) may overdraw it and ends the frame.
    const Parser& airport = flight->departureAirport;
    const long long least =
        (kPassesPerCall + 1) * static_cast<long long>(airport.puntiTaxi.size()) + detail::WorkSlice::kSlice;
    work.searches.Budget().SetFrameShare(std::max(frameShare, least));
    // The run's route is of no use before its answer: the flight's taxi points stay as they
    // were, whatever the run wrote, and the user is told nothing yet.
    struct Keep {
        pilot* flight;
        std::vector<pilot::linePoint> points;
        ~Keep() {
            flight->taxiPoints = std::move(points);
            preparing = false;
        }
    } keep{flight, flight->taxiPoints};
    preparing = true;
    const PoseOf pose(flight, prepared.pinned, prepared.inputs.lat, prepared.inputs.lon, prepared.inputs.heading);
    DepartureRequest(flight, work);
    return !work.searches.Budget().FrameSpent();
}

// Runs the answers held for a request whose searches ended (each once: they are let go
// first), flagged by answering; then drops the request, unless an answer began another.
template <typename Request>
void RunHeldAnswers(Request& request, bool& answering, pilot* flight, void (*drop)()) {
    HeldAnswers answers = std::move(request.answers);
    request.answers.clear();
    const void* ran = request.Searches();
    answering = true;
    struct Done {
        bool& answering;
        ~Done() { answering = false; }
    } done{answering};
    for (void (*answer)(pilot*) : answers) answer(flight);
    if (request.Searches() == ran && request.answers.empty()) drop();
}

}  // namespace

bool DepartureTaxi_AdvancePrepared(pilot* flight, long long frameShare) {
    if (!prepared.work || flight == nullptr) return false;
    // A complete request only waits for its answer, which checks the inputs itself: the
    // network's fingerprint is not taken again on every frame meanwhile.
    if (prepared.complete) {
        if (++prepared.idleFrames > kPreparedKeepFrames) DepartureTaxi_DropPrepared();
        return false;
    }
    if (!PreparedServes(flight)) {
        if (prepared.answers.empty() || !DeparturePreparable(flight)) {
            DepartureTaxi_DropPrepared();
            return false;
        }
        // The held answers wait for the searches begun anew for the inputs as they are now.
        BeginPrepared(flight, true);
    }
    prepared.complete = AdvanceDepartureWork(flight, frameShare);
    if (prepared.complete && !prepared.answers.empty())
        RunHeldAnswers(prepared, answeringDeparture, flight, DepartureTaxi_DropPrepared);
    return prepared.work && !prepared.complete;
}

void ArrivalTaxi_PrepareRoute(pilot* flight) {
    if (preparedArrival.answers.empty() || !ArrivalPreparable(flight)) {
        ArrivalTaxi_DropPrepared();
        if (!ArrivalPreparable(flight)) return;
    }
    BeginPreparedArrival(flight, !preparedArrival.answers.empty());
}

bool ArrivalTaxi_HoldAnswer(pilot* flight, void (*answer)(pilot*)) {
    if (answer == nullptr || !ArrivalPreparable(flight)) return false;
    if (PreparedArrivalServes(flight)) {
        if (preparedArrival.complete) return false;
    } else {
        BeginPreparedArrival(flight, true);
    }
    HoldOnce(preparedArrival.answers, answer);
    return true;
}

namespace {

// Where the last arrival route that found none was asked from, and to which parking.
struct MissedArrivalRoute {
    bool missed = false;
    double lat = 0.0, lon = 0.0;
    double parkingLat = 0.0, parkingLon = 0.0;
};
MissedArrivalRoute missedArrivalRoute;
// Within this of where it was asked: the aircraft that found no route holds there, braking
// from its taxi speed.
constexpr float kMissedRouteReachM = 100.0f;

void RecordArrivalRoute(const pilot* flight) {
    missedArrivalRoute.missed = flight->taxiPoints.empty();
    missedArrivalRoute.lat = flight->lat;
    missedArrivalRoute.lon = flight->lon;
    missedArrivalRoute.parkingLat = flight->RunwayParking.lat;
    missedArrivalRoute.parkingLon = flight->RunwayParking.lon;
}

}  // namespace

bool ArrivalTaxi_RouteMissedFrom(const pilot* flight) {
    const MissedArrivalRoute& m = missedArrivalRoute;
    return flight != nullptr && m.missed && flight->RunwayParking.lat == m.parkingLat &&
           flight->RunwayParking.lon == m.parkingLon &&
           geo::FlatMetresF(flight->lat, flight->lon, m.lat, m.lon) <= kMissedRouteReachM;
}

void ArrivalTaxi_ForgetMissedRoute() { missedArrivalRoute = MissedArrivalRoute(); }

bool ArrivalTaxi_AnswerHeld() { return preparedArrival.reuse != nullptr && !preparedArrival.answers.empty(); }

bool ArrivalTaxi_AdvancePrepared(pilot* flight, long long frameShare) {
    if (!preparedArrival.reuse || flight == nullptr) return false;
    if (preparedArrival.complete) {
        if (++preparedArrival.idleFrames > kPreparedKeepFrames) ArrivalTaxi_DropPrepared();
        return false;
    }
    if (!PreparedArrivalServes(flight)) {
        if (preparedArrival.answers.empty() || !ArrivalPreparable(flight)) {
            ArrivalTaxi_DropPrepared();
            return false;
        }
        BeginPreparedArrival(flight, true);
    }
    const Parser& airport = RoutingModel(flight);
    TaxiSearchReuse& reuse = *preparedArrival.reuse;
    const long long least =
        (kPassesPerCall + 1) * static_cast<long long>(airport.puntiTaxi.size()) + detail::WorkSlice::kSlice;
    reuse.Budget().SetFrameShare(std::max(frameShare, least));
    const pilot::runwayInfo& p = flight->RunwayParking;
    TaxiPathResult r;
    {
        const ArrivalInputs& in = preparedArrival.inputs;
        const PoseOf pose(flight, preparedArrival.pinned, in.lat, in.lon, in.heading);
        ArrivalCall(flight, airport, p.lat, p.lon, p.heading, p.name, r, &reuse, &preparedArrival.traffic);
    }
    preparedArrival.complete = !reuse.Budget().FrameSpent();
    if (preparedArrival.complete && !preparedArrival.answers.empty())
        RunHeldAnswers(preparedArrival, answeringArrival, flight, ArrivalTaxi_DropPrepared);
    return preparedArrival.reuse && !preparedArrival.complete;
}

void ArrivalTaxi_DropPrepared() {
    preparedArrival.reuse.reset();
    preparedArrival.traffic.clear();
    preparedArrival.answers.clear();
    preparedArrival.complete = false;
    preparedArrival.pinned = false;
    preparedArrival.idleFrames = 0;
}

long long ArrivalTaxi_LastCallWork() { return lastArrivalCallWork; }

long long ArrivalTaxi_PreparedWork() { return preparedArrival.reuse ? preparedArrival.reuse->Budget().Spent() : 0; }

void DepartureTaxi_DropPrepared() {
    prepared.work.reset();
    prepared.answers.clear();
    prepared.complete = false;
    prepared.pinned = false;
    prepared.idleFrames = 0;
}

void TracciaTaxiPathToParking(pilot* flight) {
    if (flight == nullptr) return;
    if (developerDEBUG) LogRaw("Vorlane:TracciaTaxiPathToParking START\n");
    const Parser& airport = RoutingModel(flight);
    const char* failure = nullptr;
    if (!airport.puntiTaxi.empty() && !airport.parkings.empty()) {
        double lat = flight->RunwayParking.lat, lon = flight->RunwayParking.lon;
        float heading = flight->RunwayParking.heading;
        std::string name = flight->RunwayParking.name;
        if (lat == 0.0 && lon == 0.0) {
            // Without an assigned parking, the nearest one ground would give this aircraft. Where
            // no stand takes its kind (ground said "parking of your choice"), the nearest one the
            // lights reach, of any kind: the user taxies somewhere, and the lights lead there.
            std::vector<bool> offered =
                ArrivalParkingsOffered(airport, flight->RunwayArrival.name, flight->lat, flight->lon,
                                       TrueHeadingOf(flight), ArrivalAircraftCategory(flight));
            if (std::find(offered.begin(), offered.end(), true) == offered.end())
                offered = ArrivalParkingsOffered(airport, flight->RunwayArrival.name, flight->lat, flight->lon,
                                                 TrueHeadingOf(flight), -1);
            const Parser::parking* nearest = nullptr;
            double best = 0.0;
            for (std::size_t k = 0; k < airport.parkings.size(); ++k) {
                const Parser::parking& p = airport.parkings[k];
                if (!offered[k]) continue;
                const double d = geo::FlatDistanceNm(flight->lat, flight->lon, p.lat, p.lon, flight->lat);
                if (nearest == nullptr || d < best) {
                    nearest = &p;
                    best = d;
                }
            }
            if (nearest == nullptr) {
                if (developerDEBUG) LogRaw("Vorlane:SharedTaxi arrival — no parking takes the aircraft\n");
                flight->taxiPoints.clear();
                RecordArrivalRoute(flight);
                return;
            }
            lat = nearest->lat;
            lon = nearest->lon;
            heading = nearest->heading;
            name = nearest->name;
        }
        // A held answer's request takes the prepared searches where they stand, for the
        // position they were searched for. Otherwise a request prepared for these very inputs
        // carries its searches on, unless answers wait for it (this call then searches alone).
        // The searches taken avoid the traffic they were begun for.
        std::unique_ptr<TaxiSearchReuse> owned;
        std::vector<TaxiTrafficAircraft> ownedTraffic;
        TaxiSearchReuse* reuse = nullptr;
        const std::vector<TaxiTrafficAircraft>* traffic = nullptr;
        bool pinned = false;
        if (answeringArrival && PreparedArrivalServes(flight)) {
            reuse = preparedArrival.reuse.get();
            traffic = &preparedArrival.traffic;
            pinned = preparedArrival.pinned;
        } else if (preparedArrival.answers.empty()) {
            if (preparedArrival.reuse && SameArrivalInputs(preparedArrival.inputs, ArrivalInputsOf(flight))) {
                owned = std::move(preparedArrival.reuse);
                ownedTraffic = std::move(preparedArrival.traffic);
                traffic = &ownedTraffic;
            }
            ArrivalTaxi_DropPrepared();
            reuse = owned.get();
        }
        const PoseOf pose(flight, pinned, preparedArrival.inputs.lat, preparedArrival.inputs.lon,
                          preparedArrival.inputs.heading);
        long long before = 0;
        if (reuse) {
            reuse->Budget().SetFrameShare(-1);
            before = reuse->Budget().Spent();
        }
        TaxiPathResult r;
        const bool built = ArrivalCall(flight, airport, lat, lon, heading, name, r, reuse, traffic);
        lastArrivalCallWork = reuse ? reuse->Budget().Spent() - before : -1;
        if (built && !r.points.empty()) {
            SharedTaxi_CopyRouteToPilot(r, airport, flight);
            if (r.joinsEdge && !flight->taxiPoints.empty()) AddJoinPoint(flight, r.joinLat, r.joinLon);
            // An arrival runs out past no junction and back either; where it joins its first edge
            // stays.
            DropFolds(flight->taxiPoints, [](const pilot::linePoint& p) -> const pilot::linePoint& { return p; });
            CutFolds(
                flight->taxiPoints, [](const pilot::linePoint& p) -> const pilot::linePoint& { return p; }, airport);
            // One node is a route too where the aircraft stands nearer the parking's node than
            // any other (a small field's apron): the stand leg leads on from it.
            if (!flight->taxiPoints.empty()) AddStandLeg(flight, airport, lat, lon, heading, name);
            LeadInFromAircraftAcrossRunway(flight, airport, nullptr);
            SharedTaxi_LogTaxiPoints("arrival", flight);
            if (developerDEBUG)
                LogRaw("Vorlane:SharedTaxi arrival SUCCESS — taxiPoints=%d route='%s' parking='%s'\n",
                       static_cast<int>(flight->taxiPoints.size()), r.routeText.c_str(), name.c_str());
            if (flight->taxiPoints.size() > 1) {
                RecordArrivalRoute(flight);
                return;
            }
        } else {
            failure = r.error.c_str();
            if (r.workLimitReached) LogWorkLimitOnce(airport, "arrival");
            if (developerDEBUG) LogRaw("Vorlane:SharedTaxi arrival FAILED — %s\n", failure);
        }
    }
    if (developerDEBUG)
        LogRaw(
            "Vorlane:SharedTaxi arrival unavailable — arrival fallback disabled to avoid direct off-graph taxi "
            "guide\n");
    flight->taxiPoints.clear();
    RecordArrivalRoute(flight);
}

namespace {

// The network's nodes in order of latitude (those whose latitude is a number), so that the
// nodes near a stand are found among those within a band of latitude about it, and of
// those only the ones within as much of its longitude, not the whole network each time.
class NodesByLatitude {
public:
    explicit NodesByLatitude(const Parser& airport) {
        const auto& nodes = airport.puntiTaxi;
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (std::isfinite(nodes[i].lat)) order_.push_back(static_cast<int>(i));
        std::sort(order_.begin(), order_.end(), [&](int a, int b) {
            const double la = nodes[static_cast<std::size_t>(a)].lat, lb = nodes[static_cast<std::size_t>(b)].lat;
            return la != lb ? la < lb : a < b;
        });
        lats_.reserve(order_.size());
        lons_.reserve(order_.size());
        for (const int i : order_) {
            lats_.push_back(nodes[static_cast<std::size_t>(i)].lat);
            lons_.push_back(nodes[static_cast<std::size_t>(i)].lon);
        }
    }
    // The nodes less than metres north or south of the position, and east or west of it,
    // a metre's margin added (every node within that distance of it, whichever latitude's
    // cosine of the two the distance scales its east offset by), in ascending order. A node
    // whose longitude is no number is among them.
    void Near(double lat, double lon, double metres, std::vector<int>* out) const {
        out->clear();
        const double band = (metres + 1.0) / geo::kMetresPerDegreeEquator;
        const auto from = std::lower_bound(lats_.begin(), lats_.end(), lat - band);
        const auto to = std::upper_bound(lats_.begin(), lats_.end(), lat + band);
        // The smallest cosine of a latitude in the band; none to scale by near a pole.
        const double cosLeast = geo::CosDeg(std::min(90.0, std::fabs(lat) + band));
        const bool window = std::isfinite(lon) && cosLeast > 1e-3;
        const double across = window ? band / cosLeast : 0.0;
        for (auto it = from; it != to; ++it) {
            const std::size_t k = static_cast<std::size_t>(it - lats_.begin());
            if (window && std::fabs(lons_[k] - lon) > across) continue;
            out->push_back(order_[k]);
        }
        std::sort(out->begin(), out->end());
    }

private:
    std::vector<int> order_;
    std::vector<double> lats_, lons_;
};

// The band about a stand that holds every node its arrival candidates may take: they are
// the 128 cheapest by distance, a runway's node 250 m dearer, and only those within
// kStandReachM count, so any node of a cost beyond this lies past every one that counts.
constexpr double kStandCandidateBandM = 400.0;

// Where an aircraft that landed on a runway leaves it: on a taxi node at most this far
// beside its centre line; its arrival route then starts at a node within
// kVacatedStartReachM of it (the route's own reach from where the aircraft stands).
constexpr float kVacatedBesideM = 200.0f;
constexpr double kVacatedStartReachM = 300.0;
// An aircraft stands on its runway, and its arrival route starts from the runway's exits,
// within this of the centre line (half the runway's width where that is less).
constexpr float kArrivalOnRunwayM = 42.0f;

// ArrivalParkingsReachable over the network's graph (BuildTaxiGraph without a context);
// with asked, only for the parkings it marks (the others are told unreachable). With
// orFromAnyRunway, where none of those is reachable from the aircraft, those reachable from
// wherever an aircraft leaves any of the airport's runways.
std::vector<bool> ParkingsReachableOn(const Parser& airport, const detail::TaxiGraph& graph,
                                      const NodesByLatitude& byLatitude, const char* runway, double lat, double lon,
                                      float heading, const std::vector<bool>* asked = nullptr,
                                      bool orFromAnyRunway = false) {
    std::vector<bool> reachable;
    if (airport.puntiTaxi.empty() || airport.parkings.empty()) return reachable;
    const int n = graph.nodeCount();
    // The network's parts: one labelling of every node, the edges taken both ways.
    std::vector<int> part(static_cast<std::size_t>(n), -1);
    std::vector<std::vector<int>> back(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int e = graph.first[i]; e < graph.first[i + 1]; ++e) back[graph.edges[e].to].push_back(i);
    std::vector<int> open;
    for (int seed = 0, parts = 0; seed < n; ++seed) {
        if (part[seed] >= 0) continue;
        part[seed] = parts;
        open.assign(1, seed);
        while (!open.empty()) {
            const int u = open.back();
            open.pop_back();
            auto reach = [&](int v) {
                if (v >= 0 && v < n && part[v] < 0) {
                    part[v] = parts;
                    open.push_back(v);
                }
            };
            for (int e = graph.first[u]; e < graph.first[u + 1]; ++e) reach(graph.edges[e].to);
            for (const int v : back[u]) reach(v);
        }
        ++parts;
    }
    // The parts an aircraft joins wherever it leaves any runway: those of every node within
    // the reach of a node beside one. False where a runway has no node beside it (its route
    // starts wherever the nearest nodes lie): nothing is told.
    std::set<int> joined;
    const auto joinFromAnyRunway = [&]() {
        std::vector<char> beside(static_cast<std::size_t>(n), 0);
        for (const Parser::runway& end : airport.runways) {
            const detail::TaxiRunwayRef rw = detail::FindAssignedRunway(airport, end.name);
            if (!rw.found) return false;
            bool any = false;
            for (int i = 0; i < n; ++i) {
                if (!graph.hasEdges(i)) continue;
                float along = 0.0f, cross = 0.0f;
                detail::RunwayFrame(rw, airport.puntiTaxi[i].lat, airport.puntiTaxi[i].lon, &along, &cross);
                if (along >= -120.0f && along <= rw.lengthM + 350.0f && std::fabs(cross) <= kVacatedBesideM) {
                    beside[static_cast<std::size_t>(i)] = 1;
                    any = true;
                }
            }
            if (!any) return false;
        }
        // Each part is joined by the first of its nodes found within the reach of a node
        // beside a runway, the way there over no runway.
        std::vector<char> reached(static_cast<std::size_t>(n), 0);  // by part
        std::vector<int> around;
        for (int j = 0; j < n; ++j) {
            if (!graph.hasEdges(j) || reached[static_cast<std::size_t>(part[j])]) continue;
            const auto& to = airport.puntiTaxi[static_cast<std::size_t>(j)];
            byLatitude.Near(to.lat, to.lon, kVacatedStartReachM, &around);
            for (const int i : around) {
                if (i >= n || !beside[static_cast<std::size_t>(i)]) continue;
                const auto& node = airport.puntiTaxi[static_cast<std::size_t>(i)];
                if (!(geo::FlatMetresF(node.lat, node.lon, to.lat, to.lon) <= kVacatedStartReachM)) continue;
                if (detail::LegMeetsRunway(airport, node.lat, node.lon, to.lat, to.lon)) continue;
                reached[static_cast<std::size_t>(part[j])] = 1;
                joined.insert(part[j]);
                break;
            }
        }
        return true;
    };
    // The parts the aircraft joins: near it on the ground, else along its landing runway.
    for (const auto& s : detail::CollectStartsNear(airport, graph, lat, lon, heading, 300.0f, 48))
        if (s.node >= 0 && s.node < n) joined.insert(part[s.node]);
    const detail::TaxiRunwayRef rw = detail::FindAssignedRunway(airport, runway);
    // An aircraft off its runway with nodes near it has its route begin at one of those, as
    // the arrival search does: a stand none of their parts holds gets no lights from here,
    // however any runway's exits join it.
    bool startsWhereItStands = !joined.empty();
    // One on its runway with nodes near it has its route begin at the runway's exits (or the
    // nodes the arrival search takes there): the parts of those are the ones it joins, and a
    // stand none of them holds gets no lights from here either.
    bool startsAtItsExits = false;
    if (startsWhereItStands && rw.found) {
        float along = 0.0f, cross = 0.0f;
        detail::RunwayFrame(rw, lat, lon, &along, &cross);
        float onRunwayM = kArrivalOnRunwayM;
        if (rw.endIndex >= 0 && rw.endIndex < static_cast<int>(airport.runways.size())) {
            const float width = airport.runways[static_cast<std::size_t>(rw.endIndex)].width;
            if (width > 0.0f) onRunwayM = std::min(onRunwayM, width / 2.0f);
        }
        if (along >= -120.0f && along <= rw.lengthM + 350.0f && std::fabs(cross) <= onRunwayM) {
            startsWhereItStands = false;
            const auto starts = detail::ArrivalStartsOnRunway(airport, graph, rw, runway, along, lat, lon, heading);
            if (!starts.empty()) {
                joined.clear();
                for (const auto& s : starts)
                    if (s.node >= 0 && s.node < n) joined.insert(part[s.node]);
                startsAtItsExits = !joined.empty();
            }
        }
    }
    if (joined.empty() && rw.found) {
        for (int i = 0; i < n; ++i) {
            if (!graph.hasEdges(i)) continue;
            float along = 0.0f, cross = 0.0f;
            detail::RunwayFrame(rw, airport.puntiTaxi[i].lat, airport.puntiTaxi[i].lon, &along, &cross);
            if (along >= -120.0f && along <= rw.lengthM + 350.0f && std::fabs(cross) <= 70.0f) joined.insert(part[i]);
        }
    }
    // A parking's route ends at one of the nodes near it that the arrival search takes: of
    // the network's 128 cheapest candidates, those within kStandReachM. Those of the nodes in
    // the band about it are the same ones.
    std::vector<int> near;
    // Whether a candidate among those of the nodes given that lies within kStandReachM is on
    // a joined part; unsure set when one within it is a runway's node, or dearer than its
    // reach (see below).
    const auto reached = [&](const Parser::parking& p, bool* unsure) {
        for (const auto& g : detail::CollectNodeCandidatesAmong(airport, graph, near, true, p.lat, p.lon, 128)) {
            if (g.node < 0 || g.node >= n) continue;
            const auto& node = airport.puntiTaxi[static_cast<std::size_t>(g.node)];
            if (!(geo::FlatMetresF(node.lat, node.lon, p.lat, p.lon) <= kStandReachM)) continue;
            if (unsure != nullptr && (node.isRunway || !(g.cost <= kStandReachM + 0.5f))) {
                *unsure = true;
                continue;
            }
            if (joined.count(part[g.node]) != 0) return true;
        }
        return false;
    };
    const auto tell = [&]() {
        reachable.assign(airport.parkings.size(), false);
        for (std::size_t k = 0; k < airport.parkings.size(); ++k) {
            if (asked != nullptr && !(k < asked->size() && (*asked)[k])) continue;
            const Parser::parking& p = airport.parkings[k];
            // A node off every runway within the stand's reach costs its distance, so every
            // node before it in the candidates' order lies within the reach too: it is among
            // the 128 cheapest of the band exactly when it is among those of the nodes within
            // the reach, and those decide the stand unless a runway's node (250 dearer) within
            // it might be among the band's, or a node whose position is no number is near.
            byLatitude.Near(p.lat, p.lon, kStandReachM, &near);
            bool unsure = false;
            for (const int i : near)
                unsure = unsure || !std::isfinite(airport.puntiTaxi[static_cast<std::size_t>(i)].lon);
            if (!unsure && reached(p, &unsure)) {
                reachable[k] = true;
                continue;
            }
            if (!unsure) continue;
            byLatitude.Near(p.lat, p.lon, kStandCandidateBandM, &near);
            reachable[k] = reached(p, nullptr);
        }
    };
    if (!joined.empty()) tell();
    if (!orFromAnyRunway || startsWhereItStands || startsAtItsExits) return reachable;
    for (std::size_t k = 0; k < reachable.size(); ++k)
        if (reachable[k] && (asked == nullptr || (k < asked->size() && (*asked)[k]))) return reachable;
    reachable.clear();
    joined.clear();
    if (joinFromAnyRunway() && !joined.empty()) tell();
    return reachable;
}

}  // namespace

std::vector<bool> ArrivalParkingsReachable(const Parser& airport, const char* runway, double lat, double lon,
                                           float heading) {
    if (airport.puntiTaxi.empty() || airport.parkings.empty()) return {};
    return ParkingsReachableOn(airport, detail::BuildTaxiGraph(airport, nullptr), NodesByLatitude(airport), runway, lat,
                               lon, heading);
}

bool ArrivalHasParkingToOffer(const Parser& airport) {
    for (const Parser::parking& p : airport.parkings)
        if (!StartsAtHoldShortLine(p.name)) return true;
    return false;
}

std::vector<bool> ArrivalParkingsOffered(const Parser& airport, const char* runway, double lat, double lon,
                                         float heading, int category) {
    const std::size_t count = airport.parkings.size();
    std::vector<bool> offered(count, false);
    for (std::size_t k = 0; k < count; ++k)
        offered[k] = AircraftCategory_FitsParking(category, airport.parkings[k].aircraftTypes.c_str(),
                                                  airport.parkings[k].sizeClass) &&
                     !StartsAtHoldShortLine(airport.parkings[k].name);
    if (airport.puntiTaxi.empty()) return offered;
    // A stand whose nearest connected node lies beyond a route's last reach gets no lights.
    const detail::TaxiGraph graph = detail::BuildTaxiGraph(airport, nullptr);
    const NodesByLatitude byLatitude(airport);
    const int n = std::min(graph.nodeCount(), static_cast<int>(airport.puntiTaxi.size()));
    std::vector<int> near;
    for (std::size_t k = 0; k < count; ++k) {
        if (!offered[k]) continue;
        const Parser::parking& p = airport.parkings[k];
        // The stand the aircraft already stands on (it rolled off its runway straight onto
        // it) is no place to taxi to: its route is the one point where the aircraft stands,
        // and no light leads anywhere.
        if (geo::FlatMetresF(lat, lon, p.lat, p.lon) <= kStandSnapM) {
            offered[k] = false;
            continue;
        }
        bool lit = false;
        byLatitude.Near(p.lat, p.lon, kStandReachM, &near);
        for (std::size_t j = 0; j < near.size() && !lit; ++j) {
            const int i = near[j];
            lit = i < n && graph.hasEdges(i) &&
                  geo::FlatMetresF(airport.puntiTaxi[i].lat, airport.puntiTaxi[i].lon, p.lat, p.lon) <= kStandReachM;
        }
        offered[k] = lit;
    }
    // Where no offered stand can be told reachable from the aircraft (nothing of the network
    // near it or its runway, or none of them on its part), those an aircraft reaches from
    // wherever it leaves any runway: a stand on a piece of the network none of those places
    // joins (a painted stand's own lead-in line, a taxi line of another piece within 130 m)
    // gets no lights whatever the runway. Only where a runway has no taxi node beside it
    // does reachability decide nothing.
    const std::vector<bool> reachable =
        ParkingsReachableOn(airport, graph, byLatitude, runway, lat, lon, heading, &offered, true);
    if (!reachable.empty())
        for (std::size_t k = 0; k < count; ++k) offered[k] = offered[k] && k < reachable.size() && reachable[k];
    return offered;
}

bool ArrivalStandHeadingIsReal(float heading) { return heading > 0.0f && heading < 360.0f; }

int ArrivalAircraftCategory(const pilot* flight) {
    if (flight == nullptr || !(flight->aircraftMassKg > 0.0f)) return -1;
    return DescentController_ClassifyAircraft(flight->aircraftMassKg);
}

namespace {

constexpr double kLandingVacatedNm = 0.035;
constexpr double kClearOfEdgeNm = 30.0 / 1852.0;       // beyond the runway's edge once vacated
constexpr double kLightClearOfEdgeNm = 10.0 / 1852.0;  // the same for a light aircraft
constexpr double kHoldLineAlongNm = 150.0 / 1852.0;    // a hold-short line this near along the runway counts
constexpr double kHoldLineMinNm = 15.0 / 1852.0;       // nearer the centre line than this is on the runway
constexpr double kHoldLineMaxNm = 120.0 / 1852.0;      // farther out, a line belongs to something else

// A point's distance along the arrival runway from its threshold and its signed offset from
// the centre line (nm, flat earth scaled at the point's latitude).
void arrivalRunwayFrame(const pilot* f, double lat, double lon, double* along, double* perp) {
    const geo::FlatOffset o =
        geo::FlatOffsetWrapped(f->RunwayArrival.lat, f->RunwayArrival.lon, lat, lon, geo::kNmPerDegree);
    const double h = f->RunwayArrival.heading * geo::kDegToRad;
    *perp = geo::FlatSignedPerp(o, f->RunwayArrival.heading);
    *along = std::cos(h) * o.north + std::sin(h) * o.east;
}

// An exit route's points as the aircraft follows them.
using ExitLine = std::vector<std::pair<double, double>>;

// The point `back` metres short of the line's end, measured along it (its first point when
// the line is shorter).
std::pair<double, double> shortOfEnd(const ExitLine& line, double back) {
    for (std::size_t i = line.size() - 1; i > 0; --i) {
        const auto& [bLat, bLon] = line[i];
        const auto& [aLat, aLon] = line[i - 1];
        const double leg = geo::FlatMetresF(aLat, aLon, bLat, bLon);
        if (leg >= back) {
            const double t = leg > 0.0 ? back / leg : 0.0;
            return {bLat + t * (aLat - bLat), bLon + t * (aLon - bLon)};
        }
        back -= leg;
    }
    return line.front();
}

// AutoFly holds within this of an exit's last light; a pilot stops about as far short of it.
constexpr double kExitStopShortM = 6.0;
constexpr double kExitClearReachM = 400.0;

// Whether an aircraft holding at the end of the line, at its last point or up to
// kExitStopShortM short of it, counts as off the arrival runway.
bool holdsClearAtEnd(const pilot* f, const ExitLine& line) {
    const auto& [lat, lon] = line.back();
    if (!ArrivalRunwayVacatedAt(f, lat, lon)) return false;
    const auto [sLat, sLon] = shortOfEnd(line, kExitStopShortM);
    return ArrivalRunwayVacatedAt(f, sLat, sLon);
}

// How far an aircraft holds from a runway it has not been cleared onto: as far from its
// centre line as it stands from the runway it landed on once it has vacated it (a fuselage's
// length clear of its edge, kLandingVacatedNm at most).
double HoldShortOfRunwayM(const pilot* f, float width) {
    const double clear = ArrivalAircraftCategory(f) == LIGHT ? kLightClearOfEdgeNm : kClearOfEdgeNm;
    const double half = width > 0.0f ? width / 2.0 / 1852.0 : 0.0;
    return std::min(kLandingVacatedNm, half + clear) * 1852.0;
}

// Whether `holds(a, along, perp)` is true of every runway but the one landed on between whose
// ends the point lies: `a` its first end, the point's distance along it from `a` and its
// signed offset from its centre line (metres, positive to the left looking from `a`).
template <typename Holds>
bool EveryOtherRunwayBeside(const pilot* f, const Parser& airport, double lat, double lon, Holds holds) {
    const auto& ends = airport.runways;
    const char* landed = f->RunwayArrival.name;
    for (std::size_t k = 0; k + 1 < ends.size(); k += 2) {
        const Parser::runway& a = ends[k];
        const Parser::runway& b = ends[k + 1];
        if (std::strcmp(a.name, landed) == 0 || std::strcmp(b.name, landed) == 0) continue;
        const double length = geo::FlatMetresF(a.lat, a.lon, b.lat, b.lon);
        if (!(length > 1.0)) continue;
        const geo::FlatOffset o = geo::FlatOffsetWrapped(a.lat, a.lon, lat, lon, geo::kNmPerDegree);
        const double h = a.heading * geo::kDegToRad;
        const double along = (std::cos(h) * o.north + std::sin(h) * o.east) * 1852.0;
        if (along < 0.0 || along > length) continue;
        if (!holds(a, along, geo::FlatSignedPerp(o, a.heading) * 1852.0)) return false;
    }
    return true;
}

// Whether the point lies as far from every runway but the one landed on as an aircraft holds
// short of it: none between its ends nearer its centre line.
bool ClearOfOtherRunways(const pilot* f, const Parser& airport, double lat, double lon) {
    return EveryOtherRunwayBeside(f, airport, lat, lon, [f](const Parser::runway& a, double, double perp) {
        return !(std::fabs(perp) < HoldShortOfRunwayM(f, a.width));
    });
}

constexpr double kOtherHoldLineAlongM = 30.0;  // a hold line this near along the other runway is the way's own
constexpr double kOtherHoldLineMaxM = 100.0;   // farther out from its centre line, a line belongs to something else

// Whether the point lies no nearer any runway but the one landed on than a hold-short line
// painted beside that runway, on the point's side and near it along the runway: the bar at
// which ground's crossing of that runway holds the aircraft.
bool ShortOfOtherHoldLines(const pilot* f, const Parser& airport, double lat, double lon) {
    return EveryOtherRunwayBeside(f, airport, lat, lon, [&airport](const Parser::runway& a, double along, double perp) {
        const double h = a.heading * geo::kDegToRad;
        const double half = a.width > 0.0f ? a.width / 2.0 : 0.0;
        for (const Parser::holdShortPoint& p : airport.holdShortPoints) {
            const geo::FlatOffset q = geo::FlatOffsetWrapped(a.lat, a.lon, p.lat, p.lon, geo::kNmPerDegree);
            const double linePerp = geo::FlatSignedPerp(q, a.heading) * 1852.0;
            if (linePerp * perp <= 0.0 || std::fabs(linePerp) <= half || std::fabs(linePerp) > kOtherHoldLineMaxM)
                continue;
            const double lineAlong = (std::cos(h) * q.north + std::sin(h) * q.east) * 1852.0;
            if (std::fabs(lineAlong - along) <= kOtherHoldLineAlongM && std::fabs(perp) < std::fabs(linePerp))
                return false;
        }
        return true;
    });
}

// Whether the aircraft, holding at the end of the flight's exit route, is off the runway.
bool exitRouteHoldsClear(const pilot* flight) {
    if (flight->taxiPoints.size() < 2) return false;
    ExitLine line;
    for (const pilot::linePoint& p : flight->taxiPoints) line.emplace_back(p.lat, p.lon);
    return holdsClearAtEnd(flight, line);
}

// Lights whose network goes no farther than the runway's hold line (a painted line that stops
// at the bar, its last node on it or a metre or two past it): the aircraft holding a few
// metres short of their end is still short of the line. Where their last leg leads away from
// the runway, they go on straight along it to the first point at which the aircraft holding
// there, and kExitStopShortM short of it, is off the runway, when that lies within
// kExitStraightOnM of their end, on the pavement where the scenery gives it and clear of
// every other runway. Otherwise they are left as they are.
constexpr double kExitStraightOnM = 2.0 * kExitStopShortM;
template <typename ClearOfOthers>
void goStraightOnClear(const Parser& airport, pilot* flight, const ExitLine& line, ClearOfOthers clearOfOthers) {
    if (line.size() < 2) return;
    const auto [bLat, bLon] = line.back();
    const auto [aLat, aLon] = line[line.size() - 2];
    const double leg = geo::FlatMetresF(aLat, aLon, bLat, bLon);
    if (!(leg > 1.0)) return;
    double along, fromPerp, toPerp;
    arrivalRunwayFrame(flight, aLat, aLon, &along, &fromPerp);
    arrivalRunwayFrame(flight, bLat, bLon, &along, &toPerp);
    // Away from the runway: most of the leg's length takes it farther from the centre line.
    if (fromPerp * toPerp < 0.0 || !((std::fabs(toPerp) - std::fabs(fromPerp)) * 1852.0 >= 0.7 * leg)) return;
    const bool paved = !airport.pavedAreas.empty();
    for (double s = 1.0; s <= kExitStraightOnM; s += 1.0) {
        const double u = s / leg;
        const double lat = bLat + u * (bLat - aLat), lon = bLon + u * (bLon - aLon);
        if (paved && !TaxiPavementCovers(airport, lat, lon)) return;
        if (!clearOfOthers(bLat, bLon, lat, lon)) return;
        ExitLine longer = line;
        longer.emplace_back(lat, lon);
        if (!holdsClearAtEnd(flight, longer)) continue;
        const pilot::linePoint end = flight->taxiPoints.back();
        flight->AddTaxiPoint(-1, -1, 0.0f, end.name, end.group, lat, lon);
        return;
    }
}

// An exit whose lights end where the aircraft holding at their end still counts as on the
// runway (a taxiway that ends just past its hold line beside a narrow runway and turns back
// along it): the guide goes on along the network, off the runways, to the nearest node (by
// taxi distance, within kExitClearReachM) at which it holds clear. It never goes onto or
// across another runway, nor up to one closer than an aircraft holds short of it: that
// crossing belongs to ground's route, with its hold-short and clearance. Where the way on
// leads there (a taxiway from the runway landed on across the parallel beyond), the lights
// stop on it that far short of the other runway, when the aircraft holds clear there. With
// none, and for any other exit, the route is left as it is (never led off the network: the
// exit builder's own end point beside the runway mostly lies on the grass). With keepSide the
// way on never goes back over the runway landed on, whatever the route passes.
void leadExitClearFrom(const TaxiPathResult& r, const Parser& airport, pilot* flight, bool keepSide) {
    if (flight->taxiPoints.size() < 2 || flight->RunwayArrival.lat == 0.0f) return;
    ExitLine line;
    for (const pilot::linePoint& p : flight->taxiPoints) line.emplace_back(p.lat, p.lon);
    if (holdsClearAtEnd(flight, line)) return;
    const auto& nodes = airport.puntiTaxi;
    const auto at = [&](int i) -> const Parser::linePoint& { return nodes[static_cast<std::size_t>(i)]; };
    int from = -1;
    std::vector<bool> used(nodes.size(), false);
    for (const TaxiPathPoint& p : r.points)
        if (p.node >= 0 && p.node < static_cast<int>(nodes.size())) {
            from = p.node;
            used[static_cast<std::size_t>(p.node)] = true;
        }
    if (from < 0) return;
    const char* landed = flight->RunwayArrival.name;
    const auto clearOfOthers = [&](double aLat, double aLon, double bLat, double bLon) {
        return !detail::LegMeetsRunway(airport, aLat, aLon, bLat, bLon, landed) &&
               ClearOfOtherRunways(flight, airport, bLat, bLon);
    };
    // Positive on the side of the landed runway's centre line the exit's route ends on.
    double endAlong, endPerp;
    arrivalRunwayFrame(flight, line.back().first, line.back().second, &endAlong, &endPerp);
    const auto sideOf = [&](double lat, double lon) {
        double along, perp;
        arrivalRunwayFrame(flight, lat, lon, &along, &perp);
        return perp * endPerp;
    };
    // The route has left the runway landed on to one side (its last node more than a quarter of
    // the runway's width off the centre line): the way on never goes back over the runway to
    // the other, across the line as far off the centre line on that side, between its ends.
    double landedLengthM = 0.0, quarterM = 1.0;
    for (std::size_t k = 0; k + 1 < airport.runways.size(); k += 2) {
        const Parser::runway& a = airport.runways[k];
        const Parser::runway& b = airport.runways[k + 1];
        if (std::strcmp(a.name, landed) != 0 && std::strcmp(b.name, landed) != 0) continue;
        landedLengthM = geo::FlatMetresF(a.lat, a.lon, b.lat, b.lon);
        quarterM = std::max(1.0, a.width / 4.0);
        break;
    }
    const auto frameM = [&](double lat, double lon, double* along, double* perp) {
        arrivalRunwayFrame(flight, lat, lon, along, perp);
        *along *= 1852.0;
        *perp *= 1852.0;
    };
    double fromAlong, fromPerp;
    frameM(at(from).lat, at(from).lon, &fromAlong, &fromPerp);
    // Only where the route passes a point at which the aircraft holds clear (the end it is cut
    // to below): with none, going back over the runway is the one way off it there is.
    std::size_t clearAt = 0;
    for (ExitLine part{line.front()}; clearAt == 0 && part.size() + 1 < line.size();) {
        part.push_back(line[part.size()]);
        if (holdsClearAtEnd(flight, part)) clearAt = part.size();
    }
    const double side =
        clearAt == 0 && !keepSide ? 0.0 : (fromPerp > quarterM ? 1.0 : (fromPerp < -quarterM ? -1.0 : 0.0));
    bool refusedBackOver = false;
    const auto backOver = [&](int a, int b) {
        if (side == 0.0 || !(landedLengthM > 1.0)) return false;
        double a0, c0, a1, c1;
        frameM(at(a).lat, at(a).lon, &a0, &c0);
        frameM(at(b).lat, at(b).lon, &a1, &c1);
        const double u0 = side * c0 + quarterM, u1 = side * c1 + quarterM;
        if (!(u0 >= 0.0 && u1 < 0.0)) return false;
        const double along = a0 + u0 / (u0 - u1) * (a1 - a0);
        return along >= 0.0 && along <= landedLengthM;
    };
    // The stops short of another runway on a leg that leads towards it, each after node `after`.
    struct ShortStop {
        int after;
        double lat, lon;
    };
    std::vector<ShortStop> shortStops;
    // Nearest first: the first node (or stop; entries below zero) reached at which the aircraft
    // holds clear.
    std::vector<double> dist(nodes.size(), -1.0);
    std::vector<int> prev(nodes.size(), -1);
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    dist[static_cast<std::size_t>(from)] = 0.0;
    heap.push({0.0, from});
    while (!heap.empty()) {
        const double d = heap.top().first;
        const int id = heap.top().second;
        heap.pop();
        const ShortStop* stop = id < 0 ? &shortStops[static_cast<std::size_t>(-1 - id)] : nullptr;
        const int t = stop ? stop->after : id;
        if (!stop && d != dist[static_cast<std::size_t>(t)]) continue;
        if (t != from || stop) {
            std::vector<int> chain;
            for (int n = t; n >= 0 && n != from; n = prev[static_cast<std::size_t>(n)]) chain.push_back(n);
            std::reverse(chain.begin(), chain.end());
            ExitLine longer = line;
            for (int n : chain) longer.emplace_back(at(n).lat, at(n).lon);
            if (stop) longer.emplace_back(stop->lat, stop->lon);
            if (holdsClearAtEnd(flight, longer)) {
                for (int n : chain)
                    flight->AddTaxiPoint(at(n).indexInFeature, at(n).index, at(n).value, at(n).name, at(n).group,
                                         at(n).lat, at(n).lon);
                if (stop) flight->AddTaxiPoint(-1, -1, 0.0f, at(t).name, at(t).group, stop->lat, stop->lon);
                return;
            }
        }
        if (stop) continue;
        const auto step = [&](int g) {
            if (g < 0 || g >= static_cast<int>(nodes.size()) || used[static_cast<std::size_t>(g)] || at(g).isRunway)
                return;
            const double leg = geo::FlatMetresF(at(t).lat, at(t).lon, at(g).lat, at(g).lon);
            const double nd = d + leg;
            double& known = dist[static_cast<std::size_t>(g)];
            if (known >= 0.0 && known <= nd) return;
            if (nd <= kExitClearReachM && backOver(t, g)) {
                refusedBackOver = true;
                return;
            }
            // The last point of the leg, a metre at a time, at which `holds` still holds (0
            // for none), and a stop there.
            const auto lastMetre = [&](auto holds) {
                double lastGood = 0.0;
                for (double s = 1.0; s < leg; s += 1.0) {
                    const double u = s / leg;
                    if (!holds(at(t).lat + u * (at(g).lat - at(t).lat), at(t).lon + u * (at(g).lon - at(t).lon))) break;
                    lastGood = s;
                }
                return lastGood;
            };
            const auto stopAt = [&](double s) {
                const double u = s / leg;
                shortStops.push_back(
                    {t, at(t).lat + u * (at(g).lat - at(t).lat), at(t).lon + u * (at(g).lon - at(t).lon)});
                heap.push({d + s, -static_cast<int>(shortStops.size())});
            };
            const auto clearFromT = [&](double lat, double lon) {
                return clearOfOthers(at(t).lat, at(t).lon, lat, lon);
            };
            if (nd > kExitClearReachM) {
                // A leg that runs on past the reach (a long taxiway away from the runway): the
                // lights stop on it, within the reach, at its first point where the aircraft
                // holding there, and kExitStopShortM short of it, is off the runway; only on
                // the side of the runway the exit leaves to, never over it to the other.
                if (!(sideOf(at(t).lat, at(t).lon) > 0.0)) return;
                for (double s = 1.0; s < leg && d + s <= kExitClearReachM; s += 1.0) {
                    const double u = s / leg, v = (s - kExitStopShortM) / leg;
                    const double lat = at(t).lat + u * (at(g).lat - at(t).lat);
                    const double lon = at(t).lon + u * (at(g).lon - at(t).lon);
                    if (!clearFromT(lat, lon) || !(sideOf(lat, lon) > 0.0)) break;
                    if (v >= 0.0 && ArrivalRunwayVacatedAt(flight, lat, lon) &&
                        ArrivalRunwayVacatedAt(flight, at(t).lat + v * (at(g).lat - at(t).lat),
                                               at(t).lon + v * (at(g).lon - at(t).lon))) {
                        stopAt(s);
                        break;
                    }
                }
                return;
            }
            // A leg past another runway's painted hold line: a stop short of that line, taken
            // (being nearer) before the one short of the runway itself, where the aircraft
            // holding there is clear of the runway landed on.
            double shortOfLine = 0.0;
            if (ShortOfOtherHoldLines(flight, airport, at(t).lat, at(t).lon) &&
                !ShortOfOtherHoldLines(flight, airport, at(g).lat, at(g).lon))
                shortOfLine = lastMetre([&](double lat, double lon) {
                    return clearFromT(lat, lon) && ShortOfOtherHoldLines(flight, airport, lat, lon);
                });
            if (!clearOfOthers(at(t).lat, at(t).lon, at(g).lat, at(g).lon)) {
                // Short of the other runway.
                const double lastGood = lastMetre(clearFromT);
                if (shortOfLine >= 1.0 && shortOfLine < lastGood) stopAt(shortOfLine);
                if (lastGood >= 1.0) stopAt(lastGood);
                return;
            }
            if (shortOfLine >= 1.0) stopAt(shortOfLine);
            known = nd;
            prev[static_cast<std::size_t>(g)] = t;
            heap.push({nd, g});
        };
        for (int g : at(t).neighbours) step(g);
        for (int g : at(t).incoming) step(g);
    }
    // Where the only way on to a place clear of the runway led back over it, the route ends at
    // the first of its own points at which the aircraft holds clear, where it passes one (a
    // route that reaches the apron beside the runway and turns back towards the runway's edge).
    // So too where no way on leads clear at all: a route that passes such a point and then
    // turns back along a hold-short bar painted beside the taxiway, its end on the bar.
    if (!refusedBackOver) {
        goStraightOnClear(airport, flight, line, clearOfOthers);
        if (clearAt == 0 || exitRouteHoldsClear(flight)) return;
    }
    while (flight->taxiPoints.size() > clearAt) flight->taxiPoints.pop_back();
}

// The exit's lights led clear of the runway (leadExitClearFrom). Where no way on from their
// end leads clear, the route's end may be a spur the way off does not pass: the taxiway's
// line goes on from a node of the route short of its end, and the route turns off it onto a
// hold-short bar painted beside it, or along a line that runs back towards the runway. The
// lights are then taken back along the route a node at a time (never back onto the runway's
// pavement) and led on from there, never back over the runway, the first way that leads
// clear taken. With none, the route is left as it was.
void leadExitClear(const TaxiPathResult& r, const Parser& airport, pilot* flight) {
    const std::vector<pilot::linePoint> taken = flight->taxiPoints;
    leadExitClearFrom(r, airport, flight, false);
    if (taken.size() < 3 || flight->RunwayArrival.lat == 0.0f || exitRouteHoldsClear(flight)) return;
    float halfWidth = 0.0f;
    for (const Parser::runway& end : airport.runways)
        if (std::strcmp(end.name, flight->RunwayArrival.name) == 0) halfWidth = end.width / 2.0f;
    // Each taxi point's place among the route's points (the taxi points are its nodes).
    std::vector<std::size_t> pointOf;
    for (std::size_t k = 0; k < r.points.size(); ++k)
        if (r.points[k].node >= 0 && r.points[k].node < static_cast<int>(airport.puntiTaxi.size()))
            pointOf.push_back(k);
    if (!(halfWidth > 0.0f) || pointOf.size() != taken.size()) {
        flight->taxiPoints = taken;
        return;
    }
    for (std::size_t n = taken.size() - 2; n >= 1; --n) {
        double along, perp;
        arrivalRunwayFrame(flight, taken[n].lat, taken[n].lon, &along, &perp);
        if (std::fabs(perp) * 1852.0 <= halfWidth) break;
        TaxiPathResult cut;
        cut.points.assign(r.points.begin(), r.points.begin() + static_cast<std::ptrdiff_t>(pointOf[n] + 1));
        flight->taxiPoints.assign(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(n + 1));
        leadExitClearFrom(cut, airport, flight, true);
        if (exitRouteHoldsClear(flight)) return;
    }
    flight->taxiPoints = taken;
}

}  // namespace

// Where the airport paints a hold-short line beside the runway near the point, on its side,
// the aircraft has left once past that line: at some airports the lines stand some 50 m out,
// and a pilot stops just past them. Elsewhere, with the runway's width known, a fuselage's
// length clear of its edge: 30 m, or 10 m for a light aircraft, which on a grass strip 25 m
// wide stops at a taxi node 27 m from the centre line.
double ArrivalRunwayVacatedDistanceNm(const pilot* f, double lat, double lon) {
    double along, perp;
    arrivalRunwayFrame(f, lat, lon, &along, &perp);
    float width = 0.0f;
    for (const Parser::runway& end : f->arrivalAirport.runways)
        if (std::strcmp(end.name, f->RunwayArrival.name) == 0) {
            width = end.width;
            break;
        }
    const double halfWidth = width > 0.0f ? width / 2.0 / 1852.0 : 0.0;
    const double h = f->RunwayArrival.heading * geo::kDegToRad;
    double nearest = -1.0, line = 0.0;
    for (const Parser::holdShortPoint& p : f->arrivalAirport.holdShortPoints) {
        const geo::FlatOffset point =
            geo::FlatOffsetWrapped(f->RunwayArrival.lat, f->RunwayArrival.lon, p.lat, p.lon, geo::kNmPerDegree);
        const geo::FlatOffset o = geo::FlatOffsetWrapped(p.lat, p.lon, lat, lon, geo::kNmPerDegree);
        const double pAlong = std::cos(h) * point.north + std::sin(h) * point.east;
        const double pPerp = geo::FlatSignedPerp(point, f->RunwayArrival.heading);
        if (std::fabs(pAlong - along) > kHoldLineAlongNm || pPerp * perp <= 0.0) continue;
        if (std::fabs(pPerp) <= std::max(halfWidth, kHoldLineMinNm) || std::fabs(pPerp) > kHoldLineMaxNm) continue;
        const double d = std::hypot(o.north, o.east);
        if (nearest < 0.0 || d < nearest) {
            nearest = d;
            line = std::fabs(pPerp);
        }
    }
    if (nearest >= 0.0) return std::min(kLandingVacatedNm, line);
    const double clear = ArrivalAircraftCategory(f) == LIGHT ? kLightClearOfEdgeNm : kClearOfEdgeNm;
    if (halfWidth > 0.0) return std::min(kLandingVacatedNm, halfWidth + clear);
    return kLandingVacatedNm;
}

bool ArrivalRunwayVacatedAt(const pilot* f, double lat, double lon) {
    double along, perp;
    arrivalRunwayFrame(f, lat, lon, &along, &perp);
    return std::fabs(perp) > ArrivalRunwayVacatedDistanceNm(f, lat, lon);
}

namespace {

// The builder's exit route made the flight's taxi points: its taxi nodes, the turn-off point
// where the painted lines need one, and the way on to where the aircraft holds clear.
void takeExitRoute(const TaxiPathResult& r, const Parser& airport, pilot* flight) {
    SharedTaxi_CopyRouteToPilot(r, airport, flight);
    // On a network built from the painted lines, an exit that leaves by a node beside the
    // runway alone (no line leads off the runway to it) is reached from the turn-off point
    // on the centre line abeam it: without that point the lights would hold one node and
    // lead nowhere. Only where that node lies clear of the runway: one short of that (a
    // stroke painted across the runway's edge) would hold the aircraft on the runway.
    if (flight->taxiPoints.size() == 1 && airport.taxiEdges.empty() &&
        ArrivalRunwayVacatedAt(flight, flight->taxiPoints[0].lat, flight->taxiPoints[0].lon)) {
        for (std::size_t k = 1; k + 1 < r.points.size(); ++k) {
            if (r.points[k + 1].node != flight->taxiPoints[0].index) continue;
            if (r.points[k].node < 0) {
                const pilot::linePoint node = flight->taxiPoints[0];
                flight->taxiPoints.clear();
                flight->AddTaxiPoint(-1, -1, 0.0f, node.name, node.group, r.points[k].lat, r.points[k].lon);
                flight->taxiPoints.push_back(node);
            }
            break;
        }
    }
    leadExitClear(r, airport, flight);
}

}  // namespace

bool BuildRunwayExitRoute(pilot* flight) {
    const Parser& airport = RoutingModel(flight);
    if (airport.puntiTaxi.empty()) return false;
    std::vector<TaxiTrafficAircraft> traffic;
    BuildSharedTaxiTraffic(flight, traffic);
    TaxiContext ctx = FlightContext(flight, airport, RUNWAY_EXIT, "RUNWAY_EXIT", flight->RunwayArrival.name, traffic);
    TaxiPathResult r;
    if (BuildTaxiPath(ctx, r) && !r.points.empty()) {
        takeExitRoute(r, airport, flight);
        // On a network of taxi route rows, where no exit ahead leads clear of the runway (the
        // taxiways ahead only loop round from the runway back to its end, or stop beside it),
        // the way off lies behind: the exit behind the aircraft that leads clear, if one does.
        if (!airport.taxiEdges.empty() && flight->RunwayArrival.lat != 0.0f && !exitRouteHoldsClear(flight)) {
            const std::vector<pilot::linePoint> ahead = flight->taxiPoints;
            ctx.exitBehind = true;
            TaxiPathResult back;
            bool taken = false;
            if (BuildTaxiPath(ctx, back) && !back.points.empty()) {
                takeExitRoute(back, airport, flight);
                taken = exitRouteHoldsClear(flight);
            }
            if (taken) {
                r = std::move(back);
            } else {
                if (back.workLimitReached) LogWorkLimitOnce(airport, "runway-exit");
                flight->taxiPoints = ahead;
            }
        }
        SharedTaxi_LogTaxiPoints("runway-exit", flight);
        if (developerDEBUG)
            LogRaw("Vorlane:SharedTaxi runway-exit SUCCESS — taxiPoints=%d route='%s' rwy='%s'\n",
                   static_cast<int>(flight->taxiPoints.size()), r.routeText.c_str(), flight->RunwayArrival.name);
        return flight->taxiPoints.size() > 1;
    }
    if (r.workLimitReached) LogWorkLimitOnce(airport, "runway-exit");
    if (developerDEBUG) LogRaw("Vorlane:SharedTaxi runway-exit FAILED — %s\n", r.error.c_str());
    return false;
}

bool TracciaTaxiPathToRunwayExit(pilot* flight) {
    if (developerDEBUG) LogRaw("Vorlane:TracciaTaxiPathToRunwayExit START\n");
    if (flight == nullptr) return false;
    flight->taxiPoints.clear();
    if (BuildRunwayExitRoute(flight)) return true;
    flight->taxiPoints.clear();
    return false;
}
