// Data no real airport or navigation database holds, as a scenery pack or a navdata folder
// may still bring it, run by the xpsim program with the real plugin: the taxi network of
// Seattle-Tacoma with a grid of 22,500 taxiway nodes added is cut where it is read, off the
// first frame on the set-up's worker; an earth_awy.dat of 450,000 segments is read only up to its bound, on a
// worker started by the File Flight Plan form, and "Generate Random Flight Plan" still
// fills the route from the airways read.
#include <gtest/gtest.h>

#include "HostilePack.h"
#include "TestSupport.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace file_OversizedDataScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kSampleAptDat = "/Global Scenery/Global Airports/Earth nav data/apt.dat";
const std::string kNavdata = "/Resources/plugins/Vorlane/navdata";

// maxSpeed: simulated seconds a wall second at most ("0": as fast as it runs), for a scenario
// that waits for a worker thread.
testsupport::ProcessResult run(const std::string& root, const std::string& scenario, const char* maxSpeed = "0") {
    const std::string scn = testsupport::writeFile(testsupport::makeTempDir("oversized-scn"), "run.scn", scenario);
    return testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario",
                                    scn, "--fps", "10", "--max-speed", maxSpeed, "--quiet"});
}

// The sample's KSEA as a scenery pack, with a grid of rows x columns taxi route nodes 10 m
// apart joined to its network's first node; *farLat, *farLon (when given) the position of
// the grid's node at row farRow, last column.
void writeGridPack(const std::string& root, int rows, int columns, int farRow = 0, double* farLat = nullptr,
                   double* farLon = nullptr) {
    const std::string pack = hostilepack::kseaGridAptDat(root + kSampleAptDat, rows, columns, farRow, farLat, farLon);
    ASSERT_FALSE(pack.empty()) << "the sample's KSEA has a taxi route network";
    testsupport::writeFile(root + "/Custom Scenery/KSEA Grid Pack/Earth nav data", "apt.dat", pack);
}

}  // namespace

// The pack's network is cut where it is read, with one log line, and the airport's own
// network is kept whole: Seattle-Tacoma's runways, gates and taxiways are all there.
TEST(OversizedData, AnOversizedTaxiNetworkIsCutWhereItIsRead) {
    const std::string root = testsupport::copySampleSim("oversized-taxi");
    writeGridPack(root, 150, 150);
    const auto result = run(root,
                            "place 47.44221033 -122.30213657 45.4\n"
                            "expect log found 'KSEA' within 1\n"
                            // The worker's read takes what wall-clock time it takes: waited
                            // for at the simulator's own pace, ten minutes at most.
                            "pace 1\n"
                            "expect log \"taxi network cut: 2[0-9]{3} of its nodes\" within 600\n"
                            "seconds 1\n");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string log = testsupport::readFile(root + "/Log.txt");
    EXPECT_NE(log.find("File opened: " + root + "/Custom Scenery/KSEA Grid Pack"), std::string::npos);
    EXPECT_NE(log.find("1200 Taxi Route Network: 20000 nodes"), std::string::npos) << log.substr(0, 6000);
    EXPECT_NE(log.find("read off the frame"), std::string::npos) << "a pack this large is read on the worker";
}

// A taxi request on the cut network, from the grid's far side, whose routes need more
// work than a request may take: no route, and the user is told why on the screen (with
// one log line), instead of a frame held for seconds and no word.
TEST(OversizedData, ATaxiRequestOnAnOversizedNetworkTellsTheUserWhyNoRoute) {
    const std::string root = testsupport::copySampleSim("oversized-taxi-request");
    double lat = 0.0, lon = 0.0;
    writeGridPack(root, 80, 300, 60, &lat, &lon);
    char place[96];
    std::snprintf(place, sizeof place, "place %.8f %.8f 0\n", lat, lon);
    const auto result =
        run(root,
            std::string(place) +
                "set sim/flightmodel/engine/ENGN_running 1,1\n"
                "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 128000\n"
                "set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76\n"
                "expect log found 'KSEA' within 1\n"
                "pace 1\n"
                "expect log \"taxi network cut\" within 600\n"
                "pace 0\n"
                "seconds 3\n"
                "click-text \"^File flight plan$\" within 10\n"
                "frames 2\n"
                "click-text \"^KSEA$\"\n"
                "key TAB\n"
                "type KBFI\n"
                "key TAB\n"
                "key TAB\n"
                "key TAB\n"
                "key END\n"
                "key BACK\n"
                "type 15\n"
                "click-text \"^VFR$\"\n"
                "click-text \"^Manual runway selection$\"\n"
                "click-text \"^Insert Flightplan$\"\n"
                "answer-readbacks on\n"
                // The filing waits for the navigation fixes read on a worker.
                "pace 1\n"
                "click-text \"^Request VFR Clearance$\" within 600\n"
                "pace 0\n"
                "expect speech \"readback correct\" within 90\n"
                "seconds 2\n"
                "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121700\n"
                "answer-readbacks off\n"
                "click-text \"^Request taxi$\" within 30\n"
                "expect text \"No taxi route: this airport's taxi network is too large\" within 30\n"
                "expect log \"departure route not built: the taxi network \\([0-9]+ nodes\\) needs more\" within 1\n");
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

// An earth_awy.dat of the sample's airways and 450,000 more segments: the form starts the
// read on its worker, the read stops at its bound and says so, and the route between
// Seattle and Portland is generated from the airways read.
TEST(OversizedData, AnOversizedAirwayFileIsCutAndTheRouteStillGenerates) {
    const std::string root = testsupport::copySampleSim("oversized-awy");
    const std::string awyPath = root + kNavdata + "/earth_awy.dat";
    std::string awy = testsupport::readFile(awyPath);
    const std::size_t end = awy.rfind("\n99");
    ASSERT_NE(end, std::string::npos);
    awy.resize(end + 1);
    {
        std::ofstream out(awyPath, std::ios::binary | std::ios::trunc);
        out << awy;
        char row[96];
        for (int i = 0; i < 450000; ++i) {
            std::snprintf(row, sizeof row, "H%06d ZZ 11 H%06d ZZ 11 N 1 180 450 Z1\n", i, i + 1);
            out << row;
        }
        out << "99\n";
    }
    const auto result = run(root,
                            "place 47.44221033 -122.30213657 45.4\n"
                            "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 128000\n"
                            "expect log found 'KSEA' within 1\n"
                            "seconds 2\n"
                            "click-text \"^File flight plan$\" within 10\n"
                            "frames 2\n"
                            "click-text \"^KSEA$\"\n"
                            "key TAB\n"
                            "type KPDX\n"
                            "click-text \"^Generate Random Flight Plan$\"\n"
                            "expect log \"earth_awy.dat: only the first 400000 segments read\" within 240\n"
                            "expect text \"Generated [0-9]+ fix\\(es\\) via airways: KSEA -> KPDX\" within 240\n",
                            "4");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string log = testsupport::readFile(root + "/Log.txt");
    EXPECT_NE(log.find("earth_awy.dat: only the first 400000 segments read, 50"), std::string::npos)
        << log.substr(0, 6000);
}

}  // namespace file_OversizedDataScenarioTest
