// The EFIS weather radar pictures of X-Plane 12 (xplm_Tex_Radar_Pilot and _Copilot): for an
// aircraft set to plugin output, the scenario's storm cells ahead of the aircraft in the
// red channel, heading-up, out to the side's map range; switched off, behind or outside the
// scanned sector nothing shows; for any other aircraft the same picture in the EFIS map's
// colours; the map range in nautical miles follows the range knob; X-Plane 11 offers no
// such texture.
#include "HostFixture.h"
#include "Internal.h"

#include "XPLMGraphics.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace file_WeatherRadarTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat = 47.0, kLon = -122.0;
constexpr int kSize = 512;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    int red(int col, int row) const { return rgba[(static_cast<size_t>(row) * kSize + static_cast<size_t>(col)) * 4]; }
    int returns() const {
        int n = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) n += rgba[i] > 2;
        return n;
    }
};

Picture read(int kind) {
    Picture p;
    const int id = XPLMGetTexture(kind);
    if (id <= 0) return p;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &p.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &p.height);
    p.rgba.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return p;
}

void setDataref(const std::string& name, double value) {
    std::string error;
    ASSERT_TRUE(xpsim::setDatarefValues(name, {value}, &error)) << error;
}

double dataref(const std::string& name) {
    std::vector<double> v;
    std::string error;
    EXPECT_TRUE(xpsim::getDatarefValues(name, &v, &error)) << error;
    return v.empty() ? -1 : v[0];
}

class WeatherRadarTest : public HostTest {
protected:
    WeatherRadarTest() { rasterise_ = true; }  // the host's radar textures are under test
};

TEST_F(WeatherRadarTest, StormCellsShowAheadOutToTheMapRange) {
    struct Case {
        const char* what;
        double heading;
        double stormNorthNm, stormEastNm;
        int rangeKnob;  // 3: 40 nm, 4: 80 nm
        bool radarOn;
        int peakCol, peakRow;  // -1: nothing shows
    };
    const Case cases[] = {
        {"20 nm ahead heading north", 0, 20, 0, 3, true, 256, 256},
        {"20 nm ahead heading east", 90, 0, 20, 3, true, 256, 256},
        {"10 ahead, 5 right", 0, 10, 5, 3, true, 320, 128},
        {"the longer range halves the distance in the picture", 0, 20, 0, 4, true, 256, 128},
        {"behind the aircraft", 180, 20, 0, 3, true, -1, -1},
        {"abeam, outside the 90-degree sector", 90, 10, 0, 3, true, -1, -1},
        {"beyond the range", 0, 60, 0, 3, true, -1, -1},
        {"radar switched off", 0, 20, 0, 3, false, -1, -1},
    };
    for (const Case& c : cases) {
        startHost(testsupport::makeTempDir("radar"));
        xpsim::weatherRadarSetPluginOutput(true);
        xpsim::placeAircraft(kLat, kLon, c.heading, 3000, false);
        const double cosLat = std::cos(kLat * 3.14159265358979 / 180.0);
        std::string error;
        ASSERT_TRUE(
            xpsim::addStorm(kLat + c.stormNorthNm / 60.0, kLon + c.stormEastNm / (60.0 * cosLat), 4.0, 1.0, &error))
            << error;
        setDataref("sim/cockpit2/EFIS/map_range", c.rangeKnob);
        setDataref("sim/cockpit2/EFIS/EFIS_weather_on", c.radarOn ? 1 : 0);
        xpsim::runFrame();
        const Picture p = read(xplm_Tex_Radar_Pilot);
        ASSERT_EQ(p.width, kSize) << c.what;
        ASSERT_EQ(p.height, kSize) << c.what;
        if (c.peakCol < 0) {
            EXPECT_EQ(p.returns(), 0) << c.what;
            continue;
        }
        EXPECT_GE(p.red(c.peakCol, c.peakRow), 250) << c.what << ": the cell's core";
        EXPECT_EQ(p.red(256, 0), 0) << c.what << ": nothing at the aircraft";
        // The return weakens away from the core and ends at the cell's edge (4 nm).
        const double nmPerPixel = c.rangeKnob == 3 ? 40.0 / kSize : 80.0 / kSize;
        const int edge = static_cast<int>(4.0 / nmPerPixel);
        EXPECT_LT(p.red(c.peakCol, c.peakRow + edge / 2), p.red(c.peakCol, c.peakRow)) << c.what;
        EXPECT_GT(p.red(c.peakCol, c.peakRow + edge / 2), 2) << c.what;
        EXPECT_EQ(p.red(c.peakCol, c.peakRow + edge + 2), 0) << c.what;
    }
}

