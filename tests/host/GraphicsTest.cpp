// The host's drawing: a plugin's GL calls and strings land where it put them on the
// screenshot, text metrics match what is drawn, and the XPLMGraphics state calls reach GL.
#include "HostFixture.h"
#include "IdleWindowCallbacks.h"
#include "PngFile.h"
#include "Internal.h"
#include "../plugins/WorldPluginState.h"

#include "XPLMDisplay.h"
#include "XPLMGraphics.h"
#include "XPLMProcessing.h"

#include <GL/gl.h>
#include <dlfcn.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace file_GraphicsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// A screenshot read back from disk, addressed in global boxels.
struct Image : testsupport::RgbImage {
    int left = 0, bottom = 0;  // the desktop's lower-left corner
    struct Px {
        int r, g, b;
    };
    Px at(int x, int y) const {  // the pixel covering [x, x+1) x [y, y+1)
        const size_t row = static_cast<size_t>(height - 1 - (y - bottom));
        const size_t i = (row * static_cast<size_t>(width) + static_cast<size_t>(x - left)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

bool isColour(Image::Px p, int r, int g, int b, int tol = 8) {
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

class GraphicsTest : public HostTest {
protected:
    GraphicsTest() { rasterise_ = true; }  // the tests read the pixels drawn
    Image screenshot() {
        const std::string path = xpsim::simRoot() + "shot.png";
        std::string error;
        EXPECT_TRUE(xpsim::saveScreenshot(path, &error)) << error;
        Image img;
        EXPECT_TRUE(testsupport::readPng(path, &img)) << path;
        int t = 0, r = 0;
        XPLMGetScreenBoundsGlobal(&img.left, &t, &r, &img.bottom);
        EXPECT_EQ(img.width, r - img.left);
        EXPECT_EQ(img.height, t - img.bottom);
        return img;
    }

    // Runs a frame in which a window covering the screen draws with `draw`.
    void drawFrame(std::function<void()> draw) {
        drawFn = std::move(draw);
        if (!canvas) {
            XPLMCreateWindow_t params;
            std::memset(&params, 0, sizeof params);
            params.structSize = sizeof params;
            params.left = 0;
            params.top = 1080;
            params.right = 1920;
            params.bottom = 0;
            params.visible = 1;
            params.drawWindowFunc = [](XPLMWindowID, void* self) { static_cast<GraphicsTest*>(self)->drawFn(); };
            params.refcon = this;
            params.layer = xplm_WindowLayerFlightOverlay;
            canvas = XPLMCreateWindowEx(&params);
        }
        xpsim::runFrame();
    }
    std::function<void()> drawFn;
    XPLMWindowID canvas = nullptr;

    const xpsim::DrawnText* findText(const std::string& text) {
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.text == text) return &t;
        return nullptr;
    }

    // Every pixel of the world plugin's quad, and not one beyond its edges: boxels map
    // 1:1 onto pixels.
    static void expectQuadExactly(const Image& img, const WorldPluginState* s) {
        const int l = s->quad[0], t = s->quad[1], r = s->quad[2], b = s->quad[3];
        EXPECT_EQ(count(img, l, t, r, b, [](Image::Px p) { return isColour(p, 255, 0, 255, 0); }), (r - l) * (t - b));
        for (auto [x, y] : {std::pair{l - 1, b}, {r, b}, {l, t}, {l, b - 1}, {r - 1, t}})
            EXPECT_FALSE(isColour(img.at(x, y), 255, 0, 255, 40)) << "outside the quad at " << x << "," << y;
    }

    // Pixels in [l, r) x [b, t) where pred holds.
    template <typename P>
    static int count(const Image& img, int l, int t, int r, int b, P pred) {
        int n = 0;
        for (int y = b; y < t; ++y)
            for (int x = l; x < r; ++x) n += pred(img.at(x, y)) ? 1 : 0;
        return n;
    }
};

WorldPluginState* worldState() {
    void* handle = dlopen(testsupport::testPlugin("world_plugin").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return nullptr;
    auto fn = reinterpret_cast<WorldPluginState* (*)()>(dlsym(handle, "xpsim_test_world_state"));
    dlclose(handle);
    return fn ? fn() : nullptr;
}

}  // namespace

TEST_F(GraphicsTest, PluginWindowDrawsItsQuadAndStringWhereItPutThem) {
    load("world_plugin");
    WorldPluginState* s = worldState();
    ASSERT_NE(s, nullptr);
    xpsim::runFrame();
    ASSERT_EQ(s->drawCalls, 1) << "the window's draw callback ran";

    const Image img = screenshot();
    ASSERT_EQ(img.width, 1920);
    ASSERT_EQ(img.height, 1080);
    expectQuadExactly(img, s);

    const xpsim::DrawnText* text = findText(s->text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->window, s->window);
    EXPECT_EQ(text->x, s->textX);
    EXPECT_EQ(text->y, s->textY);
    EXPECT_EQ(text->font, xplmFont_Basic);
    EXPECT_EQ(text->width, static_cast<int>(std::strlen(s->text)) * 8);
    EXPECT_EQ(text->height, 14);
    EXPECT_FLOAT_EQ(text->rgb[0], 1.0f);
    EXPECT_FLOAT_EQ(text->rgb[2], 0.0f);

    // Real glyphs in the string's colour inside its box, and nothing of it past the end.
    auto yellow = [](Image::Px p) { return p.r > 180 && p.g > 180 && p.b < 90; };
    EXPECT_GT(count(img, text->x, text->y + 11, text->x + text->width, text->y - 3, yellow), 60);
    EXPECT_EQ(count(img, text->x + text->width + 2, text->y + 11, text->x + text->width + 60, text->y - 3, yellow), 0);

    // The record is the last completed frame's: a frame where the string is gone drops it.
    std::strcpy(s->text, "Second frame");
    xpsim::runFrame();
    EXPECT_EQ(findText("World plugin 42"), nullptr);
    EXPECT_NE(findText("Second frame"), nullptr);
}

// The host skips the items that did not change since the last call, as the SDK does; a
// new simulator starts from OpenGL's defaults, so its first call sets every item again.
TEST_F(GraphicsTest, TheStateOfAnEarlierSimulatorIsSetAgainAfterARestart) {
    xpsim::graphicsBeginFrame();
    XPLMSetGraphicsState(1, 1, 0, 1, 1, 1, 1);
    ASSERT_TRUE(glIsEnabled(GL_BLEND));
    startHost(testsupport::makeTempDir("host"));
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "a fresh simulator's state";
    xpsim::graphicsBeginFrame();
    XPLMSetGraphicsState(1, 1, 0, 1, 1, 1, 1);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
    xpsim::graphicsEndFrame();
}

TEST_F(GraphicsTest, DesktopAwayFromTheOriginStillMapsBoxelsToPixels) {
    // A second monitor left of and below the main one: the desktop starts at (-1280, -200).
    xpsim::stop();
    xpsim::Options o;
    o.simRoot = testsupport::makeTempDir("graphics");
    o.monitors = {xpsim::Monitor{0, 1080, 1920, 0}, xpsim::Monitor{-1280, 824, 0, -200}};
    std::string error;
    ASSERT_TRUE(xpsim::start(o, &error)) << error;
    load("world_plugin");
    WorldPluginState* s = worldState();
    ASSERT_NE(s, nullptr);
    xpsim::runFrame();
    const Image img = screenshot();
    EXPECT_EQ(img.left, -1280);
    EXPECT_EQ(img.bottom, -200);
    EXPECT_EQ(img.width, 3200);
    EXPECT_EQ(img.height, 1280);
    expectQuadExactly(img, s);
}

TEST_F(GraphicsTest, ScreenWithoutWindowsShowsSkyOverGroundThatFollowsPitch) {
    xpsim::runFrame();
    Image img = screenshot();
    const Image::Px top = img.at(960, 1070), bottom = img.at(960, 10);
    EXPECT_GT(top.b, top.r + 40) << "sky at the top";
    EXPECT_GT(bottom.r, bottom.b) << "ground at the bottom";
    EXPECT_TRUE(xpsim::drawnText().empty());

    // Nose up 20 degrees: the horizon drops, so a point below the middle shows sky.
    const Image::Px before = img.at(960, 400);
    xpsim::simSetd("sim/flightmodel/position/theta", 20.0);
    xpsim::runFrame();
    img = screenshot();
    const Image::Px after = img.at(960, 400);
    EXPECT_GT(before.r, before.b);
    EXPECT_GT(after.b, after.r);

    std::string error;
    EXPECT_FALSE(xpsim::saveScreenshot(xpsim::simRoot() + "no/such/folder/shot.png", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(GraphicsTest, FontMetricsAreFixedAndMatchTheDrawnWidth) {
    int w = -1, h = -1, digits = -1;
    XPLMGetFontDimensions(xplmFont_Basic, &w, &h, &digits);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 14);
    EXPECT_EQ(digits, 0);
    XPLMGetFontDimensions(xplmFont_Proportional, &w, &h, nullptr);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 14);
    XPLMGetFontDimensions(xplmFont_Basic, nullptr, nullptr, nullptr);  // all outputs optional

    const char unterminated[3] = {'a', 'b', 'c'};
    struct Case {
        int font;
        const char* text;
        int n;
        float width;
    } fixed[] = {
        {xplmFont_Basic, "Hello", 5, 40},  {xplmFont_Basic, "Hello", 3, 24}, {xplmFont_Basic, "Hello", 0, 0},
        {xplmFont_Basic, nullptr, 4, 0},   {xplmFont_Led, "12", 2, 16},      {xplmFont_Basic, unterminated, 3, 24},
        {xplmFont_Proportional, "", 0, 0},
    };
    for (const Case& c : fixed)
        EXPECT_FLOAT_EQ(XPLMMeasureString(c.font, c.text, c.n), c.width)
            << c.font << " '" << (c.text ? c.text : "") << "'";

    // Proportional widths are the glyphs' own advances: narrow and wide letters differ,
    // widths add up, and the same string always measures the same.
    const float ii = XPLMMeasureString(xplmFont_Proportional, "iiii", 4);
    const float ww = XPLMMeasureString(xplmFont_Proportional, "WWWW", 4);
    EXPECT_GT(ii, 4.0f);
    EXPECT_GT(ww, 2 * ii);
    EXPECT_FLOAT_EQ(XPLMMeasureString(xplmFont_Proportional, "iW", 2), ii / 4 + ww / 4);
    EXPECT_FLOAT_EQ(XPLMMeasureString(xplmFont_Proportional, "iiii", 4), ii);

    // A drawn string's recorded box is its measured width; with a wrap width it breaks
    // at spaces onto lines 14 boxels apart.
    float yellow[3] = {1, 1, 0};
    int wrap = 100;
    drawFrame([&] {
        XPLMDrawString(yellow, 300, 700, "Proportional text", nullptr, xplmFont_Proportional);
        XPLMDrawString(yellow, 300, 600, "alpha beta gamma", &wrap, xplmFont_Basic);
        XPLMDrawString(yellow, 300, 500, "alphabetagammadelta", &wrap, xplmFont_Basic);
    });
    const xpsim::DrawnText* prop = findText("Proportional text");
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->width, std::lround(XPLMMeasureString(xplmFont_Proportional, "Proportional text", 17)));
    EXPECT_EQ(prop->window, canvas);
    const xpsim::DrawnText* wrapped = findText("alpha beta gamma");
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->width, 80) << "'alpha beta' fits in 100, ' gamma' does not";
    EXPECT_EQ(wrapped->height, 28);
    const xpsim::DrawnText* cut = findText("alphabetagammadelta");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->width, 96) << "a word longer than the width is cut at 12 cells";
    EXPECT_EQ(cut->height, 28);

    const Image img = screenshot();
    auto yellowPx = [](Image::Px p) { return p.r > 180 && p.g > 180 && p.b < 90; };
    EXPECT_GT(count(img, 300, 600 - 14 + 11, 300 + 40, 600 - 14 - 3, yellowPx), 20) << "'gamma' on the second line";
}

TEST_F(GraphicsTest, RoundRectangleWindowGetsAFrameAndTitle) {
    XPLMCreateWindow_t params;
    std::memset(&params, 0, sizeof params);
    params.structSize = sizeof params;
    params.left = 400;
    params.top = 800;
    params.right = 900;
    params.bottom = 500;
    params.visible = 1;
    params.drawWindowFunc = [](XPLMWindowID, void*) {};
    params.decorateAsFloatingWindow = xplm_WindowDecorationRoundRectangle;
    params.layer = xplm_WindowLayerFloatingWindows;
    XPLMWindowID win = XPLMCreateWindowEx(&params);
    ASSERT_NE(win, nullptr);
    XPLMSetWindowTitle(win, "Vorlane ATC");
    xpsim::runFrame();

    const xpsim::DrawnText* title = findText("Vorlane ATC");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->window, win);
    int l = 0, t = 0, r = 0, b = 0;
    XPLMGetWindowGeometry(win, &l, &t, &r, &b);
    EXPECT_GE(title->y, t) << "the title sits in the bar above the window";
    const Image img = screenshot();
    auto grey = [](Image::Px p) { return std::max({p.r, p.g, p.b}) < 110; };
    EXPECT_TRUE(grey(img.at((l + r) / 2, (t + b) / 2))) << "dark panel under the window";
    EXPECT_TRUE(grey(img.at(r - 5, t + 10))) << "title bar";
    EXPECT_FALSE(grey(img.at(r + 20, t + 10))) << "sky beside the frame";
}

