// The xpsim program with the real Vorlane.xpl: loading, exit codes, scenarios, crashes.
#include <gtest/gtest.h>

#include "PngFile.h"
#include "TestSupport.h"

#include <csignal>
#include <set>
#include <sstream>
#include <vector>

namespace file_XpsimProgramTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

using testsupport::runProcess;

namespace {

// Keeps the simulator folder together with the process result, because the Log.txt that most tests
// check lies in that folder. log() reads the file anew on each call, so it is meant for after the
// run has ended.
struct XpsimRun {
    std::string root;
    testsupport::ProcessResult result;
    std::string log() const { return testsupport::readFile(root + "/Log.txt"); }
};

// The default root is evaluated at each call that leaves it out, so such a run gets its own
// copySampleSim folder and does not start from settings an earlier run wrote. The given arguments
// go after `--sim-root root`; BadInputIsReportedWithFileAndLine relies on this order, as its own
// `--sim-root` comes second and is the one the program must complain about.
XpsimRun runXpsim(std::vector<std::string> args, const std::string& root = testsupport::copySampleSim("e2e")) {
    std::vector<std::string> argv = {XPSIM_EXE, "--sim-root", root};
    argv.insert(argv.end(), args.begin(), args.end());
    return XpsimRun{root, runProcess(argv)};
}

// Returns the path of the written file, which is both the value for `--scenario` and the prefix of
// the program's error messages. Tests expect messages such as path:3:, so adding or removing a
// line in a scenario text, even a blank one or a `#` line, shifts the number they must look for.
std::string scenario(const std::string& text) {
    return testsupport::writeFile(testsupport::makeTempDir("scn"), "test.scn", text);
}

}  // namespace

TEST(XpsimProgram, LoadsVorlaneAndRuns300Frames) {
    const XpsimRun run = runXpsim({"--plugin", VORLANE_XPL, "--frames", "300"});
    // Checked first and fatally: after a death by signal the exit code and the log say little, so
    // the output is printed and the test stops here.
    ASSERT_FALSE(run.result.signaled) << run.result.output;
    EXPECT_EQ(run.result.exitCode, 0) << run.result.output;
    EXPECT_NE(run.result.output.find("xpsim: 300 frames"), std::string::npos) << run.result.output;
    const std::string log = run.log();
    EXPECT_NE(log.find("Vorlane v1.0.2-alpha+build.0"), std::string::npos) << log;
    EXPECT_NE(log.find("A plugin for emulate ATC functions"), std::string::npos) << log;
    // A first run starts the plugin by itself, shows the welcome window and writes its
    // settings; nobody closed the welcome, so the next start shows it again.
    const std::string settings = testsupport::readFile(run.root + "/Resources/plugins/Vorlane/settings.ini");
    // rfind with position 0 can match only at the very start, so this tests that the file begins
    // with that line, not merely that it contains it.
    EXPECT_EQ(settings.rfind("; Vorlane Settings\n", 0), 0u) << settings;
    EXPECT_NE(settings.find("welcomeMessage_v3=true"), std::string::npos) << settings;
}

