// The entry guard under the simulated host: a callback that throws is stopped at the door,
// logged once by name, and the simulator and the plugin's other callbacks carry on. And
// the dataref table and the guarded dataref writes.
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "FreshFlight.h"
#include "IdleWindowCallbacks.h"
#include "base/DataRefs.h"
#include "base/EntryGuard.h"

#include "XPLMDataAccess.h"
#include "XPLMDisplay.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

namespace file_EntryGuardTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Counters at namespace scope, because the callbacks below are passed to X-Plane as plain function
// pointers and capture nothing. They count entries, not successes: a throwing callback increments
// before it throws, so a caught failure still shows as a call.
int drawCalls = 0;
int loopCalls = 0;
int healthyLoopCalls = 0;

void ThrowingDrawCallback(XPLMWindowID, void*) {
    ++drawCalls;
    throw std::runtime_error("draw went wrong");
}

float ThrowingFlightLoop(float, float, int, void*) {
    ++loopCalls;
    throw std::logic_error("loop went wrong");
}

// Returning -1 asks X-Plane for another call on the next frame, the same interval the failing loop
// gets from its guard's fallback, so the two counts can be compared.
float HealthyFlightLoop(float, float, int, void*) {
    ++healthyLoopCalls;
    return -1.0f;
}

// Throws an int, which is no std::exception and has no what() text, so the guard has to log it as
// "unknown exception".
int ThrowingCommandHandler(XPLMCommandRef, XPLMCommandPhase, void*) { throw 42; }

int ThrowingClickCallback(XPLMWindowID, int, int, XPLMMouseStatus, void*) { throw std::runtime_error("click"); }

class EntryGuardTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        // The counters outlive a single test, so they go back to zero before each one.
        drawCalls = loopCalls = healthyLoopCalls = 0;
    }

    // Counts log lines that contain the text as a substring, not occurrences within a line. A
    // short text can match unrelated lines, so callers pass a fragment specific to the message
    // they mean.
    static int linesWith(const std::string& text) {
        int n = 0;
        for (const std::string& l : xpsim::logLines())
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(EntryGuardTest, ThrowingCallbacksAreLoggedOnceAndTheSimulatorGoesOn) {
    XPLMCreateWindow_t params{};
    // The SDK uses structSize to tell which version of the structure the plugin was built with, so
    // it must be set before the create call.
    params.structSize = sizeof params;
    params.left = 100;
    params.top = 300;
    params.right = 300;
    params.bottom = 100;
    params.visible = 1;
    params.drawWindowFunc = VORLANE_GUARDED(ThrowingDrawCallback);
    params.handleMouseClickFunc = VORLANE_GUARDED(ThrowingClickCallback);
    params.layer = xplm_WindowLayerFloatingWindows;
    testsupport::setIdleWindowCallbacks(params);
    XPLMWindowID window = XPLMCreateWindowEx(&params);
    ASSERT_NE(window, nullptr);

    // The failing loop keeps its every-frame interval; a healthy loop beside it runs on.
    const XPLMFlightLoop_f failing = VORLANE_GUARDED_OR(ThrowingFlightLoop, -1.0f);
    XPLMRegisterFlightLoopCallback(failing, -1.0f, nullptr);
    XPLMRegisterFlightLoopCallback(VORLANE_GUARDED_OR(HealthyFlightLoop, -1.0f), -1.0f, nullptr);
    XPLMCommandRef command = XPLMCreateCommand("vorlane_test/throw", "Throws");
    XPLMRegisterCommandHandler(command, VORLANE_GUARDED(ThrowingCommandHandler), 1, nullptr);

    // Ten frames run on each side of the command and the click, so the callbacks must survive
    // their own first failure and those of the others. The difference of 20 checked below also
    // shows that neither the command nor the click advances a frame.
    const long before = xpsim::frameNumber();
    xpsim::runFrames(10);
    EXPECT_TRUE(xpsim::commandOnce("vorlane_test/throw"));
    // The point (200, 200) lies inside the window, which spans 100 to 300 both ways, so the click
    // does reach the throwing callback.
    EXPECT_FALSE(xpsim::click(200, 200)) << "a failed click is not taken";
    xpsim::runFrames(10);

    EXPECT_EQ(xpsim::frameNumber() - before, 20);
    EXPECT_EQ(drawCalls, 20) << "the window is drawn every frame";
    EXPECT_GE(healthyLoopCalls, 19) << "every frame after the one it was registered in";
    EXPECT_EQ(loopCalls, healthyLoopCalls) << "the failing loop keeps its interval";

    for (const char* name :
         {"ThrowingDrawCallback", "ThrowingFlightLoop", "ThrowingCommandHandler", "ThrowingClickCallback"}) {
        SCOPED_TRACE(name);
        // The name in the log is that of the wrapped function. The draw callback threw 20 times by
        // now, yet exactly one line is expected for it.
        EXPECT_EQ(linesWith(std::string("!!!! ERROR ---- ") + name + " ----: exception caught: "), 1)
            << "one line for the first failure, none for the repeats";
    }
    EXPECT_EQ(linesWith("exception caught: draw went wrong"), 1);
    EXPECT_EQ(linesWith("exception caught: unknown exception"), 1) << "a thrown int";
    XPLMUnregisterFlightLoopCallback(failing, nullptr);
    XPLMDestroyWindow(window);
}

// The fallback 7 differs from the lambda's result 3, so each assertion shows which path supplied
// the value. The void form takes no fallback, and the flag proves that its body was entered before
// the throw.
TEST_F(EntryGuardTest, GuardedCallReturnsTheSafeValueOrTheResult) {
    EXPECT_EQ(GuardedCall("GuardTestValue", 7, [] { return 3; }), 3);
    EXPECT_EQ(GuardedCall("GuardTestValue", 7, []() -> int { throw std::runtime_error("x"); }), 7);
    bool ran = false;
    GuardedCall("GuardTestVoid", [&] {
        ran = true;
        throw std::runtime_error("y");
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(linesWith("---- GuardTestVoid ----: exception caught: y"), 1);
}

// Every required dataref of the table is published by X-Plane 12: a misspelt name shows up
// as a missing handle and a log line naming it.
TEST_F(EntryGuardTest, DataRefTableFindsEveryRequiredDatarefOnXPlane12) {
    // The host is started again as version 12 with a directory of its own, before the lookups fill
    // the global handles.
    startHost(testsupport::makeTempDir("datarefs"), 12);
    DataRefs_FindAttitude();
    DataRefs_FindRemaining(xpsim::xplaneVersion());
    // The log check covers the table's required entries as a whole; the nine handles below are a
    // direct sample of them.
    EXPECT_EQ(linesWith("required dataref not found"), 0);
    for (XPLMDataRef ref : {headingAttualeDataRef, CofG_refz, acfHeadingRef, AircrafLatRef, groundTrackRef,
                            aircraftWeight, windHeadingRef, windSpeedRef, barometerRef})
        EXPECT_NE(ref, nullptr);
    EXPECT_EQ(ixeg_VNAV, nullptr) << "optional: only with that aircraft";
    EXPECT_EQ(linesWith("ixeg/"), 0) << "a missing optional dataref is not logged";
}

TEST_F(EntryGuardTest, DatarefWritesRefuseNonFiniteValuesAndReadsTolerateNull) {
    XPLMDataRef psi = XPLMFindDataRef("sim/flightmodel/position/psi");
    XPLMDataRef localX = XPLMFindDataRef("sim/flightmodel/position/local_x");
    XPLMDataRef wind = XPLMFindDataRef("sim/weather/aircraft/wind_now_direction_degt");
    ASSERT_NE(psi, nullptr);
    ASSERT_NE(localX, nullptr);

    // Known finite values go in first, so that the reads after the refused writes can show that
    // 123 and 42.5 are still there.
    EXPECT_TRUE(DataRefs_WriteFloat(psi, 123.0f));
    EXPECT_FLOAT_EQ(DataRefs_ReadFloat(psi), 123.0f);
    EXPECT_TRUE(DataRefs_WriteDouble(localX, 42.5));
    EXPECT_DOUBLE_EQ(DataRefs_ReadDouble(localX), 42.5);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(DataRefs_WriteFloat(psi, nan));
    EXPECT_FALSE(DataRefs_WriteFloat(psi, -inf));
    EXPECT_FALSE(DataRefs_WriteDouble(localX, std::nan("")));
    EXPECT_FLOAT_EQ(DataRefs_ReadFloat(psi), 123.0f) << "a refused write leaves the value";
    EXPECT_DOUBLE_EQ(DataRefs_ReadDouble(localX), 42.5);
    // Three refusals so far: NaN and minus infinity as floats, and NaN as a double. The array
    // write comes after this count and is not part of it.
    EXPECT_EQ(linesWith("refused to write a non-finite"), 3);

    if (wind) {
        // Only the second element is bad; the finite 10 before it must not get the array accepted
        // in part.
        const float values[2] = {10.0f, nan};
        EXPECT_FALSE(DataRefs_WriteFloatArray(wind, values, 0, 2)) << "refused whole";
    }

    // A null handle: reads give the fallback, writes do nothing.
    EXPECT_EQ(DataRefs_ReadInt(nullptr, 5), 5);
    EXPECT_FLOAT_EQ(DataRefs_ReadFloat(nullptr, 1.5f), 1.5f);
    EXPECT_DOUBLE_EQ(DataRefs_ReadDouble(nullptr), 0.0);
    EXPECT_EQ(DataRefs_ReadFirstInt(nullptr, -1), -1);
    EXPECT_FALSE(DataRefs_WriteFloat(nullptr, 1.0f));
    EXPECT_FALSE(DataRefs_WriteInt(nullptr, 1));
}

}  // namespace

}  // namespace file_EntryGuardTest
