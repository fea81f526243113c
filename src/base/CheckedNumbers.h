// Numbers read from the simulator, another plugin or a file, checked before they are cast:
// casting a NaN, an infinity or a float beyond an int's range to int is undefined, and a
// window position near the end of int's range overflows once a width is added to it.
#pragma once

#include <cmath>

// value truncated toward zero, as static_cast<int> does, when it is a finite number that
// fits an int; fallback otherwise.
inline int CheckedInt(double value, int fallback = 0) {
    if (!std::isfinite(value)) return fallback;
    // -2^31 - 1 and 2^31 are exact doubles: anything strictly between truncates into range.
    if (value <= -2147483649.0 || value >= 2147483648.0) return fallback;
    return static_cast<int>(value);
}

// value rounded to the nearest whole number (halves away from zero), or fallback as above.
inline int CheckedRound(double value, int fallback = 0) {
    return std::isfinite(value) ? CheckedInt(std::round(value), fallback) : fallback;
}

// The farthest a saved window position may lie from the origin of the simulator's desktop
// in either direction: far beyond any arrangement of monitors, and far enough inside int's
// range that a window's size added to it cannot overflow.
constexpr int kFarthestScreenCoordinate = 1000000;

inline bool PlausibleScreenCoordinate(long long value) {
    return value >= -kFarthestScreenCoordinate && value <= kFarthestScreenCoordinate;
}

// A computed screen position (a map's projection of a point far outside it, at a high zoom)
// as an int: clamped to kFarthestScreenCoordinate either way, so a line towards it keeps
// its direction and clips at the window's edge; a NaN gives the far corner.
inline int CheckedScreenCoordinate(double value) {
    if (std::isnan(value)) return -kFarthestScreenCoordinate;
    if (value <= -kFarthestScreenCoordinate) return -kFarthestScreenCoordinate;
    if (value >= kFarthestScreenCoordinate) return kFarthestScreenCoordinate;
    return static_cast<int>(value);
}
