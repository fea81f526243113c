// The departure the demo flies (data/scenarios/demo.scn), run by the xpsim program with the
// real plugin on the sample scenery: the scenario itself checks each exchange on screen
// with the facility that speaks it; here the flow's phases in the order the log gives them
// and the transmissions in the order the simulator's voice spoke them. The scenario writes
// its screenshots into the directory xpsim runs in.
#include <gtest/gtest.h>

#include "SpeechStandIn.h"
#include "TestSupport.h"
#include "WaveSamples.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_DepartureScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kScenario = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn";

struct DepartureRun {
    testsupport::ProcessResult process;
    std::string simRoot, workDir;
};

// xpsim started in workDir (so the scenario's screenshots land there). The cloud voices
// need a voice list.
DepartureRun fly(const std::string& tag, const std::string& settings, const std::string& voices = "",
                 const std::string& fps = "30", const std::string& scenario = kScenario,
                 const std::vector<std::string>& moreArgs = {}) {
    DepartureRun run;
    run.simRoot = testsupport::copySampleSim(tag);
    run.workDir = testsupport::makeTempDir(tag + "-work");
    testsupport::writeFile(run.simRoot + "/Resources/plugins/Vorlane", "settings.ini", settings);
    if (!voices.empty()) testsupport::writeFile(run.simRoot + "/Resources/plugins/Vorlane", "voices.ini", voices);
    std::vector<std::string> args = {"/bin/sh",    "-c",         "cd \"$0\" && exec \"$@\"",
                                     run.workDir,  XPSIM_EXE,    "--no-raster",
                                     "--sim-root", run.simRoot,  "--plugin",
                                     VORLANE_XPL,  "--scenario", scenario,
                                     "--fps",      fps,          "--verbose"};
    args.insert(args.end(), moreArgs.begin(), moreArgs.end());
    run.process = testsupport::runProcess(args);
    return run;
}

// What the simulator's voice said, in order (xpsim --verbose prints "[speech T] TEXT").
std::vector<std::string> spoken(const std::string& output) {
    std::vector<std::string> out;
    std::istringstream in(output);
    static const std::regex line("^\\[speech +[0-9.]+\\] (.*)$");
    std::smatch m;
    for (std::string l; std::getline(in, l);)
        if (std::regex_match(l, m, line)) out.push_back(m[1]);
    return out;
}

// The flow's phases from the "Transition:" lines, the first one's source included.
std::vector<std::string> phases(const std::string& log) {
    std::vector<std::string> out;
    static const std::regex line("Vorlane \\[ATCFlow\\] Transition: ([A-Z_]+) -> ([A-Z_]+)");
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
        if (out.empty()) out.push_back((*it)[1]);
        out.push_back((*it)[2]);
    }
    return out;
}

std::string joined(const std::vector<std::string>& v, const char* separator = " ") {
    std::string out;
    for (const std::string& p : v) out += (out.empty() ? "" : separator) + p;
    return out;
}

// The text of a synthesis request's SSML body (the stand-in speaks that text).
std::string ssmlText(const std::string& body) {
    static const std::regex voice("<voice name='[^']*'>\\s*(.*?)\\s*</voice>");
    std::smatch m;
    return std::regex_search(body, m, voice) ? m[1].str() : "";
}

// Each exchange's transmissions in turn (pilot, controller, pilot's readback), as spoken.
const char* const kExpectedSaid[] = {
    // Delivery.
    "delivery.*request IFR clearance to PORTLAND INTL",
    "PORTLAND INTL.*one six left.*squawk",
    "PORTLAND INTL.*one six left.*squawk.*Delta one two tree four",
    "readback correct.*one two one decimal seven zero zero",
    // Ground: start-up and push-back, taxi, the hand-off at the holding point.
    "Ground, .*(startup and pushback|start and push)",
    "approved",
    "approved",
    "Ground.*(ready to taxi|request taxi)",
    "B, A",
    "B, A.*Delta one two tree four",
    "tower.*one one niner decimal niner zero zero",
    "^Contact tower on one one niner decimal niner zero zero , Delta one two tree four",
    // Tower: the ready call, the take-off clearance and the hand-off to the Center.
    "^Seattle Tacoma Intl Tower, .*one six left",
    "[Cc]leared for takeoff",
    "[Cc]leared for takeoff.*Delta one two tree four",
    "Seattle Center.*one two five decimal one zero zero",
    "Contact Seattle Center on one two five decimal one zero zero , Delta one two tree four",
    // The Center: initial call, the level and its readback.
    "^Seattle Center, .*Delta one two tree four",
    // Climbing out on the runway's heading, well off the bearing to the first SID fix:
    // the level carries a heading part.
    "^Delta one two tree four , .*(turn (left|right) heading [a-z ]+|proceed direct to [a-z ]+) , .*(flight "
    "level|feet)",
    "(flight level|feet).*Delta one two tree four",
};

}  // namespace

