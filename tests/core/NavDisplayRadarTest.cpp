// The nav display's weather radar layer on small radar textures made here: the intensity
// classes, the block grid, which read-backs are kept and which replace the stored one, the
// new read-back once the aircraft has moved, the read-back through the GL's pixel buffer
// taken in a draw later (at once without one), the outlines (a side two blocks share drawn
// once) and the footprint on the ground; without the simulator's radar textures nothing
// is drawn and the user's EFIS is left alone.
#include "FreshFlight.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "XPLMGraphics.h"
#include "XPLMProcessing.h"
#include "base/HostVersions.h"
#include "base/Pilot.h"
#include "display/NavDisplay.h"
#include "display/NavDisplayMap.h"
#include "display/NavDisplayRadar.h"
#include "display/NavDisplayState.h"
#include "xpsim/Scenario.h"

namespace file_NavDisplayRadarTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat = 47.0, kLon = -122.0;
constexpr double kPi = 3.14159265358979323846;

// A storm cell in the simulator's weather, as a scenario's "storm" line puts it there.
void addStorm(double lat, double lon, double radiusNm, double severity) {
    char text[160];
    std::snprintf(text, sizeof text, "storm %.6f %.6f %.3f %.3f\n", lat, lon, radiusNm, severity);
    xpsim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(xpsim::parseScenarioText(text, "wx.scn", &scenario, &error)) << error;
    ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
}

// A texture whose red channel at (column x, row y) is red(x, y).
class RadarTexture {
public:
    RadarTexture(int width, int height) : width_(width), height_(height) { glGenTextures(1, &id_); }
    ~RadarTexture() { glDeleteTextures(1, &id_); }
    void fill(const std::function<int(int x, int y)>& red) {
        std::vector<unsigned char> rgba(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                unsigned char* p =
                    &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
                p[0] = static_cast<unsigned char>(red(x, y));
                p[3] = 255;
            }
        glBindTexture(GL_TEXTURE_2D, id_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // The first n pixels (row by row) at that red value, the rest empty.
    void fillReturns(int n, int red = 100) {
        fill([&](int x, int y) { return y * width_ + x < n ? red : 0; });
    }
    // One draw's capture, and when it asked for a read-back through the pixel buffer, the
    // next draws' until the picture is taken in (the keep rules see it as read when it was
    // asked for; it comes within a few draws at most).
    bool capture(float rangeNm = 40.0f) {
        bool available = once(rangeNm);
        for (int draw = 0; draw < 16 && navDisplayRadar.pending; ++draw) available = once(rangeNm);
        return available;
    }
    bool once(float rangeNm = 40.0f) {
        int returns = 0, maxRed = 0;
        return NavDisplay_CaptureRadar(static_cast<int>(id_), width_, height_, &returns, &maxRed, rangeNm);
    }

private:
    GLuint id_ = 0;
    int width_, height_;
};

// One line drawn, from GL's feedback: its ends and colour.
struct Line {
    float x0, y0, x1, y1;
    float r, g, b, a;
};

// The lines `draw` sends to GL, without rasterising anything.
std::vector<Line> linesDrawnBy(const std::function<void()>& draw) {
    std::vector<GLfloat> buffer(1 << 18);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    std::vector<Line> lines;
    constexpr int kVertex = 7;  // x, y, z, r, g, b, a
    for (GLint i = 0; i < n;) {
        const GLint token = static_cast<GLint>(buffer[static_cast<size_t>(i)]);
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            const GLfloat* v = &buffer[static_cast<size_t>(i) + 1];
            lines.push_back({v[0], v[1], v[kVertex], v[kVertex + 1], v[3], v[4], v[5], v[6]});
            i += 1 + 2 * kVertex;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            i += 1 + kVertex;
        } else if (token == GL_POLYGON_TOKEN) {
            i += 2 + static_cast<GLint>(buffer[static_cast<size_t>(i) + 1]) * kVertex;
        } else {
            i += 2;  // a pass-through marker
        }
    }
    return lines;
}

bool isColourOf(const Line& l, int radarClass) {
    float rgb[3];
    NavDisplay_RadarColour(radarClass, rgb);
    return std::fabs(l.r - rgb[0]) < 0.01f && std::fabs(l.g - rgb[1]) < 0.01f && std::fabs(l.b - rgb[2]) < 0.01f;
}

class NavDisplayRadarTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        // Ten frames a second: the keep rules look a minute ahead.
        startHost(testsupport::makeTempDir("radar"), 12, 10.0);
        NavDisplay_ResetState();
        xpsim::runFrame();  // the simulator's GL context is current from here on
        pilotObj.lat = kLat;
        pilotObj.lon = kLon;
        navDisplayRadar.pushTime = -10.0f;  // the EFIS was set up long ago
    }
    void TearDown() override {
        NavDisplay_ResetState();
        FreshFlightTest::TearDown();
    }
};

