// The airport model is a plain value: a copy owns its own lists.
#include <gtest/gtest.h>

#include "base/AirportModel.h"

namespace file_ParserModelTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

TEST(ParserModelTest, CopyIsDeepAndEmptyModelIsNeutral) {
    Parser empty;
    EXPECT_EQ(empty.towerFrequency, 0.0);
    EXPECT_EQ(empty.airportFound, 0);
    EXPECT_TRUE(empty.runways.empty() && empty.puntiTaxi.empty() && empty.nodeIdToIndex.empty());

    Parser a;
    a.towerFrequency = 118700.0;
    Parser::linePoint node;
    node.name = "A";
    node.neighbours = {1, 2};
    a.puntiTaxi.push_back(node);
    a.nodeIdToIndex[10] = 0;
    Parser::airportFlow flow;
    flow.name = "WEST";
    flow.windRules.push_back({250, 290, 30});
    a.flows.push_back(flow);

    Parser b = a;
    b.puntiTaxi[0].neighbours.push_back(3);
    b.puntiTaxi[0].name = "B";
    b.nodeIdToIndex[11] = 1;
    b.flows[0].windRules.clear();

    EXPECT_EQ(a.puntiTaxi[0].neighbours.size(), 2u);
    EXPECT_EQ(a.puntiTaxi[0].name, "A");
    EXPECT_EQ(a.nodeIdToIndex.size(), 1u);
    EXPECT_EQ(a.flows[0].windRules.size(), 1u);
    EXPECT_EQ(b.towerFrequency, 118700.0);
}

}  // namespace

}  // namespace file_ParserModelTest
