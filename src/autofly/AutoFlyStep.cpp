// The integrator: one step of the kinematic aircraft toward the frame's target. Position and
// altitude come from the target (the simulator's present values); heading, speeds, attitude,
// the stop ramp and the rail progress are carried in the state.
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyAngles.h"

#include "base/AutoFlyLog.h"
#include "base/GeoUtils.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kMetresPerNm = 1852.0;
constexpr float kKtToMps = 0.5144f;

float speedMultiplier = 1.0f;

// Flat distances and bearings take the longitude difference the short way round: a point
// across the date line lies a few miles east or west, not most of the world away.
double flatNm(double lat1, double lon1, double lat2, double lon2) {
    const double dLat = lat2 - lat1;
    const double dLon = WrapLongitudeDelta(lon1, lon2) * std::cos(lat1 * kDegToRad);
    return std::sqrt(dLat * dLat + dLon * dLon) * 60.0;
}

float bearingDeg(double lat1, double lon1, double lat2, double lon2) {
    const double b = std::atan2(WrapLongitudeDelta(lon1, lon2) * std::cos(lat1 * kDegToRad), lat2 - lat1) / kDegToRad;
    return AutoFly_Wrap360(static_cast<float>(b));
}

float clampf(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }

// The highest turn rate on the ground, in degrees per second: 45 with the speed multiplier.
constexpr float kMaxMultipliedTurnRate = 45.0f;
// A turn is planned on this share of the tightest one, leaving room for the lag of the
// smoothed heading.
constexpr double kTurnMargin = 0.9;

// Curvature (1/m) of the arc that leaves along the heading and ends on a point errDeg off
// the heading, distM away.
double arcCurvature(float errDeg, double distM) {
    return distM > 0.0 ? 2.0 * std::sin(std::fabs(errDeg) * kDegToRad) / distM : 0.0;
}

// True when a point errDeg off the heading and distM away lies inside the circle the
// aircraft turns at turnRateDegS while moving at speedKt: no forward turn ends on it, and
// turning toward it at the limit only circles it for ever.
bool insideTurningCircle(float errDeg, double distM, float speedKt, float turnRateDegS) {
    const double mps = speedKt * kKtToMps;
    if (!(mps > 0.0) || !(turnRateDegS > 0.0f) || !(distM > 0.0)) return false;
    return arcCurvature(errDeg, distM) > kTurnMargin * turnRateDegS * kDegToRad / mps;
}

// A rail of n latitude/longitude pairs; positions along it are (segment, fraction).
struct Rail {
    const double* p;
    int n;
    double lat(int i) const { return p[2 * i]; }
    double lon(int i) const { return p[2 * i + 1]; }
    double segmentMetres(int s) const { return flatNm(lat(s), lon(s), lat(s + 1), lon(s + 1)) * kMetresPerNm; }
    void pointAt(int s, double f, double* outLat, double* outLon) const {
        *outLat = lat(s) + (lat(s + 1) - lat(s)) * f;
        *outLon = lon(s) + (lon(s + 1) - lon(s)) * f;
    }
    // Walks metres along the rail, skipping segments shorter than a millimetre and stopping
    // at the end of the last segment.
    void walk(int* seg, double* frac, double metres) const {
        const int last = n - 2;
        int s = std::max(0, std::min(*seg, last));
        double f = std::max(0.0, std::min(*frac, 1.0));
        double left = std::max(0.0, metres);
        for (;;) {
            const double len = segmentMetres(s);
            if (len >= 0.001) {
                const double avail = (1.0 - f) * len;
                if (left <= avail) {
                    f += left / len;
                    break;
                }
                left -= avail;
            }
            if (s >= last) {
                f = 1.0;
                break;
            }
            ++s;
            f = 0.0;
        }
        *seg = s;
        *frac = std::min(f, 1.0);
    }
    // The nearest projection of the point (first strictly nearest wins).
    void project(double pLat, double pLon, int* bestSeg, double* bestFrac) const {
        const double c = std::cos(pLat * kDegToRad);
        double best = -1.0;
        *bestSeg = 0;
        *bestFrac = 0.0;
        for (int s = 0; s + 1 < n; ++s) {
            const double ax = lon(s) * c, ay = lat(s);
            const double dx = lon(s + 1) * c - ax, dy = lat(s + 1) - ay;
            const double len2 = dx * dx + dy * dy;
            if (len2 < 1e-18) continue;
            const double px = pLon * c - ax, py = pLat - ay;
            const double t = std::max(0.0, std::min(1.0, (px * dx + py * dy) / len2));
            const double ex = ax + t * dx - pLon * c, ey = ay + t * dy - pLat;
            const double d2 = ex * ex + ey * ey;
            if (best < 0.0 || d2 < best) {
                best = d2;
                *bestSeg = s;
                *bestFrac = t;
            }
        }
    }
};

