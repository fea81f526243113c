// Start-up on the real global apt.dat (from the shared data beside the repository) with
// two custom scenery packs: every airport is indexed and the departure airport is read.
#include <gtest/gtest.h>

#include "RealNavData.h"
#include "TestSupport.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

namespace file_RealSceneryTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kRealAptDat = std::string(VORLANE_SOURCE_DIR) + "/../shared/data/xplane-format/apt.dat.gz";

}  // namespace

TEST(RealScenery, StartUpIndexesTheGlobalFileAndReadsTheDepartureFromAPack) {
    if (!std::filesystem::exists(kRealAptDat)) GTEST_SKIP() << "no real apt.dat at " << kRealAptDat;
    const std::string root = testsupport::copySampleSim("real");
    const std::string global = root + "/Global Scenery/Global Airports/Earth nav data/apt.dat";
    const auto unpack = testsupport::runProcess({"/bin/sh", "-c", "gzip -dc '" + kRealAptDat + "' > '" + global + "'"});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
    // A second pack holding LZIB (Bratislava), besides the sample's KBFI pack.
    testsupport::writeFile(root + "/Custom Scenery/LZIB Pack/Earth nav data", "apt.dat",
                           testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/apt/LZIB.dat"));

    // The aircraft parked at KBFI (its pack overrides the global file), then at LZIB (in
    // the second pack).
    struct Stand {
        std::string place, ident, pack;
    };
    const Stand stands[] = {{"place 47.5300 -122.3019 130", "KBFI", "KBFI Sample Pack"},
                            {"place 48.1700 17.2120 220", "LZIB", "LZIB Pack"}};
    for (const Stand& stand : stands) {
        const std::string scn =
            testsupport::writeFile(testsupport::makeTempDir("realscn"), "real.scn",
                                   stand.place + "\nexpect log found '" + stand.ident + "' within 1\n");
        const auto run = testsupport::runProcess(
            {XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", scn, "--quiet"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // Every apt.dat is indexed: the global file and both packs.
        EXPECT_NE(run.output.find("parsing " + global), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("LZIB Pack/Earth nav data/apt.dat"), std::string::npos) << run.output;
        const std::string log = testsupport::readFile(root + "/Log.txt");
        EXPECT_NE(log.find("File opened: " + root + "/Custom Scenery/" + stand.pack), std::string::npos) << stand.ident;
        EXPECT_NE(log.find("Parser ended!!!"), std::string::npos);
    }
}

// At a terminal gate the departure airport is the airport the gate belongs to, not a
// heliport whose reference point lies nearer: at San Francisco's Gate A2 the nearest
// airport is the SFO1 helipads, at Philadelphia's Concourse B the 04PA heliport.
TEST(RealScenery, AGateBelongsToItsAirportNotToANearerHeliport) {
    if (!std::filesystem::exists(kRealAptDat)) GTEST_SKIP() << "no real apt.dat at " << kRealAptDat;
    const std::string root = testsupport::copySampleSim("realgate");
    const std::string global = root + "/Global Scenery/Global Airports/Earth nav data/apt.dat";
    const auto unpack = testsupport::runProcess({"/bin/sh", "-c", "gzip -dc '" + kRealAptDat + "' > '" + global + "'"});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.output;

    struct Gate {
        std::string place, airport, heliport;
    };
    const Gate gates[] = {{"place 37.61376700 -122.38959748 113", "KSFO", "SFO1"},  // Gate A2
                          {"place 39.87451800 -075.24443000 80", "KPHL", "04PA"}};  // Concourse B
    for (const Gate& gate : gates) {
        SCOPED_TRACE(gate.airport);
        const std::string scn =
            testsupport::writeFile(testsupport::makeTempDir("realgate"), "gate.scn",
                                   gate.place + "\nexpect log found '" + gate.airport + "' within 1\n");
        std::filesystem::remove(root + "/Log.txt");
        const auto run = testsupport::runProcess(
            {XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", scn, "--quiet"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string log = testsupport::readFile(root + "/Log.txt");
        EXPECT_NE(log.find("Departure airport " + gate.airport + ": the aircraft stands at its parking position"),
                  std::string::npos)
            << log.substr(0, 4000);
        EXPECT_NE(log.find("the nearest airport, " + gate.heliport + ", is not where it stands"), std::string::npos);
        EXPECT_EQ(log.find("found '" + gate.heliport + "'"), std::string::npos) << "the heliport was read";
    }
}

// "Generate Random Flight" at Frankfurt, IFR, with an airliner's weight (the simulator's
// default mass): every destination proposed is a land airport with a hard runway of at
// least 1,800 m, never one of the grass strips, short fields or heliports around. The
// converted real airways are the plugin's navigation data, as for a user.
TEST(RealScenery, RandomFlightsFromFrankfurtGoToAirportsAnAirlinerCanUse) {
    if (!std::filesystem::exists(kRealAptDat)) GTEST_SKIP() << "no real apt.dat at " << kRealAptDat;
    const realnav::Data& real = realnav::data(VORLANE_SOURCE_DIR);
    if (real.navdata.empty()) GTEST_SKIP() << "no shared navigation data";
    const std::string root = testsupport::copySampleSim("realrandom");
    const std::string global = root + "/Global Scenery/Global Airports/Earth nav data/apt.dat";
    const auto unpack = testsupport::runProcess({"/bin/sh", "-c", "gzip -dc '" + kRealAptDat + "' > '" + global + "'"});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
    for (const char* name : {"earth_fix.dat", "earth_nav.dat", "earth_awy.dat"})
        std::filesystem::copy_file(real.navdata + name, root + "/Resources/plugins/Vorlane/navdata/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n");

    // The airports an airliner may be sent to, 90 to 610 nm from Frankfurt (the band with
    // room for the simulator's own airport positions): land airports with a hard runway of
    // 1,800 m or more, with the idents a random flight may propose.
    const std::map<std::string, realnav::Landable> landable = realnav::landableAirports(global, root);
    ASSERT_GT(landable.size(), 30000u);
    const realnav::Landable& eddf = landable.at("EDDF");
    const double cosLat = std::cos(eddf.lat * M_PI / 180.0);
    std::string usable;
    int count = 0;
    for (const auto& [ident, a] : landable) {
        const double nm = std::hypot((a.lat - eddf.lat) * 60.0, (a.lon - eddf.lon) * 60.0 * cosLat);
        if (a.kind != 1 || a.hardM < 1800.0 || nm < 90.0 || nm > 610.0 || ident.size() != 4 || ident[0] == 'X' ||
            ident.find_first_of("0123456789") != std::string::npos)
            continue;
        usable += (usable.empty() ? "" : "|") + ident;
        ++count;
    }
    ASSERT_GT(count, 50);
    ASSERT_LT(count, 2000);

    // Each click writes the destination into the form's "Arrival ICAO" field.
    std::string scn =
        "place 50.04123500 8.56130900 250\n"
        "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121900\n"
        "expect log found 'EDDF' within 1\n"
        "seconds 3\n"
        "click-text \"^File flight plan$\" within 10\n"
        "frames 2\n";
    for (int i = 0; i < 6; ++i)
        scn += "click-text \"^Generate Random Flight$\"\nframes 2\nexpect text \"^(" + usable + ")$\"\n";
    const std::string scenario = testsupport::writeFile(testsupport::makeTempDir("realrandom"), "random.scn", scn);
    const auto run = testsupport::runProcess(
        {XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", scenario, "--quiet"});
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(0, 4000);
}

}  // namespace file_RealSceneryTest
