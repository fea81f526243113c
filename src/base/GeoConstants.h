// Geographic and unit constants of the plugin, side by side.
//
// Some quantities have more than one value in use, and each is kept on purpose: the
// results that depend on them (distances, headings, runway and taxi geometry) must stay
// as they are, so a part of the code keeps the value it was built with. The names say
// which is which; pick the one of the part you work in, or the exact one for new code.
#pragma once

namespace geo {

// ---- angles ------------------------------------------------------------------------

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;  // 57.29577951308232
// The flat-earth distance's degrees-to-radians factor for the cosine of the mean latitude:
// 0.01745, not pi / 180. GeoUtils, the runway headings of the airport reader and the route
// geometry use it; the route geometry in single precision.
constexpr double kDegToRadFlat = 0.01745;
constexpr float kDegToRadFlatSingle = 0.01745f;

// ---- distances on the earth --------------------------------------------------------

// Flat-earth nautical miles: 60 nm per degree of latitude.
constexpr double kNmPerDegree = 60.0;
constexpr double kMetresPerNm = 1852.0;
// Metres per degree of latitude, three values in use:
//   - 60 nm of 1852 m (111,120 m): the teleport watch, to match the nautical-mile distances;
//   - 111,320 m, the equatorial degree: the runway-flow geometry;
//   - 111,000 m, rounded: the taxi network's centre-line subdivision.
constexpr double kMetresPerDegreeNm = kNmPerDegree * kMetresPerNm;
constexpr double kMetresPerDegreeEquator = 111320.0;
constexpr double kMetresPerDegreeRounded = 111000.0;

// ---- units -------------------------------------------------------------------------

constexpr double kFeetToMetres = 0.3048;
constexpr double kMetresToFeet = 1.0 / kFeetToMetres;  // 3.280839895...
// The main tick's metres-to-feet factor for altitude and height, rounded to 3.28084.
constexpr float kFeetPerMetreRounded = 3.28084f;
constexpr double kMetresPerSecondToKnots = 1.9438444924406;

}  // namespace geo
