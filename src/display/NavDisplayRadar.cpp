// The nav display's weather radar layer (see NavDisplayRadar.h): the choice of the radar
// side, the texture read-back with its keep and replace rules, the intensity grid and the
// block outlines drawn over the map.
#include "display/NavDisplayRadar.h"

#include "base/OpenGL.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#if !IBM
#include <dlfcn.h>
#endif

#include "XPLMProcessing.h"
#include "XPLMUtilities.h"
#include "base/DeveloperMode.h"
#include "base/HostVersions.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "display/NavDisplayMap.h"
#include "display/NavDisplayState.h"

static_assert(std::is_same_v<XPLMGetTexture_f, decltype(&XPLMGetTexture)>, "the SDK's own XPLMGetTexture type");

NavDisplayRadarCache navDisplayRadar;

namespace {

constexpr const char* kTag = "NavDisplay";
constexpr int kPushed = 6;
constexpr int kRangeSel = 6;
constexpr int kRadarTexturesSdk = 411;  // XPLMGetTexture hands out the EFIS radar pictures from XPLM 4.1.1
constexpr float kSettleSeconds = 0.75f;       // after switching the radar on, before a first read-back
constexpr float kMaxSweepSeconds = 10.0f;
constexpr float kMinReadbackSeconds = 1.5f;  // between read-backs while returns are stored
constexpr float kEmptyRetrySeconds = 2.0f;   // between read-backs while none are
constexpr float kFreshSeconds = 12.0f;
constexpr double kFreshNm = 12.0;
constexpr float kKeepSeconds = 60.0f;
constexpr float kLogSeconds = 3.0f;
constexpr int kReturnRed = 2;  // a pixel with more red is a return
constexpr float kLineWidth = 2.2f;
constexpr float kBlockAlpha = 0.88f;

// The EFIS datarefs: the pilot's fifteen, then the copilot's eleven. Only those marked
// written ever are: the radar's power, to switch on a radar nobody uses (and off again).
// The other values are the settings the picture is drawn best with, for reference; the
// cockpit's own settings are never overwritten, the map range least of all.
struct EfisSetting {
    const char* name;
    bool isInt;
    bool written;
    float value;
};
constexpr EfisSetting kEfis[kNavRadarDatarefs] = {
    {"sim/cockpit2/EFIS/EFIS_weather_on", true, true, 1},
    {"sim/cockpit2/EFIS/EFIS_weather_alpha", false, false, 1.0f},
    {"sim/cockpit2/EFIS/EFIS_weather_mode", true, false, 3},
    {"sim/cockpit2/EFIS/EFIS_weather_gain", false, false, 1.0f},
    {"sim/cockpit2/EFIS/map_range", true, false, 6},
    {"sim/cockpit2/EFIS/map_range_nm", false, false, 0},
    {"sim/cockpit2/EFIS/EFIS_weather_sector_brg", false, false, 0.0f},
    {"sim/cockpit2/EFIS/EFIS_weather_sector_width", false, false, 90.0f},
    {"sim/cockpit2/EFIS/EFIS_weather_antenna_limit", false, false, 90.0f},
    {"sim/cockpit2/EFIS/EFIS_weather_sweeps_per_sec", false, false, 1.5f},
    {"sim/cockpit2/EFIS/EFIS_weather_tilt", false, false, 0.0f},
    {"sim/cockpit2/EFIS/EFIS_weather_stab", true, false, 1},
    {"sim/cockpit2/EFIS/EFIS_weather_gcs", true, false, 1},
    {"sim/cockpit2/EFIS/EFIS_weather_auto_tilt", true, false, 1},
    {"sim/cockpit2/EFIS/EFIS_weather_multiscan", true, false, 3},
    {"sim/cockpit2/EFIS/EFIS_weather_on_copilot", true, true, 1},
    {"sim/cockpit2/EFIS/EFIS_weather_alpha_copilot", false, false, 1.0f},
    {"sim/cockpit2/EFIS/EFIS_weather_mode_copilot", true, false, 3},
    {"sim/cockpit2/EFIS/EFIS_weather_gain_copilot", false, false, 1.0f},
    {"sim/cockpit2/EFIS/map_range_copilot", true, false, 6},
    {"sim/cockpit2/EFIS/map_range_nm_copilot", false, false, 0},
    {"sim/cockpit2/EFIS/EFIS_weather_tilt_copilot", false, false, 0.0f},
    {"sim/cockpit2/EFIS/EFIS_weather_stab_copilot", true, false, 1},
    {"sim/cockpit2/EFIS/EFIS_weather_gcs_copilot", true, false, 1},
    {"sim/cockpit2/EFIS/EFIS_weather_auto_tilt_copilot", true, false, 1},
    {"sim/cockpit2/EFIS/EFIS_weather_multiscan_copilot", true, false, 3},
};
constexpr int kPilotOn = 0;
constexpr int kPilotRangeNm = 5;
constexpr int kSweepsPerSecond = 9;
constexpr int kCopilotOn = 15;
constexpr int kCopilotRangeNm = 20;

constexpr float kClassColours[5][3] = {{0.0f, 0.0f, 0.0f},
                                       {20 / 255.0f, 230 / 255.0f, 70 / 255.0f},
                                       {245 / 255.0f, 235 / 255.0f, 30 / 255.0f},
                                       {255 / 255.0f, 75 / 255.0f, 20 / 255.0f},
                                       {230 / 255.0f, 20 / 255.0f, 220 / 255.0f}};

// Each developer log line has its own timer.
float lastUnavailableLog = -1000.0f, lastEmptyLog = -1000.0f, lastDrawLog = -1000.0f;

bool logDue(float* last, float now) {
    if (!developerDEBUG || now - *last < kLogSeconds) return false;
    *last = now;
    return true;
}

double flatDistanceNm(double lat1, double lon1, double lat2, double lon2) {
    const double north = (lat2 - lat1) * 60.0;
    const double east = (lon2 - lon1) * 60.0 * std::cos((lat1 + lat2) / 2.0 * 0.017453292519943295);
    return std::sqrt(north * north + east * east);
}

bool radarOn(int i) {
    XPLMDataRef ref = navDisplayRadar.datarefs[i];
    return ref && XPLMGetDatai(ref) != 0;
}

// The radar side to read (xplm_Tex_Radar_Copilot or _Pilot), 0 for none. A side whose radar
// is on is the cockpit's: it is read as it is. With both off the layer switches one on,
// once; when someone switches it off again, the radar is theirs and the layer stays away
// until it stops and starts again.
int chooseSide(float now) {
    NavDisplayRadarCache& c = navDisplayRadar;
    for (int on : {kCopilotOn, kPilotOn}) {
        if (!radarOn(on)) continue;
        c.settingsPushed = kPushed;
        return on == kCopilotOn ? xplm_Tex_Radar_Copilot : xplm_Tex_Radar_Pilot;
    }
    const int power = c.datarefs[kCopilotOn] && XPLMCanWriteDataRef(c.datarefs[kCopilotOn]) ? kCopilotOn
                      : c.datarefs[kPilotOn] && XPLMCanWriteDataRef(c.datarefs[kPilotOn])   ? kPilotOn
                                                                                            : -1;
    if (power < 0) return xplm_Tex_Radar_Copilot;  // no radar power to switch: the picture as it comes
    // Both off after the layer chose a side: switched off from the cockpit, theirs now.
    if (c.settingsPushed == kPushed) return 0;
    c.settingsPushed = kPushed;
    c.pushTime = now;
    c.userValues[power] = static_cast<float>(XPLMGetDatai(c.datarefs[power]));
    c.userValuesSaved = true;
    c.switchedOn = power;
    XPLMSetDatai(c.datarefs[power], static_cast<int>(kEfis[power].value));
    return power == kCopilotOn ? xplm_Tex_Radar_Copilot : xplm_Tex_Radar_Pilot;
}

// The side's range in nautical miles, or the other side's when it has none.
float currentRange(int side, float visibleRange) {
    const NavDisplayRadarCache& c = navDisplayRadar;
    XPLMDataRef own = c.datarefs[side == xplm_Tex_Radar_Copilot ? kCopilotRangeNm : kPilotRangeNm];
    XPLMDataRef other = c.datarefs[side == xplm_Tex_Radar_Copilot ? kPilotRangeNm : kCopilotRangeNm];
    XPLMDataRef ref = own ? own : other;
    if (!ref) return std::max(visibleRange, 20.0f);
    const float range = XPLMGetDataf(ref);
    return range <= 1.0f ? 80.0f : range;
}

// One antenna sweep in seconds: the radar paints no new picture sooner.
float sweepSeconds() {
    XPLMDataRef ref = navDisplayRadar.datarefs[kSweepsPerSecond];
    if (!ref) return 0.0f;
    const float sweeps = XPLMGetDataf(ref);
    if (!std::isfinite(sweeps) || sweeps <= 0.0f) return 0.0f;
    return std::min(1.0f / sweeps, kMaxSweepSeconds);
}

// The picture as return strengths in the red bytes: the return-strength picture is that
// already; the EFIS map's coloured picture (any green or blue) is turned into strengths.
bool toStrengths(std::vector<unsigned char>* pixels) {
    std::vector<unsigned char>& p = *pixels;
    bool coloured = false;
    for (size_t i = 0; i < p.size() && !coloured; i += 4) coloured = p[i + 1] != 0 || p[i + 2] != 0;
    if (!coloured) return false;
    for (size_t i = 0; i < p.size(); i += 4)
        p[i] = static_cast<unsigned char>(NavDisplay_RadarStrengthOfColour(p[i], p[i + 1], p[i + 2]));
    return true;
}

struct TextureInfo {
    int id = 0, width = 0, height = 0;
    bool usable() const { return id > 0 && width > 0 && height > 0; }
};

TextureInfo textureInfo(int kind) {
    TextureInfo t;
    t.id = navDisplayRadar.getTexture(kind);
    if (t.id <= 0) return t;
    XPLMBindTexture2d(t.id, 0);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.height);
    XPLMBindTexture2d(0, 0);
    return t;
}

