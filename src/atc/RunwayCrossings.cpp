// The runways the flight's taxi route crosses or enters, in route order, with the
// hold-short bar of each matched onto the guide line, and the classification of the entry
// onto the departure runway.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "atc/DialogReconciler.h"
#include "atc/RunwayCrossingExchange.h"
#include "atc/RunwayCrossingTracking.h"
#include "atc/TowerHandoff.h"
#include "base/FlatEarth.h"
#include "base/GeoConstants.h"
#include "base/Settings.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiRecords.h"
#include "taxi/TaxiRoute.h"

namespace {

using Crossing = pilot::runwayCrossing;
using geo::kDegToRad;

// Offsets in nm of a point from a runway end: perpendicular (sign gives the side) and along.
struct Offsets {
    double perp;
    double along;
};

Offsets OffsetsFrom(double lat, double lon, double endLat, double endLon, double headingDeg, double cosRef) {
    const double h = headingDeg * kDegToRad;
    const double dn = lat - endLat;
    const double de = (lon - endLon) * cosRef;
    return {(dn * std::sin(h) - de * std::cos(h)) * 60.0, (dn * std::cos(h) + de * std::sin(h)) * 60.0};
}

// True when a and b name the same runway end ("4" and "04" alike).
bool SameEnd(const std::string& a, const std::string& b) {
    return VK::TaxiPath::detail::SameRunwayDesignator(a.c_str(), b.c_str());
}

// The runway's length in nm, from the end that pairs with endIndex; 0 when unknown. The two
// ends of one runway row sit side by side in the model; the designator test keeps a lone or
// mismatched neighbour from being taken for the other end.
double RunwayLengthNm(const Parser& airport, int endIndex) {
    const auto& ends = airport.runways;
    const int other = endIndex ^ 1;
    if (other < 0 || other >= static_cast<int>(ends.size())) return 0.0;
    const auto& a = ends[endIndex];
    const auto& b = ends[other];
    const std::string reciprocal = VK::TaxiPath::detail::ReciprocalRunwayDesignator(a.name);
    if (!SameEnd(reciprocal, b.name)) {
        // Not a pair: look the reciprocal up by name.
        for (const auto& e : ends)
            if (&e != &a && SameEnd(reciprocal, e.name)) return geo::FlatDistanceNm(a.lat, a.lon, e.lat, e.lon, a.lat);
        return 0.0;
    }
    return geo::FlatDistanceNm(a.lat, a.lon, b.lat, b.lon, a.lat);
}

std::string Reciprocal(const char* designator) {
    if (designator == nullptr || std::atoi(designator) == 0) return std::string();
    return VK::TaxiPath::detail::ReciprocalRunwayDesignator(designator);
}

bool IsTakeoff(const pilot* flight, const std::string& name) {
    const std::string dep = flight->departureRunway;
    if (dep.empty() || dep.find_first_not_of(' ') == std::string::npos) return false;
    return name == dep || SameEnd(name, Reciprocal(flight->departureRunway));
}

// Route-order key: segment index plus the intersection's fraction along the segment.
double RouteKey(const pilot* flight, const Crossing& c) {
    const auto& pts = flight->taxiPoints;
    const int i = c.routeIndex;
    if (i < 0 || i + 1 >= static_cast<int>(pts.size())) return i;
    const double cosLat = geo::CosDeg(pts[i].lat);
    const double sx = (pts[i + 1].lon - pts[i].lon) * cosLat, sy = pts[i + 1].lat - pts[i].lat;
    const double len2 = sx * sx + sy * sy;
    if (!(len2 > 1e-14)) return i;
    const double px = (c.isectLon - pts[i].lon) * cosLat, py = c.isectLat - pts[i].lat;
    return i + std::clamp((px * sx + py * sy) / len2, 0.0, 1.0);
}

// Two meetings with one runway closer than this (about 185 m) are the same meeting.
constexpr double kSameMeetingNm = 0.1;
// Half the band of a runway (nm): a route within it of the centre line is on the runway.
constexpr double kRunwayBandNm = 0.014;
// How far past a runway's end (nm) a point on its centre line still lies on the runway.
constexpr double kOverTheEndNm = 0.0054;

// Whether the route, between its meeting with a runway on the leg from point `from` and the
// leg that ends at point `to`, gets clear of the runway (as far off its centre line as the
// crossing tracking calls the runway vacated): a meeting after that is a meeting of its own,
// however near the earlier one, which the aircraft may enter only on a clearance of its own.
// The legs that bring the route onto a wide runway's pavement, beyond its band on the side
// it comes from, lead to the earlier meeting and are not counted.
bool ClearOfTheRunwayBetween(const std::vector<pilot::linePoint>& pts, int from, std::size_t to,
                             const Parser::runway& end, double band, double cosRef) {
    if (from < 0 || static_cast<std::size_t>(from) >= pts.size()) return false;
    const auto perpOf = [&](std::size_t k) {
        return OffsetsFrom(pts[k].lat, pts[k].lon, end.lat, end.lon, end.heading, cosRef).perp;
    };
    const double side = perpOf(static_cast<std::size_t>(from));
    std::size_t k = static_cast<std::size_t>(from) + 1;
    while (k < to && std::fabs(perpOf(k)) > band && perpOf(k) * side > 0.0) ++k;
    for (; k < to; ++k)
        if (std::fabs(perpOf(k)) > kRunwayCrossingVacatedNm) return true;
    return false;
}

// A meeting with the departure runway near its threshold that the route goes on across (off
// the runway's band on its other side within this far along it, nm, of where it came on)
// reaches a holding point on the far side: it is a crossing, held short, cleared and
// reported vacated like that of any other runway, not the entry onto the runway that the
// take-off clearance covers. (An entry well down the runway is cleared anyway, with a ready
// report at the holding point; a route that runs along the runway from where it came on, a
// back-track to its end or a turn pad beside it, enters it.)
constexpr double kCrossingAlongNm = 0.1;
constexpr double kNearThresholdNm = 0.1;
bool GoesOnAcross(const std::vector<pilot::linePoint>& pts, std::size_t from, const Parser::runway& end,
                  const Offsets& before, double band, double cosRef) {
    if (!(std::fabs(before.perp) > band)) return false;
    for (std::size_t j = from; j < pts.size(); ++j) {
        const Offsets o = OffsetsFrom(pts[j].lat, pts[j].lon, end.lat, end.lon, end.heading, cosRef);
        if (!(std::fabs(o.perp) > band)) continue;
        return o.perp * before.perp < 0.0 && std::fabs(o.along - before.along) <= kCrossingAlongNm;
    }
    return false;
}

// The runway's band: 0.014 nm either side of its centre line, or its own half width where it
// is narrower (a 9 m strip is entered 5 m from its centre line).
double RunwayBandNm(const Parser::runway& end) {
    return end.width > 0.0f ? std::min(kRunwayBandNm, end.width / 2.0 / 1852.0) : kRunwayBandNm;
}

// Half the runway's pavement (nm): its own half width, or the band where it is not given.
double PavementHalfWidthNm(const Parser::runway& end) {
    return end.width > 0.0f ? end.width / 2.0 / 1852.0 : kRunwayBandNm;
}

// Whether the route, come onto a wide runway's pavement at point `from` beyond its band,
// leaves the pavement again on that side without reaching the band: it runs over the
// pavement's outer part alone (a junction or an exit's bend laid on the runway's edge), which
// no entry into the band nor crossing of the centre line shows. A route that goes on into the
// band or across meets the runway there; one that ends on the pavement is left as it was.
bool OnlyOverThePavementsEdge(const std::vector<pilot::linePoint>& pts, std::size_t from, const Parser::runway& end,
                              double band, double edge, double side, double cosRef) {
    for (std::size_t k = from; k < pts.size(); ++k) {
        const double perp = OffsetsFrom(pts[k].lat, pts[k].lon, end.lat, end.lon, end.heading, cosRef).perp;
        if (std::fabs(perp) > edge) return perp * side > 0.0;
        if (!(std::fabs(perp) > band) || perp * side < 0.0) return false;
    }
    return false;
}

// Where the route came onto a wide runway's pavement before the leg from `to` that enters its
// band: the index of the route's last point off the pavement, on that side, when every point
// from there to `to` lies on the pavement beyond the band (a leg from the pavement's edge on
// to the centre line, as along a rapid exit taken the wrong way round); -1 otherwise.
int CameOntoThePavementAt(const std::vector<pilot::linePoint>& pts, std::size_t to, const Parser::runway& end,
                          double band, double edge, double cosRef) {
    const auto perpOf = [&](std::size_t k) {
        return OffsetsFrom(pts[k].lat, pts[k].lon, end.lat, end.lon, end.heading, cosRef).perp;
    };
    const double side = perpOf(to);
    if (!(std::fabs(side) > band) || !(std::fabs(side) <= edge)) return -1;
    for (std::size_t k = to; k-- > 0;) {
        const double perp = perpOf(k);
        if (perp * side < 0.0 || !(std::fabs(perp) > band)) return -1;
        if (std::fabs(perp) > edge) return static_cast<int>(k);
    }
    return -1;
}

// How near the departure threshold the aircraft on a ready-report entry is at its ready point.
double ReadyRadiusNm() { return holdingPointRadius > 0.0f ? holdingPointRadius : 0.1; }

// A meeting with the departure runway after which the route leaves the runway and later
// comes back onto it crosses it: held short, cleared, and reported vacated once the aircraft
// is off the runway again, so that the later meeting becomes the current crossing with a
// clearance of its own. Left as the take-off entry, it would be complete only at the ready
// point, and the aircraft would come back onto the runway on the clearance it was given for
// the first meeting. So it is where the route leaves to the runway's far side (the runway's
// own links broken, or a taxiway on the far side leading on to the take-off point), and where
// it turns back off to the side it came from away from the ready point (a junction of two
// taxiways that the network places on the runway's edge); a route that runs along the
// runway to within the ready point's reach of the threshold before it steps off onto a loop
// beside it reaches its ready point on the first meeting, which stays the entry.
void ClassifyDepartureRunwayLeftAndEnteredAgain(pilot* flight) {
    auto& list = flight->runwayCrossings;
    const auto& pts = flight->taxiPoints;
    const std::string dep = flight->departureRunway;
    const std::string reciprocal = Reciprocal(flight->departureRunway);
    double band = kRunwayBandNm;
    for (const auto& end : flight->departureAirport.runways)
        if (dep == end.name || SameEnd(reciprocal, end.name)) band = RunwayBandNm(end);
    for (std::size_t k = 0; k < list.size(); ++k) {
        Crossing& c = list[k];
        if (!c.isTakeoffRunwayEntry) continue;
        // The runway's next meeting, whether an entry or a crossing (over its threshold
        // to a holding point on the side the route came from, say).
        std::size_t next = k + 1;
        while (next < list.size() && list[next].name != c.name) ++next;
        if (next >= list.size()) return;
        const int from = c.routeIndex, to = list[next].routeIndex;
        if (from < 0 || to >= static_cast<int>(pts.size()) || to <= from) continue;
        const double cosRef = geo::CosDeg(pts[from].lat);
        const auto perp = [&](const pilot::linePoint& p) {
            return OffsetsFrom(p.lat, p.lon, c.centerLat, c.centerLon, c.runwayHeading, cosRef).perp;
        };
        const double before = perp(pts[from]);
        if (!(std::fabs(before) > band)) continue;
        for (int j = from + 1; j <= to; ++j) {
            const double side = perp(pts[j]);
            if (!(std::fabs(side) > band)) continue;
            const auto& off = pts[j - 1];  // the route's last point on the runway
            const bool awayFromReadyPoint =
                flight->RunwayDeparture.name[0] != '\0' &&
                geo::FlatDistanceNm(off.lat, off.lon, flight->RunwayDeparture.lat, flight->RunwayDeparture.lon,
                                    off.lat) > ReadyRadiusNm();
            // A loop off the far side within the ready point's reach, which brings the route
            // back onto the runway at its threshold (the take-off entry there), is a turn loop
            // at the runway's end like one on the near side: the runway is taxied along, not
            // crossed.
            const Crossing& again = list[next];
            const bool loopOntoThreshold =
                !awayFromReadyPoint && again.isTakeoffRunwayEntry &&
                geo::FlatDistanceNm(again.isectLat, again.isectLon, flight->RunwayDeparture.lat,
                                    flight->RunwayDeparture.lon, again.isectLat) <= kNearThresholdNm;
            if ((side * before < 0.0 && !loopOntoThreshold) || awayFromReadyPoint) c.isTakeoffRunwayEntry = false;
            break;
        }
    }
}

// A route that passes across the departure runway between its ends, from one side of its
// band to the other, off it again within kCrossingAlongNm of where it came on (measured at
// the band's edges: one long leg drawn slantwise across the runway is on it for a few tens
// of metres, however far its ends lie apart along it), crosses it to a holding point on the
// far side. Its meeting there is held short and cleared like that of any other runway:
// where the meetings found hold none (the route came onto the band short of the runway's
// end, and the meeting was taken for a stretch beside it), one is added; where they hold
// the take-off entry near the threshold, which the take-off clearance would cover with no
// clearance to cross, and the route stays off the runway after it, that entry is a
// crossing. (An entry well down the runway is cleared with a ready report; a route that
// runs on along the runway enters it.)
void ClassifyDepartureRunwayPassesAcross(pilot* flight) {
    const auto& pts = flight->taxiPoints;
    const auto& ends = flight->departureAirport.runways;
    const std::string dep = flight->departureRunway;
    if (pts.size() < 2 || dep.empty() || dep.find_first_not_of(' ') == std::string::npos) return;
    const std::string reciprocal = Reciprocal(flight->departureRunway);
    std::size_t e = 0;
    while (e < ends.size() && dep != ends[e].name) ++e;
    if (e >= ends.size()) return;
    const Parser::runway& end = ends[e];
    const double length = RunwayLengthNm(flight->departureAirport, static_cast<int>(e));
    if (!(length > 0.0)) return;
    const double band = RunwayBandNm(end);
    const double cosRef = geo::CosDeg(pts[0].lat);
    const auto offsets = [&](std::size_t j) {
        return OffsetsFrom(pts[j].lat, pts[j].lon, end.lat, end.lon, end.heading, cosRef);
    };
    // Along the leg p-q, where its perpendicular offset is v.
    const auto alongAt = [](const Offsets& p, const Offsets& q, double v) {
        const double d = p.perp - q.perp;
        const double t = std::fabs(d) > 1e-12 ? std::clamp((p.perp - v) / d, 0.0, 1.0) : 0.0;
        return p.along + t * (q.along - p.along);
    };
    auto& list = flight->runwayCrossings;
    std::size_t lastOff = pts.size();  // the last point off the band
    double onAlong = 0.0;              // where the route last came onto the band
    for (std::size_t j = 0; j < pts.size(); ++j) {
        const Offsets o = offsets(j);
        const bool prevOff = j > 0 && std::fabs(offsets(j - 1).perp) > band;
        if (!(std::fabs(o.perp) > band)) {
            if (prevOff) {
                const Offsets p = offsets(j - 1);
                onAlong = alongAt(p, o, p.perp > 0.0 ? band : -band);
            }
            continue;
        }
        const std::size_t from = lastOff;
        lastOff = j;
        if (from >= pts.size()) continue;
        const Offsets f = offsets(from);
        if (!(f.perp * o.perp < 0.0)) continue;
        const Offsets p = offsets(j - 1);
        const double on = prevOff ? alongAt(p, o, f.perp > 0.0 ? band : -band) : onAlong;
        const double off = alongAt(p, o, o.perp > 0.0 ? band : -band);
        if (!(std::fabs(off - on) <= kCrossingAlongNm)) continue;
        // Where the route meets the centre line.
        std::size_t k = from + 1;
        while (k < j && offsets(k).perp * f.perp > 0.0) ++k;
        const Offsets a = offsets(k - 1), b = offsets(k);
        const double t = std::fabs(a.perp - b.perp) > 1e-12 ? std::clamp(a.perp / (a.perp - b.perp), 0.0, 1.0) : 0.0;
        const double iLat = pts[k - 1].lat + t * (pts[k].lat - pts[k - 1].lat);
        const double iLon = pts[k - 1].lon + t * (pts[k].lon - pts[k - 1].lon);
        const double along = a.along + t * (b.along - a.along);
        if (along < -kOverTheEndNm || along > length + kOverTheEndNm) continue;
        Crossing* met = nullptr;
        for (Crossing& c : list) {
            if (c.name != dep && !SameEnd(c.name, reciprocal)) continue;
            const bool onStretch = c.routeIndex >= static_cast<int>(from) && c.routeIndex < static_cast<int>(j);
            if (onStretch || geo::FlatDistanceNm(c.isectLat, c.isectLon, iLat, iLon, iLat) < kSameMeetingNm) met = &c;
        }
        if (met != nullptr) {
            // A route that comes back onto the runway later (off onto a loop beside its
            // threshold and back, or on to a later entry that clears it again) is left as it
            // was classified.
            bool comesBack = false;
            for (std::size_t n = j + 1; n < pts.size() && !comesBack; ++n) {
                const Offsets q = offsets(n);
                comesBack = std::fabs(q.perp) <= band && q.along >= -kOverTheEndNm && q.along <= length + kOverTheEndNm;
            }
            if (!comesBack && met->isTakeoffRunwayEntry && flight->RunwayDeparture.name[0] != '\0' &&
                geo::FlatDistanceNm(met->isectLat, met->isectLon, flight->RunwayDeparture.lat,
                                    flight->RunwayDeparture.lon, met->isectLat) <= kNearThresholdNm)
                met->isTakeoffRunwayEntry = false;
            continue;
        }
        Crossing c;
        c.name = dep;
        c.routeIndex = static_cast<int>(from);
        c.centerLat = end.lat;
        c.centerLon = end.lon;
        c.runwayHeading = end.heading;
        c.isectLat = iLat;
        c.isectLon = iLon;
        c.isTakeoffRunwayEntry = false;
        list.push_back(c);
    }
}

// Whether the route from point `from` on stays on the runway of `end` (within band of its
// centre line) up to a point within the ready point's reach of the departure threshold.
bool BackTracksToReadyPoint(const pilot* flight, std::size_t from, const Parser::runway& end, double band) {
    const auto& pts = flight->taxiPoints;
    if (flight->RunwayDeparture.name[0] == '\0') return false;
    const double cosRef = geo::CosDeg(end.lat);
    for (std::size_t j = from; j < pts.size(); ++j) {
        const Offsets o = OffsetsFrom(pts[j].lat, pts[j].lon, end.lat, end.lon, end.heading, cosRef);
        if (!(std::fabs(o.perp) <= band)) return false;
        if (geo::FlatDistanceNm(pts[j].lat, pts[j].lon, flight->RunwayDeparture.lat, flight->RunwayDeparture.lon,
                                pts[j].lat) <= ReadyRadiusNm())
            return true;
    }
    return false;
}

// Whether the route comes onto the departure runway straight off another runway: the route
// point before the meeting lies on that runway (within its band and its length), so that the
// departure runway's hold-short point would lie on the runway being crossed.
bool EnteredOffAnotherRunway(const pilot* flight, const Crossing& c) {
    const auto& pts = flight->taxiPoints;
    if (c.routeIndex < 0 || c.routeIndex >= static_cast<int>(pts.size())) return false;
    const pilot::linePoint& before = pts[static_cast<std::size_t>(c.routeIndex)];
    const auto& ends = flight->departureAirport.runways;
    const double cosRef = geo::CosDeg(before.lat);
    for (std::size_t e = 0; e < ends.size(); ++e) {
        const auto& end = ends[e];
        if (IsTakeoff(flight, end.name)) continue;
        const Offsets o = OffsetsFrom(before.lat, before.lon, end.lat, end.lon, end.heading, cosRef);
        if (!(std::fabs(o.perp) <= RunwayBandNm(end))) continue;
        const double length = RunwayLengthNm(flight->departureAirport, static_cast<int>(e));
        if (length > 0.0 && o.along >= -kOverTheEndNm && o.along <= length + kOverTheEndNm) return true;
    }
    return false;
}

// Whether the route stays on the departure runway from the meeting to its end.
bool StaysOnToTheEnd(const pilot* flight, const Crossing& c, double band) {
    const auto& pts = flight->taxiPoints;
    if (c.routeIndex < 0) return false;
    const double cosRef = geo::CosDeg(c.centerLat);
    for (std::size_t j = static_cast<std::size_t>(c.routeIndex) + 1; j < pts.size(); ++j) {
        const Offsets o = OffsetsFrom(pts[j].lat, pts[j].lon, c.centerLat, c.centerLon, c.runwayHeading, cosRef);
        if (!(std::fabs(o.perp) <= band)) return false;
    }
    return true;
}

// The last entry onto the departure runway, where the route comes onto it straight off
// another runway and stays on it to its end, has no place to hold short of it: its bar would
// lie on the other runway, where the aircraft that stops is held under that runway's crossing
// clearance with nothing it may ask for (the crossing not vacated yet, the entry not current).
// The crossing of the other runway takes the aircraft onto the departure runway; the entry is
// left out, and the take-off request at the route's end covers the rest, as at any holding
// point on the runway. (A route that goes on across the departure runway keeps its crossing.)
void DropEntriesOffAnotherRunway(pilot* flight) {
    const std::string dep = flight->departureRunway;
    const std::string reciprocal = Reciprocal(flight->departureRunway);
    double band = kRunwayBandNm;
    for (const auto& end : flight->departureAirport.runways)
        if (dep == end.name || SameEnd(reciprocal, end.name)) band = RunwayBandNm(end);
    auto& list = flight->runwayCrossings;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [flight, band](const Crossing& c) {
                                  return c.isTakeoffRunwayEntry && StaysOnToTheEnd(flight, c, band) &&
                                         EnteredOffAnotherRunway(flight, c);
                              }),
               list.end());
}

