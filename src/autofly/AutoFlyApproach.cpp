#include "autofly/AutoFlyApproach.h"
#include "autofly/AutoFlyAngles.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kFtPerNmPerTan = 6076.12;
constexpr double kMetresPerNm = 1852.0;

double clampd(double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); }

double angleOr(float a, double fallback) { return a > 0.1f ? a : fallback; }

double touchdownFt(const ApproachInputs& in) {
    return in.thresholdElevationFt + AutoFly_GroundVisualOffsetFt(in.category);
}

double heightOf(const ApproachInputs& in) {
    if (in.heightFt > 0.0f) return in.heightFt;
    return std::max(0.0, static_cast<double>(in.altitudeFt) - in.thresholdElevationFt);
}

double groundSpeedOf(const ApproachInputs& in) { return in.groundSpeedKt < 40.0f ? 80.0 : in.groundSpeedKt; }

// The point at (along, cross) nm from the threshold along the final course.
void pointAt(const ApproachInputs& in, double alongNm, double crossNm, double* lat, double* lon) {
    const double c = in.finalCourse * kDegToRad;
    const double a = alongNm / 60.0, x = crossNm / 60.0;
    *lat = in.thresholdLat + std::cos(c) * a - std::sin(c) * x;
    *lon = in.thresholdLon + (std::sin(c) * a + std::cos(c) * x) / std::cos(in.thresholdLat * kDegToRad);
}

}  // namespace

double AutoFly_GlidePathFtPerNm(double angleDeg) { return kFtPerNmPerTan * std::tan(angleDeg * kDegToRad); }

bool Approach_AlongCrossNm(const ApproachInputs& in, double* alongNm, double* crossNm) {
    if (in.thresholdLat == 0.0 && in.thresholdLon == 0.0) return false;
    const double cl = std::cos(in.thresholdLat * kDegToRad);
    if (!(std::fabs(cl) >= 1e-6)) return false;
    const double dLat = in.lat - in.thresholdLat;
    const double dLon = (in.lon - in.thresholdLon) * cl;
    const double c = in.finalCourse * kDegToRad;
    if (alongNm) *alongNm = (std::cos(c) * dLat + std::sin(c) * dLon) * 60.0;
    if (crossNm) *crossNm = (std::cos(c) * dLon - std::sin(c) * dLat) * 60.0;
    return true;
}

double Approach_InterceptOffsetNm(double cross, double along, double lookAhead) {
    if (lookAhead <= 0.0) return cross;
    const double d = std::fabs(cross), dm = d * kMetresPerNm;
    if (dm <= 2.0) return 0.0;
    double g, off, maxAngle;
    if (along < 0.0) {
        g = -along;
        off = std::atan(d / std::max(g, 0.08)) / kDegToRad;
        maxAngle = along < -3.5    ? 18.0
                   : along < -2.2  ? 16.0
                   : along < -1.2  ? 12.0
                   : along < -0.55 ? 9.0
                   : along < -0.2  ? 6.0
                                   : 4.0;
    } else {
        g = 0.0;
        off = std::atan(d / 0.08) / kDegToRad;
        maxAngle = 4.0;
    }
    double minAngle, bias;
    if (g > 2.2 && dm > 250.0) {
        minAngle = 7.0;
        bias = 2.0;
    } else if (g > 1.2) {
        minAngle = dm > 120.0 ? 5.0 : dm > 45.0 ? 3.0 : 1.5;
        bias = 2.0;
    } else if (g > 0.8) {
        minAngle = dm > 45.0 ? 3.0 : 1.5;
        bias = 1.0;
    } else {
        minAngle = 1.5;
        bias = g > 0.55 ? 1.0 : 0.0;
    }
    const double angle = clampd(off + bias, minAngle, maxAngle);
    const double r = d - lookAhead * std::tan(angle * kDegToRad);
    return r > 0.0 ? std::copysign(r, cross) : 0.0;
}