TEST_F(GraphicsTest, StateAndTextureCallsReachOpenGl) {
    auto on = [](GLenum cap) { return glIsEnabled(cap) == GL_TRUE; };
    auto depthMask = [] {
        GLboolean m = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &m);
        return m == GL_TRUE;
    };
    auto unitTextured = [&](int unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        const bool en = on(GL_TEXTURE_2D);
        glActiveTexture(GL_TEXTURE0);
        return en;
    };
    xpsim::graphicsBeginFrame();
    // Each row turns on one setting; the others must be off.
    const int rows[][7] = {{1, 0, 0, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0},
                           {0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 1}};
    for (const auto& s : rows) {
        XPLMSetGraphicsState(s[0], s[1], s[2], s[3], s[4], s[5], s[6]);
        EXPECT_EQ(on(GL_FOG), s[0] == 1);
        EXPECT_EQ(unitTextured(0), s[1] >= 1);
        EXPECT_EQ(unitTextured(1), s[1] >= 2);
        EXPECT_FALSE(unitTextured(2));
        EXPECT_EQ(on(GL_LIGHTING), s[2] == 1);
        EXPECT_EQ(on(GL_ALPHA_TEST), s[3] == 1);
        EXPECT_EQ(on(GL_BLEND), s[4] == 1);
        EXPECT_EQ(on(GL_DEPTH_TEST), s[5] == 1);
        EXPECT_EQ(depthMask(), s[6] == 1);
    }
    GLint src = 0, dst = 0;
    XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0);
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

    int names[3] = {0, 0, 0};
    XPLMGenerateTextureNumbers(names, 3);
    EXPECT_EQ(std::set<int>(names, names + 3).size(), 3u);
    EXPECT_EQ(std::count(names, names + 3, 0), 0);
    XPLMBindTexture2d(names[1], 1);
    glActiveTexture(GL_TEXTURE1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(bound, names[1]);
    XPLMBindTexture2d(names[0], 9);
    EXPECT_TRUE(logHas("XPLMBindTexture2d: texture unit 9"));

    const int ui = XPLMGetTexture(xplm_Tex_GeneralInterface);
    EXPECT_NE(ui, 0);
    EXPECT_EQ(glIsTexture(static_cast<GLuint>(ui)), GL_TRUE);
    EXPECT_EQ(XPLMGetTexture(xplm_Tex_GeneralInterface), ui) << "one sheet";
    EXPECT_EQ(XPLMGetTexture(xplm_Tex_AircraftPaint), 0);
    xpsim::graphicsEndFrame();
}

