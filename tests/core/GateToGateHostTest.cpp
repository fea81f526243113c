// Whole flights flown with the plugin started in process under the simulated host, so the
// flight's own state can be read at the end: filed and cleared, no take-off clearance left
// standing, the service ended at the parking in the arrival phase, and the radio log's
// speakers in the order the flight meets them. Seattle-Tacoma gate A1 to a Fresno terminal
// gate (data/scenarios/fresno.scn), Seattle-Tacoma gate A1 to Portland, without parking
// positions (data/scenarios/seattle-portland.scn), and Portland, without a taxi network, to a
// Seattle-Tacoma gate (data/scenarios/portland.scn).
#include "StartedPlugin.h"

#include "radio/RadioLog.h"
#include "xpsim/Scenario.h"

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace file_GateToGateHostTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

struct GateToGateFlight {
    const char* scenario;  // under data/scenarios
    const char* arrival;   // the arrival airport's ICAO code
    const char* speakers;  // the radio log's speakers in order, as a regular expression
};

std::ostream& operator<<(std::ostream& out, const GateToGateFlight& f) { return out << f.scenario; }

class GateToGateHostTest : public StartedPluginTest, public ::testing::WithParamInterface<GateToGateFlight> {
protected:
    void TearDown() override {
        std::error_code ignored;
        if (!previousDir_.empty()) std::filesystem::current_path(previousDir_, ignored);
        StartedPluginTest::TearDown();
    }

    // The radio log's speakers, first lines only, each once per run of lines it begins.
    static std::vector<std::string> speakers() {
        std::vector<std::string> out;
        static const std::regex label("^\\[?[0-9:]+\\]? *(.*): $");
        std::smatch m;
        for (const DialogueEntry& e : outputDialogues) {
            if (e.isActionEntry || e.prefLen <= 0) continue;
            const std::string prefix = e.text.substr(0, static_cast<size_t>(e.prefLen));
            if (std::regex_match(prefix, m, label) && (out.empty() || out.back() != m[1])) out.push_back(m[1]);
        }
        return out;
    }

    std::filesystem::path previousDir_;
};

TEST_P(GateToGateHostTest, FiledClearedLandedAndTheServiceEndedAtTheGate) {
    const GateToGateFlight& flight = GetParam();
    startPlugin(
        "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n[Radio Log]\nradioLogAutoHide=false\n"
        "[Runway & SID/STAR Selection]\nmanualRunwaySelection=true\nmanualParkingSelection=true\n",
        true, 12, 10.0);
    deliverSimMessages();
    namespace fs = std::filesystem;
    for (const char* name : {"taxi_guide_light.obj", "taxi_guide_light_bright.obj"})
        fs::copy_file(fs::path(VORLANE_SOURCE_DIR) / "data/plugin" / name,
                      fs::path(root_) / "Resources/plugins/Vorlane" / name, fs::copy_options::overwrite_existing);
    // The scenario's screenshots land in a directory of their own.
    previousDir_ = fs::current_path();
    fs::current_path(testsupport::makeTempDir("gate-to-gate-shots"));

    xpsim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(
        xpsim::parseScenario(std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/" + flight.scenario, &scenario, &error))
        << error;
    ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;

    const pilot& f = pilotObj;
    EXPECT_EQ(isFPFiled, 1);
    EXPECT_EQ(f.isFPFiled, 1);
    EXPECT_EQ(f.isIFRCleared, 1);
    EXPECT_EQ(f.clearedToTakeOff, 0) << "the take-off clearance ends with the take-off";
    EXPECT_TRUE(f.serviceTerminated);
    EXPECT_EQ(f.flightPhase, FlightPhase::Arrival);
    EXPECT_EQ(f.arrICAO, flight.arrival);

    std::string order;
    for (const std::string& s : speakers()) order += s + " | ";
    EXPECT_TRUE(std::regex_search(order, std::regex(flight.speakers))) << order;
}

INSTANTIATE_TEST_SUITE_P(
    Flights, GateToGateHostTest,
    ::testing::Values(GateToGateFlight{"fresno.scn", "KFAT",
                                       "Delivery .*Ground .*Tower .*Seattle Center .*Oakland Center "
                                       ".*Fresno.*Approach .*Fresno.*Tower .*Fresno.*Ground"},
                      GateToGateFlight{"seattle-portland.scn", "KPDX",
                                       "Delivery .*Ground .*Tower .*Seattle Center .*PORTLAND INTL Approach "
                                       ".*PORTLAND INTL Tower .*PORTLAND INTL Ground"},
                      GateToGateFlight{"portland.scn", "KSEA",
                                       "PORTLAND INTL Delivery .*PORTLAND INTL Ground .*PORTLAND INTL Tower "
                                       ".*Seattle Center .*Seattle Tacoma.*Approach .*Seattle Tacoma.*Tower "
                                       ".*Seattle Tacoma.*Ground"}),
    [](const ::testing::TestParamInfo<GateToGateFlight>& info) {
        // The scenario's name, a test name's letters only: seattle-portland.scn is seattle_portland.
        std::string name = info.param.scenario;
        name.resize(name.find('.'));
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

}  // namespace

}  // namespace file_GateToGateHostTest