// The pixel buffer the read-backs go through where the GL has them (2.1, or the
// pixel-buffer-object extension): glGetTexImage into a buffer returns at once on a real
// driver, and the picture is mapped on a later draw, when the graphics card has written
// it (at once where the GL has fences, 3.2 or the sync extension, and one says so). The
// GL 1.x headers declare none of these functions: they are looked up at run time.
#ifndef APIENTRY
#define APIENTRY
#endif
constexpr GLenum kPixelPackBuffer = 0x88EB;         // GL_PIXEL_PACK_BUFFER
constexpr GLenum kPixelPackBufferBinding = 0x88ED;  // GL_PIXEL_PACK_BUFFER_BINDING
constexpr GLenum kStreamRead = 0x88E1;              // GL_STREAM_READ
constexpr GLenum kReadOnly = 0x88B8;                // GL_READ_ONLY
constexpr GLenum kSyncGpuCommandsComplete = 0x9117;
constexpr GLenum kAlreadySignaled = 0x911A;
constexpr GLenum kConditionSatisfied = 0x911C;
constexpr GLbitfield kSyncFlushCommands = 0x1;  // GL_SYNC_FLUSH_COMMANDS_BIT
// A read that has not arrived after this many draws is mapped anyway (the map then waits).
constexpr int kMaxPendingWaits = 8;