TEST_F(GraphicsTest, DarkBoxDarkensWithoutHidingWhatIsUnder) {
    xpsim::runFrame();
    const Image::Px before = screenshot().at(150, 1000);
    drawFrame([] { XPLMDrawTranslucentDarkBox(100, 1050, 200, 950); });
    const Image img = screenshot();
    const Image::Px inside = img.at(150, 1000), outside = img.at(250, 1000);
    EXPECT_LT(inside.b, before.b / 2);
    EXPECT_GT(inside.b, 0);
    EXPECT_EQ(outside.b, before.b);
}

namespace {

// What the canvas's drawing leaves in GL's state right after an XPLMDrawString.
struct StateAfterString {
    bool texture2d = false, blend = false, glError = false;
    GLint boundTexture = 0;
    bool operator==(const StateAfterString& o) const {
        return texture2d == o.texture2d && blend == o.blend && glError == o.glError && boundTexture == o.boundTexture;
    }
};

// The buffer's pixel at a desktop point, read straight from GL (desktop at the origin).
std::array<GLubyte, 4> bufferPixel(int x, int y) {
    std::array<GLubyte, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

bool isRed(const std::array<GLubyte, 4>& p) { return p[0] > 240 && p[1] < 20 && p[2] < 20; }

}  // namespace

// Without rasterisation a frame runs the draw callbacks with their GL calls and strings as
// usual: the same strings recorded, the same state left behind, no GL error; only no pixel
// changes. A screenshot still shows the frame, drawn again in full, and the frames after
// it draw nothing again.
TEST_F(GraphicsTest, WithoutRasterisationCallbacksAndStateAreKeptButNoPixelChanges) {
    int quadX = 100;  // where the frame's red quad goes
    StateAfterString after;
    auto draw = [&] {
        XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0);
        glColor4f(1, 0, 0, 1);
        glBegin(GL_QUADS);
        glVertex2i(quadX, 100);
        glVertex2i(quadX + 100, 100);
        glVertex2i(quadX + 100, 200);
        glVertex2i(quadX, 200);
        glEnd();
        float white[3] = {1, 1, 1};
        XPLMDrawString(white, 300, 300, "Drawn or not", nullptr, xplmFont_Proportional);
        after.texture2d = glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
        after.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &after.boundTexture);
        after.glError = glGetError() != GL_NO_ERROR;
    };
    auto clearTo = [](float r, float g, float b) {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
    };

    drawFrame(draw);  // rasterised
    const StateAfterString rasterised = after;
    ASSERT_NE(findText("Drawn or not"), nullptr);
    const xpsim::DrawnText drawnRasterised = *findText("Drawn or not");
    glFinish();
    EXPECT_TRUE(isRed(bufferPixel(150, 150))) << "drawn with rasterisation";

    clearTo(0, 0, 0);
    xpsim::setNoRaster(true);
    EXPECT_TRUE(xpsim::noRaster());
    clearTo(0, 1, 0);
    EXPECT_EQ(bufferPixel(150, 150)[1], 0) << "a clear writes nothing either";
    drawFrame(draw);
    glFinish();
    EXPECT_EQ(bufferPixel(150, 150)[0], 0) << "no pixel of the quad";
    EXPECT_TRUE(after == rasterised) << "state after the string: texturing " << after.texture2d << ", blending "
                                     << after.blend << ", texture " << after.boundTexture << ", GL error "
                                     << after.glError;
    EXPECT_FALSE(after.glError);
    const xpsim::DrawnText* drawn = findText("Drawn or not");
    ASSERT_NE(drawn, nullptr) << "strings are recorded for the scenario verbs";
    EXPECT_EQ(drawn->x, drawnRasterised.x);
    EXPECT_EQ(drawn->y, drawnRasterised.y);
    EXPECT_EQ(drawn->width, drawnRasterised.width);
    EXPECT_EQ(drawn->window, drawnRasterised.window);

    // The screenshot draws the frame again, rasterised: the quad and the string's glyphs.
    const Image img = screenshot();
    EXPECT_EQ(count(img, 100, 200, 200, 100, [](Image::Px p) { return isColour(p, 255, 0, 0, 0); }), 100 * 100);
    auto white = [](Image::Px p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    EXPECT_GT(count(img, drawn->x, drawn->y + 11, drawn->x + drawn->width, drawn->y - 3, white), 40);

    // Back to drawing nothing: the next frame's quad, elsewhere, leaves no pixel.
    quadX = 600;
    drawFrame(draw);
    glFinish();
    EXPECT_FALSE(isRed(bufferPixel(650, 150)));
    EXPECT_TRUE(xpsim::noRaster());

    xpsim::setNoRaster(false);
    drawFrame(draw);
    glFinish();
    EXPECT_TRUE(isRed(bufferPixel(650, 150))) << "rasterisation back on";
}

