/*
 * Measures live traffic against one runway of the departure airport and picks the aircraft that
 * matters to the own flight. The conflict check and the search for a rolling departure both start
 * by building the runway's geometry and give up if that fails. They then read the traffic once and
 * place each candidate along and across the centre line. The conflict check judges each aircraft
 * from both runway ends and keeps the lowest priority number. Its time margin comes from the taxi
 * guide still ahead, unless the caller supplies the seconds. Lengths along the runway are in
 * degrees of latitude, while offsets from the centre line are in metres.
 */
#include "atc/RunwayTraffic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "base/FixedText.h"
#include "base/GeoConstants.h"
#include "base/Pilot.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiRecords.h"
#include "taxi/TaxiRoute.h"

namespace {

constexpr double kRunwayMarginDeg = 0.00045;         // about 50 m beyond each threshold
constexpr double kBeyondFarEndDeg = 1.0 / 120.0;     // half a mile past the far end
constexpr double kCrossTrackWatchM = 300.0;          // farther aside is not runway traffic
constexpr double kCrossTrackOnRunwayM = 50.0;        // on the runway itself
constexpr double kMaxWatchAboveFieldFt = 5000.0;     // higher traffic is not looked at
constexpr double kMaxWatchBeforeThresholdNm = 10.0;  // farther out is not looked at
// Every search starts from this value and replaces it only with a lower one, so an aircraft
// without a finding can never win.
constexpr float kNoPriority = 9999.0f;

// The ground speed in knots from the simulator's metres a second.
double knots(float metresPerSecond) { return metresPerSecond * geo::kMetresPerSecondToKnots; }

// Heading difference folded into 0..180.
double headingDifference(double a, double b) {
    // The fold keeps headings either side of north close together: 350 and 10 differ by 340, which
    // becomes 20.
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// The runway end of that name: the departure slot when it carries the name, else the
// airport's list. False when there is none.
bool findThreshold(const pilot* flight, const char* designator, double* lat, double* lon, double* heading) {
    const pilot::runwayInfo& slot = flight->RunwayDeparture;
    // The slot wins over the airport's list when both carry the name, so its coordinates and
    // heading are the ones used.
    if (std::strcmp(slot.name, designator) == 0) {
        *lat = slot.lat, *lon = slot.lon, *heading = slot.heading;
        return true;
    }
    for (const Parser::runway& r : flight->departureAirport.runways)
        if (std::strcmp(r.name, designator) == 0) {
            *lat = r.lat, *lon = r.lon, *heading = r.heading;
            return true;
        }
    return false;
}

// Along-track (degrees) and cross-track (metres) position of a point from a threshold.
struct Track {
    // Negative before the threshold, positive past it; same unit as the runway length, so the two
    // compare directly.
    double along;
    // Absolute value, so the side of the centre line is lost.
    double crossM;
};
Track trackFrom(double lat, double lon, double thrLat, double thrLon, double heading, double cosine) {
    const double h = heading * geo::kDegToRad;
    const double dLat = lat - thrLat;
    const double dLon = (lon - thrLon) * cosine;
    // Rotates the north and east offsets into the runway's direction. With heading 90 the cosine
    // is 0 and the sine 1, so along is simply the eastward offset and cross the northward one.
    return {std::cos(h) * dLat + std::sin(h) * dLon,
            std::fabs(std::cos(h) * dLon - std::sin(h) * dLat) * geo::kNmPerDegree * geo::kMetresPerNm};
}

// One conflict found, with the priority that ranks it (lower first).
struct Found {
    // Points into the caller's traffic list, which must outlive this record.
    const LiveFlight* traffic = nullptr;
    float rangeNm = 0.0f;
    const char* reason = "";
    float priority = kNoPriority;
};

// What one aircraft means for one direction of the runway; priority kNoPriority for nothing.
Found examine(const LiveFlight& t, double thrLat, double thrLon, double heading, double length, double cosine,
              double field, float ownSeconds, bool holdActive) {
    Found f;
    const Track tr = trackFrom(t.lat, t.lon, thrLat, thrLon, heading, cosine);
    // One degree of latitude is a fixed number of nautical miles, so v is the signed distance from
    // the threshold, negative on approach.
    const double v = tr.along * geo::kNmPerDegree;
    if (tr.crossM > kCrossTrackWatchM || v < -kMaxWatchBeforeThresholdNm ||
        tr.along > length + kRunwayMarginDeg + kBeyondFarEndDeg)
        return f;
    const bool alongRunway = tr.along >= -kRunwayMarginDeg && tr.along <= length + kRunwayMarginDeg;
    const double above = t.altitudeFt - field;
    const double d = std::fabs(v);
    float eta = 0.0f;
    bool byEta = false;
    if (t.onGround) {
        // The 300 m watch band is too wide for aircraft on the ground: one on a parallel taxiway
        // would count, so they must be within 50 m of the centre line.
        if (!alongRunway || tr.crossM > kCrossTrackOnRunwayM) return f;
        f.reason = t.groundSpeedKt > 20.0f ? "landing-roll" : "runway-occupied";
    } else if (v < 0.0) {
        // The 30 kt floor avoids dividing by zero and caps the time for very slow traffic: 2 nm
        // gives at most 240 seconds.
        eta = static_cast<float>(d / std::max(static_cast<double>(t.groundSpeedKt), 30.0) * 3600.0);
        if (d <= 1.5 && above < 1500.0)
            f.reason = "go-around-risk";
        else if (d <= 2.0)
            f.reason = "short-final";
        else if (t.verticalSpeedFpm < -100.0f)
            byEta = true;
        else
            return f;
    } else {
        // Airborne past the threshold, the aircraft counts only while low and within 1.5 nm of it.
        // Its eta stays 0, so it ranks level with traffic on the ground.
        if (!(d <= 1.5 && above < 1500.0)) return f;
        f.reason = "go-around-risk";
    }
    if (byEta) {
        // With 45 own seconds the limit is 75, or 60 when a hold is active. An arrival descending
        // 3 nm out at 150 kt needs 72 seconds, so it conflicts in the first case and not in the
        // second.
        if (eta > ownSeconds + (holdActive ? 15.0f : 30.0f)) return f;
        f.reason = holdActive ? "hold-resume-final" : "eta-conflict";
        // The offset ranks these arrivals behind all closer findings, whose priority is at most
        // 240 seconds: the 72 second arrival gets 1072.
        f.priority = eta + 1000.0f;
    } else {
        f.priority = eta;
    }
    f.traffic = &t;
    f.rangeNm = v < 0.0 ? static_cast<float>(d) : 0.0f;
    return f;
}

// Callers may pass null for results they don't want. Clearing comes before any early return, so a
// failed check never leaves an old callsign or reason behind.
void clearResult(char* callsign, float* rangeNm, char* reason) {
    if (callsign) callsign[0] = '\0';
    if (rangeNm) *rangeNm = 0.0f;
    if (reason) reason[0] = '\0';
}

// Flat-earth position in nm east and north of a reference point.
struct Flat {
    double x, y;
};
Flat flatNm(double lat, double lon, double refLat, double refLon) {
    return {(lon - refLon) * geo::kNmPerDegree * std::cos(refLat * geo::kDegToRad), (lat - refLat) * geo::kNmPerDegree};
}

// Guide distance still to go, in nm, from the aircraft to the end of the guide.
double remainingGuideNm(const pilot* flight) {
    // The guide must not be empty, because the code below indexes the point after the best leg;
    // the caller checks this first.
    const auto& g = taxiGuide;
    if (g.size() == 1) return TaxiDistanceNm(flight->lat, flight->lon, g[0].lat, g[0].lon);
    std::size_t best = 0;
    double bestDist = 1e18, bestFraction = 0.0;
    for (std::size_t i = 0; i + 1 < g.size(); ++i) {
        // Taking the aircraft as the reference puts it at the origin, so the nearest point of a
        // leg is the one closest to (0, 0).
        const Flat a = flatNm(g[i].lat, g[i].lon, flight->lat, flight->lon);
        const Flat b = flatNm(g[i + 1].lat, g[i + 1].lon, flight->lat, flight->lon);
        const double sx = b.x - a.x, sy = b.y - a.y, len2 = sx * sx + sy * sy;
        // Projects the origin onto the leg as a fraction of its length. A leg of zero length gets
        // 0 instead of a division by zero, and the clamp keeps the point between the leg's ends.
        double t = len2 > 0.0 ? -(a.x * sx + a.y * sy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double px = a.x + t * sx, py = a.y + t * sy;
        const double dist = std::sqrt(px * px + py * py);
        if (dist < bestDist) bestDist = dist, best = i, bestFraction = t;
    }
    double remaining = 0.0;
    const bool continues = best + 2 < g.size();
    // At more than 98 percent of a leg its end point counts as reached and is left out, unless it
    // is the last point of the guide.
    if (!(bestFraction > 0.98 && continues))
        remaining += TaxiDistanceNm(flight->lat, flight->lon, g[best + 1].lat, g[best + 1].lon);
    for (std::size_t i = best + 1; i + 1 < g.size(); ++i)
        remaining += TaxiDistanceNm(g[i].lat, g[i].lon, g[i + 1].lat, g[i + 1].lon);
    return remaining;
}

}  // namespace

float RunwayTraffic_OwnOccupancySeconds(const pilot* flight) {
    constexpr float kDefault = 45.0f;
    if (taxiGuide.empty()) return kDefault;
    const double distance = remainingGuideNm(flight);
    // Written as a negation so that a distance that is not a number also gets the default.
    if (!(distance > 0.001)) return kDefault;
    const double g = knots(flight->speed);
    // A standing aircraft is assumed to taxi at 18 kt; a moving one is held between 16 and 22.
    // With 0.2 nm to go at 10 kt, 16 is used and the result is 45 seconds.
    const double s = g <= 1.0 ? 18.0 : g < 22.0 ? std::max(g, 16.0) : 22.0;
    return static_cast<float>(std::max(distance / s * 3600.0, 25.0));
}

int RunwayTraffic_FindOppositeEnd(const Parser& airport, const char* designator, float heading) {
    if (designator == nullptr || designator[0] == '\0') return -1;
    const std::string reciprocal = VK::TaxiPath::detail::ReciprocalRunwayDesignator(designator);
    const auto& ends = airport.runways;
    for (std::size_t i = 0; i < ends.size(); ++i)
        if (!reciprocal.empty() && VK::TaxiPath::detail::SameRunwayDesignator(reciprocal.c_str(), ends[i].name))
            return static_cast<int>(i);
    // Fallback by heading: 350 gives 530, folded to 170. The end itself is skipped, and the
    // starting difference of 5 serves as the limit, so an end exactly 5 degrees off is not taken.
    const double wanted = std::fmod(heading + 180.0, 360.0);
    int best = -1;
    double bestDiff = 5.0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (std::strcmp(ends[i].name, designator) == 0) continue;
        const double diff = headingDifference(ends[i].heading, wanted);
        if (diff < bestDiff) bestDiff = diff, best = static_cast<int>(i);
    }
    return best;
}

bool RunwayTraffic_BuildGeometry(const pilot* flight, const char* designator, RunwayGeometry& out) {
    // Reset first, so a refusal for a bad name or a lacking opposite end leaves the defaults. Only
    // the final length test can return false with the fields filled in.
    out = RunwayGeometry{};
    if (flight == nullptr || designator == nullptr || designator[0] == '\0') return false;
    double lat = 0.0, lon = 0.0, heading = 0.0;
    if (!findThreshold(flight, designator, &lat, &lon, &heading)) return false;
    const int opposite =
        RunwayTraffic_FindOppositeEnd(flight->departureAirport, designator, static_cast<float>(heading));
    if (opposite < 0) return false;
    const Parser::runway& far = flight->departureAirport.runways[static_cast<std::size_t>(opposite)];
    CopyText(out.designator, sizeof out.designator, designator);
    out.thresholdLat = lat, out.thresholdLon = lon, out.heading = heading;
    out.farLat = far.lat, out.farLon = far.lon;
    out.cosine = std::cos(lat * geo::kDegToRad);
    const double dLat = far.lat - lat, dLon = (far.lon - lon) * out.cosine;
    out.length = std::sqrt(dLat * dLat + dLon * dLon);
    const double field = flight->RunwayDeparture.heightft;
    // The height comes from the departure slot whichever runway was asked for; values below -500
    // ft are taken as unset and become 0.
    out.fieldElevationFt = field < -500.0 ? 0.0 : field;
    return out.length > 1e-8;
}

bool RunwayTraffic_Evaluate(pilot* flight, const char* designator, char* callsign, float* rangeNm, bool holdActive,
                            char* reason, float ownSeconds) {
    clearResult(callsign, rangeNm, reason);
    RunwayGeometry rw;
    if (!RunwayTraffic_BuildGeometry(flight, designator, rw)) return false;
    const float own = ownSeconds > 0.0f ? ownSeconds : RunwayTraffic_OwnOccupancySeconds(flight);
    // Held in a local for the whole function, since the best finding points into it until its
    // callsign is copied out.
    const std::vector<LiveFlight> traffic = RunwayTraffic_ReadFlights();
    // The far end's own heading when the airport lists it, else the reciprocal.
    const int opposite =
        RunwayTraffic_FindOppositeEnd(flight->departureAirport, designator, static_cast<float>(rw.heading));
    // The index can't be -1 here: the geometry was built from the same lookup and would have
    // failed.
    const double farHeading = flight->departureAirport.runways[static_cast<std::size_t>(opposite)].heading;
    Found best;
    for (const LiveFlight& t : traffic) {
        if (t.callsign.empty()) continue;
        if (flight->nomeVolo[0] != '\0' && t.callsign == flight->nomeVolo) continue;
        if (t.altitudeFt - rw.fieldElevationFt > kMaxWatchAboveFieldFt) continue;
        // An arrival to the far end lies beyond the watched stretch when seen from this end, so
        // each aircraft is examined from both. On equal priority the earlier finding stays.
        const Found ways[] = {
            examine(t, rw.thresholdLat, rw.thresholdLon, rw.heading, rw.length, rw.cosine, rw.fieldElevationFt, own,
                    holdActive),
            examine(t, rw.farLat, rw.farLon, farHeading, rw.length, rw.cosine, rw.fieldElevationFt, own, holdActive),
        };
        for (const Found& f : ways)
            if (f.priority < best.priority) best = f;
    }
    if (best.traffic == nullptr) return false;
    if (callsign) CopyText(callsign, 16, best.traffic->callsign.c_str());
    if (rangeNm) *rangeNm = best.rangeNm;
    if (reason) CopyText(reason, 24, best.reason);
    return true;
}

bool RunwayTraffic_IsOnRunway(const LiveFlight& t, const RunwayGeometry& rw, bool checkHeading) {
    if (t.altitudeFt - rw.fieldElevationFt > kMaxWatchAboveFieldFt) return false;
    const Track tr = trackFrom(t.lat, t.lon, rw.thresholdLat, rw.thresholdLon, rw.heading, rw.cosine);
    if (tr.along < -kRunwayMarginDeg || tr.along > rw.length + kRunwayMarginDeg) return false;
    if (!t.onGround || tr.crossM > kCrossTrackOnRunwayM) return false;
    // The heading test rejects aircraft crossing the runway or rolling the opposite way.
    return !checkHeading || headingDifference(t.heading, rw.heading) <= 55.0;
}

bool RunwayTraffic_HasDepartureIntent(const LiveFlight& t, const char* designator) {
    constexpr int kTakeoffRoll = 6, kDepartureRole = 1;
    const bool anyRunway = designator == nullptr || designator[0] == '\0';
    for (const VFTIntentSlot& s : RunwayTraffic_ReadIntents()) {
        // Both names go through the shortened comparison, so a callsign longer than 15 characters
        // still matches its cut copy.
        if (!RunwayTraffic_SameCallsign(s.callsign, t.callsign.c_str())) continue;
        if (s.taxiState != kTakeoffRoll || s.runwayRole != kDepartureRole) continue;
        if (anyRunway || s.runway[0] == '\0' || std::strcmp(s.runway, designator) == 0) return true;
    }
    return false;
}

bool RunwayTraffic_FindRollingDeparture(pilot* flight, const char* designator, char* callsign, float* speedKt) {
    if (callsign) callsign[0] = '\0';
    if (speedKt) *speedKt = 0.0f;
    RunwayGeometry rw;
    if (!RunwayTraffic_BuildGeometry(flight, designator, rw)) return false;
    const LiveFlight* fastest = nullptr;
    const std::vector<LiveFlight> traffic = RunwayTraffic_ReadFlights();
    for (const LiveFlight& t : traffic) {
        if (t.callsign.empty()) continue;
        if (flight->nomeVolo[0] != '\0' && RunwayTraffic_SameCallsign(t.callsign.c_str(), flight->nomeVolo)) continue;
        // The speed test comes first, so the intents are not read for slow or parked aircraft.
        if (t.groundSpeedKt < 15.0f || !RunwayTraffic_HasDepartureIntent(t, designator) ||
            !RunwayTraffic_IsOnRunway(t, rw, true))
            continue;
        if (fastest == nullptr || t.groundSpeedKt > fastest->groundSpeedKt) fastest = &t;
    }
    if (fastest == nullptr) return false;
    if (callsign) CopyText(callsign, 16, fastest->callsign.c_str());
    if (speedKt) *speedKt = fastest->groundSpeedKt;
    return true;
}

bool RunwayTraffic_SameCallsign(const char* a, const char* b) {
    // Cuts before stripping, because the cut itself can leave a space at the end. Null becomes an
    // empty text, so null and empty compare equal.
    auto cut = [](const char* s) {
        std::string t = s ? std::string(s).substr(0, 15) : std::string();
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
        return t;
    };
    return cut(a) == cut(b);
}

bool RunwayTraffic_ReasonOnRunway(const char* reason) {
    // These texts must stay identical to the ones the examination assigns to traffic on the
    // ground.
    return reason != nullptr &&
           (std::strcmp(reason, "runway-occupied") == 0 || std::strcmp(reason, "landing-roll") == 0);
}
