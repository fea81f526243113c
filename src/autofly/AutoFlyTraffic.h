// The traffic context of the automated flight: whether the aircraft must hold, or slow down,
// for other aircraft. A pure function of the snapshots it is given.
#pragma once

#include <cfloat>
#include <cstdint>

// One aircraft as the traffic context sees it (the own aircraft or a traffic target).
struct PilotSnapshot {
    char callsign[40] = {};  // equal callsigns (40 characters) are the same aircraft
    // Departure or taxi order: -1 none; below 1 counts as 1000 (last); smaller goes first.
    int32_t sequence = -1;
    double lat = 0.0, lon = 0.0;
    float altitudeFt = 0.0f;
    float heading = 0.0f;
    float speedKt = 0.0f;
    float verticalSpeedFpm = 0.0f;  // not used by the context
    bool onGround = false;
    bool stationary = false;  // on the ground and practically stopped: ignored as traffic
    int32_t state = 0;        // 0 ground, 1 on the takeoff runway, 2 departing or en route, 3 arriving
};

// Reasons: 0 none; 1 a leader ahead on the same taxi line; 3 a conflict on or across the
// takeoff path; 4 an airborne conflict within 30 s; 5 a crossing or opposite-direction
// conflict on the ground; 6 a priority conflict within 70 m on the ground.
struct TrafficContext {
    float speedCapKt = FLT_MAX;  // FLT_MAX: none; 0 whenever mustHold
    bool mustHold = false;
    int32_t reason = 0;
};

// The first conflict of the passes in order; others may hold the own aircraft too.
TrafficContext TrafficContext_Compute(const PilotSnapshot& own, const PilotSnapshot* others, int count);
