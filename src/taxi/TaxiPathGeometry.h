// The flat local plane of the shared taxi path builder: metres from degrees with 111320 m
// per degree of latitude, longitude differences scaled by the cosine of a reference
// latitude (its distances and bearings are base/FlatEarth.h's FlatMetresF and
// FlatBearingF); here the runway end frame, angle differences and the nearest hold-short
// point. Only the builder's own files include this.
#pragma once

#include <algorithm>
#include <cmath>

#include "base/AirportModel.h"
#include "base/FlatEarth.h"
#include "base/GeoConstants.h"

namespace VK {
namespace TaxiPath {
namespace geom {

constexpr double kMetresPerDegree = geo::kMetresPerDegreeEquator;

// An angle difference brought into [-180, 180].
inline float Normalise(float deg) {
    if (!std::isfinite(deg)) return 0.0f;
    if (std::fabs(deg) > 720.0f) deg = std::fmod(deg, 360.0f);  // no endless loop on wild values
    while (deg > 180.0f) deg -= 360.0f;
    while (deg < -180.0f) deg += 360.0f;
    return deg;
}

// A runway end's frame, set up once and applied to many points: along and cross in metres
// from the threshold, cross positive to the right of the runway direction.
struct EndFrame {
    double lat = 0.0, lon = 0.0;  // threshold
    double eastScale = 0.0;       // metres per degree of longitude at the threshold
    double cosH = 1.0, sinH = 0.0;

    EndFrame() = default;
    EndFrame(double thresholdLat, double thresholdLon, double headingDeg)
        : lat(thresholdLat),
          lon(thresholdLon),
          eastScale(kMetresPerDegree * geo::CosDeg(thresholdLat)),
          cosH(std::cos(headingDeg * geo::kDegToRad)),
          sinH(std::sin(headingDeg * geo::kDegToRad)) {}

    void Project(double pLat, double pLon, float* along, float* cross) const {
        const double north = (pLat - lat) * kMetresPerDegree;
        const double east = (pLon - lon) * eastScale;
        *along = static_cast<float>(north * cosH + east * sinH);
        *cross = static_cast<float>(east * cosH - north * sinH);
    }
    // The point at (along, cross); the threshold itself where the longitude scale vanishes.
    void Place(double along, double cross, double* pLat, double* pLon) const {
        const double cosLat = geo::CosDeg(lat);
        if (std::fabs(cosLat) < 1e-6) {
            *pLat = lat;
            *pLon = lon;
            return;
        }
        const double north = along * cosH - cross * sinH;
        const double east = cross * cosH + along * sinH;
        *pLat = lat + north / kMetresPerDegree;
        *pLon = lon + east / (kMetresPerDegree * cosLat);
    }
};

// Distance in metres from a point to the nearest hold-short point of the model (reference
// latitude the point's); the largest float when the model has none.
inline float NearestHoldShortM(const Parser& airport, double lat, double lon) {
    float best = 3.4e38f;
    for (const Parser::holdShortPoint& h : airport.holdShortPoints)
        best = std::min(best, geo::FlatMetresF(lat, lon, h.lat, h.lon));
    return best;
}

}  // namespace geom
}  // namespace TaxiPath
}  // namespace VK