TEST_F(NavDisplayRadarTest, IntensityClassesByRedValue) {
    const struct {
        int red, radarClass;
    } cases[] = {{255, 4}, {150, 4}, {149, 3}, {90, 3}, {89, 2}, {35, 2}, {34, 1}, {3, 1}, {2, 0}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(NavDisplay_RadarClass(c.red), c.radarClass) << c.red;
}

TEST_F(NavDisplayRadarTest, BlockSizeAndGridFollowTheTextureSize) {
    const struct {
        int width, height, blockSize, gridW, gridH;
    } cases[] = {
        {512, 512, 6, 86, 86},   {1024, 768, 8, 128, 96},
        {900, 700, 6, 150, 117},  // the largest texture of 6-pixel blocks
        {901, 40, 8, 113, 5},    {40, 701, 8, 5, 88},
    };
    for (const auto& c : cases) {
        NavDisplay_ResetRadar();
        navDisplayRadar.pushTime = -10.0f;
        RadarTexture t(c.width, c.height);
        // One strong pixel in the second block of the first row, a weak one in the top row's
        // first block.
        t.fill([&](int x, int y) {
            if (x == c.blockSize + 1 && y == 0) return 150;
            if (x == 0 && y == c.height - 1) return 35;
            return 0;
        });
        ASSERT_TRUE(t.capture()) << c.width << "x" << c.height;
        const NavDisplayRadarCache& r = navDisplayRadar;
        EXPECT_EQ(r.blockSize, c.blockSize) << c.width << "x" << c.height;
        EXPECT_EQ(r.gridW, c.gridW) << c.width << "x" << c.height;
        EXPECT_EQ(r.gridH, c.gridH) << c.width << "x" << c.height;
        EXPECT_EQ(r.returns, 2);
        EXPECT_EQ(r.maxRed, 150);
        ASSERT_EQ(r.blockClass.size(), static_cast<size_t>(c.gridW) * static_cast<size_t>(c.gridH));
        EXPECT_EQ(r.blockMax[1], 150);
        EXPECT_EQ(r.blockClass[1], 4);
        EXPECT_EQ(r.blockClass[0], 0);
        const size_t topLeft = static_cast<size_t>(c.gridH - 1) * static_cast<size_t>(c.gridW);
        EXPECT_EQ(r.blockClass[topLeft], 2) << c.width << "x" << c.height;
        int drawn = 0;
        for (int k : r.blockClass) drawn += k > 0;
        EXPECT_EQ(drawn, 2);
    }
}

// A stored capture is only replaced by a read-back that is not much weaker, or once it is
// a minute old; an empty read-back never replaces one with returns.
TEST_F(NavDisplayRadarTest, KeepAndReplaceThresholds) {
    const struct {
        int storedReturns, newReturns;
        double secondsLater;
        bool replaced;
    } cases[] = {
        {300, 40, 30, false},                                            // threshold 300 / 6 = 50
        {300, 49, 30, false}, {300, 50, 30, true}, {300, 40, 61, true},  // the stored one is over a minute old
        {100, 25, 30, true},                                             // threshold 20
        {100, 19, 30, false}, {125, 20, 30, true},                       // threshold 20 up to 125 stored returns
        {126, 20, 30, false},                                            // 126 / 6 = 21
        {300, 0, 61, false},                                             // an empty picture never replaces returns
    };
    for (const auto& c : cases) {
        NavDisplay_ResetRadar();
        navDisplayRadar.pushTime = -10.0f;
        RadarTexture t(64, 64);
        t.fillReturns(c.storedReturns);
        ASSERT_TRUE(t.capture());
        ASSERT_EQ(navDisplayRadar.returns, c.storedReturns);
        const float stored = navDisplayRadar.captureTime;
        t.fillReturns(c.newReturns, 200);
        xpsim::runSeconds(c.secondsLater);
        const bool available = t.capture();
        const std::string what = std::to_string(c.storedReturns) + " then " + std::to_string(c.newReturns) + " after " +
                                 std::to_string(c.secondsLater) + " s";
        EXPECT_TRUE(available) << what;
        EXPECT_FLOAT_EQ(navDisplayRadar.readbackTime, XPLMGetElapsedTime()) << what << ": read back";
        EXPECT_EQ(navDisplayRadar.returns, c.replaced ? c.newReturns : c.storedReturns) << what;
        EXPECT_EQ(navDisplayRadar.maxRed, c.replaced ? 200 : 100) << what;
        EXPECT_EQ(navDisplayRadar.captureTime == stored, !c.replaced) << what;
    }
}

// A capture with returns is read again once it is 12 s old or the aircraft has gone 12 nm
// from where it was taken, never sooner than 1.5 s after the last read-back.
TEST_F(NavDisplayRadarTest, ANewReadBackAfterMovingOrWaiting) {
    const struct {
        double movedNm, secondsLater;
        bool readBack;
    } cases[] = {
        {11, 2, false}, {15, 2, true}, {15, 1, false}, {0, 13, true}, {0, 11, false},
    };
    for (const auto& c : cases) {
        NavDisplay_ResetRadar();
        navDisplayRadar.pushTime = -10.0f;
        pilotObj.lat = kLat;
        pilotObj.lon = kLon;
        pilotObj.heading = 30.0f;
        RadarTexture t(64, 64);
        t.fillReturns(300);
        ASSERT_TRUE(t.capture());
        const float first = navDisplayRadar.readbackTime;
        // Flown north-east.
        pilotObj.lat = kLat + c.movedNm / 60.0 * std::cos(kPi / 4);
        pilotObj.lon = kLon + c.movedNm / 60.0 * std::sin(kPi / 4) / std::cos(kLat * kPi / 180.0);
        t.fillReturns(400);
        xpsim::runSeconds(c.secondsLater);
        EXPECT_TRUE(t.capture());
        const std::string what = std::to_string(c.movedNm) + " nm, " + std::to_string(c.secondsLater) + " s";
        EXPECT_EQ(navDisplayRadar.readbackTime != first, c.readBack) << what;
        // A new picture of more returns replaces the stored one, anchored where it was taken.
        EXPECT_EQ(navDisplayRadar.returns, c.readBack ? 400 : 300) << what;
        if (c.readBack) {
            EXPECT_DOUBLE_EQ(navDisplayRadar.anchorLat, pilotObj.lat) << what;
        }
    }
}

TEST_F(NavDisplayRadarTest, NothingIsReadBackTooSoonAfterTheSettingsOrAnEmptyPicture) {
    RadarTexture t(64, 64);
    t.fillReturns(0);
    navDisplayRadar.pushTime = XPLMGetElapsedTime() - 0.5f;
    EXPECT_FALSE(t.capture()) << "the radar was switched on half a second ago";
    EXPECT_FALSE(navDisplayRadar.stored);
    xpsim::runSeconds(0.5);
    EXPECT_FALSE(t.capture()) << "an empty picture";
    EXPECT_TRUE(navDisplayRadar.stored);
    const float emptyAt = navDisplayRadar.readbackTime;
    t.fillReturns(50);
    xpsim::runSeconds(1.5);
    EXPECT_FALSE(t.capture()) << "within 2 s of the empty read-back";
    EXPECT_EQ(navDisplayRadar.readbackTime, emptyAt);
    xpsim::runSeconds(0.6);
    EXPECT_TRUE(t.capture());
    EXPECT_EQ(navDisplayRadar.returns, 50);
}

// Two 6-pixel blocks side by side, class 3 and class 1: the outline of each area, the side
// they share drawn once in the stronger one's colour.
TEST_F(NavDisplayRadarTest, ASharedSideIsDrawnOnceInTheStrongerColour) {
    RadarTexture t(12, 6);
    t.fill([](int x, int) { return x < 6 ? 120 : 20; });
    ASSERT_TRUE(t.capture());
    const NavDisplayMapView view = NavDisplay_MapFrame(0, 1030, 1440, 0);
    // The texture on a 120 x 60 pixel rectangle: 10 pixels a texel.
    const float x[4] = {600, 720, 720, 600}, y[4] = {300, 300, 360, 360};
    int sides = 0;
    const std::vector<Line> lines = linesDrawnBy([&] { sides = NavDisplay_DrawRadarBlocks(view, x, y); });
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(sides, 7);
    int strong = 0, weak = 0, shared = 0;
    for (const Line& l : lines) {
        strong += isColourOf(l, 3);
        weak += isColourOf(l, 1);
        EXPECT_NEAR(l.a, 0.88f, 0.01f);
        if (std::fabs(l.x0 - 660) < 0.01f && std::fabs(l.x1 - 660) < 0.01f) {
            ++shared;
            EXPECT_TRUE(isColourOf(l, 3)) << "the shared side in the class-3 colour";
            EXPECT_NEAR(std::fabs(l.y1 - l.y0), 60.0f, 0.01f);
        }
    }
    EXPECT_EQ(strong, 4);
    EXPECT_EQ(weak, 3);
    EXPECT_EQ(shared, 1);

    // Moved off the map, nothing is sent to GL.
    const float offX[4] = {10, 130, 130, 10};
    EXPECT_TRUE(linesDrawnBy([&] { NavDisplay_DrawRadarBlocks(view, offX, y); }).empty());
}

// A picture reaching past the map's edge is cut at the edge itself, not by a scissor box
// (in pixels, which are not the window's boxels at a UI scale other than 100 %).
TEST_F(NavDisplayRadarTest, OutlinesAreCutAtTheMapsEdge) {
    RadarTexture t(12, 6);
    t.fill([](int x, int) { return x < 6 ? 120 : 20; });
    ASSERT_TRUE(t.capture());
    const NavDisplayMapView view = NavDisplay_MapFrame(0, 1030, 1440, 0);
    ASSERT_LT(view.left, view.right);
    const float l = static_cast<float>(view.left), r = static_cast<float>(view.right);
    const float b = static_cast<float>(view.bottom), tp = static_cast<float>(view.top);
    // 10 pixels a texel, half the picture left of the map and its top above it.
    const float x[4] = {l - 60, l + 60, l + 60, l - 60}, y[4] = {tp - 30, tp - 30, tp + 30, tp + 30};
    const std::vector<Line> lines = linesDrawnBy([&] { NavDisplay_DrawRadarBlocks(view, x, y); });
    ASSERT_FALSE(lines.empty());
    int cutAtLeft = 0, cutAtTop = 0;
    for (const Line& line : lines) {
        for (float px : {line.x0, line.x1}) {
            EXPECT_GE(px, l - 0.01f);
            EXPECT_LE(px, r + 0.01f);
            cutAtLeft += std::fabs(px - l) < 0.01f;
        }
        for (float py : {line.y0, line.y1}) {
            EXPECT_GE(py, b - 0.01f);
            EXPECT_LE(py, tp + 0.01f);
            cutAtTop += std::fabs(py - tp) < 0.01f;
        }
    }
    EXPECT_GT(cutAtLeft, 0) << "the bottom side of the class-3 area runs on to the edge";
    EXPECT_GT(cutAtTop, 0) << "the shared side runs on to the top";
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

// The EFIS map's coloured picture: each colour of the radar stripe is its class, the
// background and greys nothing.
TEST_F(NavDisplayRadarTest, TheEfisMapsColoursGiveTheirClasses) {
    const struct {
        int r, g, b, radarClass;
    } cases[] = {
        {0, 0, 0, 0},      {20, 20, 20, 0},   {180, 180, 180, 0}, {0, 200, 0, 1}, {0, 120, 40, 1},
        {40, 140, 255, 1}, {255, 255, 0, 2},  {230, 210, 30, 2},  {255, 0, 0, 3}, {255, 120, 0, 3},
        {255, 0, 255, 4},  {200, 20, 220, 4}, {150, 0, 200, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NavDisplay_RadarClass(NavDisplay_RadarStrengthOfColour(c.r, c.g, c.b)), c.radarClass)
            << c.r << "," << c.g << "," << c.b;
}

// The same picture read again (the radar has not swept since) builds no new grid and keeps
// where and when it was taken.
TEST_F(NavDisplayRadarTest, TheSamePictureAgainIsNothingNew) {
    RadarTexture t(64, 64);
    t.fillReturns(300);
    ASSERT_TRUE(t.capture());
    const long builds = navDisplayRadar.gridBuilds;
    const float taken = navDisplayRadar.captureTime;
    pilotObj.lat = kLat + 20.0 / 60.0;  // 20 nm on: due a new read-back
    xpsim::runSeconds(2);
    EXPECT_TRUE(t.capture());
    EXPECT_FLOAT_EQ(navDisplayRadar.readbackTime, XPLMGetElapsedTime()) << "read back";
    EXPECT_EQ(navDisplayRadar.gridBuilds, builds);
    EXPECT_FLOAT_EQ(navDisplayRadar.captureTime, taken);
    EXPECT_DOUBLE_EQ(navDisplayRadar.anchorLat, kLat);
}

// Where the picture lies on the ground: the range ahead along the true heading of the
// capture, its width (range x width / height) across it.
TEST_F(NavDisplayRadarTest, TheFootprintLiesAheadAlongTheCaptureHeading) {
    const struct {
        float heading, magneticVariation;  // the flight's heading: true heading plus the variation
        int width, height;
        // corners base-left, base-right, far-right, far-left: nm north, nm east of the anchor
        double north[4], east[4];
    } cases[] = {
        {90, 0, 16, 16, {20, -20, -20, 20}, {0, 0, 40, 40}},
        {0, 0, 16, 16, {0, 0, 40, 40}, {-20, 20, 20, -20}},
        {0, 0, 16, 12, {0, 0, 40, 40}, {-80.0 / 3, 80.0 / 3, 80.0 / 3, -80.0 / 3}},
        {180, 0, 16, 16, {0, 0, -40, -40}, {20, -20, -20, 20}},
        // Seattle's 16 degrees east: magnetic 074 is true 090, and the map is drawn to true north.
        {74, -16, 16, 16, {20, -20, -20, 20}, {0, 0, 40, 40}},
        {350, -10, 16, 16, {0, 0, 40, 40}, {-20, 20, 20, -20}},
    };
    const float cosLat = static_cast<float>(std::cos(kLat * kPi / 180.0));
    for (const auto& c : cases) {
        NavDisplay_ResetRadar();
        navDisplayRadar.pushTime = -10.0f;
        pilotObj.lat = kLat;
        pilotObj.lon = kLon;
        pilotObj.heading = c.heading;
        pilotObj.magneticVariation = c.magneticVariation;
        RadarTexture t(c.width, c.height);
        t.fillReturns(10);
        ASSERT_TRUE(t.capture(40.0f));
        // The aircraft has flown on since: the footprint stays where the picture was taken.
        const NavRadarFootprint fp = NavDisplay_RadarFootprint(kLat + 0.1, kLon + 0.1, 80.0f, cosLat);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR((fp.lat[k] - kLat) * 60.0, c.north[k], 1e-3) << "heading " << c.heading << " corner " << k;
            EXPECT_NEAR((fp.lon[k] - kLon) * 60.0 * cosLat, c.east[k], 1e-3)
                << "heading " << c.heading << " corner " << k;
        }
    }
}

// Frames drawn until a read-back on its way is taken in (each frame one draw of the
// layer's capture); -1 when it never is.
int drawsUntilTakenIn(RadarTexture& t) {
    for (int draw = 1; draw <= 16; ++draw) {
        xpsim::runFrame();
        const bool available = t.once();
        if (!navDisplayRadar.pending) return available ? draw : -1;
    }
    return -1;
}

// A read-back goes into the GL's pixel buffer and the picture is taken in on a later draw,
// so the draw never waits for the graphics card: until then the stored capture serves, and
// the new one lies where the aircraft was when it was read. Without pixel buffers (a GL
// that lacks them, or their functions not found) the picture is read at once.
TEST_F(NavDisplayRadarTest, APictureComesThroughThePixelBufferOnALaterDraw) {
    const struct {
        const char* what;
        bool buffers;
    } cases[] = {{"the simulator's GL", true}, {"no pixel buffer functions", false}};
    for (const auto& c : cases) {
        NavDisplay_ResetRadar();
        navDisplayRadar.pushTime = -10.0f;
        if (!c.buffers) NavDisplay_RadarLookUpPixelBuffers([](const char*) -> void* { return nullptr; });
        pilotObj.lat = kLat;
        pilotObj.lon = kLon;
        RadarTexture t(64, 64);
        t.fillReturns(300);
        const bool first = t.once();
        EXPECT_EQ(navDisplayRadar.readbacks, 1) << c.what;
        GLint packBuffer = -1;
        glGetIntegerv(0x88ED /* GL_PIXEL_PACK_BUFFER_BINDING */, &packBuffer);
        EXPECT_EQ(packBuffer, 0) << c.what << ": the pack buffer is unbound again";
        if (!c.buffers) {
            EXPECT_TRUE(first) << c.what;
            EXPECT_FALSE(navDisplayRadar.pending) << c.what;
            EXPECT_EQ(navDisplayRadar.pixelBufferReads, 0) << c.what;
            EXPECT_EQ(navDisplayRadar.returns, 300) << c.what;
            continue;
        }
        EXPECT_FALSE(first) << c.what << ": nothing to show before the picture arrives";
        EXPECT_TRUE(navDisplayRadar.pending) << c.what;
        EXPECT_EQ(navDisplayRadar.gridBuilds, 0) << c.what;
        // The next draws, the aircraft 5 nm on: the picture as read, where it was read,
        // once the graphics card has written it (at the latest after a few draws, when it
        // is mapped whatever the fence says).
        pilotObj.lat = kLat + 5.0 / 60.0;
        const int draws = drawsUntilTakenIn(t);
        EXPECT_TRUE(draws >= 1 && draws <= 8) << c.what << ": " << draws << " draws";
        EXPECT_EQ(navDisplayRadar.pixelBufferReads, 1) << c.what;
        EXPECT_EQ(navDisplayRadar.readbacks, 1) << c.what;
        EXPECT_EQ(navDisplayRadar.returns, 300) << c.what;
        EXPECT_EQ(navDisplayRadar.gridBuilds, 1) << c.what;
        EXPECT_DOUBLE_EQ(navDisplayRadar.anchorLat, kLat) << c.what;

        // A later picture: the stored one serves while it is on its way, and the grid is
        // built again only when it arrives.
        t.fillReturns(500, 200);
        xpsim::runSeconds(13);
        EXPECT_TRUE(t.once()) << c.what;
        EXPECT_TRUE(navDisplayRadar.pending) << c.what;
        EXPECT_EQ(navDisplayRadar.returns, 300) << c.what;
        EXPECT_EQ(navDisplayRadar.gridBuilds, 1) << c.what;
        const int later = drawsUntilTakenIn(t);
        EXPECT_TRUE(later >= 1 && later <= 8) << c.what << ": " << later << " draws";
        EXPECT_EQ(navDisplayRadar.returns, 500) << c.what;
        EXPECT_EQ(navDisplayRadar.maxRed, 200) << c.what;
        EXPECT_EQ(navDisplayRadar.gridBuilds, 2) << c.what;
        EXPECT_EQ(navDisplayRadar.readbacks, 2) << c.what;

        // The side changes while a picture is on its way: it is kept as that side's, and the
        // other side's texture has nothing to show until its own picture comes.
        RadarTexture other(64, 64);
        other.fillReturns(100);
        t.fillReturns(600);
        xpsim::runSeconds(13);
        EXPECT_TRUE(t.once()) << c.what;
        ASSERT_TRUE(navDisplayRadar.pending) << c.what;
        for (int draw = 0; draw < 16 && navDisplayRadar.pending; ++draw) {
            xpsim::runFrame();
            EXPECT_FALSE(other.once()) << c.what;
        }
        EXPECT_EQ(navDisplayRadar.returns, 600) << c.what;
    }
}

// Without the simulator's radar pictures (no XPLMGetTexture, X-Plane 11, or an X-Plane 12
// whose SDK predates the radar textures) the layer draws nothing, asks nothing the
// simulator does not have, and leaves the user's EFIS as it was.
TEST_F(NavDisplayRadarTest, WithoutRadarTexturesNothingIsDrawnOrWritten) {
    const struct {
        const char* what;
        int xpMajor, xplm;
        bool noSymbol;
    } cases[] = {{"no XPLMGetTexture", 12, 0, true},
                 {"X-Plane 11", 11, 0, false},
                 {"X-Plane 12.0 (XPLM 400)", 12, 400, false},
                 {"X-Plane 12.1 (XPLM 410)", 12, 410, false}};
    const int version = fDV_XPlaneVersion, sdk = XPLMVersion;
    for (const auto& c : cases) {
        startHost(testsupport::makeTempDir("radar"), c.xpMajor, 10.0, {}, c.xplm);
        NavDisplay_ResetRadar();
        xpsim::runFrame();
        fDV_XPlaneVersion = xpsim::xplaneVersion();
        XPLMVersion = xpsim::xplmVersion();
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/EFIS/EFIS_weather_on", {0}, &error)) << error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/EFIS/map_range", {2}, &error)) << error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/EFIS/map_range_copilot", {1}, &error)) << error;
        addStorm(kLat + 0.3, kLon, 8, 1);
        if (c.noSymbol) NavDisplay_RadarLookUp([](const char*) -> void* { return nullptr; });

        NavDisplayMapView view = NavDisplay_MapFrame(0, 1030, 1440, 0);
        view.centerLat = static_cast<float>(kLat);
        view.centerLon = static_cast<float>(kLon);
        view.scale = 400.0f;
        view.cosLat = static_cast<float>(std::cos(kLat * kPi / 180.0));
        std::vector<Line> lines;
        for (int frame = 0; frame < 40; ++frame) {
            xpsim::runFrame();
            std::vector<Line> drawn = linesDrawnBy([&] { NavDisplay_DrawWeatherRadar(view); });
            lines.insert(lines.end(), drawn.begin(), drawn.end());
        }
        EXPECT_TRUE(lines.empty()) << c.what;
        EXPECT_TRUE(navDisplayRadar.getTexture == nullptr) << c.what;
        std::vector<double> v;
        ASSERT_TRUE(xpsim::getDatarefValues("sim/cockpit2/EFIS/EFIS_weather_on", &v, &error));
        EXPECT_EQ(v[0], 0) << c.what;
        ASSERT_TRUE(xpsim::getDatarefValues("sim/cockpit2/EFIS/map_range", &v, &error));
        EXPECT_EQ(v[0], 2) << c.what;
        ASSERT_TRUE(xpsim::getDatarefValues("sim/cockpit2/EFIS/map_range_copilot", &v, &error));
        EXPECT_EQ(v[0], 1) << c.what;
        EXPECT_TRUE(xpsim::takeForbiddenCalls().empty()) << c.what;
    }
    fDV_XPlaneVersion = version;
    XPLMVersion = sdk;
}

}  // namespace

}  // namespace file_NavDisplayRadarTest
