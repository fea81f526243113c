// Which airport's ground a position stands on: parking positions, runways, helipads and
// the taxi route network of one airport block, read from its header row to the next.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "AptDatFixtures.h"
#include "airport/AirportGround.h"
#include "airport/AptDatRead.h"
#include "base/AirportModel.h"

namespace file_AirportGroundTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using VK::AirportGround::Ground;

// An airport with one runway 09/27 (45 m wide, about 2000 m long, along latitude 45), a
// parking position north of it and a taxiway from the parking position down to the
// runway; then a heliport whose pad lies 300 m east of the parking position; then a field
// with only an older start location (row 15).
const char* const kRows =
    "1 100 1 0 BIG Big Field\n"
    "100 45.00 1 0 0.25 0 2 0 09 45.00000000 10.00000000 0 0 2 0 0 0 27 45.00000000 10.02540000 0 0 2 0 0 0\n"
    "1300 45.00400000 10.01000000 180.0 gate jets A1\n"
    "1200\n"
    "1201 45.00400000 10.01000000 both 1 A1_node\n"
    "1201 45.00050000 10.01000000 both 2 hold\n"
    "1202 1 2 twoway taxiway A\n"
    "17 50 0 0 HELI Roof Pads\n"
    "102 H1 45.00400000 10.01380000 0.0 20.00 20.00 1 0 0 0.25 0\n"
    "1 100 1 0 OLD Old Field\n"
    "15 45.10000000 10.00000000 90.0 Ramp 1\n";

// Degrees of latitude and longitude of one metre north and east at latitude 45.
constexpr double kNorth = 1.0 / 111320.0;
const double kEast = 1.0 / (111320.0 * std::cos(45.0 * 3.14159265358979323846 / 180.0));

class AirportGroundTest : public AptDatTestBase {
protected:
    void SetUp() override {
        AptDatTestBase::SetUp();
        path_ = aptfixture::writeApt(dir_, kRows);
    }
    Ground at(const char* ident, double lat, double lon) {
        // Within a frame's share of the file, as the look on the simulator's thread reads it.
        return VK::AirportGround::StandsAt(path_, aptfixture::headerOffset(path_, ident), lat, lon,
                                           kFirstFrameReadBytes);
    }
    std::string path_;
};

TEST_F(AirportGroundTest, WhatOfTheAirportThePositionStandsOn) {
    struct Case {
        const char* what;
        const char* ident;
        double lat, lon;
        Ground ground;
    };
    const double gateLat = 45.004, gateLon = 10.01;
    const Case cases[] = {
        {"at the gate", "BIG", gateLat, gateLon, Ground::Parking},
        {"50 m beside the gate", "BIG", gateLat, gateLon - 50 * kEast, Ground::Parking},
        {"on the taxiway, 100 m from the gate", "BIG", gateLat - 100 * kNorth, gateLon + 20 * kEast, Ground::TaxiRoute},
        {"60 m beside the taxiway", "BIG", gateLat - 200 * kNorth, gateLon + 60 * kEast, Ground::None},
        {"on the runway's centre line", "BIG", 45.0, 10.005, Ground::Runway},
        {"on the runway's edge", "BIG", 45.0 + 30 * kNorth, 10.02, Ground::Runway},
        {"50 m beside the runway", "BIG", 45.0 - 50 * kNorth, 10.02, Ground::None},
        {"40 m before the 09 threshold", "BIG", 45.0, 10.0 - 40 * kEast, Ground::Runway},
        {"100 m before it", "BIG", 45.0, 10.0 - 100 * kEast, Ground::None},
        // The heliport's pad is not the big field's, and the big field's gate not the heliport's.
        {"on the pad, as the big field", "BIG", gateLat, 10.0138, Ground::None},
        {"on the pad", "HELI", gateLat, 10.0138, Ground::Helipad},
        {"at the gate, as the heliport", "HELI", gateLat, gateLon, Ground::None},
        {"at an older start location", "OLD", 45.1, 10.0 + 30 * kEast, Ground::Parking},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.ident, c.lat, c.lon), c.ground) << c.what;

    // The big field's model, as read off the frame, tells the same (it keeps no helipads).
    Parser big;
    ASSERT_EQ(big.readAptDat("BIG", path_, aptfixture::headerOffset(path_, "BIG"), 0.0f), 1);
    for (const Case& c : cases) {
        if (std::string(c.ident) != "BIG") continue;
        EXPECT_EQ(VK::AirportGround::StandsOn(big, c.lat, c.lon), c.ground) << c.what << ", in the model";
    }

    EXPECT_EQ(VK::AirportGround::StandsAt(dir_ + "/missing.dat", 0, gateLat, gateLon, 0), Ground::None);
    EXPECT_STREQ(VK::AirportGround::GroundName(Ground::Parking), "parking position");
}