// Whether the route comes off the runway of `c` straight onto the departure runway and stays
// on it to its end: the entry that DropEntriesOffAnotherRunway leaves out follows it.
bool LeadsOntoDepartureRunway(const pilot* flight, const Crossing& c) {
    if (c.isTakeoffRunwayEntry || c.routeIndex < 0) return false;
    const auto& pts = flight->taxiPoints;
    const auto& ends = flight->departureAirport.runways;
    for (std::size_t e = 0; e < ends.size(); ++e) {
        const auto& end = ends[e];
        if (!IsTakeoff(flight, end.name)) continue;
        const double band = RunwayBandNm(end);
        const double length = RunwayLengthNm(flight->departureAirport, static_cast<int>(e));
        const double cosRef = geo::CosDeg(end.lat);
        const auto onIt = [&](const pilot::linePoint& p) {
            const Offsets o = OffsetsFrom(p.lat, p.lon, end.lat, end.lon, end.heading, cosRef);
            return std::fabs(o.perp) <= band &&
                   (length <= 0.0 || (o.along >= -kOverTheEndNm && o.along <= length + kOverTheEndNm));
        };
        std::size_t j = static_cast<std::size_t>(c.routeIndex) + 1;
        while (j < pts.size() && !onIt(pts[j])) ++j;
        if (j >= pts.size()) continue;
        double crossedBand = kRunwayBandNm;
        for (const auto& other : ends)
            if (c.name == other.name) crossedBand = RunwayBandNm(other);
        const pilot::linePoint& before = pts[j - 1];
        const Offsets o = OffsetsFrom(before.lat, before.lon, c.centerLat, c.centerLon, c.runwayHeading, cosRef);
        if (!(std::fabs(o.perp) <= crossedBand)) continue;
        bool stays = true;
        for (std::size_t k = j; k < pts.size() && stays; ++k) stays = onIt(pts[k]);
        if (stays) return true;
    }
    return false;
}

