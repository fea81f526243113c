#include "base/GeoUtils.h"
#include "base/GeoConstants.h"

#include <cmath>

#include "base/Pilot.h"

namespace {

constexpr double kCoincidentNm = 0.0001;

// Distance and quadrant bearing (true, 0..360) shared by both entry points.
// Returns false for coincident points.
bool FlatDistanceAndBearing(double lat1, double lon1, double lat2, double lon2, double* distanceNm,
                            double* trueBearing) {
    const double deltaLonSigned = WrapLongitudeDelta(lon1, lon2);
    const double deltaLat = std::fabs(lat1 - lat2);
    const double deltaLon = std::fabs(deltaLonSigned);
    const double north = geo::kNmPerDegree * deltaLat;
    const double east = geo::kNmPerDegree * deltaLon * std::cos(0.5 * (lat1 + lat2) * geo::kDegToRadFlat);
    const double distance = std::sqrt(north * north + east * east);
    *distanceNm = distance;
    if (distance < kCoincidentNm) return false;

    // asin arguments stay inside [-1, 1] even with rounding at the boundaries.
    auto safeAsin = [](double x) { return std::asin(x > 1.0 ? 1.0 : (x < -1.0 ? -1.0 : x)); };
    const bool isEast = deltaLonSigned > 0.0;
    const bool isNorth = lat2 > lat1;
    double w;
    if (isEast && isNorth) {
        w = geo::kRadToDeg * safeAsin(east / distance);
    } else if (isEast) {
        w = 90.0 + geo::kRadToDeg * safeAsin(north / distance);
    } else if (!isNorth) {
        w = 180.0 + geo::kRadToDeg * safeAsin(east / distance);
    } else {
        w = 270.0 + geo::kRadToDeg * safeAsin(north / distance);
    }
    *trueBearing = w;
    return true;
}

float ApplyVariation(double trueBearing, const pilot* p) {
    double bearing = (p ? p->magneticVariation : 0.0f) + trueBearing;
    if (bearing < 0.0) bearing += 360.0;
    if (bearing > 360.0) bearing -= 360.0;
    return static_cast<float>(bearing);
}

// Distance and bearing (with the variation) into `out`; false, with both angles 0, when
// the two points coincide.
bool MeasureLeg(double lat1, double lon1, double lat2, double lon2, distanceToCoord* out, const pilot* p) {
    double distance = 0.0;
    double w = 0.0;
    const bool apart = FlatDistanceAndBearing(lat1, lon1, lat2, lon2, &distance, &w);
    out->distance = static_cast<float>(distance);
    if (!apart) {
        out->bearing = 0.0f;
        out->correctedHeading = 0.0f;
        return false;
    }
    out->bearing = ApplyVariation(w, p);
    return true;
}

}  // namespace

double WrapLongitudeDelta(double lon1, double lon2) {
    double d = std::fmod(lon2 - lon1, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

void CalcolaDistanzaCoordinataMini(double lat1, double lon1, double lat2, double lon2, distanceToCoord* out, pilot* p) {
    if (!out) return;
    MeasureLeg(lat1, lon1, lat2, lon2, out, p);
}

void CalcolaDistanzaCoordinata(double lat1, double lon1, double lat2, double lon2, distanceToCoord* out, int applyWind,
                               pilot* p) {
    if (!out || !MeasureLeg(lat1, lon1, lat2, lon2, out, p)) return;
    if (!p) {
        out->correctedHeading = out->bearing >= 360.0f ? out->bearing - 360.0f : out->bearing;
        return;
    }

    // Angle between the wind and the aircraft's nose, 1..360. The wind's direction is true,
    // the heading magnetic: the nose is taken true.
    const int headingWhole = static_cast<int>(TrueHeadingOf(p));
    const int diff = p->windHeading - headingWhole;
    if (diff > 0) {
        p->windAngle = diff;
    } else if (diff == 0) {
        p->windAngle = 360;
    } else {
        p->windAngle = 360 - (headingWhole - p->windHeading);
    }

    const double airspeedKnots = static_cast<double>(p->trueAirSpeed) * geo::kMetresPerSecondToKnots;
    // The crosswind, positive when the wind comes from the right of the course: the
    // correction then turns right, into it. The wind's direction is true, the bearing
    // magnetic (the variation added).
    const double windFrom = static_cast<double>(p->windHeading) + static_cast<double>(p->magneticVariation);
    const double crosswind = p->windSpeed * std::sin((windFrom - out->bearing) * geo::kDegToRad);
    // The one-in-sixty rule: 60 x crosswind / true airspeed, in degrees. No heading holds the
    // course with an airspeed not above the crosswind (parked, or an airspeed that reads
    // nothing): the course itself then, never thousands of degrees.
    p->windCorrection =
        std::fabs(crosswind) < airspeedKnots ? static_cast<float>(60.0 * crosswind / airspeedKnots) : 0.0f;

    double corrected = static_cast<double>(out->bearing) + p->windCorrection;
    corrected = std::fmod(corrected, 360.0);
    if (corrected < 0.0) corrected += 360.0;
    float correctedF = static_cast<float>(corrected);
    if (correctedF >= 360.0f) correctedF = 0.0f;
    out->correctedHeading = correctedF;

    p->windCorrectionActive = applyWind != 0 && p->onGround == 0 && std::fabs(p->windCorrection) > 0.05f;
}

float TrueBearing(double lat1, double lon1, double lat2, double lon2) {
    distanceToCoord d;
    MeasureLeg(lat1, lon1, lat2, lon2, &d, nullptr);
    return d.bearing;
}

float TrueHeadingOf(const pilot* p) {
    if (!p) return 0.0f;
    float h = std::fmod(p->heading - p->magneticVariation, 360.0f);
    if (h < 0.0f) h += 360.0f;
    return h >= 360.0f ? 0.0f : h;
}

float invertiGradi(float heading) {
    const float r = heading - 180.0f;
    if (static_cast<int>(r) < 0) return r + 360.0f;
    return r;
}

bool HeadingInRange(int heading, int from, int to) {
    if (from == 0 && to == 0) return true;
    auto norm = [](int x) { return ((x % 360) + 360) % 360; };
    heading = norm(heading);
    from = norm(from);
    to = norm(to);
    if (from <= to) return from <= heading && heading <= to;
    return heading >= from || heading <= to;
}