struct PixelBufferGL {
    bool lookedUp = false;
    bool usable = false;  // every buffer function found and the GL has pixel buffers
    bool fences = false;
    void(APIENTRY* genBuffers)(GLsizei, GLuint*) = nullptr;
    void(APIENTRY* bindBuffer)(GLenum, GLuint) = nullptr;
    void(APIENTRY* bufferData)(GLenum, std::ptrdiff_t, const void*, GLenum) = nullptr;
    void*(APIENTRY* mapBuffer)(GLenum, GLenum) = nullptr;
    GLboolean(APIENTRY* unmapBuffer)(GLenum) = nullptr;
    void*(APIENTRY* fenceSync)(GLenum, GLbitfield) = nullptr;
    GLenum(APIENTRY* clientWaitSync)(void*, GLbitfield, std::uint64_t) = nullptr;
    void(APIENTRY* deleteSync)(void*) = nullptr;
};
PixelBufferGL pixelGL;
// The buffer and the fence of the read on its way: GL objects, kept over a reset of the
// layer's state (a reset may come outside a draw, with no GL context to delete them in).
GLuint packBuffer = 0;
std::size_t packBufferSize = 0;
void* packFence = nullptr;

// The platform's lookup of a GL function: glXGetProcAddressARB where the process has GLX,
// else the symbol the process's GL library exports (macOS's OpenGL framework exports
// every function of its version).
void* findGLFunction(const char* name) {
#if IBM
    (void)name;
    return nullptr;  // no lookup here: read-backs are made at once
#else
    using GetProc = void* (*)(const unsigned char*);
    static const GetProc glxGetProc = reinterpret_cast<GetProc>(dlsym(RTLD_DEFAULT, "glXGetProcAddressARB"));
    if (glxGetProc)
        if (void* f = glxGetProc(reinterpret_cast<const unsigned char*>(name))) return f;
    return dlsym(RTLD_DEFAULT, name);
#endif
}

// Whether the current GL is at least major.minor or names the extension.
bool glHas(int major, int minor, const char* extension) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int ma = 0, mi = 0;
    if (version && std::sscanf(version, "%d.%d", &ma, &mi) == 2 && (ma > major || (ma == major && mi >= minor)))
        return true;
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!list) return false;
    const std::size_t n = std::strlen(extension);
    for (const char* at = std::strstr(list, extension); at; at = std::strstr(at + 1, extension))
        if ((at == list || at[-1] == ' ') && (at[n] == ' ' || at[n] == '\0')) return true;
    return false;
}