// Works on the built plugin with the binary tools instead of loading it: nm lists what it exports
// and what it leaves undefined, ldd names the libraries that may supply the latter, and readelf
// shows what it asks the loader for.
TEST(XpsimProgram, PluginExportsOnlyTheEntryPointsAndLeavesTheSimulatorUndefined) {
    const auto defined = runProcess({"/usr/bin/nm", "-D", "--defined-only", VORLANE_XPL});
    ASSERT_EQ(defined.exitCode, 0) << defined.output;
    std::set<std::string> exported;
    std::istringstream lines(defined.output);
    std::string addr, type, name;
    // With `--defined-only` each line has three fields (address, type letter, name), so reading
    // word by word stays in step. The capital letters kept below are global code, data,
    // zero-initialised data and weak symbols.
    while (lines >> addr >> type >> name)
        if (type == "T" || type == "D" || type == "B" || type == "W") exported.insert(name);
    // The whole sets are compared, so a helper symbol that slips out of the plugin fails this just
    // as a missing entry point does.
    EXPECT_EQ(exported, (std::set<std::string>{"XPluginStart", "XPluginStop", "XPluginEnable", "XPluginDisable",
                                               "XPluginReceiveMessage"}));
    // Every undefined symbol is the simulator's (XPLM, OpenGL) or defined by a library the
    // plugin links; anything else would only fail when the simulator loads the plugin.
    std::set<std::string> provided;
    const auto ldd = runProcess({"/usr/bin/ldd", VORLANE_XPL});
    std::istringstream libs(ldd.output);
    std::string word;
    // The ldd output is read word by word and only words starting with a slash are taken as
    // library files; the bare name, the arrow and the load address in parentheses are passed over.
    while (libs >> word) {
        // "libm.so.6 => /lib/.../libm.so.6", and the dynamic loader on a line of its own.
        if (word[0] == '/') {
            // Symbol names may carry a version, as in memcpy@@GLIBC_2.14, and are cut at the first
            // @ to memcpy. A name without one is kept whole, since find then gives npos. The
            // undefined names are cut the same way further down, or the two would not match.
            const auto syms = runProcess({"/usr/bin/nm", "-D", "--defined-only", word});
            std::istringstream symLines(syms.output);
            while (symLines >> addr >> type >> name) provided.insert(name.substr(0, name.find('@')));
        }
    }
    const auto undefined = runProcess({"/usr/bin/nm", "-D", "--undefined-only", VORLANE_XPL});
    // Also proves that the listing worked: with empty output the loop below would have nothing to
    // check and would pass.
    EXPECT_NE(undefined.output.find("XPLMDebugString"), std::string::npos) << undefined.output;
    std::istringstream undefinedLines(undefined.output);
    // Undefined symbols have no address, so there are two fields a line here, against three in the
    // listings above.
    while (undefinedLines >> type >> name) {
        if (type != "U") continue;  // weak references may stay unresolved
        const std::string bare = name.substr(0, name.find('@'));
        const bool known = bare.rfind("XPLM", 0) == 0 || bare.rfind("gl", 0) == 0 || provided.count(bare);
        EXPECT_TRUE(known) << "unresolved symbol in the plugin: " << name;
    }
    // The dynamic section names the libraries the loader must bring in. Neither OpenGL nor the
    // simulator may be among them, because the program that loads the plugin supplies those
    // symbols.
    const auto deps = runProcess({"/usr/bin/readelf", "-d", VORLANE_XPL});
    EXPECT_EQ(deps.output.find("libGL"), std::string::npos) << deps.output;
    EXPECT_EQ(deps.output.find("xpsim"), std::string::npos) << deps.output;
}

TEST(XpsimProgram, ScenarioExpectationsPassAndFailWithTheLine) {
    // A regular expression in a scenario is written inside a C++ string, so its backslashes are
    // doubled here: the program reads \d+ in the last line.
    const XpsimRun ok =
        runXpsim({"--plugin", VORLANE_XPL, "--scenario",
                  scenario("# start-up\nframes 5\nexpect log Vorlane:HandoffGlyph this session\n"
                           "set sim/time/paused 1\nexpect log loaded plugin \\d+: Vorlane within 1\n")});
    EXPECT_EQ(ok.result.exitCode, 0) << ok.result.output;

    const std::string failing = scenario("frames 2\n\nexpect log no such line within 0.5\nframes 100\n");
    const XpsimRun bad = runXpsim({"--plugin", VORLANE_XPL, "--scenario", failing});
    EXPECT_EQ(bad.result.exitCode, 1) << bad.result.output;
    EXPECT_NE(bad.result.output.find(failing + ":3: expected a log line matching /no such line/ within 0.5 s"),
              std::string::npos)
        << bad.result.output;
}

TEST(XpsimProgram, BadInputIsReportedWithFileAndLine) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string unknownVerb = scenario("frames 1\nfly away\n");
    const std::string badNumber = scenario("seconds soon\n");
    // Each message is searched for as a part of the output. The two scenario cases differ in the
    // line at fault: `fly away` follows a good line and is reported at 2, `seconds soon` stands
    // first and is reported at 1. The `--frames` case has to keep the option last, so that no
    // value follows it.
    const Case cases[] = {
        {{"--sim-root", "/nonexistent/sim"}, "sim root '/nonexistent/sim' is not a folder"},
        {{"--scenario", unknownVerb}, unknownVerb + ":2: unknown verb 'fly'"},
        {{"--scenario", badNumber}, badNumber + ":1: 'soon' is not a number"},
        {{"--frames"}, "--frames needs a value"},
        {{"--xp", "10"}, "unsupported X-Plane version 10"},
        {{"--plugin", "/nonexistent/plugin.xpl"}, "cannot load plugin /nonexistent/plugin.xpl"},
    };
    for (const Case& c : cases) {
        const XpsimRun run = runXpsim(c.args);
        // Any non-zero code will do here, but the process must end by itself: a crash on bad input
        // would also be non-zero, hence the separate check for a signal.
        EXPECT_NE(run.result.exitCode, 0) << c.message;
        EXPECT_FALSE(run.result.signaled) << c.message;
        EXPECT_NE(run.result.output.find(c.message), std::string::npos) << run.result.output;
    }
}

