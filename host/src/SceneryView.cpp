// What a pilot sees of the plugins' scenery objects: a top-down picture of the instances
// around a point, and taxiing along a row of lit instances as a pilot following guide
// lights would.
//
// An instance counts as shown when it stands no lower than 1000 m below sea level (plugins
// hide instances by moving them far below the ground). The picture draws each shown
// instance as a small square in the colour of its object's first light (OBJ8 VLIGHT
// line), grey for an object without one, and the user's aircraft as a red cross.
#include "Internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>

namespace xpsim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kMetresPerDegree = 111320.0;
constexpr double kHiddenBelowM = -1000.0;
constexpr double kReachedM = 1.0;      // a light this near is passed
constexpr double kRowGapM = 40.0;      // the next light of a row is never farther than this
constexpr double kTurnM = 12.0;        // at a sharp turn the next light is this near
constexpr double kSameLightM = 0.5;    // a light this near one reached is that one
constexpr size_t kReachedKept = 16;    // reached lights remembered
constexpr double kStopAfterS = 600.0;  // follow-lights without "within"
// Past a gap in the row (a row that begins some way off, as where a route starts away from
// the stand), the pilot taxis on toward the lights seen in front of the nose, as it points
// now or pointed on the frame before.
constexpr double kInFrontDeg = 30.0;
constexpr double kSeenAheadM = 150.0;

bool shown(const InstanceInfo& i) { return i.altM > kHiddenBelowM; }

// Metres east and north of (lat0, lon0).
void offsetMetres(double lat0, double lon0, double lat, double lon, double* east, double* north) {
    *north = (lat - lat0) * kMetresPerDegree;
    *east = (lon - lon0) * kMetresPerDegree * std::cos(lat0 * kDegToRad);
}

// The colour of an object's first VLIGHT, 0..255; grey when it has none.
void objectColour(const std::string& objectPath, unsigned char rgb[3]) {
    static std::map<std::string, std::array<unsigned char, 3>> cache;
    auto it = cache.find(objectPath);
    if (it == cache.end()) {
        std::array<unsigned char, 3> c{160, 160, 160};
        const std::string full = objectPath.empty() || objectPath[0] == '/' ? objectPath : simRoot() + objectPath;
        std::ifstream in(full);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string word;
            double x, y, z, r, g, b;
            if (words >> word && word == "VLIGHT" && words >> x >> y >> z >> r >> g >> b) {
                const double v[3] = {r, g, b};
                for (int k = 0; k < 3; ++k) c[k] = static_cast<unsigned char>(std::clamp(v[k], 0.0, 1.0) * 255.0);
                break;
            }
        }
        it = cache.emplace(objectPath, c).first;
    }
    std::copy(it->second.begin(), it->second.end(), rgb);
}

}  // namespace

TopView renderTopView(double centerLat, double centerLon, double metresPerPixel, int width, int height) {
    TopView view;
    view.width = std::max(1, width);
    view.height = std::max(1, height);
    view.rgb.assign(static_cast<size_t>(view.width) * view.height * 3, 24);  // dark pavement
    auto plot = [&](double east, double north, int half, const unsigned char rgb[3]) {
        const int cx = static_cast<int>(std::lround(view.width / 2.0 + east / metresPerPixel));
        const int cy = static_cast<int>(std::lround(view.height / 2.0 - north / metresPerPixel));
        for (int y = cy - half; y <= cy + half; ++y)
            for (int x = cx - half; x <= cx + half; ++x) {
                if (x < 0 || y < 0 || x >= view.width || y >= view.height) continue;
                std::copy(rgb, rgb + 3, &view.rgb[(static_cast<size_t>(y) * view.width + x) * 3]);
            }
    };
    for (const InstanceInfo& i : listInstances()) {
        if (!shown(i)) continue;
        double east = 0, north = 0;
        offsetMetres(centerLat, centerLon, i.lat, i.lon, &east, &north);
        unsigned char rgb[3];
        objectColour(i.objectPath, rgb);
        plot(east, north, 1, rgb);
    }
    double east = 0, north = 0;
    offsetMetres(centerLat, centerLon, simGetd("sim/flightmodel/position/latitude"),
                 simGetd("sim/flightmodel/position/longitude"), &east, &north);
    const unsigned char red[3] = {230, 40, 40};
    for (int d = -4; d <= 4; ++d) {
        plot(east + d * metresPerPixel, north, 0, red);
        plot(east, north + d * metresPerPixel, 0, red);
    }
    return view;
}

