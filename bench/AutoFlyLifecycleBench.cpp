// Cost of one frame of the automated flight's lifecycle: the guidance facts with the
// provider's overrides, the choice, up to three phase advances and the target build, on
// the ground taxiing along a rail (the rail builder's walk) and on final (the approach
// geometry). Target: 2 us a frame.
#include <benchmark/benchmark.h>

#include "autofly/AutoFlyLifecycle.h"

#include <cmath>

namespace file_AutoFlyLifecycleBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kThrLat = 48.15727749, kThrLon = 17.23256243;
constexpr float kRwyHeading = 311.4f;

void pointFrom(double alongM, double crossM, double* lat, double* lon) {
    const double h = kRwyHeading * 3.14159265358979323846 / 180.0;
    *lat = kThrLat + (std::cos(h) * alongM - std::sin(h) * crossM) / 111120.0;
    *lon = kThrLon + (std::sin(h) * alongM + std::cos(h) * crossM) / 111120.0 / std::cos(kThrLat * 0.0174532925);
}

void runFrames(benchmark::State& state, AutoFlyOperationalPhase phase, const AutoFlyOperationalSnapshot& s,
               const AutoFlyOperationalAircraftPose& pose, bool taxiOut) {
    double rail[2 * 40];
    for (int i = 0; i < 40; ++i) pointFrom(-600.0 + 12.0 * i, 150.0 - 3.0 * i, &rail[2 * i], &rail[2 * i + 1]);
    double buffer[16];
    for (auto _ : state) {
        AutoFlyLifecycleGuidanceOverrides o;
        AutoFlyLifecycleGuidanceOverrides_Init(&o);
        o.taxiOut = AutoFlyLifecycle_Override(taxiOut);
        o.airborne = AutoFlyLifecycle_Override(!pose.onGround);
        const AutoFlyLifecycleGuidanceFacts facts = AutoFlyLifecycle_BuildGuidanceFacts(phase, s, &o);
        const AutoFlyLifecycleGuidanceChoice choice = AutoFlyLifecycle_ChooseGuidance(facts);
        AutoFlyLifecycleAdvanceFacts af;
        af.phase = phase;
        af.departureKnown = af.ifrClearanceReceived = af.taxiApproved = af.procedureEnabled = true;
        af.approachFlightPhaseReached = af.approachFlightPhaseReached2 = true;
        for (int pass = 0; pass < 3; ++pass) {
            const AutoFlyLifecycleAdvance a = AutoFlyLifecycle_AdvancePhase(af);
            if (!a.changed) break;
            af.phase = a.phase;
        }
        AutoFlyLifecycleTargetInputs in;
        AutoFlyLifecycleTargetInputs_Begin(&in, choice, pose);
        in.hasTaxiRail = true;
        in.rail = AutoFlyTaxiRailInputs_MakeStandard(rail, 40, 20, pose.lat, pose.lon, pose.heading, pose.speedKt,
                                                     rail[78], rail[79], true);
        in.landingRunway = in.takeoffRunway =
            AutoFlyOperationalRunway_Make("31", kThrLat, kThrLon, kRwyHeading, 436.0f);
        in.lineupBuffer = buffer;
        in.approachAltitudeCapFt = 3000;
        AutoFlyTarget target;
        AutoFlyOperationalTargetResult result;
        benchmark::DoNotOptimize(AutoFlyLifecycle_BuildGuidanceTarget(in, &target, &result));
        benchmark::DoNotOptimize(af.phase);
        benchmark::ClobberMemory();
    }
}

void BM_AutoFlyLifecycleFrameTaxiing(benchmark::State& state) {
    AutoFlyOperationalSnapshot s;
    s.flightPlan = s.departureKnown = s.onGround = s.ifrClearanceReceived = s.taxiApproved = true;
    double lat, lon;
    pointFrom(-360.0, 90.0, &lat, &lon);
    runFrames(state, AutoFlyOperationalPhase::CLEARANCE_RECEIVED, s,
              AutoFlyOperationalPose_Make(lat, lon, 440.0f, kRwyHeading, 12.0f, true), true);
}
BENCHMARK(BM_AutoFlyLifecycleFrameTaxiing);

void BM_AutoFlyLifecycleFrameOnFinal(benchmark::State& state) {
    AutoFlyOperationalSnapshot s;
    s.flightPlan = s.departureKnown = s.airborne = s.approachPhase = s.landingPhase = true;
    double lat, lon;
    pointFrom(-4.0 * 1852.0, 120.0, &lat, &lon);
    runFrames(state, AutoFlyOperationalPhase::APPROACH, s,
              AutoFlyOperationalPose_Make(lat, lon, 1700.0f, kRwyHeading, 140.0f, false), false);
}
BENCHMARK(BM_AutoFlyLifecycleFrameOnFinal);

}  // namespace

}  // namespace file_AutoFlyLifecycleBench