TEST(DepartureScenario, FromTheGateThroughEveryExchangeInOrder) {
    const DepartureRun run = fly("departure", "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n");
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    const std::string log = testsupport::readFile(run.simRoot + "/Log.txt");

    const std::string flown = joined(phases(log));
    static const std::regex expected(
        "^IDLE PREFLIGHT CLEARANCE_ISSUED GROUND_READY (ENGINE_STARTUP|PUSHBACK) TAXI_READY TAXIING HOLDING_POINT "
        "TAKEOFF_CLEARED DEPARTURE ENROUTE$");
    EXPECT_TRUE(std::regex_search(flown, expected)) << flown;

    // Each exchange's transmissions in turn (pilot, controller, pilot's readback), and
    // nothing else: no reminder for a readback left unanswered, no repeated message.
    const std::vector<std::string> said = spoken(run.process.output);
    ASSERT_GE(said.size(), std::size(kExpectedSaid)) << joined(said, "\n");
    for (size_t i = 0; i < said.size(); ++i) {
        // The Center may already give the next level while the run ends.
        const char* want =
            i < std::size(kExpectedSaid) ? kExpectedSaid[i] : "^Delta one two tree four , .*(flight level|feet)";
        EXPECT_TRUE(std::regex_search(said[i], std::regex(want))) << i << ": " << said[i];
    }

    for (const char* shot : {"radio-clearance.png", "radio-taxi.png", "guide-lights.png", "radio-center.png"})
        EXPECT_FALSE(testsupport::readFile(run.workDir + "/" + shot).empty()) << shot;
}

// The demo's IFR clearance asked for, then X-Plane draws no window at all for a while (it
// promises no draw callback): delivery still answers, and the readback clicked once the
// radio box is drawn again is answered with nothing drawn either. The ATC runs whatever is
// shown.
TEST(DepartureScenario, TheClearanceIsHeardWhileNoWindowIsDrawn) {
    std::string scenario;
    std::istringstream demo(testsupport::readFile(kScenario));
    for (std::string line; std::getline(demo, line);) {
        scenario += line + "\n";
        if (line.rfind("click-text \"^Request IFR Clearance$\"", 0) == 0) break;
    }
    scenario += R"scn(
draw-calls 0
expect speech "delivery.*request IFR clearance to PORTLAND INTL" within 30
expect speech "PORTLAND INTL.*one six left.*squawk" within 30
draw-calls as-run
click-text "^Readback$" within 30
draw-calls 0
expect speech "readback correct.*one two one decimal seven zero zero" within 60
)scn";
    const std::string work = testsupport::makeTempDir("departure-undrawn");
    const DepartureRun run =
        fly("departure-undrawn", "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n", "", "30",
            testsupport::writeFile(work, "undrawn.scn", scenario));
    EXPECT_EQ(run.process.exitCode, 0) << run.process.output;
}

// The demo's flight to the holding point of 16L, where ground hands it to the tower: the
// pilot clicks Readback and tunes the tower at once, before his readback has been heard on
// ground's frequency. The readback given counts; it is heard on the tower's frequency, and
// the tower's take-off exchange is offered there. The readback waited for ground's
// frequency for good, and nothing was offered on the tower's.
TEST(DepartureScenario, APilotWhoTunesTheTowerRightAfterHisHandoffReadbackIsOfferedTheTakeoff) {
    std::string scenario;
    std::istringstream demo(testsupport::readFile(kScenario));
    for (std::string line; std::getline(demo, line);) {
        scenario += line + "\n";
        if (line.rfind("follow-lights ", 0) == 0) break;
    }
    scenario += R"scn(
expect speech "tower.*one one niner decimal niner zero zero" within 60
click-text "^Readback$" within 30
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 119900
click-text "^Request takeoff$" within 60
expect text "cleared for takeoff" within 30
)scn";
    const std::string work = testsupport::makeTempDir("departure-early-tower");
    const DepartureRun run =
        fly("departure-early-tower", "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n", "", "15",
            testsupport::writeFile(work, "early-tower.scn", scenario));
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    const std::vector<std::string> said = spoken(run.process.output);
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [](const std::string& l) {
                                return std::regex_search(l, std::regex("^Contact tower on one one niner decimal niner"));
                            }),
              1)
        << joined(said, "\n");
}

