// The flight plan the plugin wrote to geojson/FlightPlan.geojson (settings.ini:
// exportGeoJSON=true), and the miles an aircraft has left to fly along it to a runway
// threshold.
#pragma once

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

struct PlanPoint {
    std::string name;
    double lat = 0, lon = 0;
};

// Nautical miles between two points, on a flat earth (close enough within 100 nm).
inline double flatNm(double lat1, double lon1, double lat2, double lon2) {
    const double north = (lat1 - lat2) * 60.0;
    const double east = (lon1 - lon2) * 60.0 * std::cos((lat1 + lat2) / 2.0 * 3.14159265358979 / 180.0);
    return std::hypot(north, east);
}

// The points of the plan last written, in plan order; empty when there is no file.
inline std::vector<PlanPoint> plannedRoute(const std::string& simRoot) {
    const std::string geojson = readFile(simRoot + "/Resources/plugins/Vorlane/geojson/FlightPlan.geojson");
    static const std::regex point(
        "\"name\":\"([^\"]*)\"\\},\"geometry\":\\{\"type\":\"Point\",\"coordinates\":\\[([-0-9.]+),([-0-9.]+)\\]");
    std::vector<PlanPoint> out;
    for (auto it = std::sregex_iterator(geojson.begin(), geojson.end(), point); it != std::sregex_iterator(); ++it)
        out.push_back({(*it)[1], std::stod((*it)[3]), std::stod((*it)[2])});
    return out;
}

// Nautical miles from (lat, lon) to the segment from a to b (flat earth about the point).
inline double toSegmentNm(double lat, double lon, const PlanPoint& a, const PlanPoint& b) {
    const double k = std::cos(lat * 3.14159265358979 / 180.0);
    const double ax = (a.lon - lon) * 60.0 * k, ay = (a.lat - lat) * 60.0;
    const double bx = (b.lon - lon) * 60.0 * k, by = (b.lat - lat) * 60.0;
    const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    const double t = length2 > 0.0 ? std::clamp(-(ax * dx + ay * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(ax + t * dx, ay + t * dy);
}

// The miles left from (lat, lon) to the threshold along the plan from the point named
// `after` on (from the first point when none is): to the end of the leg the aircraft is
// nearest to, then from point to point, then to the threshold.
inline double routeLeftNm(const std::vector<PlanPoint>& points, const std::string& after, double lat, double lon,
                          double thresholdLat, double thresholdLon) {
    size_t first = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].name == after) first = i;
    if (first + 1 >= points.size()) return flatNm(lat, lon, thresholdLat, thresholdLon);
    size_t leg = first;
    for (size_t i = first; i + 1 < points.size(); ++i)
        if (toSegmentNm(lat, lon, points[i], points[i + 1]) < toSegmentNm(lat, lon, points[leg], points[leg + 1]))
            leg = i;
    double d = flatNm(lat, lon, points[leg + 1].lat, points[leg + 1].lon);
    for (size_t j = leg + 1; j + 1 < points.size(); ++j)
        d += flatNm(points[j].lat, points[j].lon, points[j + 1].lat, points[j + 1].lon);
    return d + flatNm(points.back().lat, points.back().lon, thresholdLat, thresholdLon);
}

}  // namespace testsupport
