// The EFIS weather radar of X-Plane 12: each side (pilot, copilot) paints what its radar
// sees into an OpenGL texture that XPLMGetTexture hands out as xplm_Tex_Radar_Pilot and
// xplm_Tex_Radar_Copilot. X-Plane 11 has no such textures.
//
// What the texture holds depends on the aircraft (X-Plane 12.3's weather radar): an
// aircraft whose radar is set to plugin output gets the return-strength picture, the
// strength in the red channel and the other channels unused; any other gets the picture
// its EFIS map shows, the returns in the colours of the radar colour stripe (green,
// yellow, red, magenta as they grow) over black. The scenario verb radar-output picks it;
// the coloured picture is the default, as for most aircraft.
//
// The picture here: a 512 x 512 RGBA texture, heading-up, the aircraft at the middle of
// row 0. Row j lies (j + 0.5) / 512 of the side's map range ahead (map_range_nm), column i
// ((i + 0.5) / 512 - 0.5) of it to the right, so the picture covers the range ahead and
// half the range to either side. Inside the scanned sector (sector_brg +- sector_width / 2
// about the nose) and within the range, each pixel's red channel holds the return of the
// strongest storm cell there: 255 x severity x (1 - (d / radius)^2) x gain, d the pixel's
// distance from the cell's centre; green and blue stay 0, alpha is 255. With the side's
// EFIS_weather_on at 0 the picture is empty. The picture is repainted once per antenna
// sweep (1 / EFIS_weather_sweeps_per_sec seconds), when it is asked for.
//
// The map range knob (map_range, 0..6) selects 5, 10, 20, 40, 80, 160 or 320 nm; the
// simulator writes the selected range into map_range_nm every frame.
#include "Internal.h"

#include "XPLMGraphics.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace xpsim {