// The same flight in an aircraft whose own plugin publishes its autopilot's LNAV
// annunciator, lit, once the simulator loads the plane (after this plugin has started, as
// X-Plane starts an aircraft's plugins with the aircraft): the plugin counts the autopilot
// as flying, so the Center gives the level alone, without a heading, and the flight
// information says the autopilot is engaged.
TEST(DepartureScenario, TheAircraftsOwnAutopilotPublishedWhenThePlaneLoadsCounts) {
    const std::string work = testsupport::makeTempDir("departure-aircraft-plugin");
    const DepartureRun run =
        fly("departure-aircraft-plugin", "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n", "", "15",
            testsupport::writeFile(work, "aircraft-plugin.scn",
                                   "aircraft-dataref ixeg/733/MCP/mcp_lnav_ann 1\n" + testsupport::readFile(kScenario) +
                                       "command Vorlane/flight_informations_toggle\n"
                                       "expect text \"^Autopilot:$\" within 5\nexpect text \"^ ?Engaged$\"\n"));
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    const std::vector<std::string> said = spoken(run.process.output);
    int levels = 0;
    for (const std::string& l : said) {
        if (!std::regex_search(l, std::regex("^Delta one two tree four , .*(flight level|feet)"))) continue;
        ++levels;
        EXPECT_FALSE(std::regex_search(l, std::regex("heading|direct"))) << "the autopilot flies: " << l;
    }
    EXPECT_GE(levels, 1) << joined(said, "\n");
}

// The same flight with the cloud voices from the stand-in speech service (its certificate
// verified against its own authority): every message is asked for once and its sound comes
// out of OpenAL, in the order the messages were spoken.
TEST(DepartureScenario, EveryMessageIsHeardThroughTheSpeechService) {
    // OpenAL plays the messages one after the other into a file on the simulator's clock
    // (xpsim --sound-file): short tones let every message play before the run ends. The
    // speech service's answers take wall-clock time: the simulator is kept to sixty simulated
    // seconds a wall-clock second, so that each comes within the flight's waits.
    constexpr int kCharacterMs = 5;
    constexpr size_t kWindow = 5 * 24 * kCharacterMs;
    const char* const kFps = "30";
    const std::string work = testsupport::makeTempDir("departure-speech-service");
    standin::SpeechServer server;
    std::string error;
    ASSERT_TRUE(server.start(work, &error)) << error;
    server.setKey("departure-key");
    server.setCharacterMs(kCharacterMs);
    const std::string played = work + "/played.wav";
    // The departure, then two more minutes of the simulator's time, so that the last
    // transmissions play out before the simulator quits.
    const std::string scenario = testsupport::writeFile(
        work, "departure.scn",
        testsupport::readFile(kScenario) + "\n# Let the last transmissions play out.\nseconds 120\n");
    DepartureRun run;
    {
        const testsupport::ScopedEnv base("VORLANE_SPEECH_BASE_URL", server.baseUrl());
        const testsupport::ScopedEnv ca("VORLANE_SPEECH_CA_FILE", server.caFile());
        run = fly("departure-speech",
                  "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\nazureTtsOn=true\n"
                  "azureKey=departure-key\nazureRegion=westus\n",
                  "[Azure Random Voices]\nen-US-GuyNeural\nen-GB-SoniaNeural\n", kFps, scenario,
                  {"--max-speed", "60", "--sound-file", played});
    }
    server.stop();
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;

    std::vector<std::string> texts;
    for (const auto& r : server.requests())
        if (r.path == "/cognitiveservices/v1") texts.push_back(ssmlText(r.body));
    ASSERT_GE(texts.size(), 20u) << joined(texts, "\n");
    EXPECT_TRUE(spoken(run.process.output).empty()) << "the simulator's own voice stays silent";

    const std::vector<std::int16_t> samples = testsupport::waveFileSamples(played);
    // The messages of the flight; the Center may already give the next level as the run
    // ends, and that one may be cut short.
    texts.resize(20);
    size_t from = 0;
    for (const std::string& text : texts) {
        // The first five characters' tones, after the previous message's start.
        const long at = testsupport::findSound(samples, standin::speechSamples(text, kCharacterMs), kWindow, from);
        ASSERT_GE(at, 0) << "not heard: " << text;
        from = static_cast<size_t>(at) + kWindow;
    }
}

