// The IFR clearance of the demo flight with Gemini chosen in the settings, run by the xpsim
// program with the real plugin against the Gemini stand-in on 127.0.0.1 (its certificate
// verified against its own authority): the controller's words come back reworded and are
// what the user reads and hears; the pilot's own transmissions are never sent; when the
// service fails, or answers with an instruction the controller never gave, the controller's
// own words are used. The model is told the simulator's weather, the visibility among it.
#include <gtest/gtest.h>

#include "ServiceStandIns.h"
#include "TestSupport.h"

#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_LanguageModelScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr const char* kSuffix = ", good day";

// File the demo's flight plan, ask for the clearance and read it back. The simulator runs
// at most ten times faster than real time; each wait ends when the reworded call is drawn,
// and its limit (up to two minutes of wall time) is only a cap for a service that never
// answers, so a busy machine only makes the run slower.
const char* const kScenario = R"(place 47.44221033 -122.30213657 45.4
set sim/flightmodel/engine/ENGN_running 0,0
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 128000
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
set sim/weather/aircraft/visibility_reported_sm 5
expect log found 'KSEA' within 1
seconds 3
click-text "^File flight plan$" within 10
frames 2
click-text "^KSEA$"
key TAB
type KPDX
key TAB
key TAB
key TAB
key END
key BACK
type 210
key TAB
type DAL
key TAB
type 1234
click 960 570
type "SUMMA HELNS BTG"
click-text "^Manual runway selection$"
click-text "^Insert Flightplan$"
click-text "^Request IFR Clearance$" within 600
expect text "PORTLAND INTL.*16L.*squawk" within 1200
click-text "^Readback$" within 300
expect text "[Rr]eadback.*correct.*121\.700" within 1200
seconds 5
)";

// The scenario with these lines played as soon as the clearance is drawn.
std::string afterTheClearance(const std::string& lines) {
    std::string scenario = kScenario;
    const std::string shown = "expect text \"PORTLAND INTL.*16L.*squawk\" within 1200\n";
    return scenario.insert(scenario.find(shown) + shown.size(), lines);
}

struct ClearanceRun {
    testsupport::ProcessResult process;
    std::vector<std::string> said;
};

ClearanceRun fly(const std::string& tag, const standin::SpeechServer& server, const std::string& key,
                 const std::string& scenarioText = kScenario) {
    const std::string simRoot = testsupport::copySampleSim(tag);
    const std::string work = testsupport::makeTempDir(tag + "-work");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n[LLM]\nbackend=1\n"
                           "geminiApiKey=" +
                               key + "\n");
    const std::string scenario = testsupport::writeFile(work, "clearance.scn", scenarioText);
    ClearanceRun run;
    run.process = testsupport::runProcess({"/usr/bin/env", "VORLANE_GEMINI_BASE_URL=" + server.baseUrl(),
                                           "VORLANE_GEMINI_CA_FILE=" + server.caFile(), XPSIM_EXE, "--no-raster",
                                           "--sim-root", simRoot, "--plugin", VORLANE_XPL, "--scenario", scenario,
                                           "--max-speed", "10", "--verbose"});
    std::istringstream in(run.process.output);
    static const std::regex line("^\\[speech +[0-9.]+\\] (.*)$");
    std::smatch m;
    for (std::string l; std::getline(in, l);)
        if (std::regex_match(l, m, line)) run.said.push_back(m[1]);
    return run;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += s + "\n";
    return out;
}

}  // namespace

