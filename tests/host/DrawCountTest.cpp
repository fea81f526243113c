// How often a window's draw callback runs in a frame. X-Plane promises no count: once, more
// than once, or not at all. With Options::varyDrawCalls each shown window's callback runs
// 0, 1 or 2 times a frame from a seeded generator; setDrawCallsPerFrame fixes a count. The
// frame's record of drawn text is what the screen shows: one picture per window.
#include "HostFixture.h"
#include "IdleWindowCallbacks.h"

#include "XPLMDisplay.h"
#include "XPLMGraphics.h"

#include <algorithm>
#include <vector>

namespace file_DrawCountTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

int draws = 0;

void countingDraw(XPLMWindowID, void*) {
    ++draws;
    float white[3] = {1, 1, 1};
    XPLMDrawString(white, 150, 150, "Label", nullptr, xplmFont_Proportional);
}

XPLMWindowID makeWindow() {
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    params.left = 100, params.top = 300, params.right = 300, params.bottom = 100;
    params.visible = 1;
    params.drawWindowFunc = countingDraw;
    params.handleMouseClickFunc = [](XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 1; };
    params.layer = xplm_WindowLayerFloatingWindows;
    testsupport::setIdleWindowCallbacks(params);
    return XPLMCreateWindowEx(&params);
}

// The draws of each of `frames` frames.
std::vector<int> countsOver(int frames) {
    std::vector<int> out;
    for (int i = 0; i < frames; ++i) {
        draws = 0;
        xpsim::runFrame();
        out.push_back(draws);
    }
    return out;
}

int labelsDrawn() {
    return static_cast<int>(std::count_if(xpsim::drawnText().begin(), xpsim::drawnText().end(),
                                          [](const xpsim::DrawnText& t) { return t.text == "Label"; }));
}

class DrawCountTest : public HostTest {
protected:
    DrawCountTest() { rasterise_ = true; }  // the host's own drawing is under test
    std::vector<int> varyingRun(unsigned seed) {
        xpsim::stop();
        xpsim::Options o;
        o.simRoot = testsupport::makeTempDir("draws");
        o.noRaster = true;
        o.varyDrawCalls = true;
        o.drawCallSeed = seed;
        std::string error;
        EXPECT_TRUE(xpsim::start(o, &error)) << error;
        makeWindow();
        return countsOver(300);
    }
};

}  // namespace

TEST_F(DrawCountTest, VaryingCountsRunFromNoneToTwiceAndFollowTheSeed) {
    const std::vector<int> first = varyingRun(5);
    for (int n : {0, 1, 2}) EXPECT_GT(std::count(first.begin(), first.end(), n), 30) << n << " draws a frame";
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](int n) { return n >= 0 && n <= 2; }));
    EXPECT_EQ(varyingRun(5), first) << "the same seed, the same run";
    EXPECT_NE(varyingRun(6), first);
}

TEST_F(DrawCountTest, TheScreenShowsEachWindowsLastPicture) {
    const XPLMWindowID window = makeWindow();
    EXPECT_EQ(countsOver(2), std::vector<int>({1, 1})) << "once a frame unless asked otherwise";

    xpsim::setDrawCallsPerFrame(2);
    EXPECT_EQ(countsOver(1), std::vector<int>({2}));
    EXPECT_EQ(labelsDrawn(), 1) << "the second draw's picture replaces the first";

    // Not drawn: the screen keeps the window's last picture, and its label takes clicks.
    xpsim::setDrawCallsPerFrame(0);
    EXPECT_EQ(countsOver(3), std::vector<int>({0, 0, 0}));
    EXPECT_EQ(labelsDrawn(), 1);
    EXPECT_TRUE(click("Label"));
    // A hidden window leaves the screen whatever the count.
    XPLMSetWindowIsVisible(window, 0);
    xpsim::runFrame();
    EXPECT_EQ(labelsDrawn(), 0);

    XPLMSetWindowIsVisible(window, 1);
    xpsim::setDrawCallsPerFrame(-1);
    EXPECT_EQ(countsOver(1), std::vector<int>({1}));
    EXPECT_EQ(labelsDrawn(), 1);
}

}  // namespace file_DrawCountTest