void lookUpPixelBuffers(void* (*findGL)(const char* name)) {
    PixelBufferGL& g = pixelGL;
    g = PixelBufferGL();
    g.lookedUp = true;
    if (!findGL) return;
    const auto find = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::decay_t<decltype(fn)>>(findGL(name));
    };
    find(g.genBuffers, "glGenBuffers");
    find(g.bindBuffer, "glBindBuffer");
    find(g.bufferData, "glBufferData");
    find(g.mapBuffer, "glMapBuffer");
    find(g.unmapBuffer, "glUnmapBuffer");
    g.usable = g.genBuffers && g.bindBuffer && g.bufferData && g.mapBuffer && g.unmapBuffer &&
               glHas(2, 1, "GL_ARB_pixel_buffer_object");
    if (!g.usable) return;
    find(g.fenceSync, "glFenceSync");
    find(g.clientWaitSync, "glClientWaitSync");
    find(g.deleteSync, "glDeleteSync");
    g.fences = g.fenceSync && g.clientWaitSync && g.deleteSync && glHas(3, 2, "GL_ARB_sync");
}

void dropFence() {
    if (packFence && pixelGL.deleteSync) pixelGL.deleteSync(packFence);
    packFence = nullptr;
}

// Asks for the texture's level 0 as RGBA bytes into the pixel buffer; false (nothing
// asked) where there is none.
bool startPixelRead(int texture, int width, int height) {
    if (!pixelGL.lookedUp) lookUpPixelBuffers(findGLFunction);
    const PixelBufferGL& g = pixelGL;
    if (!g.usable) return false;
    if (packBuffer == 0) g.genBuffers(1, &packBuffer);
    if (packBuffer == 0) return false;
    GLint before = 0;
    glGetIntegerv(kPixelPackBufferBinding, &before);
    g.bindBuffer(kPixelPackBuffer, packBuffer);
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (size != packBufferSize) {
        g.bufferData(kPixelPackBuffer, static_cast<std::ptrdiff_t>(size), nullptr, kStreamRead);
        packBufferSize = size;
    }
    XPLMBindTexture2d(texture, 0);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);  // into the buffer, from its start
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    XPLMBindTexture2d(0, 0);
    g.bindBuffer(kPixelPackBuffer, static_cast<GLuint>(before));
    dropFence();
    if (g.fences) packFence = g.fenceSync(kSyncGpuCommandsComplete, 0);
    return true;
}

// Whether the read asked for has been written (always, without fences). The check waits
// for nothing; it flushes the GL's commands, so that the fence is sure to come.
bool pixelReadArrived() {
    if (!packFence) return true;
    const GLenum state = pixelGL.clientWaitSync(packFence, kSyncFlushCommands, 0);
    return state == kAlreadySignaled || state == kConditionSatisfied;
}

// The read asked for, width x height RGBA bytes; false when the buffer cannot be mapped.
bool takePixelRead(int width, int height, std::vector<unsigned char>* pixels) {
    const PixelBufferGL& g = pixelGL;
    dropFence();
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (!g.usable || packBuffer == 0 || size != packBufferSize) return false;
    GLint before = 0;
    glGetIntegerv(kPixelPackBufferBinding, &before);
    g.bindBuffer(kPixelPackBuffer, packBuffer);
    const void* mapped = g.mapBuffer(kPixelPackBuffer, kReadOnly);
    if (mapped) {
        const unsigned char* bytes = static_cast<const unsigned char*>(mapped);
        pixels->assign(bytes, bytes + size);
        g.unmapBuffer(kPixelPackBuffer);
    }
    g.bindBuffer(kPixelPackBuffer, static_cast<GLuint>(before));
    return mapped != nullptr;
}

// The texture's level 0 as RGBA bytes.
std::vector<unsigned char> readBack(int texture, int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    XPLMBindTexture2d(texture, 0);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    XPLMBindTexture2d(0, 0);
    return pixels;
}

void buildGrid(NavDisplayRadarCache& c) {
    ++c.gridBuilds;
    c.blockSize = (c.height > 700 || c.width > 900) ? 8 : 6;
    c.gridW = (c.width + c.blockSize - 1) / c.blockSize;
    c.gridH = (c.height + c.blockSize - 1) / c.blockSize;
    const size_t blocks = static_cast<size_t>(c.gridW) * static_cast<size_t>(c.gridH);
    c.blockMax.assign(blocks, 0);  // keeps the capacity of a larger grid
    c.blockClass.assign(blocks, 0);
    for (int y = 0; y < c.height; ++y) {
        const size_t rowStart = static_cast<size_t>(y / c.blockSize) * static_cast<size_t>(c.gridW);
        const unsigned char* px = &c.pixels[static_cast<size_t>(y) * static_cast<size_t>(c.width) * 4];
        for (int x = 0; x < c.width; ++x) {
            int& m = c.blockMax[rowStart + static_cast<size_t>(x / c.blockSize)];
            m = std::max(m, static_cast<int>(px[static_cast<size_t>(x) * 4]));
        }
    }
    for (size_t b = 0; b < blocks; ++b) c.blockClass[b] = NavDisplay_RadarClass(c.blockMax[b]);
}

