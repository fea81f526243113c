/*
 * Decides whether the own aircraft has to stop, or how fast it may follow, from one snapshot of
 * itself and a list of others. The passes run in a fixed order and the first one that finds a
 * conflict returns, so an earlier reason hides a later one. An airborne aircraft gets only the
 * closest-approach test, and one on the takeoff runway ends after the runway pass. The others go
 * on to crossing, opposite and leading traffic. No state is kept between calls, so a hold lasts
 * only as long as the snapshots still produce it.
 */
#include "autofly/AutoFlyTraffic.h"
#include "autofly/AutoFlyAngles.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kMetresPerDeg = 60.0 * 1852.0;

bool sameCallsign(const PilotSnapshot& a, const PilotSnapshot& b) {
    return std::strncmp(a.callsign, b.callsign, sizeof a.callsign) == 0;
}

// The callsign that sorts later gives way, so of two different callsigns exactly one yields: "AB2"
// waits for "AB1", not the other way round.
bool callsignYields(const PilotSnapshot& own, const PilotSnapshot& other) {
    return std::strncmp(own.callsign, other.callsign, sizeof own.callsign) > 0;
}

// Whether the own aircraft gives way to the other by their order.
bool yields(const PilotSnapshot& own, const PilotSnapshot& other) {
    const int o = own.sequence, s = other.sequence;
    // Without an order (-1) the own aircraft gives way only to another without one, by callsign;
    // ordered aircraft give way to it.
    if (o == -1) return s == -1 && callsignYields(own, other);
    if (o < 1) {
        if (s == -1) return true;
        if (s > 0 && s != 1000) return s < 1000;
        return callsignYields(own, other);
    }
    if (s == -1) return true;
    // Values below 1 rank as 1000: own 3 against other 0 compares 1000 < 3 and goes first, while
    // the other, seeing 3 < 1000, yields.
    const int s2 = s < 1 ? 1000 : s;
    if (s2 != o) return s2 < o;
    return callsignYields(own, other);
}

TrafficContext hold(int reason) {
    TrafficContext c;
    c.mustHold = true;
    c.speedCapKt = 0.0f;
    c.reason = reason;
    return c;
}

struct Relative {
    float dh;            // other heading minus own, normalised
    double ahead, side;  // metres along and across the own heading (side unsigned)
    double distance;     // metres, longitude scaled by the mean latitude
    float dAlt;          // ft, unsigned
};

Relative relative(const PilotSnapshot& own, const PilotSnapshot& o) {
    Relative r;
    r.dh = AutoFly_HeadingDiff(o.heading - own.heading);
    const double h = own.heading * kDegToRad;
    const double dLat = o.lat - own.lat;
    const double dLon = (o.lon - own.lon) * std::cos(own.lat * kDegToRad);
    // Heading runs clockwise from north, so cosine goes with latitude and sine with longitude.
    // Heading 90 with the other 0.001 degrees due east at the equator gives about 111 m ahead and
    // 0 m to the side.
    r.ahead = (std::cos(h) * dLat + std::sin(h) * dLon) * kMetresPerDeg;
    r.side = std::fabs(std::cos(h) * dLon - std::sin(h) * dLat) * kMetresPerDeg;
    const double meanCos = std::cos((own.lat + o.lat) / 2.0 * kDegToRad);
    r.distance = std::hypot(dLat * 111120.0, (o.lon - own.lon) * meanCos * 111120.0);
    r.dAlt = std::fabs(o.altitudeFt - own.altitudeFt);
    return r;
}

}  // namespace

