// Data no real airport or navigation database holds, as a scenery pack or a navdata folder
// may still bring it, run by the xpsim program with the real plugin: the taxi network of
// Seattle-Tacoma with a grid of 22,500 taxiway nodes added is cut where it is read, at the
// first frame; an earth_awy.dat of 450,000 segments is read only up to its bound, on a
// worker started by the File Flight Plan form, and "Generate Random Flight Plan" still
// fills the route from the airways read.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

const std::string kSampleAptDat = "/Global Scenery/Global Airports/Earth nav data/apt.dat";
const std::string kNavdata = "/Resources/plugins/Vorlane/navdata";

testsupport::ProcessResult run(const std::string& root, const std::string& scenario) {
    const std::string scn = testsupport::writeFile(testsupport::makeTempDir("oversized-scn"), "run.scn", scenario);
    return testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario",
                                    scn, "--fps", "10", "--quiet"});
}

// The sample's KSEA as a scenery pack, with a grid of side x side taxi route nodes 10 m
// apart joined to its network's first node.
void writeGridPack(const std::string& root, int side) {
    std::ifstream in(root + kSampleAptDat);
    std::string line, block, join;
    bool inKsea = false;
    double lat0 = 0.0, lon0 = 0.0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool header = line.rfind("1 ", 0) == 0 || line.rfind("16 ", 0) == 0 || line.rfind("17 ", 0) == 0 ||
                            line.rfind("99", 0) == 0;
        if (header && inKsea) break;
        if (header && line.find(" KSEA ") != std::string::npos) inKsea = true;
        if (!inKsea) continue;
        block += line + "\n";
        char usage[16];
        int id = 0;
        if (join.empty() && std::sscanf(line.c_str(), "1201 %lf %lf %15s %d", &lat0, &lon0, usage, &id) == 4)
            join = std::to_string(id);
    }
    ASSERT_FALSE(join.empty()) << "the sample's KSEA has a taxi route network";
    const int first = 10000000;
    const double cosLat = std::cos(lat0 * 3.14159265358979 / 180.0);
    char row[160];
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            std::snprintf(row, sizeof row, "1201 %.8f %.8f both %d GRID\n", lat0 + (40.0 + r * 10.0) / 111320.0,
                          lon0 + c * 10.0 / (111320.0 * cosLat), first + r * side + c);
            block += row;
        }
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const int n = first + r * side + c;
            if (c > 0) block += "1202 " + std::to_string(n - 1) + " " + std::to_string(n) + " twoway taxiway G\n";
            if (r > 0) block += "1202 " + std::to_string(n - side) + " " + std::to_string(n) + " twoway taxiway G\n";
        }
    block += "1202 " + join + " " + std::to_string(first) + " twoway taxiway G\n";
    testsupport::writeFile(root + "/Custom Scenery/KSEA Grid Pack/Earth nav data", "apt.dat",
                           "I\n1000 Version\n\n" + block + "99\n");
}

}  // namespace

// The pack's network is cut where it is read, with one log line, and the airport's own
// network is kept whole: Seattle-Tacoma's runways, gates and taxiways are all there.
TEST(OversizedData, AnOversizedTaxiNetworkIsCutWhereItIsRead) {
    const std::string root = testsupport::copySampleSim("oversized-taxi");
    writeGridPack(root, 150);
    const auto result = run(root,
                            "place 47.44221033 -122.30213657 45.4\n"
                            "expect log found 'KSEA' within 1\n"
                            "expect log \"taxi network cut: 2[0-9]{3} of its nodes\" within 1\n"
                            "seconds 1\n");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string log = testsupport::readFile(root + "/Log.txt");
    EXPECT_NE(log.find("File opened: " + root + "/Custom Scenery/KSEA Grid Pack"), std::string::npos);
    EXPECT_NE(log.find("1200 Taxi Route Network: 20000 nodes"), std::string::npos) << log.substr(0, 6000);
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
                            "expect log found 'KSEA' within 1\n"
                            "seconds 2\n"
                            "click-text \"^File flight plan$\" within 10\n"
                            "frames 2\n"
                            "click-text \"^KSEA$\"\n"
                            "key TAB\n"
                            "type KPDX\n"
                            "click-text \"^Generate Random Flight Plan$\"\n"
                            "expect log \"Generated [0-9]+ fix\\(es\\) via airways: KSEA -> KPDX\" within 60\n");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string log = testsupport::readFile(root + "/Log.txt");
    EXPECT_NE(log.find("earth_awy.dat: only the first 400000 segments read, 50"), std::string::npos)
        << log.substr(0, 6000);
    EXPECT_NE(log.find("Airway graph loaded: "), std::string::npos);
}
