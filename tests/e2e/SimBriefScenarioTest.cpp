// The SimBrief import as a user meets it: the xpsim program runs the real plugin at a
// Seattle-Tacoma gate, pointed at the stand-in SimBrief service on 127.0.0.1 (its
// certificate verified against the stand-in's own authority). The user opens the File
// Flight Plan form from the radio box, clicks "Fetch Flight plan from SimBrief", sees the
// form filled from the latest plan and files it. The request runs beside the simulator's
// frames, as on a real network: the simulator keeps to twice real time so that the reply
// comes within a few of its seconds. The failures are named in words.
#include <gtest/gtest.h>

#include "SimBriefStandIn.h"
#include "TestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace file_SimBriefScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

TEST(SimBriefScenario, OneClickFillsTheFormFromTheLatestPlanAndThePlanFiles) {
    const std::string work = testsupport::makeTempDir("simbrief-scenario");
    standin::SpeechServer server;
    standin::SimBriefService simbrief;
    std::string error;
    ASSERT_TRUE(server.start(work, &error)) << error;
    simbrief.attach(server);
    simbrief.setReply(
        200, testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/simbrief/ksea-kpdx.json"));
    simbrief.refuseUsername(true);

    const std::string simRoot = testsupport::copySampleSim("simbrief-scenario");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n"
                           "[SimBrief]\nsimbriefPilotID=123456\n");
    const std::string scenario = testsupport::writeFile(work, "simbrief.scn", R"scn(
place 47.44221033 -122.30213657 45.4
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 128000
expect log found 'KSEA' within 1
seconds 3
click-text "^File flight plan$" within 10
frames 2
click-text "^Fetch Flight plan from SimBrief$"
expect text "^SUMMA HELNS BTG$" within 20
expect text "^KPDX$"
expect text "^DAL$"
expect text "^210$"
click-text "^Manual runway selection$"
click-text "^Insert Flightplan$"
expect log "Flight Plan filed: \(KSEA\) SUMMA HELNS BTG \(KPDX\)" within 5
expect log "Cruise altitude: 210\." within 1
)scn");

    setenv("VORLANE_SIMBRIEF_BASE_URL", server.baseUrl().c_str(), 1);
    setenv("VORLANE_SIMBRIEF_CA_FILE", server.caFile().c_str(), 1);
    const testsupport::ProcessResult run =
        testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", simRoot, "--plugin", VORLANE_XPL, "--scenario",
                                 scenario, "--fps", "30", "--max-speed", "2"});
    unsetenv("VORLANE_SIMBRIEF_BASE_URL");
    unsetenv("VORLANE_SIMBRIEF_CA_FILE");
    server.stop();
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The username= form refused, the same ID sent once more as userid=.
    std::vector<std::string> paths;
    for (const auto& r : server.requests()) paths.push_back(r.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/api/xml.fetcher.php?username=123456&json=1",
                                               "/api/xml.fetcher.php?userid=123456&json=1"}));
}

