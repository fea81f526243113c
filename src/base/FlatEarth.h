// Flat-earth offsets, distances and bearings between two latitude/longitude points, for the
// taxi routes, the taxi guide and runway tests and the route geometry: north is the
// latitude difference, east the longitude difference scaled by the cosine of a reference
// latitude, both times a number of units per degree (one of the per-degree constants of
// GeoConstants.h: 60 nm, or metres of 111,320, 111,000 or 60 x 1852).
//
// The parts of the plugin that use them do not all measure alike: the reference latitude
// is one end's, the mean of both ends' or a third point's; the longitude difference is
// taken as it is or the short way round; the result is a double or a float. Each variant
// is kept on purpose, as GeoConstants.h keeps its values apart: the routes, guide lines and
// runway tests built on them must stay exactly as they are, so every part keeps the
// variant it was built with, and each function below says which one it is. Every function
// is inline: the taxi searches call them in their inner loops.
//
// GeoUtils.h has the plugin's other flat-earth distance, the navigation one (cosine of the
// mean latitude with the 0.01745 factor, magnetic bearings).
#pragma once

#include <cmath>

#include "base/GeoConstants.h"
#include "base/GeoUtils.h"

namespace geo {

// ---- cosines -----------------------------------------------------------------------

// The cosine of an angle in degrees (pi / 180 to radians): the east scale of a latitude.
inline double CosDeg(double deg) { return std::cos(deg * kDegToRad); }

// The cosine of the mean of two latitudes, (lat1 + lat2) / 2: the east scale of a leg
// measured at its middle (the departure search's edge costs, the turn pad's bridge, the
// guide line's resampling).
inline double CosMeanLat(double lat1, double lat2) { return CosDeg((lat1 + lat2) / 2.0); }

// ---- offsets and distances in any unit ---------------------------------------------

// North and east of one point from another, in the unit of the per-degree factor used.
struct FlatOffset {
    double north = 0.0;
    double east = 0.0;
};

// The offset of `to` from `from` in units of perDegree, the longitude difference (taken as
// it is) scaled by the caller's cosine cosRef.
inline FlatOffset FlatOffsetScaled(double fromLat, double fromLon, double toLat, double toLon, double cosRef,
                                   double perDegree) {
    FlatOffset o;
    o.north = (toLat - fromLat) * perDegree;
    o.east = (toLon - fromLon) * perDegree * cosRef;
    return o;
}

// The offset of `to` from `from` in units of perDegree, the longitude difference taken the
// short way round (WrapLongitudeDelta) and scaled by the cosine of `to`'s latitude: the
// teleport watch's measures of the aircraft (`to`) from a remembered position, and the
// runway watch's offset of the aircraft from a runway point.
inline FlatOffset FlatOffsetWrapped(double fromLat, double fromLon, double toLat, double toLon, double perDegree) {
    FlatOffset o;
    o.north = (toLat - fromLat) * perDegree;
    o.east = WrapLongitudeDelta(fromLon, toLon) * perDegree * CosDeg(toLat);
    return o;
}

// The length of an offset, in its unit.
inline double FlatLength(const FlatOffset& o) { return std::sqrt(o.north * o.north + o.east * o.east); }

// The distance from `from` to `to` in units of perDegree, the east offset scaled by cosRef.
inline double FlatDistanceScaled(double fromLat, double fromLon, double toLat, double toLon, double cosRef,
                                 double perDegree) {
    return FlatLength(FlatOffsetScaled(fromLat, fromLon, toLat, toLon, cosRef, perDegree));
}

// The signed distance of an offset off a line through its origin with true heading
// headingDeg, in the offset's unit: positive to the left of the line looking along the
// heading (north x sin h - east x cos h). The runway watches' side of a centre line.
inline double FlatSignedPerp(const FlatOffset& o, double headingDeg) {
    const double h = headingDeg * kDegToRad;
    return o.north * std::sin(h) - o.east * std::cos(h);
}

// ---- nautical miles ----------------------------------------------------------------

// The distance in nm (60 a degree) from `from` to `to`, the east offset scaled by the
// cosine of refLat: the taxi records' TaxiDistanceNm (refLat the first point's), the
// departure route and the runway crossings (refLat chosen at each call).
inline double FlatDistanceNm(double fromLat, double fromLon, double toLat, double toLon, double refLat) {
    return FlatDistanceScaled(fromLat, fromLon, toLat, toLon, CosDeg(refLat), kNmPerDegree);
}

// The longitude difference in degrees that an eastward distance in nm spans at meanLat:
// the route geometry's destination point. Its cosine takes the single-precision 0.01745
// factor (kDegToRadFlatSingle), not pi / 180.
inline double FlatLongitudeDegOfEastNm(double eastNm, double meanLat) {
    return eastNm / std::cos(meanLat * static_cast<double>(kDegToRadFlatSingle)) / kNmPerDegree;
}

// ---- bearings ----------------------------------------------------------------------

// The bearing from `from` to `to` in degrees, 0..360 (0 due north, 90 due east), the
// longitude difference scaled by cosRef.
inline double FlatBearing(double fromLat, double fromLon, double toLat, double toLon, double cosRef) {
    double deg = std::atan2(cosRef * (toLon - fromLon), toLat - fromLat) * kRadToDeg;
    if (deg < 0.0) deg += 360.0;
    return deg;
}

// ---- the taxi route builder's plane ------------------------------------------------
// Metres of the equatorial degree (111,320) and single-precision results, the cosine of
// the first point's latitude unless the caller gives it (taxi/TaxiPath.h).

// The distance in metres from A to B, the east offset scaled by cosA.
inline float FlatMetresF(double aLat, double aLon, double bLat, double bLon, double cosA) {
    return static_cast<float>(FlatDistanceScaled(aLat, aLon, bLat, bLon, cosA, kMetresPerDegreeEquator));
}

// The distance in metres from A to B, the east offset scaled by the cosine of A's latitude.
inline float FlatMetresF(double aLat, double aLon, double bLat, double bLon) {
    return FlatMetresF(aLat, aLon, bLat, bLon, CosDeg(aLat));
}

// The bearing from A to B in degrees, 0..360, the longitude difference scaled by cosA.
inline float FlatBearingF(double aLat, double aLon, double bLat, double bLon, double cosA) {
    return static_cast<float>(FlatBearing(aLat, aLon, bLat, bLon, cosA));
}

// The bearing from A to B in degrees, 0..360, the longitude difference scaled by the cosine
// of A's latitude.
inline float FlatBearingF(double aLat, double aLon, double bLat, double bLon) {
    return FlatBearingF(aLat, aLon, bLat, bLon, CosDeg(aLat));
}

}  // namespace geo
