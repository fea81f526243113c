// The simulated X-Plane 12 has no OpenAL context of its own, so the plugin opens a device
// at start-up. Test machines have no sound card: every xpsim these tests start inherits
// ALSOFT_CONF pointing OpenAL Soft at its null output, as the unit tests point it at its
// wave-file output.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class OpenAlSilentEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string dir = testsupport::makeTempDir("openal-e2e");
        const std::string conf = testsupport::writeFile(dir, "alsoft.conf", "[general]\ndrivers = null\n");
        setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new OpenAlSilentEnvironment);

}  // namespace