// The part of the segment inside the rectangle (Liang-Barsky); false when none is.
bool clipToRect(float left, float bottom, float right, float top, float* x0, float* y0, float* x1, float* y1) {
    const float dx = *x1 - *x0, dy = *y1 - *y0;
    float t0 = 0.0f, t1 = 1.0f;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {*x0 - left, right - *x0, *y0 - bottom, top - *y0};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0f) {
            if (q[k] < 0.0f) return false;
            continue;
        }
        const float t = q[k] / p[k];
        if (p[k] < 0.0f)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const float sx = *x0, sy = *y0;
    *x0 = sx + t0 * dx;
    *y0 = sy + t0 * dy;
    *x1 = sx + t1 * dx;
    *y1 = sy + t1 * dy;
    return true;
}

int classAt(const NavDisplayRadarCache& c, int bx, int by) {
    return c.blockClass[static_cast<size_t>(by) * static_cast<size_t>(c.gridW) + static_cast<size_t>(bx)];
}

}  // namespace

int NavDisplay_RadarStrengthOfColour(int red, int green, int blue) {
    const int hi = std::max({red, green, blue}), lo = std::min({red, green, blue});
    // Black (the picture's background) and greys carry no return.
    if (hi < 40 || (hi - lo) * 10 < hi * 3) return 0;
    const float d = static_cast<float>(hi - lo);
    float hue;
    if (hi == red)
        hue = 60.0f * std::fmod(static_cast<float>(green - blue) / d + 6.0f, 6.0f);
    else if (hi == green)
        hue = 60.0f * (static_cast<float>(blue - red) / d + 2.0f);
    else
        hue = 60.0f * (static_cast<float>(red - green) / d + 4.0f);
    // A strength in the middle of each class's band of the return-strength picture.
    if (hue >= 260.0f && hue < 340.0f) return 200;  // magenta
    if (hue >= 340.0f || hue < 40.0f) return 120;   // red, orange
    if (hue < 75.0f) return 60;                     // yellow
    return 20;                                      // green, and the cyan and blue of the weakest
}

int NavDisplay_RadarClass(int red) {
    if (red > 149) return 4;
    if (red > 89) return 3;
    if (red > 34) return 2;
    if (red > kReturnRed) return 1;
    return 0;
}

void NavDisplay_RadarColour(int radarClass, float rgb[3]) {
    const int k = std::clamp(radarClass, 0, 4);
    for (int i = 0; i < 3; ++i) rgb[i] = kClassColours[k][i];
}

void NavDisplay_RadarLookUp(void* (*findSymbol)(const char* name)) {
    NavDisplayRadarCache& c = navDisplayRadar;
    c.getTexture = findSymbol ? reinterpret_cast<XPLMGetTexture_f>(findSymbol("XPLMGetTexture")) : nullptr;
    for (int i = 0; i < kNavRadarDatarefs; ++i) c.datarefs[i] = XPLMFindDataRef(kEfis[i].name);
    c.lookedUp = true;
}

void NavDisplay_RadarLookUpPixelBuffers(void* (*findGL)(const char* name)) { lookUpPixelBuffers(findGL); }