void MapHoldShortBars(pilot* flight) {
    const auto& pts = flight->taxiPoints;
    const auto& bars = flight->departureAirport.holdShortPoints;
    const int guideCount = static_cast<int>(taxiGuide.size());
    auto& list = flight->runwayCrossings;
    for (std::size_t k = 0; k < list.size(); ++k) {
        Crossing& c = list[k];
        if (c.routeIndex < 0 || c.routeIndex >= static_cast<int>(pts.size())) continue;
        const auto& from = pts[c.routeIndex];
        const double cosRef = geo::CosDeg(from.lat);
        const auto side = [&](double lat, double lon) {
            return OffsetsFrom(lat, lon, c.centerLat, c.centerLon, c.runwayHeading, cosRef).perp;
        };
        const double s = side(from.lat, from.lon) < 0.0 ? -1.0 : 1.0;
        // A bar on the runway's own band (a hold line of a runway that meets it there) is
        // none to hold short of this one at, and no stop lies on it either.
        double band = kRunwayBandNm;
        for (const auto& end : flight->departureAirport.runways)
            if (c.name == end.name) band = RunwayBandNm(end);
        int searchStart = 0;
        if (k > 0) searchStart = list[k - 1].guideIndex < 0 ? 0 : list[k - 1].guideIndex + 1;
        // The guide's point at the meeting: a route that leaves the runway again on the side
        // it came from passes that side's bars after the meeting too, and those are no place
        // to hold short at.
        int meetingGuide = guideCount - 1;
        double toMeeting = 1e9;
        for (int g = searchStart; g < guideCount; ++g) {
            const double d = geo::FlatDistanceNm(taxiGuide[g].lat, taxiGuide[g].lon, c.isectLat, c.isectLon, c.isectLat);
            if (d < toMeeting) {
                toMeeting = d;
                meetingGuide = g;
            }
        }
        double barLat = from.lat, barLon = from.lon;
        double bestScore = 0.0;
        bool found = false;
        for (const auto& b : bars) {
            const double bs = side(b.lat, b.lon);
            if (bs * s < 0.0 || !(std::fabs(bs) > band)) continue;
            const double toIsect = geo::FlatDistanceNm(b.lat, b.lon, c.isectLat, c.isectLon, b.lat);
            if (k > 0 && geo::FlatDistanceNm(b.lat, b.lon, list[k - 1].isectLat, list[k - 1].isectLon, b.lat) < toIsect)
                continue;
            double toGuide = 1e9;
            int nearestGuide = -1;
            for (int g = searchStart; g < guideCount; ++g) {
                const double d = geo::FlatDistanceNm(b.lat, b.lon, taxiGuide[g].lat, taxiGuide[g].lon, b.lat);
                if (d < toGuide) {
                    toGuide = d;
                    nearestGuide = g;
                }
            }
            if (!(toGuide < 0.081) || nearestGuide > meetingGuide) continue;
            const double score = 0.25 * toIsect + toGuide;
            if (!found || score < bestScore) {
                found = true;
                bestScore = score;
                barLat = b.lat;
                barLon = b.lon;
            }
        }
        int guideIndex = -1;
        double nearest = 0.0;
        for (int g = searchStart; g <= meetingGuide; ++g) {
            const auto& p = taxiGuide[g];
            const double ps = side(p.lat, p.lon);
            if (ps * s < 0.0 || !(std::fabs(ps) > band)) continue;
            if (!(geo::FlatDistanceNm(p.lat, p.lon, c.isectLat, c.isectLon, p.lat) <= 0.2)) continue;
            const double d = geo::FlatDistanceNm(p.lat, p.lon, barLat, barLon, p.lat);
            if (guideIndex < 0 || d < nearest) {
                guideIndex = g;
                nearest = d;
            }
        }
        c.holdShortLat = barLat;
        c.holdShortLon = barLon;
        c.guideIndex = guideIndex;
    }
}