TrafficContext TrafficContext_Compute(const PilotSnapshot& own, const PilotSnapshot* others, int count) {
    if (!others || count <= 0) return TrafficContext{};
    const auto candidate = [&](const PilotSnapshot& o) {
        if (sameCallsign(own, o)) return false;
        // A real order (not -1, none) names one aircraft.
        return !(own.sequence > 0 && o.sequence == own.sequence);
    };

    // 1. In the air: a conflict within 30 s.
    if (!own.onGround) {
        for (int i = 0; i < count; ++i) {
            const PilotSnapshot& o = others[i];
            if (!candidate(o) || o.onGround || std::fabs(o.altitudeFt - own.altitudeFt) > 1000.0f) continue;
            const double meanCos = std::cos((own.lat + o.lat) / 2.0 * kDegToRad);
            // Offsets are in nautical miles and speeds in knots, so the time below comes out in
            // hours.
            const double px = (o.lon - own.lon) * meanCos * 60.0, py = (o.lat - own.lat) * 60.0;
            const double vx =
                o.speedKt * std::sin(o.heading * kDegToRad) - own.speedKt * std::sin(own.heading * kDegToRad);
            const double vy =
                o.speedKt * std::cos(o.heading * kDegToRad) - own.speedKt * std::cos(own.heading * kDegToRad);
            const double v2 = vx * vx + vy * vy;
            // With almost the same velocity there is no closest approach to solve for, and the
            // division would blow up.
            if (!(v2 >= 1e-6)) continue;
            // Time of closest approach; negative once the two are moving apart. Head-on at 4 nm
            // with 250 kt each: 4 / 500 h = 28.8 s and a miss of 0 nm, so it holds.
            const double t = -(px * vx + py * vy) / v2;
            const double miss = std::hypot(px + vx * t, py + vy * t);
            if (t * 3600.0 > 0.0 && t * 3600.0 < 30.0 && miss < 2.0) return hold(4);
        }
        return TrafficContext{};
    }

    // 2. Near traffic on the ground: order within 70 m.
    if (!own.stationary) {
        for (int i = 0; i < count; ++i) {
            const PilotSnapshot& o = others[i];
            if (!candidate(o) || !o.onGround || o.stationary) continue;
            const Relative r = relative(own, o);
            if (r.dAlt > 150.0f || r.distance > 70.0) continue;
            const bool ownOnRunway = own.state == 1, otherOnRunway = o.state == 1;
            if (ownOnRunway != otherOnRunway) {
                // On the runway, the own aircraft ignores traffic off it beyond 25 m; nearer than
                // that, the order decides. Off the runway, it holds for runway traffic whatever
                // the order.
                if (ownOnRunway && r.distance > 25.0) continue;
                if (otherOnRunway) return hold(6);
            }
            if (yields(own, o)) return hold(6);
        }
    }

    // 3. On the takeoff runway: anything in or across the path.
    if (own.state == 1) {
        for (int i = 0; i < count; ++i) {
            const PilotSnapshot& o = others[i];
            if (!candidate(o) || !o.onGround || o.stationary) continue;
            const Relative r = relative(own, o);
            const float adh = std::fabs(r.dh);
            const bool inPath = adh <= 30.0f && r.ahead > 0.0 && r.ahead <= 1852.0 && r.side <= 45.0;
            const bool moving = o.state == 1 || o.speedKt > 1.0f;
            const bool crossing = moving && adh > 35.0f && r.ahead >= -80.0 && r.ahead <= 450.0 && r.side <= 90.0;
            const bool close = std::hypot(r.ahead, r.side) <= 95.0 && r.dAlt < 150.0f && moving;
            if (inPath || crossing || close) return hold(3);
        }
        // Runway traffic gets a hold or nothing, never a speed cap.
        return TrafficContext{};
    }

    // 4. Crossing traffic just ahead.
    for (int i = 0; i < count; ++i) {
        const PilotSnapshot& o = others[i];
        if (!candidate(o) || !o.onGround || o.stationary) continue;
        const Relative r = relative(own, o);
        if (std::fabs(r.dh) >= 60.0f && r.ahead > 0.0 && r.ahead <= 50.0 && r.side <= 25.0 && yields(own, o))
            return hold(5);
    }

    // 5. Opposite direction.
    for (int i = 0; i < count; ++i) {
        const PilotSnapshot& o = others[i];
        if (!candidate(o) || !o.onGround || o.stationary) continue;
        const Relative r = relative(own, o);
        if (r.dAlt > 150.0f || std::fabs(r.dh) < 135.0f || !(r.ahead > 0.0 && r.ahead <= 320.0) || r.side > 35.0)
            continue;
        // Below 140 m the order no longer counts; from there to 320 m only the yielding aircraft
        // stops.
        if (r.ahead < 140.0 || yields(own, o)) return hold(5);
    }

    // 6. The leader on the same taxi line.
    int leader = -1;
    double leaderAhead = 0.0;
    for (int i = 0; i < count; ++i) {
        const PilotSnapshot& o = others[i];
        if (!candidate(o) || !o.onGround || o.stationary) continue;
        const Relative r = relative(own, o);
        if (std::fabs(r.dh) > 45.0f || !(r.ahead > 0.0 && r.ahead <= 300.0) || r.side > 55.0) continue;
        if (leader < 0 || r.ahead < leaderAhead) {
            leader = i;
            leaderAhead = r.ahead;
        }
    }
    if (leader < 0) return TrafficContext{};
    const double d = leaderAhead;
    const float v = others[leader].speedKt;
    if (d < 110.0) return hold(1);
    TrafficContext c;
    c.reason = 1;
    if (v < 1.5f) {
        if (d < 180.0) return hold(1);
        c.speedCapKt = 2.0f;
        return c;
    }
    // The cap ends between 2 and 5 kt. A leader at 15 kt gives 8.25, cut to 3 at 150 m or 5 at 200
    // m; one at 2 kt gives 1.1, raised to 2.
    float cap = 0.55f * v;
    cap = std::fmin(cap, d < 180.0 ? 3.0f : 5.0f);
    c.speedCapKt = std::fmax(cap, 2.0f);
    return c;
}
