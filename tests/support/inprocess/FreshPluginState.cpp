// For the test program that links the plugin's code (vorlane_tests): at the start of every
// test, the plugin's process-wide state that no flight reset touches is put back to what a
// newly loaded plugin has, so a test sees the same whatever ran before it, in any order
// (--gtest_shuffle) and in every round (--gtest_repeat):
//   - the random generator seeded as a process starts it (seed 1), so every draw a test
//     makes is the draw it makes alone, and seeded so again by the plugin's start-up when a
//     test runs it (after the start's seed from the clock, where the test build's seed
//     switch reseeds it);
//   - the log throttle's keys, which hold the simulator time of an earlier test's session;
//   - the entry guard's record of the callbacks that already wrote their failure line.
#include <gtest/gtest.h>

#include "base/EntryGuard.h"
#include "base/Log.h"
#include "base/Random.h"
#include "plugin/StartExtension.h"

namespace {

// A program's generator before any seed is the one seed 1 gives (the C library's rule).
constexpr unsigned kFreshProcessSeed = 1;

void seedAsAFreshProcess() { Random_Seed(kFreshProcessSeed); }

class FreshPluginState : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        seedAsAFreshProcess();
        // A test may install its own (a second install replaces the first).
        StartExtension_Install(StartExtension{seedAsAFreshProcess, nullptr});
        Log_ResetThrottleForTests();
        EntryGuard_ResetForTests();
    }
};

[[maybe_unused]] const bool installed =
    (::testing::UnitTest::GetInstance()->listeners().Append(new FreshPluginState), true);

}  // namespace