enum class Mode { ClimbCruise, Approach, Final, TakeoffRoll, RailTakeoffRoll, LandingRollout, Taxi };

// The rail's identity against the stored one: keeps, carries over or projects the progress.
void railIdentity(AutoFlyState* st, const AutoFlyTarget& t, const Rail& rail) {
    const double p0Lat = rail.lat(0), p0Lon = rail.lon(0);
    const bool firstMoved =
        std::fabs(p0Lat - st->railIdFirstLat) > 1e-9 || std::fabs(p0Lon - st->railIdFirstLon) > 1e-9;
    const double moveM =
        st->railIdPoints ? flatNm(st->railIdFirstLat, st->railIdFirstLon, p0Lat, p0Lon) * kMetresPerNm : 0.0;
    const bool atStart = flatNm(t.presentLat, t.presentLon, p0Lat, p0Lon) <= 0.002;
    const bool samePointer = rail.p == st->railIdPoints;
    const bool sameCount = rail.n == st->railIdCount;
    if (samePointer && sameCount && !firstMoved) return;
    const bool carry = samePointer && moveM < 20.0 && atStart && std::abs(rail.n - st->railIdCount) <= 2 &&
                       (t.takeoffCleared || t.flightPhase == 1 || t.flightPhase == 4);
    if (!carry) {
        rail.project(t.presentLat, t.presentLon, &st->railSegment, &st->railFraction);
        if ((t.takeoffCleared || atStart) && (!samePointer || !sameCount || moveM > 8.0)) {
            AutoFly_Log(
                "RAIL_CHANGE count=%d firstMoved=%d firstMove=%.2fm anchored=%d best=%d/%.2f cur=(%.6f,%.6f) "
                "p0=(%.6f,%.6f) pend=(%.6f,%.6f)",
                rail.n, firstMoved ? 1 : 0, moveM, atStart ? 1 : 0, st->railSegment, st->railFraction, t.presentLat,
                t.presentLon, p0Lat, p0Lon, rail.lat(rail.n - 1), rail.lon(rail.n - 1));
        }
    }
    st->railSegment = std::max(0, std::min(st->railSegment, rail.n - 2));
    st->railIdPoints = rail.p;
    st->railIdCount = rail.n;
    st->railIdFirstLat = p0Lat;
    st->railIdFirstLon = p0Lon;
}

}  // namespace

void AutoFly_SetSpeed(float multiplier) { speedMultiplier = multiplier > 0.0f ? multiplier : 1.0f; }

float AutoFly_GetSpeed() { return speedMultiplier; }

