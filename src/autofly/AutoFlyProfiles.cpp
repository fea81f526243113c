// The motion limits of each aircraft category and the integrated aircraft's first state.
#include "autofly/AutoFlyCore.h"

#include "base/AircraftProfile.h"

namespace {

constexpr float kFtToM = 0.3048f;

}  // namespace

// LIGHT and any category without a case of its own take the default of 3 ft.
float AutoFly_GroundVisualOffsetFt(int category) {
    switch (category) {
        case MEDIUM:
            return 5.0f;
        case HEAVY:
            return 8.0f;
        case SUPER:
            return 12.0f;
        default:
            return 3.0f;
    }
}

// A MEDIUM aircraft gives 5 ft * 0.3048 = 1.524 m.
float AutoFly_GroundVisualOffsetM(int category) { return AutoFly_GroundVisualOffsetFt(category) * kFtToM; }

// The rows are filled by position, so their values must stay in the order of the struct's fields.
// The third value repeats the feet of AutoFly_GroundVisualOffsetFt, converted to metres; a changed
// height has to be changed in both places.
AutoFlyAircraftKinematicsProfile AutoFly_KinematicsProfileForCategory(int category) {
    switch (category) {
        case LIGHT:
            return {5.0f, 15.0f, 3.0f * kFtToM, 700.0f, 1000.0f, 55.0f, 110.0f, 75.0f, 65.0f};
        case MEDIUM:
            return {3.0f, 20.0f, 5.0f * kFtToM, 1800.0f, 1500.0f, 120.0f, 380.0f, 140.0f, 125.0f};
        case HEAVY:
            return {2.0f, 30.0f, 8.0f * kFtToM, 2400.0f, 1800.0f, 130.0f, 450.0f, 145.0f, 135.0f};
        // SUPER has no case of its own and lands here.
        default:
            return {1.0f, 50.0f, 12.0f * kFtToM, 2000.0f, 1500.0f, 150.0f, 480.0f, 155.0f, 145.0f};
    }
}

// Overwrites just these nine limits and leaves the target's position, speed and rail alone; a null
// target is ignored.
void AutoFly_ApplyKinematicsProfile(AutoFlyTarget* target, const AutoFlyAircraftKinematicsProfile& p) {
    if (!target) return;
    target->taxiTurnRateDegS = p.taxiTurnRateDegS;
    target->minTurnRadiusM = p.minTurnRadiusM;
    target->groundVisualOffsetM = p.groundVisualOffsetM;
    target->climbRateFpm = p.climbRateFpm;
    target->descentRateFpm = p.descentRateFpm;
    target->rotationSpeedKt = p.rotationSpeedKt;
    target->climbCruiseSpeedCapKt = p.climbCruiseSpeedCapKt;
    target->approachSpeedCapKt = p.approachSpeedCapKt;
    target->finalSpeedCapKt = p.finalSpeedCapKt;
}

// The provider calls this on each unpaused frame with a newly derived category, so a changed
// category takes effect on the next such frame.
void AutoFly_ApplyKinematicsForCategory(AutoFlyTarget* target, int category) {
    AutoFly_ApplyKinematicsProfile(target, AutoFly_KinematicsProfileForCategory(category));
}

// Resets the whole state to its defaults first, so nothing from an earlier flight survives; the
// assignments must follow that reset.
void AutoFlyState_Init(AutoFlyState* state, double lat, double lon, float altitudeFt, float heading) {
    if (!state) return;
    *state = AutoFlyState{};
    state->lastStepTime = -1.0f;
    state->heading = heading;
    // Starts equal to the heading, leaving no gap to smooth out at first.
    state->smoothedHeading = heading;
    state->lat = lat;
    state->lon = lon;
    state->altitudeFt = altitudeFt;
    state->headingCopy = heading;
}