// After an entry onto the departure runway that is cleared with a ready report, together with
// the runways crossed from its bar onto it, the route may meet one of those runways again on
// its way to the ready point (a line that comes off the runway's edge onto the one cleared
// across, as where the two meet by the threshold). Its stop would lie on the departure
// runway, within its reach, where the aircraft on its way to the ready point can hold short
// of nothing, nor report the entry done: the lights would end there with nothing to ask for.
// The clearance already names that runway; the meeting is left out, and the ready report
// at the holding point covers the rest.
void DropMeetingsClearedWithTheEntry(pilot* flight) {
    auto& list = flight->runwayCrossings;
    const int guideCount = static_cast<int>(taxiGuide.size());
    for (int first = 0; first < static_cast<int>(list.size());) {
        const int end = RunwayCrossing_SharedBarEnd(flight, first);
        if (end <= first) break;
        const Crossing& entry = list[static_cast<std::size_t>(end - 1)];
        if (end - first < 2 || !entry.isTakeoffRunwayEntry ||
            TaxiPathfinding_ClassifyTakeoffRunwayEntry(flight, entry) != 1) {
            first = end;
            continue;
        }
        const auto named = [&](const Crossing& c) {
            for (int k = first; k < end - 1; ++k)
                if (list[static_cast<std::size_t>(k)].name == c.name ||
                    SameEnd(list[static_cast<std::size_t>(k)].name, Reciprocal(c.name.c_str())))
                    return true;
            return false;
        };
        const auto stopOnEntry = [&](const Crossing& c) {
            if (c.guideIndex < 0 || c.guideIndex >= guideCount) return false;
            const pilot::linePoint& stop = taxiGuide[static_cast<std::size_t>(c.guideIndex)];
            const double cosRef = geo::CosDeg(stop.lat);
            return std::fabs(
                       OffsetsFrom(stop.lat, stop.lon, entry.centerLat, entry.centerLon, entry.runwayHeading, cosRef)
                           .perp) <= kRunwayCrossingVacatedNm;
        };
        int k = end;
        while (k < static_cast<int>(list.size()) && !list[static_cast<std::size_t>(k)].isTakeoffRunwayEntry &&
               named(list[static_cast<std::size_t>(k)]) && stopOnEntry(list[static_cast<std::size_t>(k)]))
            ++k;
        list.erase(list.begin() + end, list.begin() + k);
        first = end;
    }
}