void logShownInstances() {
    int count = 0;
    for (const InstanceInfo& i : listInstances()) {
        if (!shown(i)) continue;
        hostLogf("shown instance: %.7f %.7f heading %.1f object %s", i.lat, i.lon, i.heading, i.objectPath.c_str());
        ++count;
    }
    hostLogf("shown instances: %d, the aircraft at %.7f %.7f heading %.1f", count,
             simGetd("sim/flightmodel/position/latitude"), simGetd("sim/flightmodel/position/longitude"),
             simGetd("sim/flightmodel/position/psi"));
}

FollowResult followLights(double knots, double maxSeconds, const std::function<void()>& frame) {
    FollowResult result;
    const double limit = maxSeconds > 0 ? maxSeconds : kStopAfterS;
    const double start = simTime();
    // The lights already reached (the latest ones), never turned back to.
    std::deque<std::pair<double, double>> reached;
    auto wasReached = [&](double lat, double lon) {
        for (const auto& r : reached) {
            double east = 0, north = 0;
            offsetMetres(lat, lon, r.first, r.second, &east, &north);
            if (std::hypot(east, north) < kSameLightM) return true;
        }
        return false;
    };
    auto rememberReached = [&](double lat, double lon) {
        if (wasReached(lat, lon)) return;
        reached.emplace_back(lat, lon);
        if (reached.size() > kReachedKept) reached.pop_front();
    };
    // The heading steered on the frame before: a pilot steering onto a lead-in that swings
    // with the nose sees a row in front of the nose that lies in front of either heading.
    double headingBefore = simGetd("sim/flightmodel/position/psi");
    while (simTime() - start < limit) {
        const double lat = simGetd("sim/flightmodel/position/latitude");
        const double lon = simGetd("sim/flightmodel/position/longitude");
        const double heading = simGetd("sim/flightmodel/position/psi");
        // The nearest shown light ahead (within 90 degrees of the heading), not yet reached;
        // at a sharp turn, where none is ahead, the nearest one close by.
        double best = -1, bestEast = 0, bestNorth = 0;
        double near = -1, nearEast = 0, nearNorth = 0;
        double seen = -1, seenEast = 0, seenNorth = 0;
        for (const InstanceInfo& i : listInstances()) {
            if (!shown(i)) continue;
            double east = 0, north = 0;
            offsetMetres(lat, lon, i.lat, i.lon, &east, &north);
            const double d = std::hypot(east, north);
            if (d < kReachedM) {
                rememberReached(i.lat, i.lon);
                continue;
            }
            if (d > kSeenAheadM || wasReached(i.lat, i.lon)) continue;
            if (d > kRowGapM) {
                const double bearing = std::atan2(east, north) / kDegToRad;
                const double off = std::min(std::fabs(std::remainder(bearing - heading, 360.0)),
                                            std::fabs(std::remainder(bearing - headingBefore, 360.0)));
                if (off <= kInFrontDeg && (seen < 0 || d < seen)) {
                    seen = d;
                    seenEast = east;
                    seenNorth = north;
                }
                continue;
            }
            if (d <= kTurnM && (near < 0 || d < near)) {
                near = d;
                nearEast = east;
                nearNorth = north;
            }
            const double along = east * std::sin(heading * kDegToRad) + north * std::cos(heading * kDegToRad);
            if (along <= 0.0) continue;
            if (best < 0 || d < best) {
                best = d;
                bestEast = east;
                bestNorth = north;
            }
        }
        if (best < 0 && near >= 0) {
            best = near;
            bestEast = nearEast;
            bestNorth = nearNorth;
        }
        if (best < 0 && seen >= 0) {
            best = seen;
            bestEast = seenEast;
            bestNorth = seenNorth;
        }
        if (best < 0) {
            result.rowEnded = true;
            break;
        }
        double toward = std::atan2(bestEast, bestNorth) / kDegToRad;
        if (toward < 0) toward += 360.0;
        headingBefore = heading;
        setDatarefValues("sim/flightmodel/position/psi", {toward}, nullptr);
        setGroundSpeedKnots(knots);
        frame();
        double east = 0, north = 0;
        offsetMetres(lat, lon, simGetd("sim/flightmodel/position/latitude"),
                     simGetd("sim/flightmodel/position/longitude"), &east, &north);
        result.metres += std::hypot(east, north);
    }
    setGroundSpeedKnots(0.0);
    result.seconds = simTime() - start;
    result.lat = simGetd("sim/flightmodel/position/latitude");
    result.lon = simGetd("sim/flightmodel/position/longitude");
    hostLogf("follow-lights: %s after %.1f m in %.1f s at %.6f %.6f heading %.0f",
             result.rowEnded ? "stopped where the row of lights ends" : "still following the lights", result.metres,
             result.seconds, result.lat, result.lon, simGetd("sim/flightmodel/position/psi"));
    return result;
}

}  // namespace xpsim
