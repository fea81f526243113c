// Log levels, the line cut and the throttled debug lines, read back from the host's log.
#include <cctype>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FreshFlight.h"
#include "XPLMDataAccess.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/TickState.h"

namespace file_LogTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Length of "<identity> HH:MM:SS: " at the start of a log line, or 0 when the line does
// not start with that stamp. The hour must be 00-23, minutes and seconds 00-59.
size_t stampLength(const std::string& line, const std::string& identity) {
    const std::string head = identity + " ";
    if (line.compare(0, head.size(), head) != 0 || line.size() < head.size() + 10) return 0;
    const char* t = line.c_str() + head.size();
    auto two = [&](int at, int max) {
        if (!std::isdigit(static_cast<unsigned char>(t[at])) || !std::isdigit(static_cast<unsigned char>(t[at + 1])))
            return false;
        return (t[at] - '0') * 10 + (t[at + 1] - '0') <= max;
    };
    if (!two(0, 23) || t[2] != ':' || !two(3, 59) || t[5] != ':' || !two(6, 59) || t[8] != ':' || t[9] != ' ') return 0;
    return head.size() + 10;
}

const std::string kIdentity = "Vorlane v1.0.2-alpha+build.0";

class LogTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        savedDeveloper_ = developerDEBUG;
        savedUserDebug_ = userDebug;
        developerDEBUG = false;
        userDebug = false;
        mark();
    }
    void TearDown() override {
        developerDEBUG = savedDeveloper_;
        userDebug = savedUserDebug_;
        FreshFlightTest::TearDown();
    }

    void mark() { mark_ = xpsim::logLines().size(); }

    // Lines written since mark(), each without the identity and time stamp. A line that
    // does not carry the stamp is returned whole, so a comparison shows it. The simulator's
    // own lines (the host's "xpsim: ") are left out.
    std::vector<std::string> written() {
        std::vector<std::string> out;
        const auto& lines = xpsim::logLines();
        for (size_t i = mark_; i < lines.size(); ++i)
            if (lines[i].rfind("xpsim: ", 0) != 0) out.push_back(lines[i].substr(stampLength(lines[i], kIdentity)));
        mark();
        return out;
    }

private:
    size_t mark_ = 0;
    bool savedDeveloper_ = false;
    bool savedUserDebug_ = false;
};

using Lines = std::vector<std::string>;

TEST_F(LogTest, LineCarriesIdentityAndLocalTime) {
    WriteLogLine("plain");
    WriteLogLine("from the form", kFormLogBuildNumber);
    const auto& lines = xpsim::logLines();
    ASSERT_GE(lines.size(), 2u);
    const std::string& plain = lines[lines.size() - 2];
    const std::string& form = lines.back();
    EXPECT_EQ(plain.substr(stampLength(plain, kIdentity)), "plain") << plain;
    EXPECT_EQ(form.substr(stampLength(form, "Vorlane v1.0.2-alpha+build.1858")), "from the form") << form;
}

TEST_F(LogTest, LevelsFollowDeveloperMode) {
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* developerOff;  // null: nothing written
        const char* developerOn;
    };
    const std::vector<Case> cases = {
        {"PrintError", [] { PrintError("Tag", "boom"); }, "!!!! ERROR ---- Tag ----: boom",
         "!!!! ERROR ---- Tag ----: boom"},
        {"LogError", [] { LogError("Tag", "n=%d %s", 7, "x"); }, "!!!! ERROR ---- Tag ----: n=7 x",
         "!!!! ERROR ---- Tag ----: n=7 x"},
        {"PrintInfo", [] { PrintInfo("Tag", "hello"); }, nullptr, " ---- Tag ----: hello"},
        {"LogInfo", [] { LogInfo("Tag", "%d", 42); }, nullptr, " ---- Tag ----: 42"},
        {"PrintDebug", [] { PrintDebug("Tag", "dbg"); }, nullptr, "---- Tag ---- DEVDEBUG ----: dbg"},
        {"LogDebug", [] { LogDebug("Tag", "%.1f", 2.5); }, nullptr, "---- Tag ---- DEVDEBUG ----: 2.5"},
        // Same key in both modes: a call with developer mode off must not claim the key.
        {"PrintDebugThrottled", [] { PrintDebugThrottled("levels-table-key", "Tag", "thr"); }, nullptr,
         "---- Tag ---- DEVDEBUG ----: thr"},
        {"PrintInfoLocal", [] { PrintInfoLocal("Nav", "found"); }, nullptr, "Nav: found"},
        {"PrintDebugLocal", [] { PrintDebugLocal("Nav", "detail"); }, nullptr, "Nav DEBUG: detail"},
        {"PrintInfoLoca2", [] { PrintInfoLoca2("readAptDat", "airport"); }, "airport", "readAptDat: airport"},
        {"PrintUsrDebug", [] { PrintUsrDebug("user"); }, nullptr, nullptr},  // needs userDebug, not developer mode
    };
    for (bool developer : {false, true}) {
        developerDEBUG = developer;
        for (const Case& c : cases) {
            c.call();
            const char* expected = developer ? c.developerOn : c.developerOff;
            EXPECT_EQ(written(), expected ? Lines{expected} : Lines{}) << c.name << " developer=" << developer;
        }
    }
}