// A crossing with no hold line to stop at, whose stop is the route's point just outside the
// runway's band, and whose segment comes into the band without reaching the centre line (a
// route that comes onto the runway's side and runs on along it before it goes across to the
// far side) meets the centre line farther on: its intersection, round which the hold-short
// monitor calls a crossing without clearance, is where the route first reaches the centre
// line while it stays in the band. Left at the band's edge it would lie a few tens of metres
// from the stop, and an aircraft turning round towards that stop could pass within its
// reach. A stop at a hold line lies well clear of that reach; a route that runs along the
// runway and leaves it to the side it came from, and take-off entries (their ready point is
// measured from it), keep theirs.
void MoveIntersectionsOntoCentreLines(pilot* flight) {
    if (flight == nullptr) return;
    const auto& pts = flight->taxiPoints;
    const auto& ends = flight->departureAirport.runways;
    constexpr double kOnCentreLineNm = 0.001;
    for (Crossing& c : flight->runwayCrossings) {
        if (c.isTakeoffRunwayEntry || c.routeIndex < 0 || c.routeIndex + 1 >= static_cast<int>(pts.size())) continue;
        const pilot::linePoint& from = pts[static_cast<std::size_t>(c.routeIndex)];
        if (c.holdShortLat != from.lat || c.holdShortLon != from.lon) continue;  // a hold line's bar
        double band = kRunwayBandNm;
        for (const auto& end : ends)
            if (c.name == end.name) band = RunwayBandNm(end);
        const double cosRef = geo::CosDeg(c.centerLat);
        const auto perpOf = [&](double lat, double lon) {
            return OffsetsFrom(lat, lon, c.centerLat, c.centerLon, c.runwayHeading, cosRef).perp;
        };
        const double at = perpOf(c.isectLat, c.isectLon);
        if (!(std::fabs(at) > kOnCentreLineNm) || !(std::fabs(at) <= band)) continue;
        // The first route point clear of the band after j lies on the far side.
        const auto goesAcross = [&](std::size_t j) {
            for (; j < pts.size(); ++j) {
                const double side = perpOf(pts[j].lat, pts[j].lon);
                if (std::fabs(side) > band) return side * at < 0.0;
            }
            return false;
        };
        double lastLat = c.isectLat, lastLon = c.isectLon, last = at;
        for (std::size_t j = static_cast<std::size_t>(c.routeIndex) + 2; j < pts.size(); ++j) {
            const double next = perpOf(pts[j].lat, pts[j].lon);
            if (next * last <= 0.0 || std::fabs(next) <= kOnCentreLineNm) {
                if (!goesAcross(j)) break;
                const double t = std::fabs(last - next) > 1e-12 ? std::clamp(last / (last - next), 0.0, 1.0) : 1.0;
                c.isectLat = lastLat + t * (pts[j].lat - lastLat);
                c.isectLon = lastLon + t * (pts[j].lon - lastLon);
                break;
            }
            if (!(std::fabs(next) <= band)) break;  // off the runway again on the side it came from
            lastLat = pts[j].lat;
            lastLon = pts[j].lon;
            last = next;
        }
    }
}

