/*
 * Registers a global GoogleTest environment during static initialisation. Its SetUp writes an
 * OpenAL Soft configuration into a temporary folder and names it in ALSOFT_CONF, so a device has
 * to be opened after that. The output path is empty until SetUp has run.
 */
#include "OpenAlWaveOutput.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

// A function-local static, so it is constructed on first use, whichever initialiser asks first.
std::string& outputPath() {
    static std::string path;
    return path;
}

class OpenAlWaveEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string dir = makeTempDir("openal");
        outputPath() = dir + "/played.wav";
        const std::string conf = writeFile(dir, "alsoft.conf",
                                           "[general]\n"
                                           "drivers = wave\n"
                                           "frequency = 24000\n"
                                           "channels = mono\n"
                                           "sample-type = int16\n"
                                           "[wave]\n"
                                           "file = " +
                                               outputPath() + "\n");
        setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new OpenAlWaveEnvironment);

}  // namespace

std::string openAlWaveOutputPath() { return outputPath(); }

}  // namespace testsupport
