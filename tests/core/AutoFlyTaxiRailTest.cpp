// The automated flight's taxi rail: the projection of a position onto the taxi guide, on a
// small synthetic guide near Bratislava (48.16 N), where a longitude slip of the cosine shows.
#include <gtest/gtest.h>

#include "autofly/AutoFlyTaxiRail.h"
#include "base/Pilot.h"
#include "taxi/TaxiRoute.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

constexpr double kLat0 = 48.16, kLon0 = 17.21;
const double kCos = std::cos(kLat0 * 3.14159265358979323846 / 180.0);

// A guide point east/north metres from the origin.
pilot::linePoint at(double eastM, double northM) {
    pilot::linePoint p;
    p.lat = kLat0 + northM / 111120.0;
    p.lon = kLon0 + eastM / 111120.0 / kCos;
    return p;
}

class AutoFlyTaxiRail : public ::testing::Test {
protected:
    void TearDown() override { taxiGuide.clear(); }
};

}  // namespace

TEST_F(AutoFlyTaxiRail, ProjectionOntoTheGuide) {
    const struct {
        const char* what;
        std::vector<pilot::linePoint> guide;
        double east, north;  // the position
        bool found;
        int segment, next;
        double fraction, distanceM;
    } rows[] = {
        {"empty guide", {}, 5.0, 5.0, false, 0, 0, 0.0, DBL_MAX},
        {"one point", {at(30.0, 40.0)}, 0.0, 0.0, true, 0, 0, 0.0, 50.0},
        {"beside the first segment", {at(0, 0), at(100, 0), at(100, 100)}, 40.0, 7.0, true, 0, 1, 0.4, 7.0},
        {"past 85 % of a segment: one point further",
         {at(0, 0), at(100, 0), at(100, 100)},
         90.0,
         -3.0,
         true,
         0,
         2,
         0.9,
         3.0},
        {"past 85 % of the last segment: clamped",
         {at(0, 0), at(100, 0), at(100, 100)},
         103.0,
         95.0,
         true,
         1,
         2,
         0.95,
         3.0},
        // The corner (100, 0) is as near on both segments: the earlier wins.
        {"a tie at the corner", {at(0, 0), at(100, 0), at(100, 100)}, 110.0, -10.0, true, 0, 2, 1.0, std::sqrt(200.0)},
        // A folded guide: two segments on the same line, the later one is not taken.
        {"a tie on a folded guide", {at(0, 0), at(100, 0), at(0, 0)}, 50.0, 4.0, true, 0, 1, 0.5, 4.0},
        {"a repeated point is stepped over", {at(0, 0), at(0, 0), at(0, 100)}, 3.0, 60.0, true, 1, 2, 0.6, 3.0},
        {"before the start", {at(0, 0), at(0, 100)}, 0.0, -20.0, true, 0, 1, 0.0, 20.0},
    };
    for (const auto& row : rows) {
        taxiGuide = row.guide;
        const pilot::linePoint p = at(row.east, row.north);
        AutoFlyGuideProjection r;
        EXPECT_EQ(AutoFlyProvider_ProjectOnTaxiGuide(&r, p.lat, p.lon), row.found) << row.what;
        EXPECT_EQ(r.found, row.found) << row.what;
        EXPECT_EQ(r.segmentIndex, row.segment) << row.what;
        EXPECT_EQ(r.nextIndex, row.next) << row.what;
        EXPECT_NEAR(r.fraction, row.fraction, 1e-6) << row.what;
        if (row.found) {
            EXPECT_NEAR(r.distanceM, row.distanceM, 0.01) << row.what;
        } else {
            EXPECT_EQ(r.distanceM, DBL_MAX) << row.what;
            EXPECT_EQ(r.lat, p.lat) << row.what << ": the position itself";
        }
    }
    EXPECT_TRUE(AutoFlyProvider_ProjectOnTaxiGuide(nullptr, kLat0, kLon0)) << "no result record: the answer alone";
    taxiGuide.clear();
    EXPECT_FALSE(AutoFlyProvider_ProjectOnTaxiGuide(nullptr, kLat0, kLon0));
}
