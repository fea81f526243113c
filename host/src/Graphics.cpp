// Drawing: an offscreen OpenGL context (Mesa's OSMesa) the size of the global desktop,
// the frame's background, the window set-up before each draw callback, the XPLMGraphics
// state calls and screenshots.
//
// One boxel is Options::uiScale buffer pixels (X-Plane's user interface scale; one at
// 100 %). Before each window draws, the projection maps global desktop boxels onto the
// buffer (glOrtho of the screen bounds), so a plugin's glVertex2i(x, y) lands on pixel
// (x, y) x uiScale of the desktop, while what GL takes in pixels (glScissor, glViewport,
// glReadPixels) stays in pixels, as in X-Plane. Plugins call gl* directly: the
// host programs link libOSMesa, whose GL entry points a dlopen'ed plugin resolves
// against, as it would against the real simulator's GL.
//
// Software rendering a whole desktop costs about a millisecond a frame, too much for
// scenarios of many simulated minutes, so frames are drawn lazily: every frame runs the
// windows' draw callbacks with the GL set up as usual (their GL calls execute, their
// strings are recorded), but the host draws no background and keeps nothing. A
// screenshot that finds the buffer behind the last frame draws that frame again in full
// (background, then each window's callback once more; the real simulator may also call
// a draw callback more than once a frame). Drawing done outside window callbacks is not
// kept for screenshots.
//
// Without rasterisation (Options::noRaster, setNoRaster) the frames still run every draw
// callback with the context current and every GL and XPLMGraphics call executes, its state
// kept, but GL_RASTERIZER_DISCARD is on: primitives stop before rasterisation and clears
// write nothing, so no pixel is touched. The host sends no glyph quads and fills no window
// frame then (strings are still measured and recorded). A screenshot draws its frame
// again with rasterisation back on, as above; one asked for inside a frame is refused, as
// that frame's pixels were never drawn.
#include "AsanBuild.h"
#include "Internal.h"
#include "TextRender.h"

#include "XPLMGraphics.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <png.h>

#include <functional>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace xpsim {

