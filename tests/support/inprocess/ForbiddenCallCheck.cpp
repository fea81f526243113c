// For the plugin's in-process tests: an SDK call the simulator's documentation forbids (a
// window callback left null, a weather setter outside a before-flight-model flight loop)
// fails the run at its end, as the xpsim program fails on it (ctest runs each test in a
// program of its own, so the failing test is the one named). A test that makes such a call
// on purpose takes it with xpsim::takeForbiddenCalls().
#include <gtest/gtest.h>

#include "xpsim/Host.h"

#include <string>
#include <vector>

namespace {

class ForbiddenCallCheck : public ::testing::Environment {
public:
    void TearDown() override {
        const std::vector<std::string> calls = xpsim::forbiddenCalls();
        std::string lines;
        for (const std::string& call : calls) lines += "\n  " + call;
        EXPECT_TRUE(calls.empty()) << "SDK calls the SDK's documentation forbids:" << lines;
    }
};

[[maybe_unused]] ::testing::Environment* const check = ::testing::AddGlobalTestEnvironment(new ForbiddenCallCheck);

}  // namespace