TEST_F(LogTest, UserDebugLinesFollowTheSetting) {
    PrintUsrDebug("off");
    EXPECT_EQ(written(), Lines{});
    userDebug = true;
    PrintUsrDebug("customCommandInformationsToggleHandler called");
    EXPECT_EQ(written(), Lines{"DEBUG: customCommandInformationsToggleHandler called"});
}

TEST_F(LogTest, LevelLinesAreCutAt1031Characters) {
    const std::string errorHead = "!!!! ERROR ---- T ----: ";
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string expected;
    };
    const std::string exact(1031, 'e');
    const std::string longText(3000, 'x');
    const std::vector<Case> cases = {
        {"exactly 1031 kept whole", [&] { PrintInfoLoca2("T", exact.c_str()); }, exact},
        {"1032 loses one", [&] { PrintInfoLoca2("T", (exact + "Z").c_str()); }, exact},
        {"prefix and tag count", [&] { PrintError("T", longText.c_str()); },
         errorHead + std::string(1031 - errorHead.size(), 'x')},
        {"printf form", [&] { LogError("T", "%s", longText.c_str()); },
         errorHead + std::string(1031 - errorHead.size(), 'x')},
    };
    for (const Case& c : cases) {
        c.call();
        PrintError("T", "next");  // a separate line: the cut line still ended with a line feed
        EXPECT_EQ(written(), (Lines{c.expected, errorHead + "next"})) << c.name;
    }
}

TEST_F(LogTest, ThrottledDebugWritesOncePerKeyEveryTenSimSeconds) {
    developerDEBUG = true;
    const std::string normal = "---- Tag ---- DEVDEBUG ----: ";
    const std::string repeated = "---- Tag ---- DEVDEBUG ----: (repeated ";
    // Keys are kept for the life of the plugin: use ones no other test uses.
    const char* key = "throttle-test-key";

    PrintDebugThrottled(key, "Tag", "t0");  // sim time 0
    EXPECT_EQ(written(), Lines{normal + "t0"});

    xpsim::runSeconds(4.0);
    PrintDebugThrottled(key, "Tag", "t4");
    PrintDebugThrottled("throttle-test-other", "Tag", "other");  // a second key is independent
    EXPECT_EQ(written(), Lines{normal + "other"});

    xpsim::runSeconds(7.0);  // 11 s
    PrintDebugThrottled(key, "Tag", "t11");
    EXPECT_EQ(written(), (Lines{repeated + "1 times) t11", normal + "t11"}));

    // The window restarts at 11 s and the count at 0.
    xpsim::runSeconds(4.0);  // 15 s
    PrintDebugThrottled(key, "Tag", "t15");
    xpsim::runSeconds(3.0);  // 18 s
    PrintDebugThrottled(key, "Tag", "t18");
    EXPECT_EQ(written(), Lines{});

    xpsim::runSeconds(3.5);  // 21.5 s
    PrintDebugThrottled(key, "Tag", "t21");
    EXPECT_EQ(written(), (Lines{repeated + "2 times) t21", normal + "t21"}));

    xpsim::runSeconds(11.0);  // nothing held back since: only the normal line
    PrintDebugThrottled(key, "Tag", "t32");
    EXPECT_EQ(written(), Lines{normal + "t32"});
}

// The printf form goes through the same window and count as the text form: the calls it
// holds back (whose text it does not format) are counted in the next line written.
TEST_F(LogTest, ThrottledPrintfFormCountsTheCallsItHoldsBack) {
    developerDEBUG = true;
    const std::string normal = "---- Tag ---- DEVDEBUG ----: ";
    const char* key = "throttle-printf-key";

    LogDebugThrottled(key, "Tag", "n=%d", 0);
    EXPECT_EQ(written(), Lines{normal + "n=0"});
    xpsim::runSeconds(2.0);
    LogDebugThrottled(key, "Tag", "n=%d", 2);
    PrintDebugThrottled(key, "Tag", "text form");
    LogDebugThrottled(key, "Tag", "n=%d", 3);
    EXPECT_EQ(written(), Lines{});

    xpsim::runSeconds(9.0);  // 11 s
    LogDebugThrottled(key, "Tag", "n=%d", 11);
    EXPECT_EQ(written(), (Lines{normal + "(repeated 3 times) n=11", normal + "n=11"}));
}

