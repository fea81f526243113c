// An airport that acc.dat gives no Center and whose data lists no departure frequency:
// Lisbon, cut from the world's data at test time (scripts/real-sim-root; skipped without
// it), with the plugin started under the simulated host at its startup location. The
// Center that stands in is named and the same after a reset whatever the random generator
// draws, and the flight-information panel says who works the facility Lisbon has no
// frequency for instead of "0.000".
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "StartedPlugin.h"
#include "base/FirstFrameState.h"
#include "base/Pilot.h"

namespace file_MissingFrequenciesHostTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kWorld = std::string(VORLANE_SOURCE_DIR) + "/../shared/data/xplane-format";

class MissingFrequenciesHostTest : public StartedPluginTest {};

// The texts drawn in the last frame that begin with `prefix`.
std::vector<std::string> drawnStartingWith(const std::string& prefix) {
    std::vector<std::string> out;
    for (const xpsim::DrawnText& t : xpsim::drawnText())
        if (t.text.rfind(prefix, 0) == 0) out.push_back(t.text);
    return out;
}

TEST_F(MissingFrequenciesHostTest, ACenterStandsInTheSameOnEveryRunAndThePanelSaysWhoWorksAMissingFacility) {
    if (!std::filesystem::exists(kWorld + "/apt.dat.gz")) GTEST_SKIP() << "no world data at " << kWorld;
    const std::string root = testsupport::makeTempDir("lisbon") + "/root";
    const testsupport::ProcessResult built = testsupport::runProcess(
        {std::string(VORLANE_SOURCE_DIR) + "/scripts/real-sim-root", "LPPT", "LPPR", "--out", root});
    ASSERT_EQ(built.exitCode, 0) << built.output;
    testsupport::writeFile(root + kSettingsDir, "settings.ini", "[General]\npluginAutostart=false\n");
    startPlugin("", false, 12, 10.0, [&root](xpsim::Options& o) { o.simRoot = root; });
    xpsim::placeAircraft(38.77277100, -9.13193700, 0.0, 114.0, true);
    std::srand(1);
    xpsim::runSeconds(1.0);
    ASSERT_EQ(std::string(actualAptICAO), "LPPT");

    const double center = pilotObj.frequenzaCenter;
    EXPECT_TRUE(pilotObj.frequenzaCenterIsfake);
    EXPECT_STREQ(pilotObj.nomeFreqCenter, "Lisboa Center");
    EXPECT_GE(center, 118000.0);
    EXPECT_LT(center, 137000.0);
    for (double own : {118950.0, 121750.0, 119100.0, 124150.0}) EXPECT_NE(center, own) << "one of Lisbon's own";

    // Lisbon lists no departure frequency: the Center that takes the flight after take-off
    // stands there. Every other facility has its own.
    ASSERT_TRUE(xpsim::commandOnce("Vorlane/flight_informations_toggle"));
    xpsim::runSeconds(1.0);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Lisboa Center %.3f", center / 1000.0);
    bool departuresLine = false;
    for (const xpsim::DrawnText& t : xpsim::drawnText()) {
        EXPECT_EQ(t.text.find("0.000"), std::string::npos) << t.text;
        departuresLine = departuresLine || t.text.find(expected) != std::string::npos;
    }
    EXPECT_TRUE(departuresLine) << expected;
    EXPECT_FALSE(drawnStartingWith("LPPT departures").empty());

    // A new flight (the menu's reset) at the same airport, the random generator elsewhere.
    for (unsigned seed : {2u, 3u}) {
        std::srand(seed);
        std::string error;
        ASSERT_TRUE(xpsim::pickMenu({"Vorlane", "Reset plugin"}, &error)) << error;
        xpsim::runSeconds(1.0);
        EXPECT_EQ(pilotObj.frequenzaCenter, center) << "seed " << seed;
        EXPECT_STREQ(pilotObj.nomeFreqCenter, "Lisboa Center");
    }
}

}  // namespace

}  // namespace file_MissingFrequenciesHostTest