namespace {

constexpr int kMaxTextureUnits = 4;
constexpr int kDecorationRoundRectangle = 1;
constexpr int kTitleBarHeight = 22;
constexpr int kFrameWidth = 3;
constexpr double kVerticalFovDeg = 60.0;
// Frames between flushes of GL's queued work, which otherwise grows without bound (a few
// kB a frame, rasterised or not). X-Plane's driver has the frame's work flushed at every
// swap. The software renderer keeps what it queued since the last flush, and the longer
// it grows the more each draw costs whoever calls GL next, the plugins included: flushed
// every 300 frames, the main window's draw callback spent about 19 us a frame of its own
// CPU in Mesa's queue against 12 us flushed every 60. Each flush also copies the whole
// buffer out, about 0.3 ms.
constexpr int kFramesPerFlush = 60;

constexpr int kStateItems = 7;

struct GraphicsState {
    OSMesaContext ctx = nullptr;
    bool failed = false;                // creation failed once: do not retry every frame
    std::vector<unsigned char> pixels;  // RGBA, bottom row first
    int left = 0, top = 0, right = 0, bottom = 0;
    int width = 0, height = 0;
    int textureUnits = 1;
    GLuint uiSheet = 0;
    bool renderFrame = false;           // this frame draws the background and is kept
    bool noRaster = false;              // primitives are discarded before rasterisation
    bool bufferShowsLastFrame = false;  // the buffer holds the last completed frame
    bool inFrame = false;
    int framesSinceFlush = 0;
    // What XPLMSetGraphicsState last set: fog, texture units, lighting, alpha test,
    // blending, depth test, depth writes.
    bool stateKnown = false;
    int state[kStateItems] = {};
};

GraphicsState& gs() {
    static GraphicsState s;
    return s;
}

// Whether this frame's primitives reach the pixels.
bool rasterising() { return !gs().noRaster || gs().renderFrame; }

// Sets GL's rasterizer discard to the mode (the context current).
void applyRasterMode() { rasterising() ? glDisable(GL_RASTERIZER_DISCARD) : glEnable(GL_RASTERIZER_DISCARD); }

void globalProjection() {
    const GraphicsState& g = gs();
    glViewport(0, 0, g.width, g.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(g.left, g.right, g.bottom, g.top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Back to a fresh simulator's GL: default state, and no texture of an earlier run.
// The context itself lives as long as the process, so its compiled shaders do too.
void resetGlState() {
    GraphicsState& g = gs();
    GLuint next = 0;
    glGenTextures(1, &next);  // names come after the highest one in use
    for (GLuint name = 1; name <= next; ++name) glDeleteTextures(1, &name);
    g.uiSheet = 0;
    weatherRadarForgetTextures();
    text::reset();
    for (GLenum cap : {GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_COLOR_MATERIAL, GL_NORMALIZE, GL_LINE_SMOOTH,
                       GL_POLYGON_SMOOTH, GL_POLYGON_OFFSET_FILL, GL_CLIP_PLANE0})
        glDisable(cap);
    for (int i = 0; i < g.textureUnits; ++i) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, 0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glLineWidth(1.0f);
    glPointSize(1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
    g.stateKnown = false;
    XPLMSetGraphicsState(0, 0, 0, 0, 0, 0, 0);
    globalProjection();
    glColor4f(1, 1, 1, 1);
}

// Mesa's own teardown of its rasteriser threads at process exit can hang for good when it
// finds a scene queued and not yet started on every thread: the threads woken by the exit
// wait at the scene's barrier for one that took the exit instead. So the host finishes
// GL's queued work before that teardown runs: an exit handler registered after the
// context is made runs before Mesa's.
void finishQueuedAtExit() {
    if (gs().ctx != nullptr && OSMesaGetCurrentContext() == gs().ctx) glFinish();
}

// Makes the context current on a buffer covering the screen bounds, creating or
// resizing as needed. False when there is no context.
bool ensureContext() {
    GraphicsState& g = gs();
    int l = 0, t = 0, r = 0, b = 0;
    displayScreenBounds(&l, &t, &r, &b);
    if (r <= l || t <= b) {
        static bool warned = false;
        if (!warned) hostLogf("screen bounds %d %d %d %d are empty; drawing at 1920x1080", l, t, r, b);
        warned = true;
        l = 0, t = 1080, r = 1920, b = 0;
    }
    const double scale = std::clamp(options().uiScale, 1.0, 4.0);
    const int w = static_cast<int>(std::lround((r - l) * scale)), h = static_cast<int>(std::lround((t - b) * scale));
    g.left = l, g.top = t, g.right = r, g.bottom = b;
    if (g.ctx && w == g.width && h == g.height) {
        if (OSMesaGetCurrentContext() != g.ctx) {
            OSMesaMakeCurrent(g.ctx, g.pixels.data(), GL_UNSIGNED_BYTE, g.width, g.height);
            applyRasterMode();
        }
        return true;
    }
    if (!g.ctx) {
        if (g.failed) return false;
        g.ctx = OSMesaCreateContextExt(OSMESA_RGBA, 24, 8, 0, nullptr);
        if (!g.ctx) {
            g.failed = true;
            hostLogf("cannot create an OSMesa context: nothing is drawn");
            return false;
        }
        static const bool finishAtExit = std::atexit(finishQueuedAtExit) == 0;
        (void)finishAtExit;
    }
    g.width = w;
    g.height = h;
    g.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    if (!OSMesaMakeCurrent(g.ctx, g.pixels.data(), GL_UNSIGNED_BYTE, w, h)) {
        hostLogf("cannot use a %dx%d OSMesa buffer: nothing is drawn", w, h);
        OSMesaDestroyContext(g.ctx);
        g.ctx = nullptr;
        g.failed = true;
        return false;
    }
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    g.textureUnits = std::max(1, std::min<int>(units, kMaxTextureUnits));
    applyRasterMode();
    return true;
}

void fillRect(float l, float t, float r, float b, float red, float green, float blue, float alpha) {
    XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0);
    glColor4f(red, green, blue, alpha);
    glBegin(GL_QUADS);
    glVertex2f(l, b);
    glVertex2f(r, b);
    glVertex2f(r, t);
    glVertex2f(l, t);
    glEnd();
}

void gradientRect(float l, float t, float r, float b, const float topRgb[3], const float bottomRgb[3]) {
    glBegin(GL_QUADS);
    glColor3fv(bottomRgb);
    glVertex2f(l, b);
    glVertex2f(r, b);
    glColor3fv(topRgb);
    glVertex2f(r, t);
    glVertex2f(l, t);
    glEnd();
}

// Sky over ground, the horizon moved by the aircraft's pitch and turned by its roll.
void drawBackground() {
    const GraphicsState& g = gs();
    globalProjection();
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.36f, 0.55f, 0.80f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    XPLMSetGraphicsState(0, 0, 0, 0, 0, 0, 0);
    double pitch = simGetd("sim/flightmodel/position/theta");
    double roll = simGetd("sim/flightmodel/position/phi");
    if (!std::isfinite(pitch)) pitch = 0;
    if (!std::isfinite(roll)) roll = 0;
    // In boxels, as the projection is.
    const float h = static_cast<float>(g.top - g.bottom);
    const float big = static_cast<float>(4 * (g.right - g.left + g.top - g.bottom));
    const float pxPerDeg = static_cast<float>((g.top - g.bottom) / kVerticalFovDeg);
    glTranslatef(static_cast<float>(g.left + g.right) / 2, static_cast<float>(g.top + g.bottom) / 2, 0);
    glRotatef(static_cast<float>(roll), 0, 0, 1);
    glTranslatef(0, -static_cast<float>(std::clamp(pitch, -90.0, 90.0)) * pxPerDeg, 0);
    const float haze[3] = {0.72f, 0.82f, 0.92f}, sky[3] = {0.30f, 0.50f, 0.78f}, skyTop[3] = {0.18f, 0.34f, 0.62f};
    const float field[3] = {0.42f, 0.47f, 0.30f}, earth[3] = {0.30f, 0.33f, 0.21f};
    gradientRect(-big, 0.6f * h, big, 0, sky, haze);
    gradientRect(-big, big, big, 0.6f * h, skyTop, sky);
    gradientRect(-big, 0, big, -0.5f * h, field, earth);
    gradientRect(-big, -0.5f * h, big, -big, earth, earth);
    glLoadIdentity();
}

// A small sheet of interface parts (panels, buttons) for xplm_Tex_GeneralInterface.
GLuint uiSheet() {
    GraphicsState& g = gs();
    if (g.uiSheet) return g.uiSheet;
    constexpr int kSize = 256;
    std::vector<unsigned char> img(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            unsigned char* p = &img[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4];
            const int cell = (y / 32) * 8 + x / 32;  // 64 cells of 32x32
            const bool edge = x % 32 == 0 || x % 32 == 31 || y % 32 == 0 || y % 32 == 31;
            const unsigned char shade = static_cast<unsigned char>(60 + (cell * 3) % 120 + (y % 32) * 2);
            p[0] = edge ? 200 : shade;
            p[1] = edge ? 200 : static_cast<unsigned char>(shade + 10);
            p[2] = edge ? 210 : static_cast<unsigned char>(shade + 30);
            p[3] = 255;
        }
    }
    glGenTextures(1, &g.uiSheet);
    glBindTexture(GL_TEXTURE_2D, g.uiSheet);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.data());
    return g.uiSheet;
}

// The simulator's frame around a RoundRectangle window: a border, a title bar above the
// window holding its title, and a dark panel under the window's own drawing.
void drawDecoration(void* window, int l, int t, int r, int b) {
    for (const WindowInfo& w : listWindows()) {
        if (w.id != window) continue;
        if (w.decoration != kDecorationRoundRectangle) return;
        const float fl = static_cast<float>(l), ft = static_cast<float>(t), fr = static_cast<float>(r),
                    fb = static_cast<float>(b);
        if (rasterising()) {
            fillRect(fl - kFrameWidth, ft + kTitleBarHeight, fr + kFrameWidth, fb - kFrameWidth, 0.10f, 0.12f, 0.15f,
                     0.95f);
            fillRect(fl, ft + kTitleBarHeight - 1, fr, ft + 1, 0.22f, 0.27f, 0.34f, 1.0f);
            fillRect(fl, ft, fr, fb, 0.16f, 0.18f, 0.22f, 0.92f);
        }
        if (!w.title.empty()) {
            const float rgb[3] = {0.92f, 0.92f, 0.92f};
            text::draw(window, rgb, l + 8, t + 7, w.title.c_str(), 0, xplmFont_Proportional, true);
        }
        return;
    }
}

// Before any plugin draws, X-Plane has loaded its fonts and drawn its own interface (text,
// translucent boxes, lines) for frames. A fresh simulator does the same once, into a buffer
// then cleared: the fonts' glyphs are in their textures and the GL driver has built the
// programs for those states, so a plugin's first window pays no cost of the simulator's own
// start-up.
void warmUp() {
    text::preload();
    glDisable(GL_RASTERIZER_DISCARD);
    static const float white[3] = {1, 1, 1};
    for (int font : {xplmFont_Basic, xplmFont_Proportional})
        text::draw(nullptr, white, 10, 10, "Warm up 0123456789 ABC xyz", 0, font, true);
    fillRect(0, 20, 20, 0, 0.0f, 0.0f, 0.0f, 0.65f);
    XPLMSetGraphicsState(0, 0, 0, 0, 0, 0, 0);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_LINES);
    glVertex2f(0, 0);
    glVertex2f(10, 10);
    glEnd();
    glFinish();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    text::beginFrame();  // nothing of it counts as drawn
    XPLMSetGraphicsState(0, 0, 0, 0, 0, 0, 0);
}

void drainGlErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace

bool graphicsHaveContext() { return gs().ctx != nullptr && OSMesaGetCurrentContext() == gs().ctx; }

bool graphicsRasterising() { return rasterising(); }

void setNoRaster(bool on) {
    GraphicsState& g = gs();
    if (g.noRaster == on) return;
    g.noRaster = on;
    g.bufferShowsLastFrame = false;
    if (graphicsHaveContext()) applyRasterMode();
    hostLogf("rasterisation %s", on ? "off: draw callbacks run, no pixel is drawn" : "on");
}

bool noRaster() { return gs().noRaster; }

void graphicsFinishQueued() {
    if (!graphicsHaveContext()) return;
    glFinish();
    gs().framesSinceFlush = 0;
}

void graphicsReset() {
    gs().bufferShowsLastFrame = false;
    gs().inFrame = false;
    gs().renderFrame = false;
    gs().noRaster = options().noRaster;
    if (gs().noRaster) hostLogf("rasterisation off: draw callbacks run, no pixel is drawn");
    text::reset();
    if (!ensureContext()) return;
    resetGlState();
    warmUp();
    applyRasterMode();
}

void graphicsBeginFrame() {
    GraphicsState& g = gs();
    text::beginFrame();
    g.inFrame = true;
    if (!ensureContext()) return;
    drainGlErrors();
    applyRasterMode();
    if (g.renderFrame) drawBackground();
}

void graphicsEndFrame() {
    GraphicsState& g = gs();
    g.inFrame = false;
    g.bufferShowsLastFrame = g.renderFrame;
    if (graphicsHaveContext()) {
        drainGlErrors();
        if (g.renderFrame || ++g.framesSinceFlush >= kFramesPerFlush) {
            glFlush();
            g.framesSinceFlush = 0;
        }
    }
    text::endFrame();
}

void graphicsBeginWindow(void* window, int left, int top, int right, int bottom) {
    if (!ensureContext()) return;
    globalProjection();
    glDisable(GL_SCISSOR_TEST);
    if (window) drawDecoration(window, left, top, right, bottom);
    XPLMSetGraphicsState(0, 0, 0, 0, 0, 0, 0);
    glColor4f(1, 1, 1, 1);
}

void graphicsEndWindow() {
    if (!graphicsHaveContext()) return;
    drainGlErrors();
}

bool saveScreenshot(const std::string& pngPath, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    GraphicsState& g = gs();
    if (!g.ctx && !ensureContext()) return fail("no OpenGL context to read from");
    const bool midFrame = g.inFrame || displayWindowBeingDrawn();
    if (midFrame && g.noRaster)
        return fail(
            "rasterisation is off: a frame under way has no pixels to read (take the screenshot between frames)");
    if (!g.bufferShowsLastFrame && !midFrame) {
        // Draw the last frame again, this time for keeps (with rasterisation, whatever the mode).
        // Not a frame of the simulator's: its callbacks are left out of the timings.
        g.renderFrame = true;
        hostCallClock.untimed = true;
        graphicsBeginFrame();
        displayDrawFrame(false);  // every shown window once, for its pixels
        graphicsEndFrame();
        hostCallClock.untimed = false;
        g.renderFrame = false;
        if (graphicsHaveContext()) applyRasterMode();
    }
    if (graphicsHaveContext()) glFinish();
    // GL keeps the bottom row first; a PNG starts at the top.
    return savePng(
        pngPath, g.width, g.height,
        [&](int y, unsigned char* row) {
            const unsigned char* src =
                &g.pixels[static_cast<size_t>(g.height - 1 - y) * static_cast<size_t>(g.width) * 4];
            for (int x = 0; x < g.width; ++x) {
                row[x * 3 + 0] = src[x * 4 + 0];
                row[x * 3 + 1] = src[x * 4 + 1];
                row[x * 3 + 2] = src[x * 4 + 2];
            }
        },
        error);
}

bool savePng(const std::string& pngPath, int width, int height,
             const std::function<void(int y, unsigned char* rgbRow)>& fillRow, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    FILE* f = std::fopen(pngPath.c_str(), "wb");
    if (!f) return fail("cannot write " + pngPath);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return fail("cannot start a PNG");
    }
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return fail("cannot write the PNG " + pngPath);
    }
    png_init_io(png, f);
    png_set_compression_level(png, 1);  // screenshots are many and mostly flat colour
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        fillRow(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) return fail("cannot write " + pngPath);
    return true;
}

}  // namespace xpsim