namespace {

constexpr int kSize = 512;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr int kRangeSteps = 7;
constexpr double kRangesNm[kRangeSteps] = {5, 10, 20, 40, 80, 160, 320};

struct Side {
    GLuint texture = 0;
    bool painted = false;
    double paintedAt = 0.0;
};

Side sides[2];
bool pluginOutput = false;

// The EFIS map's colour for a return strength (0..255): nothing, green, yellow, red, magenta.
void stripeColour(int strength, unsigned char* rgb) {
    static constexpr unsigned char kStripe[5][3] = {{0, 0, 0}, {0, 200, 0}, {255, 255, 0}, {255, 0, 0}, {255, 0, 255}};
    const int band = strength > 149 ? 4 : strength > 89 ? 3 : strength > 34 ? 2 : strength > 2 ? 1 : 0;
    std::copy_n(kStripe[band], 3, rgb);
}

// A side's own dataref: the pilot's name, or with "_copilot".
double sideValue(const char* name, int side) {
    if (side == 0) return simGetd(name);
    return simGetd((std::string(name) + "_copilot").c_str());
}

double rangeForKnob(double knob) {
    if (!std::isfinite(knob)) knob = 0;
    const int step = std::clamp(static_cast<int>(std::lround(knob)), 0, kRangeSteps - 1);
    return kRangesNm[step];
}

void paint(int side, std::vector<unsigned char>* rgba) {
    rgba->assign(static_cast<size_t>(kSize) * kSize * 4, 0);
    for (size_t i = 3; i < rgba->size(); i += 4) (*rgba)[i] = 255;
    if (sideValue("sim/cockpit2/EFIS/EFIS_weather_on", side) == 0) return;
    const double rangeNm = sideValue("sim/cockpit2/EFIS/map_range_nm", side);
    if (!(rangeNm > 0)) return;
    double gain = sideValue("sim/cockpit2/EFIS/EFIS_weather_gain", side);
    if (!std::isfinite(gain) || gain < 0) gain = 0;
    const double sectorBrg = simGetd("sim/cockpit2/EFIS/EFIS_weather_sector_brg");
    const double sectorHalf = std::clamp(simGetd("sim/cockpit2/EFIS/EFIS_weather_sector_width"), 0.0, 360.0) / 2;
    const double lat = simGetd("sim/flightmodel/position/latitude");
    const double lon = simGetd("sim/flightmodel/position/longitude");
    const double heading = simGetd("sim/flightmodel/position/psi") * kDegToRad;
    const double cosLat = std::max(0.01, std::cos(lat * kDegToRad));
    const double nmPerPixel = rangeNm / kSize;

    for (const StormCell& cell : stormCells()) {
        // The cell's centre in the radar's frame: ahead and to the right, in nm.
        const double north = (cell.lat - lat) * 60.0, east = (cell.lon - lon) * 60.0 * cosLat;
        const double ahead = east * std::sin(heading) + north * std::cos(heading);
        const double right = east * std::cos(heading) - north * std::sin(heading);
        const double r = cell.radiusNm;
        const int rowLo = std::max(0, static_cast<int>(std::floor((ahead - r) / nmPerPixel)));
        const int rowHi = std::min(kSize - 1, static_cast<int>(std::ceil((ahead + r) / nmPerPixel)));
        const int colLo = std::max(0, static_cast<int>(std::floor((right - r) / nmPerPixel + kSize / 2.0)));
        const int colHi = std::min(kSize - 1, static_cast<int>(std::ceil((right + r) / nmPerPixel + kSize / 2.0)));
        for (int row = rowLo; row <= rowHi; ++row) {
            const double y = (row + 0.5) * nmPerPixel;
            for (int col = colLo; col <= colHi; ++col) {
                const double x = (col + 0.5 - kSize / 2.0) * nmPerPixel;
                if (std::hypot(x, y) > rangeNm) continue;
                double off = std::atan2(x, y) / kDegToRad - sectorBrg;
                off = std::remainder(off, 360.0);
                if (std::fabs(off) > sectorHalf) continue;
                const double d = std::hypot(x - right, y - ahead);
                if (d >= r) continue;
                const double strength = cell.severity * (1.0 - (d / r) * (d / r)) * gain;
                const int red = std::clamp(static_cast<int>(std::lround(255.0 * strength)), 0, 255);
                unsigned char& px = (*rgba)[(static_cast<size_t>(row) * kSize + static_cast<size_t>(col)) * 4];
                px = std::max<unsigned char>(px, static_cast<unsigned char>(red));
            }
        }
    }
    if (pluginOutput) return;
    for (size_t i = 0; i < rgba->size(); i += 4) stripeColour((*rgba)[i], &(*rgba)[i]);
}

}  // namespace

void weatherRadarSetPluginOutput(bool on) {
    pluginOutput = on;
    for (Side& s : sides) s.painted = false;  // repainted on the next request
}

void weatherRadarReset() { pluginOutput = false; }

void weatherRadarForgetTextures() {
    for (Side& s : sides) s = Side{};
}

void weatherRadarFrame() {
    simSetd("sim/cockpit2/EFIS/map_range_nm", rangeForKnob(simGetd("sim/cockpit2/EFIS/map_range")));
    simSetd("sim/cockpit2/EFIS/map_range_nm_copilot", rangeForKnob(simGetd("sim/cockpit2/EFIS/map_range_copilot")));
}

int weatherRadarTexture(int kind) {
    const int side = kind == xplm_Tex_Radar_Copilot ? 1 : 0;
    Side& s = sides[side];
    const double sweeps = sideValue("sim/cockpit2/EFIS/EFIS_weather_sweeps_per_sec", 0);
    const double sweepSeconds = 1.0 / std::max(0.1, std::isfinite(sweeps) ? sweeps : 0.1);
    if (s.texture && s.painted && simTime() - s.paintedAt < sweepSeconds) return static_cast<int>(s.texture);
    std::vector<unsigned char> rgba;
    paint(side, &rgba);
    GLint bound = 0;  // the plugin's binding stays as it was
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (!s.texture) {
        glGenTextures(1, &s.texture);
        glBindTexture(GL_TEXTURE_2D, s.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    } else {
        glBindTexture(GL_TEXTURE_2D, s.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    s.painted = true;
    s.paintedAt = simTime();
    return static_cast<int>(s.texture);
}

}  // namespace xpsim
