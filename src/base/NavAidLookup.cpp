#include "base/NavAidLookup.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace {

constexpr int kNavTypeBits = 13;  // xplm_Nav_Airport .. xplm_Nav_TACAN
constexpr int kIdBytes = 32;

bool SameIdent(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// Orders points as the great-circle distance does (the squared chord of the unit sphere).
double SquaredChord(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
    const double c1 = std::cos(lat1 * kDegToRad), c2 = std::cos(lat2 * kDegToRad);
    const double dx = c1 * std::cos(lon1 * kDegToRad) - c2 * std::cos(lon2 * kDegToRad);
    const double dy = c1 * std::sin(lon1 * kDegToRad) - c2 * std::sin(lon2 * kDegToRad);
    const double dz = std::sin(lat1 * kDegToRad) - std::sin(lat2 * kDegToRad);
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

XPLMNavRef FindNavAidByIdent(const char* ident, float* lat, float* lon, XPLMNavType types) {
    if (!ident || !*ident) return XPLM_NAV_NOT_FOUND;
    const XPLMNavRef nearest = XPLMFindNavAid(nullptr, ident, lat, lon, nullptr, types);
    if (nearest == XPLM_NAV_NOT_FOUND) return XPLM_NAV_NOT_FOUND;  // no ident even contains it
    char id[kIdBytes] = {};
    XPLMGetNavAidInfo(nearest, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, id, nullptr, nullptr);
    id[kIdBytes - 1] = '\0';
    if (SameIdent(id, ident)) return nearest;

    const bool byDistance = lat && lon;
    XPLMNavRef best = XPLM_NAV_NOT_FOUND;
    double bestChord = std::numeric_limits<double>::infinity();
    for (int bit = 0; bit < kNavTypeBits; ++bit) {
        const XPLMNavType type = 1 << bit;
        if (!(types & type)) continue;
        // The navaids of one type are contiguous in the database.
        for (XPLMNavRef ref = XPLMFindFirstNavAidOfType(type); ref != XPLM_NAV_NOT_FOUND;
             ref = XPLMGetNextNavAid(ref)) {
            XPLMNavType found = xplm_Nav_Unknown;
            float navLat = 0.0f, navLon = 0.0f;
            char navId[kIdBytes] = {};
            XPLMGetNavAidInfo(ref, &found, &navLat, &navLon, nullptr, nullptr, nullptr, navId, nullptr, nullptr);
            if (found != type) break;
            navId[kIdBytes - 1] = '\0';
            if (!SameIdent(navId, ident)) continue;
            if (!byDistance) {
                best = ref;
                continue;
            }
            const double chord = SquaredChord(*lat, *lon, navLat, navLon);
            if (chord < bestChord) {
                bestChord = chord;
                best = ref;
            }
        }
    }
    return best;
}