#if XPSIM_ASAN
// Mesa keeps a few allocations for the life of the process; they are not ours to free.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libOSMesa.so\n";
}
#endif

using namespace xpsim;

// Every call sets the GL state it names, whatever was set before: the state a plugin
// changed directly cannot go stale here.
void XPLMSetGraphicsState(int inEnableFog, int inNumberTexUnits, int inEnableLighting, int inEnableAlphaTesting,
                          int inEnableAlphaBlending, int inEnableDepthTesting, int inEnableDepthWriting) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetGraphicsState);
    if (!graphicsHaveContext()) return;
    // As the SDK does, each item is changed in OpenGL only when it differs from what was
    // last set through here (plugins must not change these items with OpenGL calls).
    GraphicsState& g = gs();
    const int units = std::clamp(inNumberTexUnits, 0, g.textureUnits);
    const int want[kStateItems] = {inEnableFog != 0,           units,
                                   inEnableLighting != 0,      inEnableAlphaTesting != 0,
                                   inEnableAlphaBlending != 0, inEnableDepthTesting != 0,
                                   inEnableDepthWriting != 0};
    auto changed = [&g, &want](int item) { return !g.stateKnown || g.state[item] != want[item]; };
    auto set = [](GLenum cap, int on) { on ? glEnable(cap) : glDisable(cap); };
    if (changed(0)) set(GL_FOG, want[0]);
    if (changed(1)) {
        for (int i = 0; i < g.textureUnits; ++i) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
            set(GL_TEXTURE_2D, i < units);
        }
        glActiveTexture(GL_TEXTURE0);
    }
    if (changed(2)) set(GL_LIGHTING, want[2]);
    if (changed(3)) set(GL_ALPHA_TEST, want[3]);
    if (want[3]) glAlphaFunc(GL_GREATER, 0.0f);
    if (changed(4)) set(GL_BLEND, want[4]);
    if (want[4]) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (changed(5)) set(GL_DEPTH_TEST, want[5]);
    if (changed(6)) glDepthMask(want[6] ? GL_TRUE : GL_FALSE);
    std::copy(want, want + kStateItems, g.state);
    g.stateKnown = true;
}