// The crossings of the route; takesOffHere tells whether the runway the departure runway slot
// names is one the flight takes off from (false on the way in from the runway landed on).
void DetectCrossings(pilot* flight, bool takesOffHere) {
    if (flight == nullptr) return;
    auto& list = flight->runwayCrossings;
    list.clear();
    flight->currentCrossingIndex = -1;
    if (flight->clearedToTakeOff == 1 && !flight->HandoffTorreComunicato) return;
    const auto& pts = flight->taxiPoints;
    if (pts.size() < 2) return;
    const auto& ends = flight->departureAirport.runways;
    const double cosRef = geo::CosDeg(pts[0].lat);

    for (std::size_t i = 1; i < pts.size(); ++i) {
        const auto& a = pts[i - 1];
        const auto& b = pts[i];
        for (std::size_t e = 0; e < ends.size(); ++e) {
            const auto& end = ends[e];
            const Offsets pa = OffsetsFrom(a.lat, a.lon, end.lat, end.lon, end.heading, cosRef);
            const Offsets pb = OffsetsFrom(b.lat, b.lon, end.lat, end.lon, end.heading, cosRef);
            if (std::fabs(pa.perp) > 0.065 && std::fabs(pb.perp) > 0.065 && pa.perp * pb.perp > 0.0) continue;
            const double length = RunwayLengthNm(flight->departureAirport, static_cast<int>(e));
            const double lo = std::min(pa.along, pb.along), hi = std::max(pa.along, pb.along);
            if (length > 0.0) {
                if (hi < -1.0 || lo > length + 1.0) continue;
            } else if (hi < -0.27 || lo > 3.24) {
                continue;
            }
            const double band = RunwayBandNm(end);
            const bool entry = std::fabs(pa.perp) > band && std::fabs(pb.perp) <= band;
            // A route that comes onto a wide runway's pavement and leaves it again without
            // reaching the band still puts the aircraft on the runway: it meets it where it
            // comes on, a crossing even of the departure runway, which it leaves again.
            const double edge = PavementHalfWidthNm(end);
            const bool overTheEdge = !entry && edge > band && std::fabs(pa.perp) > edge && std::fabs(pb.perp) <= edge &&
                                     pa.perp * pb.perp > 0.0 &&
                                     OnlyOverThePavementsEdge(pts, i, end, band, edge, pa.perp, cosRef);
            // A segment in line with the runway that comes onto it over this end (a taxi line
            // painted along a runway, coming on from beyond its end) enters it at the threshold:
            // it neither crosses the centre line nor comes in from the side. The departure
            // runway's own entry over its threshold is left to the take-off clearance, as
            // before; one over its far end, from which the route back-tracks the runway's
            // length to within the ready point's reach of the threshold, is an entry well down
            // it, cleared with a ready report.
            const bool inLineOverTheEnd = length > 0.0 && std::fabs(pa.perp) <= band && std::fabs(pb.perp) <= band &&
                                          pa.along < -kOverTheEndNm && pb.along >= -kOverTheEndNm &&
                                          pb.along <= length + kOverTheEndNm;
            const bool takeoffRunway = takesOffHere && IsTakeoff(flight, end.name);
            const bool overTheEnd =
                inLineOverTheEnd && (!takeoffRunway || (std::strcmp(end.name, flight->departureRunway) != 0 &&
                                                        BackTracksToReadyPoint(flight, i, end, band)));
            if (!entry && !overTheEnd && !overTheEdge && pa.perp * pb.perp > 0.0) continue;

            std::string name = end.name;
            if (IsTakeoff(flight, name)) name = flight->departureRunway;
            const std::string other = Reciprocal(name.c_str());
            // A segment that starts on this runway continues a meeting already recorded (or
            // runs along the runway after entering it); the same segment seen through the
            // runway's other end is the same meeting. A later, separate meeting with the
            // same runway is a crossing of its own.
            if (!overTheEnd && std::fabs(pa.perp) <= band && pa.along >= -0.27 &&
                (length <= 0.0 || pa.along <= length + kOverTheEndNm))
                continue;
            bool seen = false;
            for (const Crossing& c : list)
                if (c.routeIndex == static_cast<int>(i) - 1 && (c.name == name || SameEnd(c.name, other))) seen = true;
            if (seen) continue;

            const double dPerp = (pb.perp - pa.perp) / 60.0;
            double t = 0.5;
            if (overTheEnd)
                t = std::clamp(-pa.along / (pb.along - pa.along), 0.0, 1.0);
            else if (overTheEdge)
                t = 1.0;
            else if (std::fabs(dPerp) >= 1e-12)
                t = std::clamp(-(pa.perp / 60.0) / dPerp, 0.0, 1.0);
            double iLat = a.lat + t * (b.lat - a.lat);
            double iLon = a.lon + t * (b.lon - a.lon);
            // A crossing whose route came onto a wide runway's pavement on the legs before
            // meets the runway where it came on: the aircraft holds short of it off the
            // pavement, not at the point on its edge the leg into the band starts from.
            int cameOn = -1;
            if (entry && !takeoffRunway && edge > band)
                cameOn = CameOntoThePavementAt(pts, i - 1, end, band, edge, cosRef);
            if (cameOn >= 0) {
                iLat = pts[static_cast<std::size_t>(cameOn) + 1].lat;
                iLon = pts[static_cast<std::size_t>(cameOn) + 1].lon;
            }
            if (length > 0.0) {
                const double along = OffsetsFrom(iLat, iLon, end.lat, end.lon, end.heading, cosRef).along;
                if (along < -kOverTheEndNm || along > length + kOverTheEndNm) continue;
            }
            // Each end measures the centre line from its own threshold, so near the runway's
            // edge one end can see a segment enter while the other sees the next segment cross:
            // one meeting found twice, a few metres apart. A true second meeting with the same
            // runway lies far from the first, or, for a runway other than the one taken off
            // from (whose later meetings its own classification below and the line-up cover;
            // on the way in, the runway landed on is one like any other), follows a stretch of
            // the route clear of the runway (off it to one side and back).
            bool sameMeeting = false;
            for (const Crossing& c : list)
                if ((c.name == name || c.name == other) &&
                    geo::FlatDistanceNm(c.isectLat, c.isectLon, iLat, iLon, iLat) < kSameMeetingNm &&
                    (takeoffRunway || !ClearOfTheRunwayBetween(pts, c.routeIndex, i, end, band, cosRef)))
                    sameMeeting = true;
            if (sameMeeting) continue;
            Crossing c;
            c.name = name;
            c.routeIndex = cameOn >= 0 ? cameOn : static_cast<int>(i) - 1;
            c.centerLat = end.lat;
            c.centerLon = end.lon;
            c.runwayHeading = end.heading;
            c.isectLat = iLat;
            c.isectLon = iLon;
            c.isTakeoffRunwayEntry = takeoffRunway && !overTheEdge;
            if (c.isTakeoffRunwayEntry && flight->RunwayDeparture.name[0] != '\0' &&
                geo::FlatDistanceNm(iLat, iLon, flight->RunwayDeparture.lat, flight->RunwayDeparture.lon, iLat) <=
                    kNearThresholdNm &&
                GoesOnAcross(pts, i, end, pa, band, cosRef))
                c.isTakeoffRunwayEntry = false;
            list.push_back(c);
        }
    }
    const auto inRouteOrder = [flight](const Crossing& x, const Crossing& y) {
        return RouteKey(flight, x) < RouteKey(flight, y);
    };
    std::stable_sort(list.begin(), list.end(), inRouteOrder);
    ClassifyDepartureRunwayLeftAndEnteredAgain(flight);
    ClassifyDepartureRunwayPassesAcross(flight);
    std::stable_sort(list.begin(), list.end(), inRouteOrder);
    DropEntriesOffAnotherRunway(flight);
    if (!list.empty() && !taxiGuide.empty()) {
        MapHoldShortBars(flight);
        DropMeetingsClearedWithTheEntry(flight);
        flight->currentCrossingIndex = 0;
        list[0].approachConf = true;
    }
    MoveIntersectionsOntoCentreLines(flight);
}

}  // namespace