TEST(XpsimProgram, CrashInAPluginIsReportedAsACrash) {
    // In a sanitizer build, leave the fault to xpsim's own handler.
    setenv("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0", 1);
    // Vorlane is loaded beside the crashing plugin, so the report has to pick out the right one of
    // two plugins as well as the kind of callback it was in.
    const XpsimRun run = runXpsim({"--plugin", VORLANE_XPL, "--plugin", testsupport::testPlugin("crash_plugin"),
                                   "--scenario", scenario("frames 3\ncommand xpsim_test/crash\nframes 3\n")});
    // Reporting the crash must not turn it into an ordinary exit: the process still has to die of
    // SIGSEGV, which is the signal 11 named in the message.
    EXPECT_TRUE(run.result.signaled) << run.result.output;
    EXPECT_EQ(run.result.signal, SIGSEGV);
    EXPECT_NE(run.result.output.find("xpsim: CRASH: signal 11"), std::string::npos) << run.result.output;
    EXPECT_NE(run.result.output.find("in plugin Crash test plugin in command handler"), std::string::npos)
        << run.result.output;
}

TEST(XpsimProgram, AnSdkCallFromAPluginThreadFailsTheRunAndIsNamed) {
    const XpsimRun run =
        runXpsim({"--plugin", VORLANE_XPL, "--plugin", testsupport::testPlugin("thread_plugin"), "--scenario",
                  scenario("frames 3\ncommand xpsim_test/call_from_thread\nframes 3\n")});
    // Such calls must leave the program running to its end and show up as exit code 1, not as a
    // crash. The summary gives the number of calls and the functions' names, while Log.txt has a
    // line about the call itself.
    ASSERT_FALSE(run.result.signaled) << run.result.output;
    EXPECT_EQ(run.result.exitCode, 1) << run.result.output;
    EXPECT_NE(run.result.output.find("SDK called from a thread other than the simulator's main thread (3 calls): "
                                     "XPLMDebugString, XPLMFindDataRef, XPLMGetDatai"),
              std::string::npos)
        << run.result.output;
    EXPECT_NE(run.log().find("XPLMDebugString was called from a thread other than the simulator's main thread"),
              std::string::npos);
}

// Calls the SDK's documentation forbids fail the run, each named: a window made without a
// right-click callback, and a weather change from a command handler (refused).
TEST(XpsimProgram, AnSdkCallTheDocumentationForbidsFailsTheRunAndIsNamed) {
    // The leading count in the first text makes the test exact: a further forbidden call made by
    // the test plugin, or one no longer noticed, changes the 2 and fails it.
    const XpsimRun run = runXpsim({"--plugin", testsupport::testPlugin("button_plugin"), "--no-raster", "--scenario",
                                   scenario("frames 2\ncommand xpsim_test/forbidden_calls\nframes 2\n")});
    ASSERT_FALSE(run.result.signaled) << run.result.output;
    EXPECT_EQ(run.result.exitCode, 1) << run.result.output;
    for (const char* named : {"2 SDK calls the SDK's documentation forbids",
                              "left callbacks unset (right-click); the SDK asks for every one",
                              "XPLMBeginWeatherUpdate called by plugin 2 in its command handler: refused"})
        EXPECT_NE(run.result.output.find(named), std::string::npos) << named << "\n" << run.result.output;
    EXPECT_NE(run.log().find("X-Plane takes it only in a before-flight-model flight loop"), std::string::npos);
}

