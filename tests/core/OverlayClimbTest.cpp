// The demo's departure (data/scenarios/demo.scn) flown under the simulated host with the
// plugin started in this process, the flight-information panel switched on by its command
// at the gate: at the Center's climb instruction the reviewed look of the panel and of the
// HUD's heading bar.
#include "StartedPlugin.h"

#include "PngFile.h"
#include "base/Random.h"
#include "display/Overlay.h"
#include "xpsim/Scenario.h"

#include "XPLMDisplay.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace file_OverlayClimbTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using testsupport::RgbImage;

RgbImage crop(const RgbImage& screen, int left, int top, int right, int bottom) {
    RgbImage out;
    out.width = right - left;
    out.height = top - bottom;
    for (int row = screen.height - top; row < screen.height - bottom; ++row)
        for (int x = left; x < right; ++x)
            for (int c = 0; c < 3; ++c)
                out.rgb.push_back(screen.rgb[(static_cast<size_t>(row) * screen.width + x) * 3 + c]);
    return out;
}

void expectGolden(const std::string& name, const RgbImage& got) {
    const std::string golden = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/" + name + ".png";
    if (testsupport::updateGoldenIfAsked(golden, got)) return;
    testsupport::expectMatchesGolden(golden, got);
}

class OverlayClimbTest : public StartedPluginTest {};

}  // namespace

TEST_F(OverlayClimbTest, ThePanelAndTheHeadingBarOnTheClimb) {
    startPlugin("[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n", true, 12, 10.0);  // few frames
    Random_Seed(51);  // the same phrases and squawk code every run, so the same moment on screen
    namespace fs = std::filesystem;
    for (const char* name : {"taxi_guide_light.obj", "taxi_guide_light_bright.obj"})  // shipped with the plugin
        fs::copy_file(fs::path(VORLANE_SOURCE_DIR) / "data/plugin" / name,
                      fs::path(root_) / "Resources/plugins/Vorlane" / name, fs::copy_options::overwrite_existing);
    // The demo up to the Center's climb instruction; no screenshot files of its own, and the
    // panel switched on by its command once the flight is set up.
    std::string text;
    std::istringstream demo(testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn"));
    bool commanded = false;
    for (std::string line; std::getline(demo, line);) {
        if (line.rfind("screenshot ", 0) == 0 || line.rfind("top-view ", 0) == 0) continue;
        text += line + "\n";
        if (!commanded && line.rfind("seconds 3", 0) == 0) {
            text += "command Vorlane/flight_informations_toggle\ncommand Vorlane/heading_indicator\n";
            commanded = true;
        }
        if (line.rfind("expect text \"(climb|maintain)", 0) == 0) break;
    }
    text += "seconds 1\n";
    xpsim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(xpsim::parseScenarioText(text, "climb.scn", &scenario, &error)) << error;
    ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
    ASSERT_TRUE(flightStatsIsActive);
    ASSERT_EQ(flightInfoOSD.visible, 1);
    ASSERT_TRUE(hudOSD.headingActive) << "the bar shows on the climb";
    ASSERT_NE(drawn("Flight Plan"), nullptr);

    const std::string shot = xpsim::simRoot() + "climb.png";
    ASSERT_TRUE(xpsim::saveScreenshot(shot, &error)) << error;
    RgbImage screen;
    ASSERT_TRUE(testsupport::readPng(shot, &screen));
    int left = 0, top = 0, right = 0, bottom = 0;
    XPLMGetWindowGeometry(flightInfoOSD.window, &left, &top, &right, &bottom);
    ASSERT_GT(right - left, 200);
    expectGolden("flight_panel_climb", crop(screen, left, top, right, bottom));
    // The bar below any flash message, with its value, the distance and the ground speed on
    // its row.
    const xpsim::DrawnText* speed = nullptr;
    for (const xpsim::DrawnText& t : xpsim::drawnText())
        if (t.text.rfind("GS ", 0) == 0) speed = &t;
    ASSERT_NE(speed, nullptr);
    const int c = speed->y + 13;  // the pen above the bar: the speed's baseline is 13 below it
    expectGolden("hud_heading_bar_climb", crop(screen, 0, c + 2, 360, c - 30));
}

}  // namespace file_OverlayClimbTest