void DetectRunwayCrossings(pilot* flight) { DetectCrossings(flight, true); }

void DetectRunwayCrossingsOnTheWayIn(pilot* flight) { DetectCrossings(flight, false); }

int TaxiPathfinding_ClassifyTakeoffRunwayEntry(const pilot* flight, const pilot::runwayCrossing& c) {
    if (flight == nullptr || !c.isTakeoffRunwayEntry || flight->RunwayDeparture.name[0] == '\0') return 0;
    const double d = geo::FlatDistanceNm(c.isectLat, c.isectLon, flight->RunwayDeparture.lat,
                                         flight->RunwayDeparture.lon, c.isectLat);
    double along = 0.0;
    const int n = static_cast<int>(taxiGuide.size());
    if (n >= 2) {
        const double cosRef = geo::CosDeg(c.centerLat);
        const double h = c.runwayHeading * kDegToRad;
        for (int g = std::max(c.guideIndex, 0); g + 1 < n; ++g) {
            const auto& p = taxiGuide[g];
            const auto& q = taxiGuide[g + 1];
            const double midLat = 0.5 * (p.lat + q.lat), midLon = 0.5 * (p.lon + q.lon);
            if (std::fabs(OffsetsFrom(midLat, midLon, c.centerLat, c.centerLon, c.runwayHeading, cosRef).perp) > 0.025)
                continue;
            const geo::FlatOffset leg = geo::FlatOffsetScaled(p.lat, p.lon, q.lat, q.lon, cosRef, geo::kNmPerDegree);
            const double len = geo::FlatLength(leg);
            if (len < 0.0001) continue;
            const double cosAngle = (leg.north * std::cos(h) + leg.east * std::sin(h)) / len;
            if (std::fabs(cosAngle) < 0.7) continue;
            along += len;
        }
    }
    return (d > 0.1 || along > 0.03) ? 1 : 0;
}

bool TaxiPathfinding_TakeoffRunwayEntryReportsReady(pilot* flight, const pilot::runwayCrossing& crossing) {
    return TaxiPathfinding_ClassifyTakeoffRunwayEntry(flight, crossing) == 1;
}

bool TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(pilot* flight, const pilot::runwayCrossing& crossing) {
    return TaxiPathfinding_TakeoffRunwayEntryReportsReady(flight, crossing);
}

