// Flows (rows 1000, 1001, 1110 and 1100 inside a flow) and the older runway-in-use rules
// (row 1100).
#include <string>
#include <vector>

#include "AptDatFixtures.h"

namespace file_FlowRulesTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class FlowRulesTest : public AptDatTestBase {};

TEST_F(FlowRulesTest, FlowsKeepTheirRulesAndUsesInFileOrder) {
    const std::string airport =
        "1 100 1 0 TEST Test Field\n"
        "1001 KABC 1 2 3\n"  // before any flow: ignored
        "1110 36 11920 arrivals jets\n"
        "1000 Calm\n"
        "1001 KABC 000 359 5\n"  // a flow without runway use is dropped
        "1000 West\n"
        "1001 KABC 200 340 25\n"
        "1001 KABC 200 340\n"  // four fields: nothing
        "1110 27L 11920 arrivals|departures jets\n"
        "1110 27R 11920 helos jets\n"  // neither arrivals nor departures
        "1100 09 12345 departures jets 090270 Tower\n"
        "1100 27 12345 arrivals|departures jets 270090 Tower\n"
        "1100 18 12345 Arrivals jets 180360 Tower\n"
        "1100 36 12345 overflights jets 000360 Tower\n"
        "1000 East\n"
        "1110 09 11920 departures jets\n"
        "1000 Old style\n"  // runway uses given by 1100 rows only, as before X-Plane 11.30
        "1001 KABC 090 180 10\n"
        "1100 13 11920 departures jets 000359 130130 Dep";
    // The last flow ends with its airport: at the next header, or at the end of the file.
    for (const std::string& after : {std::string("\n1 50 1 0 NEXT Next\n1110 04 1 arrivals"), std::string()}) {
        SCOPED_TRACE(after.empty() ? "end of file" : "next header");
        const Parser m = readRows(airport + after);
        ASSERT_EQ(m.flows.size(), 3u);
        const Parser::airportFlow& west = m.flows[0];
        EXPECT_EQ(west.name, "West");
        ASSERT_EQ(west.windRules.size(), 1u);
        EXPECT_EQ(west.windRules[0].directionFrom, 200);
        EXPECT_EQ(west.windRules[0].directionTo, 340);
        EXPECT_EQ(west.windRules[0].maxSpeed, 25);
        // The 1110 row and the 1100 rows of the flow, in file order.
        ASSERT_EQ(west.runwayUses.size(), 4u);
        struct Use {
            const char* runway;
            bool arrivals, departures;
        };
        const Use uses[] = {{"27L", true, true}, {"09", false, true}, {"27", true, true}, {"18", true, false}};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(west.runwayUses[i].runway, uses[i].runway);
            EXPECT_EQ(west.runwayUses[i].arrivals, uses[i].arrivals) << i;
            EXPECT_EQ(west.runwayUses[i].departures, uses[i].departures) << i;
        }

        const Parser::airportFlow& east = m.flows[1];
        EXPECT_EQ(east.name, "East");
        EXPECT_TRUE(east.windRules.empty());
        ASSERT_EQ(east.runwayUses.size(), 1u);
        EXPECT_FALSE(east.runwayUses[0].arrivals);
        EXPECT_TRUE(east.runwayUses[0].departures);
        const Parser::airportFlow& old = m.flows[2];
        EXPECT_EQ(old.name, "Old style");
        ASSERT_EQ(old.windRules.size(), 1u);
        ASSERT_EQ(old.runwayUses.size(), 1u);
        EXPECT_EQ(old.runwayUses[0].runway, "13");

        // Older rules: a rule for both operations is a departure rule only.
        ASSERT_EQ(m.runwayInUseDepartures.size(), 3u);
        EXPECT_STREQ(m.runwayInUseDepartures[0].runway, "09");
        EXPECT_EQ(m.runwayInUseDepartures[0].headingFrom, 90);
        EXPECT_EQ(m.runwayInUseDepartures[0].headingTo, 270);
        EXPECT_STREQ(m.runwayInUseDepartures[1].operations, "arrivals|departures");
        EXPECT_EQ(m.runwayInUseDepartures[1].headingFrom, 270);
        EXPECT_EQ(m.runwayInUseDepartures[1].headingTo, 90);
        ASSERT_EQ(m.runwayInUseArrivals.size(), 1u);
        EXPECT_STREQ(m.runwayInUseArrivals[0].runway, "18");
        EXPECT_STREQ(m.runwayInUseArrivals[0].operations, "Arrivals");
        EXPECT_EQ(m.runwayInUseArrivals[0].headingTo, 360);
        EXPECT_TRUE(logged("runway 09 in-use departure (range: 90 270)"));
        EXPECT_TRUE(logged("runway 18 in-use arrival (range: 180 360)"));
    }
}

// Some airports write "all" for the operations of a runway use: both arrivals and
// departures, in a flow's use and in an older rule (which, as for arrivals|departures, is
// a departure rule). A word that merely contains "all" names nothing.
TEST_F(FlowRulesTest, OperationsAllNameArrivalsAndDepartures) {
    const Parser m = readRows(
        "1 100 1 0 TEST Test Field\n"
        "1000 31 flow\n"
        "1001 TEST 266 355 999\n"
        "1100 31 11829 all all 000000 000000 31 dep arr\n"
        "1110 22 11830 ALL jets\n"
        "1110 04 11830 heavy|all jets\n"
        "1110 13 11830 allways jets\n");
    ASSERT_EQ(m.flows.size(), 1u);
    const auto& uses = m.flows[0].runwayUses;
    ASSERT_EQ(uses.size(), 3u);
    const char* runways[] = {"31", "22", "04"};
    for (std::size_t i = 0; i < uses.size(); ++i) {
        EXPECT_EQ(uses[i].runway, runways[i]);
        EXPECT_TRUE(uses[i].arrivals) << uses[i].runway;
        EXPECT_TRUE(uses[i].departures) << uses[i].runway;
    }
    ASSERT_EQ(m.runwayInUseDepartures.size(), 1u);
    EXPECT_STREQ(m.runwayInUseDepartures[0].runway, "31");
    EXPECT_STREQ(m.runwayInUseDepartures[0].operations, "all");
    EXPECT_TRUE(m.runwayInUseArrivals.empty());
}

TEST_F(FlowRulesTest, OverlongRuleFieldsAreCut) {
    const std::string runway(300, 'R');
    const Parser m =
        readRows("1 100 1 0 TEST Test\n1100 " + runway + " 1 departures|" + std::string(40, 'x') + " jets 010190");
    ASSERT_EQ(m.runwayInUseDepartures.size(), 1u);
    EXPECT_EQ(std::string(m.runwayInUseDepartures[0].runway), runway.substr(0, 255));
    EXPECT_EQ(std::string(m.runwayInUseDepartures[0].operations).size(), 31u);
    EXPECT_EQ(m.runwayInUseDepartures[0].headingTo, 190);
}

}  // namespace

}  // namespace file_FlowRulesTest