namespace {

// The demo's departure, with the pilot flying on before calling the Center: straight to
// BLAKO, the SID's second fix (the first one, LACRE, is passed on the way), then 2 nm along
// the leg to SUMMA, so that the aircraft calls in on track. Then on the Center: on course,
// 40 degrees right of the bearing to SUMMA for two minutes, and back on course. The points
// lie on the BLAKO-SUMMA line (175.6 degrees true) and on the line from the drift's end
// to SUMMA; every leg climbs at 1500 ft/min or more toward the cruise level the Center
// gives, so that no level correction comes in between.
std::string vectoredDeparture() {
    std::string demo = testsupport::readFile(kScenario);
    const std::string tune = "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 125100\n";
    const size_t at = demo.find(tune);
    if (at == std::string::npos) return "";
    demo.insert(at + tune.size(),
                "# Straight to BLAKO, then on track toward SUMMA before calling in.\n"
                "fly-to 47.326603 -122.068133 5500 250\n"
                "fly-to 47.293426 -122.064397 5500 250\n");
    return demo + R"scn(
# On track at the first contact: the Center's one heading, at once.
expect text "Delta 1234, (turn (left|right) heading|fly heading|continue heading|proceed direct to)" within 30
click-text "^Readback$" within 30
# SUMMA ends the SID: the climb to the cruise level.
expect text "climb.* flight level 210" within 30
click-text "^Readback$" within 30
# On course for two minutes, then 40 degrees right of the bearing to SUMMA for two.
fly-to 47.153254 -122.048603 7500 250
fly-to 47.040556 -122.167344 10500 250
expect text "Delta 1234, (turn left heading [0-9]{3}|proceed direct to SUMMA)$" within 5
click-text "^Readback$" within 5
# Back on course: direct to SUMMA for four minutes.
fly-to 46.774150 -122.054515 16500 250
)scn";
}

}  // namespace

// On the Center the aircraft that calls in on track gets its one heading at once; one that
// drifts off its route is vectored once, after the observation, in the controller's words;
// back on course it is left alone.
TEST(DepartureScenario, TheCenterVectorsADriftOnceAndLeavesTheCourseAlone) {
    const std::string scenario = vectoredDeparture();
    ASSERT_FALSE(scenario.empty()) << "the demo no longer tunes the Center";
    const std::string work = testsupport::makeTempDir("departure-vectors");
    const DepartureRun run =
        fly("departure-vectors", "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n", "", "30",
            testsupport::writeFile(work, "vectors.scn", scenario));
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;

    const std::vector<std::string> said = spoken(run.process.output);
    size_t call = said.size();
    for (size_t i = 0; i < said.size() && call == said.size(); ++i)
        if (std::regex_search(said[i], std::regex("^Seattle Center, "))) call = i;
    ASSERT_LT(call, said.size()) << joined(said, "\n");
    std::vector<std::string> center(said.begin() + static_cast<long>(call), said.end());
    // The landing information, once the arrival is in the plan (this route ends within its
    // distance of Portland), is no vector: what follows it (its reminder, unanswered here)
    // is left out, but never a vector.
    for (size_t i = 0; i < center.size(); ++i) {
        if (!std::regex_search(center[i], std::regex("^Delta one two tree four , (expect|landing runway|plan "
                                                     "runway|runway .* planned)")))
            continue;
        for (size_t j = i + 1; j < center.size(); ++j)
            EXPECT_FALSE(std::regex_search(center[j], std::regex("heading|direct"))) << center[j];
        center.resize(i);
        break;
    }
    const char* const expected[] = {
        "^Seattle Center, .*Delta one two tree four",
        "^Delta one two tree four , .*(climb|maintain|descend).*flight level",
        "flight level .*Delta one two tree four",
        // The one heading of the first contact, with the fix not spelled as a SID fix.
        "^Delta one two tree four , (turn (left|right) heading|fly heading|continue heading|proceed direct to "
        "sierra uniform mike mike alfa) [a-z ]*$",
        "^(turn (left|right) heading|fly heading|continue heading|direct).*, Delta one two tree four",
        "^Delta one two tree four , climb.* flight level two one zero",
        "flight level two one zero.*Delta one two tree four",
        // The drift: after the observation, back toward SUMMA on the left.
        "^Delta one two tree four , (turn left heading [a-z ]+|proceed direct to sierra uniform mike mike alfa) $",
        "^(turn left heading [a-z ]+|direct sierra uniform mike mike alfa) , Delta one two tree four",
    };
    // Nothing after it: no further vector on course, no reminder of an unanswered readback.
    ASSERT_EQ(center.size(), std::size(expected)) << joined(center, "\n");
    for (size_t i = 0; i < center.size(); ++i)
        EXPECT_TRUE(std::regex_search(center[i], std::regex(expected[i]))) << i << ": " << center[i];
    EXPECT_FALSE(std::regex_search(center[1], std::regex("heading|direct")))
        << "on track, the level alone: " << center[1];
}

