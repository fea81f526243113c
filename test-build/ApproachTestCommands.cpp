// Vorlane/test/approach: AutoFly engaged with a provider of the test build's own that flies
// the straight-in approach geometry to the departure airport's runway end nearest ahead,
// with the real pose writes, and checks for a missed approach; once a second the AutoFly log
// gets "APPROACH_TEST along=%+.3fnm cross=%.1fm miss=%s".
#include "TestCommands.h"

#include "autofly/AutoFlyApproach.h"
#include "autofly/AutoFlyCore.h"
#include "base/AircraftProfile.h"
#include "base/AutoFlyLog.h"
#include "base/Log.h"
#include "base/Pilot.h"

#include "XPLMDataAccess.h"
#include "XPLMGraphics.h"
#include "XPLMProcessing.h"
#include "XPLMScenery.h"

#include <cmath>
#include <cstdio>

namespace {

// Picks a runway end from the departure airport, then lets AutoFly fly to it through a provider
// callback. The command stores the chosen threshold, course and elevation in one shared record
// before it installs the callback. On each call the callback reads the aircraft's position afresh,
// combines it with that record and fills AutoFly's target, first with plain values and then with
// the approach's own. The same inputs feed the missed-approach check, which is only logged here
// and changes nothing in the target.
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

struct ApproachTest {
    bool ready = false;
    double thrLat = 0.0, thrLon = 0.0;
    float course = 0.0f, elevationFt = 0.0f;
    char name[8] = {};
    // Below zero by more than the one-second interval, so the first update logs at once even if
    // the elapsed time is still near 0.
    float lastLog = -10.0f;
};
ApproachTest test;

double readD(const char* name) {
    XPLMDataRef r = XPLMFindDataRef(name);
    return r ? XPLMGetDatad(r) : 0.0;
}

// The terrain's elevation (ft) under a point, as the simulator's probe sees it.
float terrainFt(double lat, double lon) {
    double x, y, z;
    XPLMWorldToLocal(lat, lon, 0.0, &x, &y, &z);
    XPLMProbeRef probe = XPLMCreateProbe(xplm_ProbeY);
    XPLMProbeInfo_t info{};
    // The SDK needs the structure's size filled in before the probe call.
    info.structSize = sizeof info;
    float ft = 0.0f;
    if (XPLMProbeTerrainXYZ(probe, static_cast<float>(x), static_cast<float>(y + 10000.0), static_cast<float>(z),
                            &info) == xplm_ProbeHitTerrain) {
        double la, lo, el;
        XPLMLocalToWorld(info.locationX, info.locationY, info.locationZ, &la, &lo, &el);
        // Metres to feet: 100 m becomes about 328 ft. If the probe hits nothing, the function
        // returns 0 ft.
        ft = static_cast<float>(el / 0.3048);
    }
    XPLMDestroyProbe(probe);
    return ft;
}

void update(AutoFlyTarget* t, void*) {
    ApproachInputs in;
    in.valid = test.ready;
    in.lat = readD("sim/flightmodel/position/latitude");
    in.lon = readD("sim/flightmodel/position/longitude");
    in.altitudeFt = static_cast<float>(readD("sim/flightmodel/position/elevation") / 0.3048);
    in.heading = AutoFly_State().heading;
    in.groundSpeedKt = AutoFly_State().speedKt;
    in.thresholdLat = test.thrLat;
    in.thresholdLon = test.thrLon;
    in.thresholdElevationFt = test.elevationFt;
    in.finalCourse = test.course;
    in.category = pilotObj.category;
    t->presentLat = in.lat;
    t->presentLon = in.lon;
    t->presentAltFt = in.altitudeFt;
    t->presentHeading = in.heading;
    t->onGround = false;
    t->flightPhase = 3;
    t->targetSpeedKt = 140.0f;
    AutoFly_ApplyKinematicsForCategory(t, pilotObj.category);
    const ApproachLateralTarget lateral = AutoFly_ComputeApproachLateralTarget(in);
    // Without a usable lateral result the aim point is the aircraft's own position, so the target
    // never holds an unset coordinate.
    t->targetLat = lateral.ok ? lateral.aimLat : in.lat;
    t->targetLon = lateral.ok ? lateral.aimLon : in.lon;
    // Level flight is the starting value. AutoFly_ApplyApproachTarget gets the same target
    // afterwards, so whatever it writes wins; moving these two lines below it would undo its
    // descent.
    t->targetAltFt = in.altitudeFt;
    t->descentRateFpm = 0.0f;
    AutoFly_ApplyApproachTarget(in, t);
    const float now = XPLMGetElapsedTime();
    if (now - test.lastLog >= 1.0f) {
        const ApproachMissCheck miss = AutoFly_CheckMissedApproach(in);
        double along = 0.0, cross = 0.0;
        Approach_AlongCrossNm(in, &along, &cross);
        // The cross-track distance arrives in nautical miles and is logged in metres without its
        // side: -0.01 nm shows as 18.5m.
        AutoFly_Log("APPROACH_TEST along=%+.3fnm cross=%.1fm miss=%s", along, std::fabs(cross) * 1852.0,
                    AutoFly_MissedApproachReasonName(miss.reason));
        test.lastLog = now;
    }
}

void approach() {
    // Clears ready as well, so after a search that finds nothing the provider's inputs are marked
    // invalid instead of keeping the previous runway.
    test = ApproachTest{};
    const double lat = readD("sim/flightmodel/position/latitude"), lon = readD("sim/flightmodel/position/longitude");
    // The heading is a float dataref, which XPLMGetDatad does not convert, so readD cannot be used
    // here.
    const float heading = XPLMGetDataf(XPLMFindDataRef("sim/flightmodel/position/psi"));
    const double cosLat = std::cos(lat * kDegToRad);
    double best = 1e18;
    for (const Parser::runway& r : pilotObj.departureAirport.runways) {
        // Scaling longitude by the cosine of the latitude puts both differences in the same unit:
        // at 60 degrees north, 0.02 degrees of longitude counts as 0.01.
        const double dLat = r.lat - lat, dLon = (r.lon - lon) * cosLat;
        const double bearing = std::atan2(dLon, dLat) / kDegToRad;
        // Wraps the difference to at most 180 degrees either way: a bearing of 10 against a
        // heading of 350 gives -340, which becomes 20.
        const auto off = [](double d) { return std::fabs(std::remainder(d, 360.0)); };
        if (off(bearing - heading) > 90.0 || off(r.heading - heading) > 90.0) continue;  // ahead, landing our way
        // The squared distance is enough to find the nearest end, so no root is taken.
        const double d = dLat * dLat + dLon * dLon;
        if (d < best) {
            best = d;
            test.thrLat = r.lat;
            test.thrLon = r.lon;
            test.course = r.heading;
            std::snprintf(test.name, sizeof test.name, "%s", r.name);
        }
    }
    if (best >= 1e18) {
        WriteLogLine("Test build: approach: no runway end of the departure airport ahead");
        return;
    }
    test.elevationFt = terrainFt(test.thrLat, test.thrLon);
    test.ready = true;
    char line[160];
    std::snprintf(line, sizeof line, "Test build: approach to %s (%.6f,%.6f) course %.1f elevation %.0f ft", test.name,
                  test.thrLat, test.thrLon, static_cast<double>(test.course), static_cast<double>(test.elevationFt));
    WriteLogLine(line);
    AutoFly_Init(update, nullptr, nullptr, nullptr);
    // Toggled only while inactive, so pressing the command again in flight changes the runway and
    // leaves AutoFly engaged.
    if (!AutoFlyCore_IsActive()) AutoFly_Toggle();
}

}  // namespace

VORLANE_TEST_COMMAND(approach, "approach",
                     "Test build: AutoFly flies the straight-in approach to the runway end nearest ahead", approach);
