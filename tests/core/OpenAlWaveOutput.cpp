#include "OpenAlWaveOutput.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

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

std::vector<std::int16_t> waveFileSamples(const std::string& path) {
    const std::string bytes = readFile(path);
    std::vector<std::int16_t> out;
    const size_t data = bytes.find("data");
    if (data == std::string::npos) return out;
    for (size_t i = data + 8; i + 1 < bytes.size(); i += 2) {
        std::int16_t v;
        std::memcpy(&v, bytes.data() + i, 2);
        out.push_back(v);
    }
    return out;
}

}  // namespace testsupport