TEST(XpsimProgram, ScenariosReadAndClickDrawnTextAndTakeScreenshots) {
    const std::string dir = testsupport::makeTempDir("shot");
    const std::string shot = dir + "/scenario.png";
    const std::string end = dir + "/end.png";
    const XpsimRun run =
        runXpsim({"--plugin", testsupport::testPlugin("button_plugin"), "--screenshot", end, "--scenario",
                  scenario("expect text ^Press me$ within 1\n"
                           "click-text Press me\n"
                           "expect log button plugin: pressed at within 1\n"
                           "expect text Pressed 1 within 1\n"
                           "screenshot " +
                           shot +
                           "\n"
                           "expect text ^Press me within 0.5\n")});
    EXPECT_EQ(run.result.exitCode, 1) << run.result.output;
    EXPECT_NE(run.result.output.find(":6: expected drawn text matching /^Press me/; drawn:"), std::string::npos)
        << run.result.output;
    EXPECT_NE(run.result.output.find("| Pressed 1"), std::string::npos) << "names what was drawn instead";
    for (const std::string& png : {shot, end}) {
        const std::string bytes = testsupport::readFile(png);
        ASSERT_GT(bytes.size(), 1000u) << png;
        // A PNG file starts with one non-text byte followed by the letters PNG, so the comparison
        // skips the first byte.
        EXPECT_EQ(bytes.substr(1, 3), "PNG") << png;
    }
}

// answer-in-turn: a label is clicked once a frame shows it, but only when the ones before it
// in the list have been.
TEST(XpsimProgram, AnswerInTurnClicksEachLabelWhenShownAfterTheOnesBefore) {
    // The first list starts with a label that is not drawn, which must hold back "Press me"
    // although it is visible: after 5 frames it still reads so. The second list has nothing before
    // it, and the label changes to "Pressed 1". The last expectation, 5 frames on, shows that it
    // was pressed just once.
    const XpsimRun run = runXpsim({"--plugin", testsupport::testPlugin("button_plugin"), "--no-raster", "--scenario",
                                   scenario("answer-in-turn \"^Not drawn$\" \"^Press me$\"\n"
                                            "frames 5\n"
                                            "expect text ^Press me$\n"
                                            "answer-in-turn \"^Press me$\"\n"
                                            "expect text ^Pressed 1$ within 1\n"
                                            "frames 5\n"
                                            "expect text ^Pressed 1$\n")});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.output;
    EXPECT_NE(run.log().find("answer-in-turn: clicking \"Press me\""), std::string::npos) << run.log();
}

// A window's drawing is clipped to its geometry: a label drawn below the window is recorded
// but no user can click it, by click-text nor by answer-in-turn; expect no-text fails on a
// drawn match, naming it.
TEST(XpsimProgram, ALabelDrawnOutsideItsWindowCannotBeClicked) {
    const XpsimRun clicked =
        runXpsim({"--plugin", testsupport::testPlugin("button_plugin"), "--no-raster", "--scenario",
                  scenario("expect text ^Below the window$ within 1\n"
                           "expect no-text ^Pressed within 0.5\n"
                           "click-text \"^Below the window$\"\n"
                           "frames 5\n")});
    EXPECT_EQ(clicked.result.exitCode, 1) << clicked.result.output;
    EXPECT_NE(clicked.result.output.find(
                  ":3: \"Below the window\" is drawn outside its window's geometry: no click reaches it"),
              std::string::npos)
        << clicked.result.output;

    const XpsimRun answered =
        runXpsim({"--plugin", testsupport::testPlugin("button_plugin"), "--no-raster", "--scenario",
                  scenario("answer-in-turn \"^Below the window$\" \"^Press me$\"\n"
                           "frames 10\n"
                           "expect text ^Press me$\n"
                           "click-text ^Press me$\n"
                           "expect no-text ^Pressed 1$ within 1\n")});
    EXPECT_EQ(answered.result.exitCode, 1) << answered.result.output;
    EXPECT_NE(answered.result.output.find(":5: drawn text \"Pressed 1\" matches /^Pressed 1$/"), std::string::npos)
        << answered.result.output;
    EXPECT_EQ(answered.log().find("answer-in-turn: clicking \"Below the window\""), std::string::npos)
        << answered.log();
}