void XPLMBindTexture2d(int inTextureNum, int inTextureUnit) {
    XPSIM_MAIN_THREAD_ONLY(XPLMBindTexture2d);
    if (!graphicsHaveContext()) return;
    if (inTextureUnit < 0 || inTextureUnit >= gs().textureUnits) {
        hostLogf("XPLMBindTexture2d: texture unit %d is not between 0 and %d", inTextureUnit, gs().textureUnits - 1);
        return;
    }
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + inTextureUnit));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(inTextureNum));
    glActiveTexture(GL_TEXTURE0);
}

void XPLMGenerateTextureNumbers(int* outTextureIDs, int inCount) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGenerateTextureNumbers);
    if (!outTextureIDs || inCount <= 0) return;
    if (!graphicsHaveContext()) {
        hostLogf("XPLMGenerateTextureNumbers: no OpenGL context; no textures made");
        for (int i = 0; i < inCount; ++i) outTextureIDs[i] = 0;
        return;
    }
    std::vector<GLuint> names(static_cast<size_t>(inCount));
    glGenTextures(inCount, names.data());
    for (int i = 0; i < inCount; ++i) outTextureIDs[i] = static_cast<int>(names[static_cast<size_t>(i)]);
}

namespace xpsim {
// X-Plane's processing API: "Do NOT use these callbacks to draw! You cannot draw during
// flight loop callbacks." A drawing call from a flight loop is refused (nothing drawn) and
// recorded as a forbidden use; from a draw callback, or outside every host callback (a test
// driving plugin code itself), it goes through.
bool drawingAllowed(const char* fn) {
    const char* kind = currentPluginCallKind();
    if (!kind || !std::strstr(kind, "flight loop")) return true;
    recordForbiddenCall(std::string(fn) + " called by plugin " + std::to_string(currentPlugin()) + " in its " + kind +
                        ": refused, X-Plane draws nothing from a flight loop");
    return false;
}
}  // namespace xpsim

