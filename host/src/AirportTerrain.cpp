// The airports terrain: a world whose ground is made from the navigation database's airports.
// Each airport (heliports aside: a helipad's elevation is often a roof's) lies flat at its
// field elevation within 5 nm of its reference point; beyond,
// the ground blends linearly, by the distances past those 5 nm, from the nearest airport's
// elevation toward the next nearest one's. A flight that lands elsewhere than it took off
// meets the destination's field elevation there.
#include "Internal.h"

#include "XPLMNavigation.h"

#include <cmath>
#include <unordered_map>
#include <vector>

namespace xpsim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadiusM = 6378137.0;
constexpr double kFlatRadiusM = 5.0 * 1852.0;
constexpr double kCellDeg = 0.5;
constexpr int kMaxRings = 20;  // 10 degrees either way; farther airports are not looked for

struct Field {
    double lat, lon, elevM;
};

struct AirportGround {
    bool on = false;
    std::unordered_map<long long, std::vector<Field>> cells;
};

AirportGround& ground() {
    static AirportGround g;
    return g;
}

long long cellKey(int row, int col) { return (static_cast<long long>(row) << 32) ^ static_cast<unsigned int>(col); }
int rowOf(double lat) { return static_cast<int>(std::floor(lat / kCellDeg)); }
int colOf(double lon) { return static_cast<int>(std::floor(lon / kCellDeg)); }

double metresBetween(double lat1, double lon1, double lat2, double lon2) {
    const double north = (lat2 - lat1) * kPi / 180.0 * kEarthRadiusM;
    double dLon = std::fmod(lon2 - lon1 + 540.0, 360.0) - 180.0;
    const double east = dLon * kPi / 180.0 * kEarthRadiusM * std::cos((lat1 + lat2) * 0.5 * kPi / 180.0);
    return std::hypot(north, east);
}

// The ground height (m) at a point from the two nearest airports.
double airportGroundM(double lat, double lon) {
    const AirportGround& g = ground();
    const Field* best[2] = {nullptr, nullptr};
    double dist[2] = {0.0, 0.0};
    const int row = rowOf(lat), col = colOf(lon);
    for (int ring = 0; ring <= kMaxRings; ++ring) {
        for (int r = row - ring; r <= row + ring; ++r) {
            for (int c = col - ring; c <= col + ring; ++c) {
                if (std::abs(r - row) != ring && std::abs(c - col) != ring) continue;  // inner rings done
                auto it = g.cells.find(cellKey(r, c));
                if (it == g.cells.end()) continue;
                for (const Field& f : it->second) {
                    const double d = metresBetween(lat, lon, f.lat, f.lon);
                    if (!best[0] || d < dist[0]) {
                        best[1] = best[0];
                        dist[1] = dist[0];
                        best[0] = &f;
                        dist[0] = d;
                    } else if (!best[1] || d < dist[1]) {
                        best[1] = &f;
                        dist[1] = d;
                    }
                }
            }
        }
        // Every cell not yet searched lies at least `ring` cells away.
        const double searchedM = ring * kCellDeg * kPi / 180.0 * kEarthRadiusM * std::cos(lat * kPi / 180.0);
        if (best[1] && dist[1] <= searchedM) break;
    }
    if (!best[0]) return 0.0;
    if (!best[1] || dist[0] <= kFlatRadiusM) return best[0]->elevM;
    const double a = dist[0] - kFlatRadiusM, b = dist[1] - kFlatRadiusM;
    const double w = b > 0.0 ? a / (a + b) : 0.0;
    return best[0]->elevM + (best[1]->elevM - best[0]->elevM) * w;
}

}  // namespace

void setTerrainAirports() {
    setTerrainHeightField(airportGroundM);  // ends any airports terrain before: set up anew
    AirportGround& g = ground();
    const XPLMNavRef first = XPLMFindFirstNavAidOfType(xplm_Nav_Airport);
    const XPLMNavRef last = XPLMFindLastNavAidOfType(xplm_Nav_Airport);
    if (first != XPLM_NAV_NOT_FOUND && last != XPLM_NAV_NOT_FOUND) {
        for (XPLMNavRef ref = first; ref <= last; ++ref) {
            float lat = 0, lon = 0, height = 0;
            XPLMGetNavAidInfo(ref, nullptr, &lat, &lon, &height, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(height)) continue;
            if (navAidIsHeliport(ref)) continue;  // a rooftop pad's elevation is no ground
            g.cells[cellKey(rowOf(lat), colOf(lon))].push_back(Field{lat, lon, height});
        }
    }
    g.on = true;
}

bool terrainFollowsAirports() { return ground().on; }

void airportTerrainReset() {
    ground().on = false;
    ground().cells.clear();
}

}  // namespace xpsim