// The demo's departure flown on south after the Center's first instruction, off the SID: the
// Center vectors it back toward the SID fix, a heading naming the fix it leads to ("... for
// BLAKO") and a direct-to naming it once. The wordings alternate from one vector to the
// next, so of the two vectors given in four minutes one is a direct-to.
TEST(DepartureScenario, AVectorOffTheSidNamesItsFixOnceInADirectTo) {
    const std::string work = testsupport::makeTempDir("departure-sid-vectors");
    const DepartureRun run =
        fly("departure-sid-vectors", "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n", "", "15",
            testsupport::writeFile(work, "sid-vectors.scn",
                                   testsupport::readFile(kScenario) + "answer-readbacks on\nseconds 240\n"));
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;

    const std::regex vector(
        "^Delta one two tree four , (roger, )?(turn (left|right) heading|fly heading|continue "
        "heading|proceed direct to) [a-z ]+$");
    const std::string fixes = "lima alfa charlie romeo echo|bravo lima alfa kilo oscar";  // LACRE, BLAKO
    const std::regex sidFix(fixes);
    const std::regex heading("heading [a-z ]+ for (" + fixes + ") *$");
    std::vector<std::string> vectors;
    for (const std::string& l : spoken(run.process.output))
        if (std::regex_search(l, vector) && std::regex_search(l, sidFix)) vectors.push_back(l);
    ASSERT_GE(vectors.size(), 2u) << joined(spoken(run.process.output), "\n");
    int directs = 0;
    for (const std::string& v : vectors) {
        if (v.find("proceed direct to") == std::string::npos) {
            EXPECT_TRUE(std::regex_search(v, heading)) << v;
            continue;
        }
        ++directs;
        EXPECT_EQ(v.find(" for "), std::string::npos) << "the fix named twice: " << v;
    }
    EXPECT_GE(directs, 1) << joined(vectors, "\n");
}

// The same flight with a slow speech service (every answer 0.3 s late, in wall-clock
// time, while xpsim keeps to twelve simulated seconds a wall-clock second as long as an
// answer is on its way, --network-pace 12): frames go on meanwhile, and the transmissions
// are still asked for, and each exchange heard, in order.
TEST(DepartureScenario, ASlowSpeechServiceKeepsTheTransmissionsInOrder) {
    const std::string work = testsupport::makeTempDir("departure-slow-speech");
    standin::SpeechServer server;
    std::string error;
    ASSERT_TRUE(server.start(work, &error)) << error;
    server.setKey("slow-key");
    server.setCharacterMs(2);
    server.setDelayMs(300);
    const std::string conf = testsupport::writeFile(work, "alsoft.conf", "[general]\ndrivers = null\n");
    DepartureRun run;
    {
        const testsupport::ScopedEnv base("VORLANE_SPEECH_BASE_URL", server.baseUrl());
        const testsupport::ScopedEnv ca("VORLANE_SPEECH_CA_FILE", server.caFile());
        const testsupport::ScopedEnv openal("ALSOFT_CONF", conf);
        run = fly("departure-slow-speech",
                  "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\nazureTtsOn=true\n"
                  "azureKey=slow-key\nazureRegion=westus\n",
                  "[Azure Random Voices]\nen-US-GuyNeural\nen-GB-SoniaNeural\n", "30", kScenario,
                  {"--network-pace", "12"});
    }
    server.stop();
    ASSERT_EQ(run.process.exitCode, 0) << run.process.output;
    EXPECT_NE(run.process.output.find("xpsim: longest plugin callback: "), std::string::npos);

    std::vector<std::string> texts;
    for (const auto& r : server.requests())
        if (r.path == "/cognitiveservices/v1") texts.push_back(ssmlText(r.body));
    ASSERT_GE(texts.size(), std::size(kExpectedSaid)) << joined(texts, "\n");
    for (size_t i = 0; i < std::size(kExpectedSaid); ++i)
        EXPECT_TRUE(std::regex_search(texts[i], std::regex(kExpectedSaid[i]))) << i << ": " << texts[i];
}