AutoFlyStepResult AutoFly_StepFor(AutoFlyState* st, const AutoFlyTarget& t, float dt) {
    AutoFlyStepResult r;
    if (!st) return r;
    // 1. The time step.
    if (!(dt > 0.0f) || dt > 0.5f) dt = 0.02f;
    const bool og = t.onGround, tc = t.takeoffCleared;
    const int phase = t.flightPhase;
    const float mult = speedMultiplier;
    const bool usableRail = t.railPoints && t.railPointCount >= 2;
    const bool airborneLate = !og && phase >= 3;  // airborne in approach or later
    const double dist = flatNm(t.presentLat, t.presentLon, t.targetLat, t.targetLon);

    // 2. Mode and commanded speed.
    Mode mode;
    float v = 0.0f, m = 1.0f, cap = 0.0f;
    const float rotation = t.rotationSpeedKt > 0.0f ? t.rotationSpeedKt : 130.0f;
    const float rollCap = t.rotationSpeedKt > 0.0f ? t.rotationSpeedKt + 20.0f : 150.0f;
    if (!og) {
        if (phase <= 2) {
            mode = Mode::ClimbCruise;
            m = mult;
            v = t.targetSpeedKt * mult;
            cap = t.climbCruiseSpeedCapKt > 0.0f ? t.climbCruiseSpeedCapKt : 280.0f;
        } else if (phase == 3) {
            mode = Mode::Approach;
            v = t.targetSpeedKt;
            cap = t.approachSpeedCapKt > 0.0f ? t.approachSpeedCapKt : 220.0f;
        } else {
            mode = Mode::Final;
            v = t.targetSpeedKt;
            cap = t.finalSpeedCapKt > 0.0f ? t.finalSpeedCapKt : 150.0f;
        }
    } else if (tc) {
        mode = usableRail ? Mode::RailTakeoffRoll : Mode::TakeoffRoll;
        m = std::min(mult, usableRail ? 2.0f : 1.5f);
        v = t.targetSpeedKt * m;
        cap = rollCap;
    } else if (!usableRail && (phase == 4 || phase == 5) && t.targetSpeedKt > 40.0f) {
        mode = Mode::LandingRollout;
        v = t.targetSpeedKt;
        cap = t.railPoints ? 12.0f : 85.0f;
    } else {
        mode = Mode::Taxi;
        m = std::min(mult, 2.0f);
        v = t.targetSpeedKt * m;
        cap = 12.0f;
    }
    cap *= m;
    v = v > 0.0f ? std::min(v, cap) : cap;
    if (mode == Mode::RailTakeoffRoll) {
        const float s = t.targetSpeedKt > 0.0f && t.targetSpeedKt < 15.0f ? t.targetSpeedKt : 15.0f;
        v = std::min(v, s * std::min(mult, 2.0f));
    }

    // The turn-rate limit in degrees per second at a speed (step 7).
    const auto turnRateAt = [&](float speed) {
        float rate;
        if (!og) {
            rate = 3.0f;
        } else {
            const float byRadius = t.minTurnRadiusM > 0.0f ? 29.47f / t.minTurnRadiusM * speed : 1.4735f * speed;
            const float factor = speed < 1.0f   ? 0.0f
                                 : speed < 3.0f ? (speed - 1.0f) * 0.5f
                                                : std::max(0.0f, 1.0f - (speed - 3.0f) / 12.0f);
            const float byTaxi = (t.taxiTurnRateDegS > 0.0f ? t.taxiTurnRateDegS : 3.0f) * factor;
            rate = std::max(byRadius, byTaxi);
        }
        if (mult > 1.0f && !airborneLate) rate = std::min(rate * mult, kMaxMultipliedTurnRate);
        return rate;
    };

    // The rail's identity against the stored one (step 10). Once the progress stands at the
    // rail's end and the target point is that end, there is nothing left to follow: without
    // take-off clearance the aircraft drives to the point as without a rail (steered and
    // pulled toward a point that no longer moves on, it would circle it).
    bool railEnded = false;
    if (og && usableRail) {
        const Rail rail{t.railPoints, t.railPointCount};
        railIdentity(st, t, rail);
        const int last = rail.n - 1;
        railEnded = !tc && st->railSegment >= last - 1 && st->railFraction >= 1.0 &&
                    flatNm(t.targetLat, t.targetLon, rail.lat(last), rail.lon(last)) * kMetresPerNm < 0.5;
    }
    const bool pointDrive = og && !tc && (!usableRail || railEnded);  // steered by the target point alone

    // 3. On the ground without clearance: stop at the point, slow down for a turn.
    bool atTarget = false;
    if (og && !tc) {
        if (dist < 0.0005) {
            atTarget = true;
            v = 0.0f;
        } else if (dist > 0.002) {
            const float err = std::fabs(
                AutoFly_HeadingDiff(bearingDeg(t.presentLat, t.presentLon, t.targetLat, t.targetLon) - st->heading));
            if (err > 15.0f) {
                const float f = err - 15.0f > 60.0f ? 0.25f : 1.0f - (err - 15.0f) / 60.0f * 0.75f;
                v = std::max(v * f, usableRail ? 5.0f : 4.0f);
            }
            // Sped up by the multiplier, the turn rate stops at its ceiling: no faster than
            // the ceiling still turns onto the point.
            if (pointDrive && mult > 1.0f) {
                const double need = arcCurvature(err, dist * kMetresPerNm);
                if (need > 0.0) {
                    const float arcKt =
                        static_cast<float>(kTurnMargin * kMaxMultipliedTurnRate * kDegToRad / need / kKtToMps);
                    v = std::min(v, std::max(arcKt, usableRail ? 5.0f : 4.0f));
                }
            }
        }
    }

    // 4. Speed change toward v.
    const float sp = st->speedKt;
    float rate;
    if (v > sp) {
        rate = 3.0f * m;
        st->stopRampArmed = false;
        st->stopRampRefKt = 0.0f;
    } else if (mode == Mode::LandingRollout) {
        rate = 2.4f;
        st->stopRampArmed = false;
        st->stopRampRefKt = 0.0f;
    } else if (mode == Mode::Taxi && atTarget && sp > 0.05f) {
        if (!st->stopRampArmed || sp > st->stopRampRefKt) {
            st->stopRampArmed = true;
            st->stopRampRefKt = sp;
        }
        const float ratio = st->stopRampRefKt > 1.0f ? sp / st->stopRampRefKt : sp;
        const float x = 1.0f - ratio;
        rate = x < 0.0f ? 1.6f : x > 1.0f ? 4.4f : 1.6f + 2.8f * x * x * (3.0f - 2.0f * x);
        rate *= std::min(mult, 2.0f);
    } else {
        rate = std::max((sp - v) / 5.0f, 1.5f * m);
        st->stopRampArmed = false;
        st->stopRampRefKt = 0.0f;
    }
    const float maxChange = rate * dt;
    const float speed = v > sp ? std::min(v, sp + maxChange) : std::max(v, sp - maxChange);
    st->speedKt = speed;
    v = speed;

    // 5. Heading command.
    const bool takeoffRoll = mode == Mode::TakeoffRoll;
    float command;
    if (takeoffRoll && v < 60.0f)
        command = t.targetHeading;
    else if (dist < 0.001)
        command = st->heading;
    else
        command = bearingDeg(t.presentLat, t.presentLon, t.targetLat, t.targetLon);
    // A point on the ground inside the turning circle: straight on until it lies outside it,
    // then the turn ends on it.
    if (pointDrive && dist >= 0.001 &&
        insideTurningCircle(AutoFly_HeadingDiff(command - st->heading), dist * kMetresPerNm, v, turnRateAt(v)))
        command = st->heading;

    // 6. Smoothed heading.
    {
        float d = AutoFly_HeadingDiff(command - st->smoothedHeading);
        const float k = airborneLate ? 1.8f : 4.0f;
        if (k * dt < 1.0f) d *= k * dt;
        st->smoothedHeading = AutoFly_Wrap360(st->smoothedHeading + d);
    }

    // 7. Turn-rate limit.
    const float turnRate = turnRateAt(v);
    const float maxStep = turnRate * dt;

    // 8. Heading.
    float applied = clampf(AutoFly_HeadingDiff(st->smoothedHeading - st->heading), -maxStep, maxStep);
    st->heading = AutoFly_Wrap360(st->heading + applied);

    // 9. Position along the heading. On the ground without clearance the step ends at the
    // point; in the air the aircraft flies on through it (an aircraft right over a fixed
    // point would otherwise hang there in the air).
    double lat = t.presentLat, lon = t.presentLon;
    {
        double step = v / 3600.0 * dt;
        if (og && !tc) step = std::min(step, dist);
        if (dist > 0.0005 || !og) {
            const double h = st->heading * kDegToRad;
            lat = t.presentLat + std::cos(h) * step / 60.0;
            lon = t.presentLon + std::sin(h) * step / 60.0 / std::cos(t.presentLat * kDegToRad);
        }
    }

    // 10. Rail following (the rail's identity was settled above).
    if (og && usableRail && !railEnded) {
        const Rail rail{t.railPoints, t.railPointCount};
        const bool atStart = flatNm(t.presentLat, t.presentLon, rail.lat(0), rail.lon(0)) <= 0.002;
        // Look ahead for a turn and slow down for it.
        {
            int s = st->railSegment;
            double f = st->railFraction;
            rail.walk(&s, &f, std::min(0.45 * v + 8.0, 18.0));
            double aLat, aLon;
            rail.pointAt(s, f, &aLat, &aLon);
            const float err =
                std::fabs(AutoFly_HeadingDiff(bearingDeg(t.presentLat, t.presentLon, aLat, aLon) - st->heading));
            if (err > 12.0f) {
                const float f2 = err - 12.0f;
                v = f2 > 60.0f ? v * 0.45f : v * std::max(1.0f - f2 / 60.0f * 0.8f, 0.45f);
            }
        }
        // Progress.
        const double advance = static_cast<double>(v) * kKtToMps * dt;
        rail.walk(&st->railSegment, &st->railFraction, advance);
        // Steering toward the point ahead of the new progress.
        {
            int s = st->railSegment;
            double f = st->railFraction;
            rail.walk(&s, &f, std::min(0.45 * v + 8.0, 18.0));
            double aLat, aLon;
            rail.pointAt(s, f, &aLat, &aLon);
            float d = AutoFly_HeadingDiff(bearingDeg(t.presentLat, t.presentLon, aLat, aLon) - st->smoothedHeading);
            if (std::fabs(d) < 0.25f) d = 0.0f;
            const float gain = std::fabs(d) > 12.0f ? 7.0f : std::fabs(d) > 4.0f ? 4.0f : 2.0f;
            st->smoothedHeading = AutoFly_Wrap360(st->smoothedHeading + (gain * dt >= 1.0f ? d : d * gain * dt));
            float turn = AutoFly_HeadingDiff(st->smoothedHeading - st->heading);
            if (std::fabs(turn) < 0.15f) turn = 0.0f;
            turn = clampf(turn, -maxStep, maxStep);
            st->heading = AutoFly_Wrap360(st->heading + turn);
            applied += turn;
        }
        // Position: the advanced distance along the new heading.
        lat = t.presentLat;
        lon = t.presentLon;
        if (advance > 0.001) {
            const double h = st->heading * kDegToRad;
            lat = t.presentLat + std::cos(h) * advance / kMetresPerNm / 60.0;
            lon = t.presentLon + std::sin(h) * advance / kMetresPerNm / 60.0 / std::cos(t.presentLat * kDegToRad);
        }
        // Cross-track pull toward the rail.
        double pLat, pLon;
        rail.pointAt(st->railSegment, st->railFraction, &pLat, &pLon);
        const double e = flatNm(lat, lon, pLat, pLon) * kMetresPerNm;
        if (e > 0.35) {
            double g = 0.045 * v + 0.3;
            if (e > 8.0) g = std::max(g, 1.35);
            if (e > 18.0) g = std::max(g, 2.25);
            if (atStart && tc && g < 2.0)
                g = 2.0;
            else
                g = std::min(g, 3.0);
            const double k = g * dt / e;
            if (k <= 1.0) {
                lat += k * (pLat - lat);
                lon += k * (pLon - lon);
            } else {
                lat = pLat;
                lon = pLon;
            }
        }
    } else if (!usableRail || !og) {
        st->railIdPoints = nullptr;
        st->railIdCount = 0;
        st->railIdFirstLat = st->railIdFirstLon = 0.0;
        st->railSegment = 0;
        st->railFraction = 0.0;
    }

    // 11. Vertical.
    float alt = t.presentAltFt;
    const float blend = std::min(1.2f * dt, 1.0f);
    const float diff = t.targetAltFt - t.presentAltFt;
    const auto notBeyondTarget = [&](float a) {
        if (diff > 0.0f) return std::min(a, t.targetAltFt);
        if (diff < 0.0f) return std::max(a, t.targetAltFt);
        return a;
    };
    if (!og || (tc && v >= rotation)) {
        float climb = t.climbRateFpm > 0.0f ? t.climbRateFpm : 2200.0f;
        float descent = t.descentRateFpm > 0.0f ? t.descentRateFpm : 1500.0f;
        if (!((tc && phase < 2) || airborneLate)) {
            climb *= mult;
            descent *= mult;
        }
        const float tolerance = phase < 4 ? 50.0f : 5.0f;
        const float cmd = diff > tolerance ? climb : diff < -tolerance ? -descent : 0.0f;
        st->verticalSpeedFpm += (cmd - st->verticalSpeedFpm) * blend;
        alt = notBeyondTarget(t.presentAltFt + st->verticalSpeedFpm / 60.0f * dt);
    } else {
        st->verticalSpeedFpm += (0.0f - st->verticalSpeedFpm) * blend;
        if (tc) alt = notBeyondTarget(t.presentAltFt + st->verticalSpeedFpm / 60.0f * dt);
    }

    // 12. Pitch.
    {
        const bool flare = !og && phase >= 4 && t.presentAltFt - t.targetAltFt < 300.0f;
        const float fps = v * 1.68781f;
        float cmd;
        if (fps > 10.0f) {
            cmd = static_cast<float>(std::asin(clampf(st->verticalSpeedFpm / 60.0f / fps, -1.0f, 1.0f)) / kDegToRad);
            if (!og) cmd += 2.0f;
            if (flare) cmd += 3.0f;
        } else {
            cmd = flare ? 3.0f : 0.0f;
        }
        st->pitch += (cmd - st->pitch) * std::min(2.5f * dt, 1.0f);
    }

    // 13. Roll from the turn rate.
    {
        const double omega = applied / dt * kDegToRad;
        float cmd = static_cast<float>(std::atan2(omega * v * kKtToMps, 9.81) / kDegToRad);
        float gain = 3.0f;
        if (!og) {
            const float limit = phase >= 4 ? 7.0f : phase == 3 ? 12.0f : 30.0f;
            if (phase >= 3) gain = 1.6f;
            cmd = clampf(cmd, -limit, limit);
        } else {
            cmd = clampf(cmd, -30.0f, 30.0f) * 0.1f;
        }
        st->roll += (cmd - st->roll) * std::min(gain * dt, 1.0f);
    }

    // 14. The result.
    st->lat = lat;
    st->lon = lon;
    st->altitudeFt = alt;
    st->headingCopy = st->heading;
    r.lat = lat;
    r.lon = lon;
    r.altitudeFt = alt;
    r.heading = st->heading;
    r.pitch = st->pitch;
    r.roll = st->roll;
    r.speedKt = v;
    r.verticalSpeedFpm = st->verticalSpeedFpm;
    return r;
}