namespace {

// What a read-back is a picture of, and where and when it was taken.
struct Taken {
    int texture, width, height;
    bool hadCapture;  // a capture with returns was stored when it was read
    float time;
    double lat, lon;
    float heading;  // true
    float rangeNm;
};

// A picture read back: stored in place of the capture when the keep rules let it, its grid
// built; the answer of NavDisplay_CaptureRadar.
bool takeIn(std::vector<unsigned char>& pixels, const Taken& t, int* returns, int* maxRed) {
    NavDisplayRadarCache& c = navDisplayRadar;
    auto answer = [&](int n, int m, bool result) {
        if (returns) *returns = n;
        if (maxRed) *maxRed = m;
        return result;
    };
    const bool coloured = toStrengths(&pixels);
    // The radar paints once a sweep: the same picture again is nothing new.
    if (c.stored && t.texture == c.texture && t.width == c.width && t.height == c.height && pixels == c.pixels)
        return answer(c.returns, c.maxRed, c.returns > 0);
    int n = 0, m = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i] > kReturnRed) ++n;
        m = std::max(m, static_cast<int>(pixels[i]));
    }
    if (t.hadCapture) {
        const int threshold = c.returns <= 125 ? 20 : c.returns / 6;
        if (n == 0 || (n < threshold && t.time - c.captureTime < kKeepSeconds))
            return answer(c.returns, c.maxRed, true);
    }
    c.pixels = std::move(pixels);
    c.coloured = coloured;
    c.texture = t.texture;
    c.width = t.width;
    c.height = t.height;
    c.returns = n;
    c.maxRed = m;
    c.captureTime = t.time;
    c.anchorLat = t.lat;
    c.anchorLon = t.lon;
    c.anchorHeading = t.heading;
    c.rangeNm = t.rangeNm;
    c.rangeSel = kRangeSel;
    c.stored = true;
    buildGrid(c);
    return answer(n, m, n > 0);
}

}  // namespace

bool NavDisplay_CaptureRadar(int texture, int width, int height, int* returns, int* maxRed, float rangeNm) {
    NavDisplayRadarCache& c = navDisplayRadar;
    auto answer = [&](int n, int m, bool result) {
        if (returns) *returns = n;
        if (maxRed) *maxRed = m;
        return result;
    };
    if (texture < 1 || width < 1 || height < 1) return answer(0, 0, false);
    const float now = XPLMGetElapsedTime();
    // What the stored capture offers this texture while no new picture is taken in.
    const auto stored = [&]() {
        if (c.stored && texture == c.texture && width == c.width && height == c.height && c.returns > 0 &&
            !c.pixels.empty())
            return answer(c.returns, c.maxRed, true);
        return answer(0, 0, false);
    };
    // A read asked for on an earlier draw: taken in once the graphics card has written it.
    if (c.pending) {
        if (!pixelReadArrived() && ++c.pendingWaits < kMaxPendingWaits) return stored();
        c.pending = false;
        std::vector<unsigned char> pixels;
        if (takePixelRead(c.pendingWidth, c.pendingHeight, &pixels)) {
            const Taken t{c.pendingTexture, c.pendingWidth, c.pendingHeight,  c.pendingHadCapture, c.pendingTime,
                          c.pendingLat,     c.pendingLon,   c.pendingHeading, c.pendingRangeNm};
            const bool available = takeIn(pixels, t, returns, maxRed);
            // A picture of the other side's texture (the side changed meanwhile) is kept
            // for that side; this one has none yet.
            if (t.texture != texture || t.width != width || t.height != height) return stored();
            return available;
        }
        if (developerDEBUG) LogDebug(kTag, "WXR pixel buffer could not be mapped: that picture is dropped");
    }
    // Never twice within one antenna sweep, whatever texture is asked for.
    const bool withinSweep = c.readbacks > 0 && now - c.readbackTime < c.sweepSeconds;
    bool hadCapture = false;
    if (!c.stored || texture != c.texture || width != c.width || height != c.height) {
        if (now - c.pushTime < kSettleSeconds || withinSweep) return answer(0, 0, false);
    } else if (c.returns > 0 && !c.pixels.empty() && c.anchorLat != 0.0 && c.anchorLon != 0.0) {
        const double moved = flatDistanceNm(c.anchorLat, c.anchorLon, pilotObj.lat, pilotObj.lon);
        if ((now - c.captureTime < kFreshSeconds && moved < kFreshNm) || now - c.readbackTime < kMinReadbackSeconds ||
            withinSweep)
            return answer(c.returns, c.maxRed, true);
        hadCapture = true;
    } else if (now - c.pushTime < kSettleSeconds || now - c.readbackTime < kEmptyRetrySeconds || withinSweep) {
        return answer(0, 0, false);
    }

    // The picture lies along the nose, on a map drawn to true north: the true heading (the
    // flight's heading less the variation it added), not the magnetic one.
    const Taken t{
        texture, width,        height,       hadCapture,
        now,     pilotObj.lat, pilotObj.lon, std::fmod(pilotObj.heading - pilotObj.magneticVariation + 720.0f, 360.0f),
        rangeNm};
    c.readbackTime = now;
    ++c.readbacks;
    if (startPixelRead(texture, width, height)) {
        ++c.pixelBufferReads;
        c.pending = true;
        c.pendingWaits = 0;
        c.pendingTexture = t.texture;
        c.pendingWidth = t.width;
        c.pendingHeight = t.height;
        c.pendingHadCapture = t.hadCapture;
        c.pendingTime = t.time;
        c.pendingLat = t.lat;
        c.pendingLon = t.lon;
        c.pendingHeading = t.heading;
        c.pendingRangeNm = t.rangeNm;
        return stored();
    }
    std::vector<unsigned char> pixels = readBack(texture, width, height);
    return takeIn(pixels, t, returns, maxRed);
}