// Rows too short to hold what they should, or with positions off the globe, count for
// nothing and stop nothing.
TEST_F(AirportGroundTest, BrokenRowsCountForNothing) {
    const std::string path = aptfixture::writeApt(dir_,
                                                  "1 100 1 0 BAD Bad Field\n"
                                                  "100 45.00 1 0 0.25 0 2 0 09 45.0 10.0\n"
                                                  "1300 95.0 10.0 0 gate jets X\n"
                                                  "102 H1 45.0\n"
                                                  "1202 7 8 twoway taxiway A\n"
                                                  "1201 45.0 x both 7 n\n"
                                                  "1300 45.0 10.0 0 gate jets A2\n",
                                                  "\n", "bad.dat");
    EXPECT_EQ(VK::AirportGround::StandsAt(path, aptfixture::headerOffset(path, "BAD"), 45.0, 10.0, 0), Ground::Parking);
    EXPECT_EQ(VK::AirportGround::StandsAt(path, aptfixture::headerOffset(path, "BAD"), 45.0, 10.01, 0), Ground::None);
}

// A scenery pack's airport with a taxi route grid of 40,000 nodes between its runway and its
// one parking position: the look reads no more than the bytes it is given. What it found
// before them is not the answer (a parking position may follow), unless it is a parking
// position: past them the airport is Unknown.
TEST_F(AirportGroundTest, AnOversizedAirportIsReadNoFurtherThanTheBytesGiven) {
    std::string rows =
        "1 100 1 0 HUGE Huge Pack\n"
        "1300 45.00400000 10.00000000 180.0 gate jets A1\n"
        "100 45.00 1 0 0.25 0 2 0 09 45.00000000 10.00000000 0 0 2 0 0 0 27 45.00000000 10.02540000 0 0 2 0 0 0\n";
    char row[96];
    for (int n = 0; n < 40000; ++n) {
        std::snprintf(row, sizeof row, "1201 %.8f %.8f both %d GRID\n", 46.0 + (n / 200) * 90 * kNorth,
                      10.0 + (n % 200) * 90 * kEast, n);
        rows += row;
    }
    rows += "1300 45.01000000 10.01000000 180.0 gate jets Z9\n";
    const std::string path = aptfixture::writeApt(dir_, rows, "\n", "huge.dat");
    const long header = aptfixture::headerOffset(path, "HUGE");
    const long long share = 64 << 10;

    struct Case {
        const char* what;
        double lat, lon;
        Ground whole, withinShare;
    };
    const Case cases[] = {
        {"at the first gate, before the grid", 45.004, 10.0, Ground::Parking, Ground::Parking},
        {"on the runway", 45.0, 10.01, Ground::Runway, Ground::Unknown},
        {"at the gate after the grid", 45.01, 10.01, Ground::Parking, Ground::Unknown},
        {"on none of it", 45.5, 10.5, Ground::None, Ground::Unknown},
    };
    for (const Case& c : cases) {
        long long read = 0;
        EXPECT_EQ(VK::AirportGround::StandsAt(path, header, c.lat, c.lon, 0, &read), c.whole) << c.what;
        if (c.whole == Ground::None) {
            EXPECT_GT(read, 1 << 20) << "the whole airport is read without a limit";
        }
        EXPECT_EQ(VK::AirportGround::StandsAt(path, header, c.lat, c.lon, share, &read), c.withinShare) << c.what;
        EXPECT_LE(read, share + 128) << c.what << ": read no further than the share and its last row";
    }
}

}  // namespace

}  // namespace file_AirportGroundTest