// The failures a user meets, one click each in the same form: a page that is no flight plan,
// a gateway's error page and an ID the service does not know are named in words and fill
// nothing; a plan without its destination and route never reads "fetched"; the plan that
// comes after fills the form, and its notice names the airway and the DCT that the filing
// drops. The same service laying its JSON out for reading (line breaks, indents, a blank
// after each colon) fills every field as well; a flight number of several words that it
// brings is refused at Insert, never becoming the callsign.
TEST(SimBriefScenario, FailuresAreNamedInWordsAndDroppedRouteItemsAreNamed) {
    const std::string work = testsupport::makeTempDir("simbrief-failures");
    standin::SpeechServer server;
    standin::SimBriefService simbrief;
    std::string error;
    ASSERT_TRUE(server.start(work, &error)) << error;
    simbrief.attach(server);
    simbrief.queueReply(
        200, testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/simbrief/not-json.html"));
    const std::string unknown =
        testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/simbrief/status-error.json");
    simbrief.queueReply(400, unknown);  // as username=
    simbrief.queueReply(400, unknown);  // and as userid=
    simbrief.queueReply(
        503, testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/simbrief/not-json.html"));
    std::string partial =
        testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/simbrief/ksea-kpdx.json");
    // No route and no destination part: the plan's other values still fill the form.
    for (const auto& [gone, instead] : {std::pair<std::string, std::string>{"\"route\":\"SUMMA HELNS BTG\"", "\"route\":\"\""},
                                        {"\"destination\"", "\"landing\""}})
        partial.replace(partial.find(gone), gone.size(), instead);
    simbrief.queueReply(200, partial);
    std::string plan =
        testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/simbrief/ksea-kpdx.json");
    const std::string route = "\"route\":\"SUMMA HELNS BTG\"";
    plan.replace(plan.find(route), route.size(), "\"route\":\"SUMMA V23 HELNS DCT BTG\"");
    simbrief.queueReply(200, plan);
    std::string laidOut =
        testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/simbrief/ksea-kpdx.json");
    const std::string callsign = "\"flight_number\":\"1234\"";
    laidOut.replace(laidOut.find(callsign), callsign.size(), "\"flight_number\":\"1234 SAY FL10\"");
    simbrief.setReply(200, standin::SimBriefService::prettyPrinted(laidOut));

    const std::string simRoot = testsupport::copySampleSim("simbrief-failures");
    testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n"
                           "[SimBrief]\nsimbriefPilotID=123456\n");
    const std::string scenario = testsupport::writeFile(work, "simbrief-failures.scn", R"scn(
place 47.44221033 -122.30213657 45.4
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 128000
expect log found 'KSEA' within 1
seconds 3
click-text "^File flight plan$" within 10
frames 2
click-text "^Fetch Flight plan from SimBrief$"
expect text "SimBrief reply is not a flight plan" within 20
expect no-text "^KPDX$"
click-text "^Fetch Flight plan from SimBrief$"
expect text "SimBrief: unknown pilot ID 123456 \(Error: Unknown UserID\)" within 20
expect no-text "^KPDX$"
click-text "^Fetch Flight plan from SimBrief$"
expect text "SimBrief is unavailable right now \(HTTP 503\), try again later" within 20
click-text "^Fetch Flight plan from SimBrief$"
expect text "SimBrief plan incomplete \(no destination, no route\), check the form: DAL1234 \| FL210" within 20
expect no-text "SimBrief fetched"
click-text "^Fetch Flight plan from SimBrief$"
expect text "not filed: V23 DCT" within 20
expect text "^SUMMA V23 HELNS DCT BTG$"
expect text "^KPDX$"
click-text "^Fetch Flight plan from SimBrief$"
expect text "SimBrief fetched: DAL1234 SAY FL10 \| KSEA -> KPDX \| FL210 \| TA 18000/18000ft \| SUMMA HELNS BTG" within 20
expect text "^SUMMA HELNS BTG$"
expect text "^1234 SAY FL10$"
click-text "^Insert Flightplan$"
expect text "Invalid flight number '1234 SAY FL10'" within 5
)scn");

    setenv("VORLANE_SIMBRIEF_BASE_URL", server.baseUrl().c_str(), 1);
    setenv("VORLANE_SIMBRIEF_CA_FILE", server.caFile().c_str(), 1);
    const testsupport::ProcessResult run =
        testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", simRoot, "--plugin", VORLANE_XPL, "--scenario",
                                 scenario, "--fps", "30", "--max-speed", "2"});
    unsetenv("VORLANE_SIMBRIEF_BASE_URL");
    unsetenv("VORLANE_SIMBRIEF_CA_FILE");
    server.stop();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(server.requests().size(), 7u) << "one request, two for the refused ID, then one each";
    EXPECT_EQ(testsupport::readFile(simRoot + "/Log.txt").find("Flight Plan filed"), std::string::npos);
}

}  // namespace file_SimBriefScenarioTest