NavRadarFootprint NavDisplay_RadarFootprint(double aircraftLat, double aircraftLon, float currentRangeNm,
                                            float cosLat) {
    const NavDisplayRadarCache& c = navDisplayRadar;
    const double anchorLat = c.anchorLat != 0.0 ? c.anchorLat : aircraftLat;
    const double anchorLon = c.anchorLon != 0.0 ? c.anchorLon : aircraftLon;
    const double range = c.rangeNm > 1.0f ? c.rangeNm : currentRangeNm;
    const double h = range;
    const double w = c.height != 0 ? range * c.width / c.height : range;
    const double theta = c.anchorHeading * 0.017453292519943295;
    const double fE = std::sin(theta), fN = std::cos(theta);   // forward
    const double qE = std::cos(theta), qN = -std::sin(theta);  // right
    const double across[4] = {-w / 2, w / 2, w / 2, -w / 2};
    const double ahead[4] = {0, 0, h, h};
    const double nmPerLonDegree = cosLat > 0.15f ? 60.0 * cosLat : 9.0;
    NavRadarFootprint out;
    for (int k = 0; k < 4; ++k) {
        const double east = across[k] * qE + ahead[k] * fE;
        const double north = across[k] * qN + ahead[k] * fN;
        out.lat[k] = anchorLat + north / 60.0;
        out.lon[k] = anchorLon + east / nmPerLonDegree;
    }
    return out;
}

int NavDisplay_DrawRadarBlocks(const NavDisplayMapView& view, const float cornerX[4], const float cornerY[4]) {
    const NavDisplayRadarCache& c = navDisplayRadar;
    if (c.width == 0 || c.height == 0 || c.maxRed == 0 || c.gridW == 0 || c.gridH == 0) return 0;
    if (view.right <= view.left || view.top <= view.bottom) return 0;

    XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0);
    glDisable(GL_LINE_SMOOTH);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(kLineWidth);

    // A texture point (column i, row j) on the map, by bilinear interpolation of the corners.
    auto toMap = [&](int i, int j, float* x, float* y) {
        const float u = static_cast<float>(i) / static_cast<float>(c.width);
        const float v = static_cast<float>(j) / static_cast<float>(c.height);
        const float w0 = (1 - u) * (1 - v), w1 = u * (1 - v), w2 = u * v, w3 = (1 - u) * v;
        *x = w0 * cornerX[0] + w1 * cornerX[1] + w2 * cornerX[2] + w3 * cornerX[3];
        *y = w0 * cornerY[0] + w1 * cornerY[1] + w2 * cornerY[2] + w3 * cornerY[3];
    };
    const float left = static_cast<float>(view.left), right = static_cast<float>(view.right);
    const float bottom = static_cast<float>(view.bottom), top = static_cast<float>(view.top);
    int sides = 0;
    auto side = [&](int i0, int j0, int i1, int j1) {
        float x0, y0, x1, y1;
        toMap(i0, j0, &x0, &y0);
        toMap(i1, j1, &x1, &y1);
        if (std::max(x0, x1) < left || std::min(x0, x1) > right || std::max(y0, y1) < bottom || std::min(y0, y1) > top)
            return;
        // Cut to the map rectangle here rather than by a scissor box: the window's units
        // are boxels, a scissor box is in the framebuffer's pixels, and the two differ at
        // any UI scale but 100 % and in popped-out windows.
        if (!clipToRect(left, bottom, right, top, &x0, &y0, &x1, &y1)) return;
        glVertex2f(x0, y0);
        glVertex2f(x1, y1);
        ++sides;
    };

    glBegin(GL_LINES);
    for (int by = 0; by < c.gridH; ++by) {
        for (int bx = 0; bx < c.gridW; ++bx) {
            const int k = classAt(c, bx, by);
            if (k <= 0) continue;
            float rgb[3];
            NavDisplay_RadarColour(k, rgb);
            glColor4f(rgb[0], rgb[1], rgb[2], kBlockAlpha);
            const int i0 = bx * c.blockSize, i1 = std::min((bx + 1) * c.blockSize, c.width);
            const int j0 = by * c.blockSize, j1 = std::min((by + 1) * c.blockSize, c.height);
            if (by == 0 || classAt(c, bx, by - 1) < k) side(i0, j0, i1, j0);
            if (by == c.gridH - 1 || classAt(c, bx, by + 1) < k) side(i0, j1, i1, j1);
            if (bx == 0 || classAt(c, bx - 1, by) < k) side(i0, j0, i0, j1);
            if (bx == c.gridW - 1 || classAt(c, bx + 1, by) < k) side(i1, j0, i1, j1);
        }
    }
    glEnd();

    glLineWidth(1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0);
    return sides;
}