// At Temuco (SCTC) in calm wind the departure is from runway 06, which taxiway N joins 300 m
// down from its threshold and no taxiway runs along: the route ends on the runway there, an
// intersection departure. Cleared onto the runway, the pilot follows the lights to their
// end; there ground hands the aircraft to the tower and the take-off exchange is offered.
// The airport comes from the world's data, with the ground and tower frequencies an
// X-Plane 12 layout lists (the 2013 data has none for it).
TEST(DepartureScenario, AnIntersectionDepartureAtTemucoIsReadyWhereItsLightsEnd) {
    const std::string packed = std::string(VORLANE_SOURCE_DIR) + "/../shared/data/xplane-format/apt.dat.gz";
    if (!std::ifstream(packed).good()) GTEST_SKIP() << "no shared apt.dat at " << packed;
    const std::string root = testsupport::copySampleSim("temuco");
    const std::string work = testsupport::makeTempDir("temuco-work");
    const std::string pack = root + "/Custom Scenery/Araucania/Earth nav data";
    ASSERT_EQ(testsupport::runProcess({"/bin/mkdir", "-p", pack}).exitCode, 0);
    const auto cut = testsupport::runProcess(
        {"/bin/sh", "-c",
         "{ printf 'I\\n1000 Version\\n\\n'; gzip -dc \"$0\" | LC_ALL=C awk "
         "'$1==\"1\"||$1==\"16\"||$1==\"17\"||$1==\"99\""
         "{p=($5==\"SCTC\"||$5==\"SCTE\")} p {print} p && $1==\"1\" && $5==\"SCTC\""
         "{print \"1053 121900 SCTC GND\"; print \"1054 118100 SCTC TWR\"}'; printf '99\\n'; } > \"$1/apt.dat\"",
         packed, pack});
    ASSERT_EQ(cut.exitCode, 0) << cut.output;
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n"
                           "[Runway & SID/STAR Selection]\nskipSIDSTAR=true\n");
    const std::string scenario = testsupport::writeFile(work, "temuco.scn", R"scn(# At Terminal 3, on ground.
place -38.76925363 -72.63782987 331.37
set sim/flightmodel/engine/ENGN_running 1,1
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121900
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
expect log found 'SCTC' within 1
seconds 3
click-text "^File flight plan$" within 10
frames 2
click-text "^SCTC$"
key TAB
type SCTE
key TAB
key TAB
key TAB
key END
key BACK
type 45
click-text "^VFR$"
click-text "^Manual runway selection$"
click-text "^Insert Flightplan$"
answer-readbacks on
click-text "^Request VFR Clearance$" within 600
expect speech "readback correct" within 90
seconds 2
answer-readbacks off
click-text "^Request taxi$" within 30
expect text "hold short runway 06" within 30
click-text "^Readback$" within 30
seconds 15
# To the bar of 06, onto the runway once cleared, and along the lights to their end.
follow-lights 15 within 600
click-text "^Request runway entry 06$" within 30
click-text "^Readback$" within 60
seconds 5
follow-lights 15 within 600
expect text "[Tt]ower (now )?on 118\.500" within 60
click-text "^Readback$" within 30
seconds 5
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118500
click-text "^Report ready for takeoff$" within 30
expect text "cleared for takeoff" within 30
)scn");
    const auto run =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", scenario, "--verbose"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace file_DepartureScenarioTest
