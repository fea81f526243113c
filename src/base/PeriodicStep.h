// A step of the per-frame work that runs at most once per period of simulator time.
#pragma once

// True, with *last set to now, when more than period seconds passed since the step last
// ran (*last), or when the clock went back (a new simulator session); false otherwise.
inline bool PeriodicStepDue(float now, float* last, float period) {
    if (now >= *last && now - *last <= period) return false;
    *last = now;
    return true;
}