bool TaxiPathfinding_TakeoffRunwayEntryReportsVacatedAtPad(pilot*, const pilot::runwayCrossing&) { return false; }

bool TaxiPathfinding_HasCompletedTakeoffRunwayEntry(const pilot* flight) {
    if (flight == nullptr) return false;
    for (const auto& c : flight->runwayCrossings)
        if (c.vacatedReported && TaxiPathfinding_ClassifyTakeoffRunwayEntry(flight, c) == 1) return true;
    return false;
}

namespace {

// A route's end this near the departure runway's centre line (nm) lies on the runway, and
// the aircraft within this of it (nm) has reached it.
constexpr double kOnDepartureRunwayNm = 0.014;
constexpr double kIntersectionReadyRadiusNm = 0.01;

// The current crossing when it is a cleared ready-report entry not yet completed and the
// aircraft is within the radius of its ready point; null otherwise. Runways crossed from the
// entry's bar onto it are current with it: the entry is the last of them.
pilot::runwayCrossing* ReadyEntryAtReadyPoint(pilot* f) {
    if (f == nullptr) return nullptr;
    const int k = f->currentCrossingIndex;
    if (k < 0 || k >= static_cast<int>(f->runwayCrossings.size())) return nullptr;
    pilot::runwayCrossing& c = f->runwayCrossings[RunwayCrossing_SharedBarEnd(f, k) - 1];
    if (!c.crossingCleared || c.vacatedReported || f->RunwayDeparture.name[0] == '\0') return nullptr;
    if (!TaxiPathfinding_TakeoffRunwayEntryReportsReady(f, c)) return nullptr;
    double lat = f->RunwayDeparture.lat, lon = f->RunwayDeparture.lon;
    double radius = holdingPointRadius > 0.0f ? holdingPointRadius : 0.1;
    if (!f->taxiPoints.empty() && f->taxiPoints.back().name == "TURNPAD") {
        lat = f->taxiPoints.back().lat;
        lon = f->taxiPoints.back().lon;
        radius = 0.0035;
    } else if (TaxiPathfinding_AtIntersectionDepartureEnd(f)) {
        return &c;
    }
    return TaxiDistanceNm(f->lat, f->lon, lat, lon) <= radius ? &c : nullptr;
}

}  // namespace

bool TaxiPathfinding_AtIntersectionDepartureEnd(const pilot* f) {
    if (f == nullptr || f->taxiPoints.empty() || f->RunwayDeparture.name[0] == '\0') return false;
    const pilot::linePoint& end = f->taxiPoints.back();
    const double radius = holdingPointRadius > 0.0f ? holdingPointRadius : 0.1;
    const double lat = f->RunwayDeparture.lat, lon = f->RunwayDeparture.lon;
    if (TaxiDistanceNm(end.lat, end.lon, lat, lon) <= radius) return false;  // the threshold serves
    const double h = f->RunwayDeparture.heading * geo::kDegToRad;
    const double perp = ((end.lat - lat) * std::sin(h) - (end.lon - lon) * geo::CosDeg(lat) * std::cos(h)) * 60.0;
    if (!(std::fabs(perp) <= kOnDepartureRunwayNm)) return false;
    return TaxiDistanceNm(f->lat, f->lon, end.lat, end.lon) <= kIntersectionReadyRadiusNm;
}

bool TaxiPathfinding_CheckTakeoffRunwayEntryReadyPoint(pilot* f) {
    if (ReadyEntryAtReadyPoint(f) == nullptr) return false;
    f->isOnHoldingPoint = 1;
    f->isPBApproved = 1;
    f->isTaxiingApproved = 1;
    TaxiPathfinding_CompleteTakeoffRunwayEntryAtReadyPoint(f);
    return true;
}

void TaxiPathfinding_CompleteTakeoffRunwayEntryAtReadyPoint(pilot* f) {
    pilot::runwayCrossing* c = ReadyEntryAtReadyPoint(f);
    if (c == nullptr) return;
    auto& list = f->runwayCrossings;
    // The entry and the runways crossed onto it from its bar are done with.
    const int next = RunwayCrossing_SharedBarEnd(f, f->currentCrossingIndex);
    for (int k = f->currentCrossingIndex; k < next; ++k) list[k].vacatedReported = true;
    if (next < static_cast<int>(list.size())) {
        f->currentCrossingIndex = next;
        list[next].approachConf = false;
        list[next].holdShortReached = false;
        list[next].dialogShown = false;
        list[next].crossingCleared = false;
    } else {
        f->currentCrossingIndex = -1;
    }
    const double tower = f->departureAirport.towerFrequency;
    if (tower == 0.0) return;
    SafeDestroyDialogControl();
    RadioBox_EraseActionEntries();
    dialogIsOpen = 0;
    if (f->actualFrequency != tower) {
        if (f->isRadioBusy == 0 && pipeline.isEmpty() && !pipeline.isWaitingForConfirm() && readbackWinIsOpen == 0) {
            HandOverTower(f);
        } else {
            f->frequenzaObiettivoHandoffOnly = tower;
            f->nextFrequencyName = "TOWER";
            DialogReconciler_ForceReeval();
        }
    } else {
        f->frequenzaObiettivoHandoffOnly = 0.0;
        f->nextFrequencyName.clear();
        DialogReconciler_ForceReeval();
    }
}

bool RunwayCrossing_LeadsOntoDepartureRunway(const pilot* flight, const pilot::runwayCrossing& crossing) {
    return flight != nullptr && LeadsOntoDepartureRunway(flight, crossing);
}

bool RunwayCrossing_EntryBackTracks(const pilot* flight, const pilot::runwayCrossing& crossing) {
    if (flight == nullptr || !crossing.isTakeoffRunwayEntry || flight->RunwayDeparture.name[0] == '\0') return false;
    if (crossing.routeIndex < 0) return false;
    if (!(geo::FlatDistanceNm(crossing.isectLat, crossing.isectLon, flight->RunwayDeparture.lat,
                              flight->RunwayDeparture.lon, crossing.isectLat) > ReadyRadiusNm()))
        return false;
    for (const auto& end : flight->departureAirport.runways)
        if (IsTakeoff(flight, end.name))
            return BackTracksToReadyPoint(flight, static_cast<std::size_t>(crossing.routeIndex) + 1, end,
                                          RunwayBandNm(end));
    return false;
}