void NavDisplay_DrawWeatherRadar(const NavDisplayMapView& view) {
    NavDisplayRadarCache& c = navDisplayRadar;
    if (!c.lookedUp) NavDisplay_RadarLookUp(XPLMVersion >= kRadarTexturesSdk ? XPLMFindSymbol : nullptr);
    if (!c.getTexture) return;
    const pilot& f = pilotObj;
    if (f.lat == 0.0 || f.lon == 0.0) return;
    const float now = XPLMGetElapsedTime();

    float visibleRange = 0.5f * static_cast<float>(std::max(view.right - view.left, view.top - view.bottom)) * 60.0f;
    if (view.scale >= 1.0f) visibleRange /= view.scale;
    // One side only: reading both would double the read-backs, and a picture of each side
    // in turn would replace the stored one every time.
    const int side = chooseSide(now);
    if (side == 0) return;
    c.side = side;
    c.sweepSeconds = sweepSeconds();
    const float range = currentRange(side, visibleRange);

    const TextureInfo chosen = textureInfo(side);
    if (!chosen.usable()) {
        if (logDue(&lastUnavailableLog, now))
            LogDebug(kTag, "WXR native texture unavailable: side=%d tex=%d %dx%d", side, chosen.id, chosen.width,
                     chosen.height);
        return;
    }
    int returns = 0, maxRed = 0;
    if (!NavDisplay_CaptureRadar(chosen.id, chosen.width, chosen.height, &returns, &maxRed, range)) {
        if (logDue(&lastEmptyLog, now))
            LogDebug(kTag, "WXR native bitmap empty: side=%d tex=%d %dx%d maxRed=%d", side, chosen.id, chosen.width,
                     chosen.height, maxRed);
        return;
    }

    const NavRadarFootprint fp = NavDisplay_RadarFootprint(f.lat, f.lon, range, view.cosLat);
    float x[4], y[4];
    for (int k = 0; k < 4; ++k) {
        x[k] = static_cast<float>(NavDisplay_ProjectX(view, static_cast<float>(fp.lon[k])));
        y[k] = static_cast<float>(NavDisplay_ProjectY(view, static_cast<float>(fp.lat[k])));
    }
    const int sides = NavDisplay_DrawRadarBlocks(view, x, y);
    if (logDue(&lastDrawLog, now)) {
        const float drawRange = c.rangeNm > 1.0f ? c.rangeNm : range;
        LogDebug(kTag,
                 "WXR native draw: side=%d tex=%d %dx%d returns=%d maxRed=%d blocks=%d coloured=%d "
                 "rangeSel=%d rangeNm=%.1f drawRange=%.1f visibleRange=%.1f age=%.1f anchorHdg=%.1f",
                 side, c.texture, c.width, c.height, c.returns, c.maxRed, sides, c.coloured ? 1 : 0, kRangeSel,
                 static_cast<double>(c.rangeNm), static_cast<double>(drawRange), static_cast<double>(visibleRange),
                 static_cast<double>(now - c.captureTime), static_cast<double>(c.anchorHeading));
    }
}

void NavDisplay_StopRadar() {
    NavDisplayRadarCache& c = navDisplayRadar;
    // The radar the layer switched on goes off again, unless someone has set it since.
    if (c.userValuesSaved && c.switchedOn >= 0) {
        XPLMDataRef ref = c.datarefs[c.switchedOn];
        if (ref && XPLMGetDatai(ref) == static_cast<int>(kEfis[c.switchedOn].value))
            XPLMSetDatai(ref, static_cast<int>(std::lround(c.userValues[c.switchedOn])));
    }
    c.userValuesSaved = false;
    c.switchedOn = -1;
    c.settingsPushed = 0;
    c.side = 0;
}

void NavDisplay_WatchRadar() {
    if (!navDisplayRadar.userValuesSaved && navDisplayRadar.settingsPushed != kPushed) return;
    if (!navDisplayWindow || !XPLMGetWindowIsVisible(navDisplayWindow)) NavDisplay_StopRadar();
}

void NavDisplay_ResetRadar() {
    navDisplayRadar = NavDisplayRadarCache();
    pixelGL.lookedUp = false;  // looked up again, with the platform's lookup
    lastUnavailableLog = lastEmptyLog = lastDrawLog = -1000.0f;
}