// A screenshot inside a frame without rasterisation has no pixels to read: it fails and
// says why, and one between frames works.
TEST_F(GraphicsTest, WithoutRasterisationAScreenshotDuringAFrameIsRefused) {
    xpsim::setNoRaster(true);
    bool saved = true;
    std::string error;
    const std::string path = xpsim::simRoot() + "inside.png";
    drawFrame([&] { saved = xpsim::saveScreenshot(path, &error); });
    EXPECT_FALSE(saved);
    EXPECT_NE(error.find("rasterisation is off"), std::string::npos) << error;
    EXPECT_TRUE(xpsim::saveScreenshot(path, &error)) << error;
}

// The option at start: the host starts without rasterisation and says so in its log; the
// next start without it draws again.
TEST_F(GraphicsTest, NoRasterOptionHoldsForOneStart) {
    xpsim::Options o;
    o.simRoot = testsupport::makeTempDir("host");
    o.noRaster = true;
    std::string error;
    xpsim::stop();
    ASSERT_TRUE(xpsim::start(o, &error)) << error;
    EXPECT_TRUE(xpsim::noRaster());
    EXPECT_TRUE(logHas("rasterisation off"));
    EXPECT_TRUE(glIsEnabled(GL_RASTERIZER_DISCARD));
    startHost(testsupport::makeTempDir("host"));
    EXPECT_FALSE(xpsim::noRaster());
    EXPECT_FALSE(glIsEnabled(GL_RASTERIZER_DISCARD));
}

