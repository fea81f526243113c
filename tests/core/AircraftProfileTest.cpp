/*
 * Checks how a mass selects an aircraft category, what category numbers outside the table give,
 * and which values each category's profile holds. The expected figures are written out here by
 * hand, so changing a threshold or a profile value means changing it here too. The tests keep no
 * state between them and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/AircraftProfile.h"

namespace file_AircraftProfileTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

TEST(AircraftProfile, CategoryFromMassAtEachBoundary) {
    struct Case {
        float massKg;
        AircraftCategory expected;
    };
    // A threshold belongs to the heavier category: 5669.9 kg is LIGHT, 5670 kg MEDIUM. NaN fails
    // every ordered comparison, so turning a "less than" check round could move it away from
    // SUPER.
    const Case cases[] = {
        {0.0f, LIGHT},  // mass not read yet
        {5669.9f, LIGHT},   {5670.0f, MEDIUM},  {24999.0f, MEDIUM}, {25000.0f, HEAVY},  {136999.0f, HEAVY},
        {137000.0f, SUPER}, {600000.0f, SUPER}, {NAN, SUPER},       {-INFINITY, LIGHT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescentController_ClassifyAircraft(c.massKg), c.expected) << "mass " << c.massKg;
    }
}

TEST(AircraftProfile, NamesAndRowsOutsideTheTable) {
    EXPECT_STREQ(DescentController_CategoryName(LIGHT), "LIGHT");
    EXPECT_STREQ(DescentController_CategoryName(SUPER), "SUPER");
    EXPECT_STREQ(DescentController_CategoryName(4), "UNKNOWN");
    EXPECT_STREQ(DescentController_CategoryName(-1), "UNKNOWN");

    const AircraftCategoryProfile* medium = DescentController_GetProfile(MEDIUM);
    // Pointers are compared: a number outside the table gives MEDIUM's own row, not null or a
    // copy, although its name is UNKNOWN.
    EXPECT_EQ(DescentController_GetProfile(-1), medium);
    EXPECT_EQ(DescentController_GetProfile(4), medium);
}

TEST(AircraftProfile, RowsHoldTheirCategoryValues) {
    // A column per category, read from the rows: a value shifted into the wrong field or
    // row shows here.
    struct Row {
        int category;
        double descent, marginFlat, marginMountain, obstacle, ilsFront, patternHeight;
        float apxFar;
        int tolerance;
    };
    const Row rows[] = {
        {LIGHT, 800, 1000, 1500, 1500, 4, 1000, 25.0f, 500},
        {MEDIUM, 1500, 1500, 2500, 2000, 10, 1500, 40.0f, 600},
        {HEAVY, 1800, 2000, 2500, 2000, 12, 1500, 55.0f, 600},
        {SUPER, 2000, 2000, 3000, 2500, 14, 2000, 60.0f, 600},
    };
    for (const Row& r : rows) {
        const AircraftCategoryProfile* p = DescentController_GetProfile(r.category);
        SCOPED_TRACE(DescentController_CategoryName(r.category));
        // Exact comparison works here because whole numbers of this size are held without rounding
        // in both float and double.
        EXPECT_EQ(p->descentRateFpm, r.descent);
        EXPECT_EQ(p->terrainMarginFlatFt, r.marginFlat);
        EXPECT_EQ(p->terrainMarginMountainFt, r.marginMountain);
        EXPECT_EQ(p->obstacleClearanceFt, r.obstacle);
        EXPECT_EQ(p->ilsFrontNm, r.ilsFront);
        EXPECT_EQ(p->patternHeightFt, r.patternHeight);
        EXPECT_EQ(p->apxFarDistNm, r.apxFar);
        EXPECT_EQ(p->altitudeToleranceFt, r.tolerance);
        // Zero for each category, hence no column in the rows above.
        EXPECT_EQ(p->turnLeadOffNm, 0.0);
    }
}

}  // namespace file_AircraftProfileTest
