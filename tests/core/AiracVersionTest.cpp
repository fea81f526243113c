// The AIRAC cycle text of a navigation-data file.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "base/FileUtils.h"

namespace file_AiracVersionTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// The cycle comes back as text with as many digits as the header holds: six in these sample files,
// four in the header lines tested below.
TEST(AiracVersion, SampleNavdataFiles) {
    const std::string navdata = std::string(VORLANE_SAMPLE_SIM) + "/Resources/plugins/Vorlane/navdata/";
    EXPECT_EQ(ottieniVersioneAiracFile(navdata + "earth_nav.dat"), "201310");
    EXPECT_EQ(ottieniVersioneAiracFile(navdata + "earth_fix.dat"), "201310");
}

// In the second case, counting from 0, the cycle stands at characters 26 to 29 and the sevens
// start at 40, past the window's end at 35, so they must not reach the result.
TEST(AiracVersion, HeaderLines) {
    const struct {
        const char* name;
        // A std::string, since one case joins 10,000 characters onto its header line at run time.
        std::string content;
        const char* expected;
    } cases[] = {
        {"cycle before the first comma", "I\n1100 Version - data cycle 2404, build 20240301, metadata NavXP1100.\n",
         "2404"},
        {"only characters 5 to 35 of the text before the comma",
         "I\n1100 Version - data cycle 2404 and then 7777777, x\n", "2404"},
        {"a Version line without comma gives way to the next one",
         "I\n1100 Version - data cycle 2404\n1101 Version - data cycle 2405, x\n", "2405"},
        {"blank lines do not count, CR LF ends", "I\r\n\r\n\r\n1100 Version - data cycle 2311, x\r\n", "2311"},
        {"only the first three lines are looked at", "I\nfirst\nsecond\n1100 Version - data cycle 2404, x\n", ""},
        {"no Version line", "I\n1100 data cycle 2404, x\n", ""},
        {"an over-long header line is read within bounds",
         "I\n1100 Version - data cycle 2404, " + std::string(10000, 'c') + "\n", "2404"},
        {"empty file", "", ""},
    };
    const std::string dir = testsupport::makeTempDir("airac");
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives each case a file of its own (f0.dat, f1.dat and so on), so no case
        // reads what another wrote.
        const std::string path = testsupport::writeFile(dir, "f" + std::to_string(n++) + ".dat", c.content);
        EXPECT_EQ(ottieniVersioneAiracFile(path), c.expected) << c.name;
    }
    // A missing file gives the same empty text as a file without a cycle; the result alone does
    // not tell them apart.
    EXPECT_EQ(ottieniVersioneAiracFile(dir + "/missing.dat"), "");
}

}  // namespace

}  // namespace file_AiracVersionTest