// The interface sheet, and from XPLM 4.1.1 the two weather radar pictures; 0 for the rest.
// The radar texture kinds came with XPLM 4.1.1: a simulator with an older SDK does not know
// them, and asking it for one is recorded as a forbidden use (what such a build really does
// with an identifier it does not know is not documented; it has no radar picture to give).
int XPLMGetTexture(XPLMTextureID inTexture) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetTexture);
    const bool radar = inTexture == xplm_Tex_Radar_Pilot || inTexture == xplm_Tex_Radar_Copilot;
    if (radar && xplmVersion() < 411) {
        recordForbiddenCall("XPLMGetTexture(" + std::to_string(static_cast<int>(inTexture)) + ") called by plugin " +
                            std::to_string(currentPlugin()) + ": the radar textures came with XPLM 411, this is " +
                            std::to_string(xplmVersion()));
        return 0;
    }
    if (!graphicsHaveContext()) return 0;
    if (inTexture == xplm_Tex_GeneralInterface) return static_cast<int>(uiSheet());
    if (radar) return weatherRadarTexture(inTexture);
    return 0;
}

void XPLMDrawTranslucentDarkBox(int inLeft, int inTop, int inRight, int inBottom) {
    XPSIM_MAIN_THREAD_ONLY(XPLMDrawTranslucentDarkBox);
    if (!drawingAllowed("XPLMDrawTranslucentDarkBox")) return;
    if (!graphicsHaveContext()) return;
    fillRect(static_cast<float>(inLeft), static_cast<float>(inTop), static_cast<float>(inRight),
             static_cast<float>(inBottom), 0.0f, 0.0f, 0.0f, 0.65f);
}