namespace {
float drawInLoop(float, float, int, void*) {
    float white[3] = {1, 1, 1};
    XPLMDrawString(white, 10, 10, "in a flight loop", nullptr, xplmFont_Basic);
    XPLMDrawTranslucentDarkBox(0, 100, 100, 0);
    return 0.0f;
}
}  // namespace

// "You cannot draw during flight loop callbacks": a drawing call from a flight loop of
// either phase, or one registered the legacy way, is refused and recorded; from a window's
// draw callback it draws.
TEST_F(GraphicsTest, DrawingFromAFlightLoopIsRefused) {
    xpsim::takeForbiddenCalls();
    const int phases[] = {xplm_FlightLoop_Phase_BeforeFlightModel, xplm_FlightLoop_Phase_AfterFlightModel, -1};
    for (const int phase : phases) {
        SCOPED_TRACE(phase);
        if (phase < 0) {
            XPLMRegisterFlightLoopCallback(drawInLoop, -1.0f, nullptr);
            xpsim::runFrames(2);
            XPLMUnregisterFlightLoopCallback(drawInLoop, nullptr);
        } else {
            XPLMCreateFlightLoop_t p{sizeof(XPLMCreateFlightLoop_t), phase, drawInLoop, nullptr};
            const XPLMFlightLoopID loop = XPLMCreateFlightLoop(&p);
            XPLMScheduleFlightLoop(loop, -1.0f, 1);
            xpsim::runFrames(2);
            XPLMDestroyFlightLoop(loop);
        }
        const std::vector<std::string> refused = xpsim::takeForbiddenCalls();
        ASSERT_EQ(refused.size(), 2u);
        EXPECT_NE(refused[0].find("XPLMDrawString"), std::string::npos) << refused[0];
        EXPECT_NE(refused[1].find("XPLMDrawTranslucentDarkBox"), std::string::npos) << refused[1];
    }
    XPLMCreateWindow_t p{};
    p.structSize = sizeof p;
    p.left = 0, p.top = 100, p.right = 100, p.bottom = 0;
    p.visible = 1;
    p.drawWindowFunc = [](XPLMWindowID, void*) { drawInLoop(0, 0, 0, nullptr); };
    testsupport::setIdleWindowCallbacks(p);
    const XPLMWindowID w = XPLMCreateWindowEx(&p);
    xpsim::runFrame();
    XPLMDestroyWindow(w);
    EXPECT_TRUE(xpsim::takeForbiddenCalls().empty());
}

}  // namespace file_GraphicsTest