float AutoFly_ComputeApproachTargetAltitudeFt(const ApproachInputs& in, double x) {
    if (!std::isfinite(x) || x < 0.0) x = 0.0;
    const double gamma = angleOr(in.glideAngle, 3.0);
    const double minAngle = angleOr(in.minGlideAngle, 0.5);
    const double maxAngle = angleOr(in.maxGlideAngle, 5.5);
    const double td = touchdownFt(in);
    const double alt = in.altitudeFt;
    double nominal = AutoFly_GlidePathFtPerNm(gamma) * x + in.thresholdElevationFt;
    if (x > 0.2) {
        const double a = std::atan(std::max(alt - td, 0.0) / (kFtPerNmPerTan * x)) / kDegToRad;
        const double deviation = alt - nominal;
        if (deviation > 120.0) {
            const double w = clampd((deviation - 120.0) / 900.0, 0.0, 1.0);
            const double a2 = clampd(0.95 * a, gamma, std::max(gamma, maxAngle));
            nominal = AutoFly_GlidePathFtPerNm(gamma + (a2 - gamma) * w) * x + in.thresholdElevationFt;
        } else if (deviation < -120.0) {
            const double w = clampd((-120.0 - deviation) / 700.0, 0.0, 1.0);
            const double a2 = clampd(0.9 * a, std::min(gamma, minAngle), gamma);
            // Shallower, but never below the aircraft: it holds its height until it meets the
            // path (a path through 0.9 of its own angle would take it lower every frame).
            nominal = std::max(AutoFly_GlidePathFtPerNm(gamma + (a2 - gamma) * w) * x + in.thresholdElevationFt, alt);
        }
    }
    double target = std::max(td, nominal);
    if (!in.established) {
        if (in.altitudeCapFt > 0 && nominal > in.altitudeCapFt)
            target = std::max(td, static_cast<double>(in.altitudeCapFt));
    } else if (target > alt && x < 8.0) {
        target = std::max(td, alt);
    }
    return static_cast<float>(target);
}

ApproachLateralTarget AutoFly_ComputeApproachLateralTarget(const ApproachInputs& in) {
    ApproachLateralTarget r;
    double along = 0.0, cross = 0.0;
    if (!in.valid || !Approach_AlongCrossNm(in, &along, &cross)) return r;
    double look;
    if (along < 0.0)
        look = along < -3.5    ? 1.2
               : along < -2.2  ? 1.0
               : along < -1.4  ? 0.82
               : along < -0.8  ? 0.58
               : along < -0.45 ? 0.4
               : along < -0.2  ? 0.25
                               : 0.15;
    else
        look = 0.15;
    const double g = -along;
    const double crossM = std::fabs(cross) * kMetresPerNm;
    if (along < -1.0 && crossM > 250.0) {
        look = 0.45 * g <= 0.65 ? std::max(look, 0.65) : std::max(look, std::min(0.45 * g, 1.35));
    } else if (along < -0.55 && crossM > 120.0) {
        look = 0.38 * g <= 0.45 ? std::max(look, 0.45) : std::max(look, std::min(0.38 * g, 1.1));
    } else if (along < -0.3 && crossM > 50.0) {
        look = std::max(look, clampd(0.32 * g, 0.3, 0.85));
    }
    const double t = g < 0.35 ? g + 0.08 : g + 0.2;
    if (g > 0.0 && t < look) look = t;
    const double aimAlong = std::min(along + look, 0.45);
    const double offset = Approach_InterceptOffsetNm(cross, along, aimAlong - along);
    pointAt(in, aimAlong, offset, &r.aimLat, &r.aimLon);
    if (!std::isfinite(r.aimLat) || !std::isfinite(r.aimLon) || !std::isfinite(offset)) return ApproachLateralTarget{};
    r.ok = true;
    r.alongNm = along;
    r.crossM = cross * kMetresPerNm;
    r.crossTrackM = crossM;
    r.lookAheadNm = look;
    r.aimAlongNm = aimAlong;
    r.aimCrossOffsetM = offset * kMetresPerNm;
    return r;
}

bool AutoFly_ApplyApproachTarget(const ApproachInputs& in, AutoFlyTarget* target) {
    if (!in.valid || !target) return false;
    double along = 0.0, cross = 0.0;
    const bool placed = Approach_AlongCrossNm(in, &along, &cross);
    // The glide path's distance is the distance to the threshold, as a glide slope's angle
    // is: along the final alone, a base leg miles out would count as short final.
    const double distance = placed && along < 0.0 ? std::hypot(along, cross) : 0.0;
    const double targetAlt = AutoFly_ComputeApproachTargetAltitudeFt(in, distance);
    const double td = touchdownFt(in);
    const double alt = in.altitudeFt;
    target->targetAltFt = static_cast<float>(targetAlt);
    if (alt > targetAlt + 50.0) {
        const double minutes = distance / (groundSpeedOf(in) / 60.0);
        const double needed = (alt - targetAlt) / minutes;
        const double toTouchdown = (alt - td) / minutes;
        double rate = alt > td + 50.0 && toTouchdown > needed ? toTouchdown : needed;
        if (minutes > 0.05) {
            rate = std::min(rate, 2500.0);
            if (target->descentRateFpm <= 0.0f || target->descentRateFpm < rate)
                target->descentRateFpm = static_cast<float>(rate);
        }
    }
    const double height = heightOf(in);
    if (placed && along < 0.0 && height >= 120.0 && distance >= 0.55) return true;
    // The flare: short final, low, or past the threshold.
    target->flightPhase = 4;
    const float limit = height < 7.0    ? 140.0f
                        : height < 18.0 ? 280.0f
                        : height < 40.0 ? 440.0f
                        : height < 80.0 ? 620.0f
                                        : 760.0f;
    if (target->descentRateFpm <= 0.0f || target->descentRateFpm > limit) target->descentRateFpm = limit;
    target->targetAltFt = static_cast<float>(td);
    return true;
}