TEST_F(LogTest, DebugSectionLinesReadThePauseDataref) {
    const XPLMDataRef saved = simulatorPauseDataRef;
    simulatorPauseDataRef = XPLMFindDataRef("sim/time/paused");
    ASSERT_NE(simulatorPauseDataRef, nullptr);
    std::string error;
    ASSERT_TRUE(xpsim::setDatarefValues("sim/time/paused", {1}, &error)) << error;

    simulatorPause = 0;
    StampaDebug("line only");  // uses the last known state
    EXPECT_EQ(simulatorPause, 0);
    StampaDebug("Section", "item");
    EXPECT_EQ(simulatorPause, 1);

    ASSERT_TRUE(xpsim::setDatarefValues("sim/time/paused", {0}, &error)) << error;
    StampaDebugRed("Section", "item");
    EXPECT_EQ(simulatorPause, 0);

    simulatorPauseDataRef = saved;
}

TEST_F(LogTest, SpinnerTurnsEveryFiveCallsAndWaitsWhilePaused) {
    const XPLMDataRef saved = simulatorPauseDataRef;
    simulatorPauseDataRef = XPLMFindDataRef("sim/time/paused");
    std::string error;
    pilotObj.spinnerCounter = 0;
    for (int k = 0; k < 19; ++k) Rotellina("tick");
    EXPECT_EQ(pilotObj.spinnerCounter, 19);
    Rotellina("tick");
    EXPECT_EQ(pilotObj.spinnerCounter, 0) << "wraps after the fourth character";

    ASSERT_TRUE(xpsim::setDatarefValues("sim/time/paused", {1}, &error)) << error;
    Rotellina("tick");
    EXPECT_EQ(pilotObj.spinnerCounter, 0) << "the spinner stands still while paused";
    EXPECT_EQ(simulatorPause, 1);
    ASSERT_TRUE(xpsim::setDatarefValues("sim/time/paused", {0}, &error)) << error;
    simulatorPauseDataRef = saved;
}

}  // namespace

// A background job's lines: written on another thread into its capture, nothing reaching
// the simulator until the main thread replays them, in their order, decided by the
// developer switch as it stood when the capture was made (the global may change
// meanwhile); a throttled key passes the throttle at the replay. No SDK call is made on
// the job's thread (the host fails the run on one).
TEST_F(LogTest, ACapturedJobsLinesWaitForTheReplayAndFollowTheSwitchesOfItsHandOver) {
    const auto job = [](LogCapture& capture) {
        std::thread worker([&capture] {
            LogCapture::Scope scope(capture);
            LogError("Job", "failed %d", 1);
            LogDebug("Job", "detail");
            PrintInfoLoca2("readAptDat", "found 'KSEA'");
            PrintDebugThrottled("capture-test-key", "Job", "row skipped");
            PrintDebugThrottled("capture-test-key", "Job", "row skipped");
            LogRaw("Vorlane: raw\n");
            FlashOSD("not on screen from a job", 2.0f);
            PrintUsrDebug("user");
        });
        worker.join();
    };
    struct Case {
        bool developer;
        Lines replayed;
    };
    const Case cases[] = {
        {false, {"!!!! ERROR ---- Job ----: failed 1", "found 'KSEA'", "Vorlane: raw"}},
        {true,
         {"!!!! ERROR ---- Job ----: failed 1", "---- Job ---- DEVDEBUG ----: detail", "readAptDat: found 'KSEA'",
          "---- Job ---- DEVDEBUG ----: row skipped", "Vorlane: raw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.developer);
        developerDEBUG = c.developer;
        LogCapture capture;
        developerDEBUG = !c.developer;  // changed after the hand-over: the job does not see it
        job(capture);
        EXPECT_EQ(written(), Lines{}) << "nothing is written from the job's thread";
        EXPECT_FALSE(capture.Empty());
        developerDEBUG = c.developer;
        capture.Replay();
        EXPECT_EQ(written(), c.replayed);
        EXPECT_TRUE(capture.Empty());
        capture.Replay();
        EXPECT_EQ(written(), Lines{}) << "replayed once";
        xpsim::runSeconds(11.0);  // the throttle's window over for the next case
    }
}

}  // namespace file_LogTest