TEST_F(WeatherRadarTest, EachSideFollowsItsOwnControls) {
    xpsim::weatherRadarSetPluginOutput(true);
    xpsim::placeAircraft(kLat, kLon, 0, 3000, false);
    std::string error;
    ASSERT_TRUE(xpsim::addStorm(kLat + 20 / 60.0, kLon, 4.0, 0.5, &error)) << error;
    setDataref("sim/cockpit2/EFIS/map_range", 3);
    setDataref("sim/cockpit2/EFIS/EFIS_weather_on", 1);
    setDataref("sim/cockpit2/EFIS/map_range_copilot", 4);
    setDataref("sim/cockpit2/EFIS/EFIS_weather_on_copilot", 1);
    xpsim::runFrame();
    EXPECT_EQ(dataref("sim/cockpit2/EFIS/map_range_nm"), 40);
    EXPECT_EQ(dataref("sim/cockpit2/EFIS/map_range_nm_copilot"), 80);
    const Picture pilot = read(xplm_Tex_Radar_Pilot), copilot = read(xplm_Tex_Radar_Copilot);
    EXPECT_NEAR(pilot.red(256, 256), 128, 2) << "severity 0.5 at gain 1";
    EXPECT_NEAR(copilot.red(256, 128), 128, 2);
    EXPECT_EQ(copilot.red(256, 256), 0);
    EXPECT_NE(XPLMGetTexture(xplm_Tex_Radar_Pilot), XPLMGetTexture(xplm_Tex_Radar_Copilot));

    // The copilot's radar off: only its picture goes blank, on its next sweep.
    setDataref("sim/cockpit2/EFIS/EFIS_weather_on_copilot", 0);
    xpsim::runSeconds(2.5);
    EXPECT_EQ(read(xplm_Tex_Radar_Copilot).returns(), 0);
    EXPECT_GT(read(xplm_Tex_Radar_Pilot).returns(), 0);
}

// Without plugin output (the default), the picture is the EFIS map's: each return in the
// colour of its strength's band, black elsewhere, nothing in the red channel alone.
TEST_F(WeatherRadarTest, WithoutPluginOutputThePictureIsInTheMapsColours) {
    xpsim::placeAircraft(kLat, kLon, 0, 3000, false);
    std::string error;
    ASSERT_TRUE(xpsim::addStorm(kLat + 20 / 60.0, kLon, 8.0, 1.0, &error)) << error;
    setDataref("sim/cockpit2/EFIS/map_range", 3);
    setDataref("sim/cockpit2/EFIS/EFIS_weather_on", 1);
    xpsim::runFrame();
    const Picture p = read(xplm_Tex_Radar_Pilot);
    ASSERT_EQ(p.width, kSize);
    auto rgb = [&](size_t i) { return std::array<int, 3>{p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]}; };
    const std::array<int, 3> stripe[] = {{0, 0, 0}, {0, 200, 0}, {255, 255, 0}, {255, 0, 0}, {255, 0, 255}};
    int seen[5] = {};
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        int band = -1;
        for (int k = 0; k < 5; ++k)
            if (rgb(i) == stripe[k]) band = k;
        ASSERT_GE(band, 0) << "pixel " << i / 4 << ": " << rgb(i)[0] << "," << rgb(i)[1] << "," << rgb(i)[2];
        ++seen[band];
    }
    for (int k = 1; k < 5; ++k) EXPECT_GT(seen[k], 0) << "band " << k;
    // The cell's core, 20 nm ahead (row 256 at 40 nm), is magenta.
    EXPECT_EQ(rgb((static_cast<size_t>(256) * kSize + 256) * 4), stripe[4]);
}

TEST_F(WeatherRadarTest, TheRangeKnobSetsTheRangeInMiles) {
    const double expected[] = {5, 10, 20, 40, 80, 160, 320};
    for (int knob = 0; knob <= 6; ++knob) {
        setDataref("sim/cockpit2/EFIS/map_range", knob);
        xpsim::runFrame();
        EXPECT_EQ(dataref("sim/cockpit2/EFIS/map_range_nm"), expected[knob]) << knob;
    }
}

// The radar textures came with XPLM 4.1.1: X-Plane 11 and the X-Plane 12 builds before it
// have none, and asking them for one is a use the SDK does not offer.
TEST_F(WeatherRadarTest, RadarTexturesOnlyFromXplm411) {
    const struct {
        int xpMajor, xplm;
        bool textures;
    } cases[] = {{11, 0, false}, {12, 400, false}, {12, 410, false}, {12, 411, true}, {12, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("X-Plane " + std::to_string(c.xpMajor) + " XPLM " + std::to_string(c.xplm));
        startHost(testsupport::makeTempDir("radar-sdk"), c.xpMajor, 30.0, {}, c.xplm);
        xpsim::runFrame();
        xpsim::takeForbiddenCalls();
        EXPECT_EQ(XPLMGetTexture(xplm_Tex_Radar_Pilot) != 0, c.textures);
        EXPECT_EQ(XPLMGetTexture(xplm_Tex_Radar_Copilot) != 0, c.textures);
        EXPECT_NE(XPLMGetTexture(xplm_Tex_GeneralInterface), 0);
        EXPECT_EQ(xpsim::takeForbiddenCalls().size(), c.textures ? 0u : 2u);
    }
}

}  // namespace

}  // namespace file_WeatherRadarTest