// expect apart: labels of one window drawn over each other fail the run, naming both; a
// shadow copy of a label is that label. expect inside: a label cut by its window fails it.
TEST(XpsimProgram, LabelsDrawnOverEachOtherOrCutAreNamed) {
    struct Case {
        const char* scenario;
        const char* failure;  // empty: the run passes
    };
    // In the second case "Title" runs from x 221 to 249 and "Tag" starts at 240, only 4 higher, so
    // they overlap. The third case has a single matching label and must fail too, since with
    // nothing to compare it the check would otherwise pass without having tested anything.
    const Case cases[] = {
        {"expect apart \"^(Press me|Title)$\" within 1\nexpect inside \"^(Press me|Title|Tag)$\"\n", ""},
        {"expect apart \"^(Title|Tag)$\" within 1\n",
         ":1: drawn over each other: \"Title\" at (221, 569), 28 wide, and \"Tag\" at (240, 573)"},
        {"expect apart \"^Press me$\" within 0.2\n", ":1: expected two or more drawn texts matching /^Press me$/"},
        {"expect inside \"^Below the window$\" within 1\n",
         ":1: drawn text \"Below the window\" at (220, 470), 118 wide, is cut by its window or the screen"},
    };
    for (const Case& c : cases) {
        // Adds the scenario's text to a failure message, as the expectations below do not say
        // which case they belong to.
        SCOPED_TRACE(c.scenario);
        const XpsimRun run = runXpsim(
            {"--plugin", testsupport::testPlugin("button_plugin"), "--no-raster", "--scenario", scenario(c.scenario)});
        if (c.failure[0] == '\0') {
            EXPECT_EQ(run.result.exitCode, 0) << run.result.output;
        } else {
            EXPECT_EQ(run.result.exitCode, 1) << run.result.output;
            EXPECT_NE(run.result.output.find(c.failure), std::string::npos) << run.result.output;
        }
    }
}

// --no-raster: the same scenario reads and clicks the drawn label, and its screenshots show
// what a run with rasterisation shows, pixel for pixel.
TEST(XpsimProgram, NoRasterRunsTheScenarioAndItsScreenshotsAsWithRasterisation) {
    // Filled in the loop's order: shots[0] comes from the run without rasterisation, shots[1] from
    // the one with it.
    std::vector<testsupport::RgbImage> shots;
    for (const bool noRaster : {false, true}) {
        const std::string dir = testsupport::makeTempDir(noRaster ? "no-raster" : "raster");
        std::vector<std::string> args = {"--plugin", testsupport::testPlugin("button_plugin"), "--scenario",
                                         scenario("expect text ^Press me$ within 1\n"
                                                  "click-text Press me\n"
                                                  "expect text ^Pressed 1$ within 1\n"
                                                  "frames 3\n"
                                                  "screenshot " +
                                                  dir + "/shot.png\n")};
        if (noRaster) args.push_back("--no-raster");
        const XpsimRun run = runXpsim(args);
        ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
        // Ties the log line to the switch in both directions. If `--no-raster` were ignored, the
        // two pictures would be equal for the wrong reason, and this is what would show it.
        EXPECT_EQ(run.log().find("rasterisation off") != std::string::npos, noRaster) << run.log();
        shots.emplace_back();
        ASSERT_TRUE(testsupport::readPng(dir + "/shot.png", &shots.back()));
    }
    // The sizes are compared as well as the bytes because equal pixel data does not prove equal
    // shape: 4 x 2 and 2 x 4 pixels both take 24 bytes.
    EXPECT_EQ(shots[0].width, shots[1].width);
    EXPECT_TRUE(shots[0].rgb == shots[1].rgb) << "the screenshot without rasterisation differs";
}

// X-Plane 11, started at its main menu in a window: no flight and no monitor until the
// scenario places the aircraft, then the plane, airport and scenery messages over frames.
TEST(XpsimProgram, MainMenuWindowedXPlane11LoadsTheFlightWhenPlaced) {
    // The 30 frames before `place` give a flight load that comes too early the chance to appear in
    // the log. The parentheses around the message numbers are escaped, as they would otherwise
    // form a regular expression group and not match the printed ones.
    const XpsimRun run = runXpsim({"--xp", "11", "--main-menu", "--windowed", "--shuffle-listings", "--plugin",
                                   VORLANE_XPL, "--scenario",
                                   scenario("frames 30\n"
                                            "place 47.44221033 -122.30213657 45.4\n"
                                            "expect log sending XPLM_MSG_PLANE_LOADED \\(102\\) within 0.2\n"
                                            "expect log sending XPLM_MSG_AIRPORT_LOADED \\(103\\) within 0.2\n"
                                            "expect log sending XPLM_MSG_SCENERY_LOADED \\(104\\) within 0.2\n")});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.output;
    const std::string log = run.log();
    EXPECT_NE(log.find("X-Plane 11550 (XPLM 303) simulated"), std::string::npos) << log;
    EXPECT_NE(log.find("Vorlane:monitor topology: count=0"), std::string::npos) << log;
    // find gives the first match, so comparing positions compares the order of the log lines. If
    // the placing is not logged, `placed` is npos, which no position exceeds, and the expectation
    // below fails.
    const size_t menu = log.find("at the main menu"), placed = log.find("aircraft placed at 47.44");
    ASSERT_NE(menu, std::string::npos) << log;
    EXPECT_GT(log.find("flight load: sending"), placed) << "nothing loads before the aircraft is placed";
}