ApproachSkipPose AutoFly_ComputeApproachSkipPose(const ApproachInputs& in, double skip, double minimum) {
    ApproachSkipPose r;
    double along = 0.0, cross = 0.0;
    if (!in.valid || !(skip > 0.0) || !(minimum >= 0.0) || !Approach_AlongCrossNm(in, &along, &cross)) return r;
    r.presentAlongNm = along;
    r.presentCrossTrackM = std::fabs(cross) * kMetresPerNm;
    if (along > -minimum) {
        r.insideMinimum = true;
        return r;
    }
    const double newAlong = std::min(-minimum, along + skip);
    const double moved = newAlong - along;
    r.movedNm = moved;
    if (moved < 0.02) {
        r.skipTooShort = true;
        return r;
    }
    const double offset = Approach_InterceptOffsetNm(cross, along, moved);
    r.newAlongNm = newAlong;
    r.newCrossTrackM = std::fabs(offset) * kMetresPerNm;
    pointAt(in, newAlong, offset, &r.lat, &r.lon);
    r.remainingNm = newAlong < 0.0 ? -newAlong : 0.0;
    r.altitudeFt = AutoFly_ComputeApproachTargetAltitudeFt(in, r.remainingNm);
    float h = std::fmod(in.heading, 360.0f);
    if (h < 0.0f) h += 360.0f;
    r.heading = std::isfinite(h) && h < 360.0f ? h : 0.0f;
    if (!std::isfinite(r.lat) || !std::isfinite(r.lon) || !std::isfinite(r.altitudeFt)) return ApproachSkipPose{};
    r.ok = true;
    return r;
}

ApproachMissCheck AutoFly_CheckMissedApproach(const ApproachInputs& in) {
    ApproachMissCheck r;
    if (!in.valid || in.thresholdElevationFt <= -1000.0f || (in.thresholdLat == 0.0 && in.thresholdLon == 0.0))
        return r;
    double along = 0.0, cross = 0.0;
    if (!Approach_AlongCrossNm(in, &along, &cross)) along = cross = 0.0;
    const double crossTrack = std::fabs(cross) * kMetresPerNm;
    const double height = heightOf(in);
    r.alongNm = along;
    r.crossTrackM = crossTrack;
    r.headingError = AutoFly_HeadingDiff(in.heading - in.finalCourse);
    r.heightFt = static_cast<float>(height);
    const double distance = along < 0.0 ? -along : 0.0;
    const double slope = in.glideAngle > 0.1f ? AutoFly_GlidePathFtPerNm(in.glideAngle) : 318.4359436035156;
    const double above = in.altitudeFt - (slope * distance + in.thresholdElevationFt);
    const double minutes = distance / (groundSpeedOf(in) / 60.0);
    const double needed = distance > 0.01 && minutes > 0.02 ? above / minutes : 9999.0;
    if ((along > -0.05 && along < 0.35 && crossTrack < 120.0 && height > 120.0) ||
        (along > -0.8 && along <= 0.1 && crossTrack < 150.0 && height > 150.0 && above > 250.0 && needed > 2500.0) ||
        (along > 0.35 && crossTrack < 120.0 && height > 80.0))
        r.reason = APPROACH_MISS_TOO_HIGH;
    else if (along > 1.0 && height > 40.0)
        r.reason = APPROACH_MISS_PAST_RUNWAY;
    else if (along > -0.1 && along < 1.2 && crossTrack > 120.0 && height < 250.0)
        r.reason = APPROACH_MISS_OFF_AXIS;
    r.missed = r.reason != APPROACH_MISS_NONE;
    return r;
}

const char* AutoFly_MissedApproachReasonName(int reason) {
    switch (reason) {
        case APPROACH_MISS_TOO_HIGH:
            return "TOO_HIGH";
        case APPROACH_MISS_PAST_RUNWAY:
            return "PAST_RUNWAY";
        case APPROACH_MISS_OFF_AXIS:
            return "OFF_AXIS";
        default:
            return "NONE";
    }
}
