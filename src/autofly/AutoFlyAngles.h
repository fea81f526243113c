// Heading arithmetic of the automated flight, safe on any float: a value that is no number
// counts as 0, and a wild one (a heading another plugin or a scenery file gave) is brought
// into range by one fmod rather than by 360-degree steps, which never end on a value so
// large that taking 360 from it leaves it as it was.
#pragma once

#include <cmath>

// A heading difference into (-180, 180].
inline float AutoFly_HeadingDiff(float d) {
    if (!std::isfinite(d)) return 0.0f;
    d = std::fmod(d, 360.0f);  // exact, within (-360, 360)
    if (d > 180.0f) return d - 360.0f;
    if (d <= -180.0f) return d + 360.0f;
    return d;
}

// A heading into [0, 360).
inline float AutoFly_Wrap360(float h) {
    if (!std::isfinite(h)) return 0.0f;
    h = std::fmod(h, 360.0f);
    if (h < 0.0f) h += 360.0f;
    return h >= 360.0f ? 0.0f : h;
}
