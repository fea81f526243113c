// The shared taxi path builder's assigned runway: the reciprocal of a designator, the
// runway end found by its designator with its extent (the distance to its other end), and
// the runway frame of a position.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "taxi/TaxiPathInternal.h"

namespace VK {
namespace TaxiPath {
namespace detail {

std::string ReciprocalRunwayDesignator(const char* designator) {
    if (Empty(designator)) return std::string();
    const char* p = designator;
    while (*p == ' ') ++p;
    long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) n = std::min(n * 10 + (*p - '0'), 1000000L);
    if (n <= 0) return designator;
    long r = (n + 18) % 36;
    if (r == 0) r = 36;
    char out[24];
    // L and R swap; C, and T (numbered by its true heading), stay.
    const char* side = std::strpbrk(designator, "LRCT");
    if (side == nullptr)
        std::snprintf(out, sizeof out, "%02ld", r);
    else
        std::snprintf(out, sizeof out, "%02ld%c", r, *side == 'L' ? 'R' : *side == 'R' ? 'L' : *side);
    return out;
}

bool SameRunwayDesignator(const char* a, const char* b) {
    const auto number = [](const char* s) {
        if (s == nullptr) return "";
        return s[0] == '0' && s[1] >= '0' && s[1] <= '9' ? s + 1 : s;
    };
    return std::strcmp(number(a), number(b)) == 0;
}

void RunwayFrame(const TaxiRunwayRef& rw, double lat, double lon, float* along, float* cross) {
    FrameOf(rw).Project(lat, lon, along, cross);
}

float RunwayExtentM(const Parser& airport, int endIndex, float fallback) {
    const int other = endIndex ^ 1;
    if (endIndex < 0 || other >= static_cast<int>(airport.runways.size())) return fallback;
    const Parser::runway& a = airport.runways[endIndex];
    const Parser::runway& b = airport.runways[other];
    const float length = geo::FlatMetresF(a.lat, a.lon, b.lat, b.lon);
    return std::isfinite(length) ? length : fallback;
}

TaxiRunwayRef FindAssignedRunway(const Parser& airport, const char* runway) {
    TaxiRunwayRef rw;
    if (Empty(runway)) return rw;
    for (std::size_t k = 0; k < airport.runways.size(); ++k) {
        const Parser::runway& end = airport.runways[k];
        if (std::strncmp(end.name, runway, sizeof end.name) != 0 || std::strlen(runway) >= sizeof end.name) continue;
        rw.found = true;
        rw.lat = end.lat;
        rw.lon = end.lon;
        rw.headingDeg = end.heading;
        rw.endIndex = static_cast<int>(k);
        rw.lengthM =
            RunwayExtentM(airport, rw.endIndex, end.displacedThreshold > 300.0f ? end.displacedThreshold : 4000.0f);
        break;
    }
    return rw;
}

}  // namespace detail
}  // namespace TaxiPath
}  // namespace VK