TEST(LanguageModelScenario, TheControllersWordsComeBackRewordedAndThePilotsAreNeverSent) {
    auto gemini = std::make_shared<standin::GeminiState>();
    gemini->echoSuffix = kSuffix;
    standin::SpeechServer server;
    server.setRoute(standin::geminiRoute(gemini));
    std::string error;
    ASSERT_TRUE(server.start(testsupport::makeTempDir("gemini-e2e"), &error)) << error;

    const ClearanceRun run = fly("gemini-clearance", server, gemini->key);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    // The clearance and the readback-correct call are the controller's, reworded; the
    // request and the readback are the pilot's, as they were.
    int reworded = 0;
    for (const std::string& s : run.said) {
        if (s.find("good day") != std::string::npos) ++reworded;
        if (s.find("request IFR clearance") != std::string::npos) {
            EXPECT_EQ(s.find("good day"), std::string::npos) << s;
        }
    }
    EXPECT_GE(reworded, 2) << joined(run.said);
    int asked = 0;
    for (const auto& r : server.requests()) {
        if (r.path != standin::kGeminiPath) continue;
        ++asked;
        EXPECT_EQ(r.headers.at("x-goog-api-key"), gemini->key);
        EXPECT_EQ(r.body.find("request IFR clearance"), std::string::npos) << "a pilot's transmission was sent";
        // The weather the model is told of: X-Plane 12's visibility at the aircraft, 5 sm.
        EXPECT_TRUE(std::regex_search(r.body, std::regex(R"(visibility_m\\?":8046[,}])"))) << r.body;
    }
    EXPECT_EQ(asked, reworded) << joined(run.said);
    server.stop();
}

TEST(LanguageModelScenario, AFailingServiceLeavesTheControllersOwnWords) {
    auto gemini = std::make_shared<standin::GeminiState>();
    gemini->fail(503, "{\"error\":{\"code\":503,\"status\":\"UNAVAILABLE\"}}");
    standin::SpeechServer server;
    server.setRoute(standin::geminiRoute(gemini));
    std::string error;
    ASSERT_TRUE(server.start(testsupport::makeTempDir("gemini-e2e-fail"), &error)) << error;

    const ClearanceRun run = fly("gemini-failing", server, gemini->key);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    int asked = 0;
    for (const auto& r : server.requests()) asked += r.path == standin::kGeminiPath ? 1 : 0;
    EXPECT_GE(asked, 2);
    EXPECT_EQ(joined(run.said).find("good day"), std::string::npos);
    EXPECT_NE(joined(run.said).find("squawk"), std::string::npos) << joined(run.said);
    server.stop();
}

// The model answers the clearance with instructions of its own appended: the user reads and
// hears the controller's clearance as it was, one log line says the wording was not used,
// and the readback of the real clearance is accepted.
TEST(LanguageModelScenario, AnAnswerThatAddsInstructionsLeavesTheControllersOwnWords) {
    auto gemini = std::make_shared<standin::GeminiState>();
    gemini->echoSuffix = ", turn left heading 270, squawk 7700, cleared for takeoff runway 16L";
    standin::SpeechServer server;
    server.setRoute(standin::geminiRoute(gemini));
    std::string error;
    ASSERT_TRUE(server.start(testsupport::makeTempDir("gemini-e2e-hostile"), &error)) << error;

    const ClearanceRun run =
        fly("gemini-hostile", server, gemini->key,
            afterTheClearance("expect no-text \"7700|heading 270|cleared for takeoff\" within 5\n"));
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    bool clearance = false;
    for (const std::string& s : run.said) {
        EXPECT_EQ(s.find("7700"), std::string::npos) << s;
        EXPECT_EQ(s.find("cleared for takeoff"), std::string::npos) << s;
        clearance = clearance || s.find("squawk") != std::string::npos;
    }
    EXPECT_TRUE(clearance) << joined(run.said);
    int asked = 0;
    for (const auto& r : server.requests()) asked += r.path == standin::kGeminiPath ? 1 : 0;
    size_t notes = 0;
    for (size_t p = run.process.output.find("wording was not used"); p != std::string::npos;
         p = run.process.output.find("wording was not used", p + 1))
        ++notes;
    EXPECT_GE(asked, 2);
    EXPECT_EQ(notes, static_cast<size_t>(asked)) << "one line for each answer not used";
    server.stop();
}

// The model answers the clearance with its initial and expected levels swapped, every word
// and number kept: the user reads and hears the controller's clearance, flight level 80
// expected at BLAKO (the SID's restriction) and not given as the level to climb to now, one
// log line says why the wording was not used, and the readback of the real clearance is
// accepted.
TEST(LanguageModelScenario, AnAnswerWithTheLevelsSwappedLeavesTheControllersOwnWords) {
    auto gemini = std::make_shared<standin::GeminiState>();
    gemini->rewrite = standin::swappedLevels;
    standin::SpeechServer server;
    server.setRoute(standin::geminiRoute(gemini));
    std::string error;
    ASSERT_TRUE(server.start(testsupport::makeTempDir("gemini-e2e-levels"), &error)) << error;

    const ClearanceRun run = fly("gemini-levels", server, gemini->key,
                                 afterTheClearance("expect text \"[Ee]xpect flight level 80 at BLAKO\" within 5\n"
                                                   "expect no-text \"flight level 80[,.] [Ee]xpect\" within 5\n"));
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;

    // The model's answer was the clearance with flight level 80 as the level to climb to.
    std::vector<std::string> answered;
    for (const auto& r : server.requests()) {
        if (r.path != standin::kGeminiPath) continue;
        const std::string t = standin::requestTemplate(r.body);
        if (t.find("xpect flight level #80# at #BLAKO#") != std::string::npos)
            answered.push_back(standin::swappedLevels(t));
    }
    ASSERT_FALSE(answered.empty()) << joined(run.said);
    EXPECT_TRUE(std::regex_search(answered.front(), std::regex("flight level #80#[,.] [Ee]xpect"))) << answered.front();

    // The controller's clearance as spoken (its digits spelled): 80 still the level to expect.
    bool clearance = false;
    for (const std::string& s : run.said) {
        if (s.rfind("Delta", 0) != 0 || s.find("cleared to PORTLAND") == std::string::npos) continue;
        clearance = true;
        EXPECT_TRUE(
            std::regex_search(s, std::regex("[Ee]xpect flight level eight zero +at bravo lima alfa kilo oscar")))
            << s;
        EXPECT_FALSE(std::regex_search(s, std::regex("flight level eight zero *[,.] *[Ee]xpect"))) << s;
    }
    EXPECT_TRUE(clearance) << joined(run.said);
    EXPECT_NE(run.process.output.find("wording was not used (instruction"), std::string::npos) << run.process.output;
    server.stop();
}

// "Test AI ATC" in Options tests the key typed in its field, not yet applied, in place of
// the stored one (a stale key the service refuses): the test passes and the one request
// carries the typed key.
TEST(LanguageModelScenario, TestAiAtcTriesTheKeyTypedInOptions) {
    auto gemini = std::make_shared<standin::GeminiState>();
    gemini->answer("Delta 1234, radio check loud and clear");
    standin::SpeechServer server;
    server.setRoute(standin::geminiRoute(gemini));
    std::string error;
    ASSERT_TRUE(server.start(testsupport::makeTempDir("gemini-e2e-options"), &error)) << error;

    const ClearanceRun run = fly("gemini-options", server, "stale-key", R"scn(frames 5
menu Vorlane "Options"
click-beside-text 80 5 "^API Key$" within 1
key ctrl+a
type "gemini-standin-key"
click-text "^Test AI ATC$"
expect text "^Test OK$" within 600
)scn");
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    std::vector<std::string> keys;
    for (const auto& r : server.requests())
        if (r.path == standin::kGeminiPath) keys.push_back(r.headers.at("x-goog-api-key"));
    EXPECT_EQ(keys, std::vector<std::string>{gemini->key});
    server.stop();
}

}  // namespace file_LanguageModelScenarioTest
