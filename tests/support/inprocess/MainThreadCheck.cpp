// For the test programs that run the simulated X-Plane in their own process: an SDK call
// from a thread other than the simulator's main thread fails the run. The host refuses
// such a call and records it by name; this check fails the program at its end when any
// was recorded (ctest runs each test in a program of its own, so the failing test is the
// one named). A test that makes such a call on purpose takes it with
// xpsim::takeOffThreadCalls().
#include <gtest/gtest.h>

#include "xpsim/Host.h"

#include <string>
#include <vector>

namespace {

class MainThreadCheck : public ::testing::Environment {
public:
    void TearDown() override {
        const std::vector<std::string> calls = xpsim::offThreadCalls();
        std::string names;
        for (const std::string& name : calls)
            if (names.find(" " + name) == std::string::npos) names += " " + name;
        EXPECT_TRUE(calls.empty()) << "SDK called from a thread other than the simulator's main thread ("
                                   << calls.size() << " calls):" << names;
    }
};

[[maybe_unused]] ::testing::Environment* const check = ::testing::AddGlobalTestEnvironment(new MainThreadCheck);

}  // namespace