// --frame-times: a line a frame with the plugin's callbacks added up and the Log.txt lines
// they wrote, so that a line is found in the frame that wrote it (here the plugin's reset,
// at the flight's loading and when picked from its menu after 30 frames); a file that cannot
// be written is refused before anything runs.
TEST(XpsimProgram, FrameTimesRecordEachFrameAndTheLogLinesItsCallbacksWrote) {
    const std::string dir = testsupport::makeTempDir("frame-times");
    // Has to be set before the run starts, and lasts until the end of the test.
    testsupport::ScopedEnv developer("VORLANE_TEST_SWITCHES", "developer");  // the reset's log lines
    const XpsimRun run = runXpsim({"--plugin", VORLANE_TEST_XPL, "--frame-times", dir + "/frames.tsv", "--scenario",
                                   scenario("frames 30\nmenu Vorlane \"Reset plugin\"\nframes 30\n")});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.output;
    // The lines of Log.txt by index from 0, because the table refers to them by number: each
    // frame's `from` and `to` are looked up here.
    std::vector<std::string> log;
    {
        std::istringstream in(run.log());
        for (std::string l; std::getline(in, l);) log.push_back(l);
    }
    std::istringstream in(testsupport::readFile(dir + "/frames.tsv"));
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line.rfind("# frame\tsim_s\twall_ms\tcpu_ms\thost_ms\tcalls", 0), 0u) << line;
    // Starting at -1 makes the first line of the table have to be frame 0.
    long previous = -1;
    size_t logTo = 0;
    int frames = 0;
    std::vector<long> resetFrames;
    for (; std::getline(in, line); ++frames) {
        std::istringstream w(line);
        long frame = 0;
        double sim = 0, wall = 0, cpu = 0, host = 0, longest = 0;
        int calls = 0;
        size_t from = 0, to = 0;
        std::string call;
        // Nine numbers separated by white space, then the name of a call. The name may contain
        // spaces, so the rest of the line is read whole after skipping the white space before it.
        ASSERT_TRUE(w >> frame >> sim >> wall >> cpu >> host >> calls >> longest >> from >> to) << line;
        std::getline(w >> std::ws, call);
        EXPECT_EQ(frame, previous + 1) << "one line a frame, in order: " << line;
        EXPECT_GT(calls, 0);
        // The wall time is the sum over the frame's callbacks, so it cannot be less than the
        // longest of them.
        EXPECT_GE(wall, longest);
        EXPECT_GE(host, 0.0);
        EXPECT_LE(host, wall) << "the host's part of the callbacks' time";
        EXPECT_FALSE(call.empty()) << line;
        EXPECT_GE(from, logTo) << "the frames' log lines follow each other";
        EXPECT_LE(from, to);
        for (size_t i = from; i < to && i < log.size(); ++i)
            if (log[i].find("System_ResetPlugin ----: plugin reset invoked...") != std::string::npos)
                resetFrames.push_back(frame);
        previous = frame;
        logTo = to;
    }
    // The scenario asks for 30 + 30 frames; the table may hold more.
    EXPECT_GE(frames, 60);
    ASSERT_EQ(resetFrames.size(), 2u);
    EXPECT_LT(resetFrames[0], 5);
    EXPECT_GE(resetFrames[1], 30);

    // A folder is given where a file is needed, so it cannot be opened for writing. The exit code
    // is 2, which tells a refused start from the 1 of a failed scenario.
    const XpsimRun refused = runXpsim({"--plugin", VORLANE_XPL, "--frame-times", dir, "--frames", "5"});
    EXPECT_EQ(refused.result.exitCode, 2) << refused.result.output;
    EXPECT_NE(refused.result.output.find("xpsim: cannot write " + dir), std::string::npos) << refused.result.output;
}

}  // namespace file_XpsimProgramTest
