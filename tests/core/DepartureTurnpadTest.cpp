// The runway-end turn pad of the departure route.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "core/FixedText.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiRecords.h"

namespace {

class DepartureTurnpadTest : public AptDatTestBase {
protected:
    void load(const std::string& ident) {
        ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath(ident + ".dat"), ident), 1);
    }
    void departFrom(const std::string& parking, const std::string& runway) {
        const Parser::runway* r = nullptr;
        for (const auto& e : pilotObj.departureAirport.runways)
            if (runway == e.name) r = &e;
        ASSERT_NE(r, nullptr);
        auto& slot = pilotObj.RunwayDeparture;
        slot.id = r->number;
        CopyText(slot.name, r->name);
        slot.lat = r->lat;
        slot.lon = r->lon;
        slot.heading = r->heading;
        slot.thresholdMeters = 0.0f;
        CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, r->name);
        for (const auto& p : pilotObj.departureAirport.parkings)
            if (p.name == parking) {
                pilotObj.lat = p.lat;
                pilotObj.lon = p.lon;
                pilotObj.heading = p.heading;
            }
    }
};

// Altlichtenwarth has one runway, 04/22, and a taxiway pad beside the 04 end whose edges
// are named after the runway ("04/22"); taxiway A joins the apron to the pad and to a
// point halfway down the runway. Without hold-short bars the local search leads the route
// to the node nearest each runway end: at 04 it goes on into the pad and ends beside the
// runway, off its centre line; 22 has no pad, and the route ends on the runway there.
TEST_F(DepartureTurnpadTest, RealPadAtTheRunwayEnd) {
    load("LOAR");
    const auto& nodes = pilotObj.departureAirport.puntiTaxi;
    struct Case {
        const char* runway;
        bool endsInPad;
    };
    for (const Case k : {Case{"04", true}, Case{"22", false}}) {
        SCOPED_TRACE(k.runway);
        departFrom("Ramp 1", k.runway);
        pilotObj.taxiPoints.clear();
        TracciaTaxiPath(&pilotObj);
        const auto& pts = pilotObj.taxiPoints;
        ASSERT_GE(pts.size(), 3u);
        EXPECT_EQ(pts.front().name, "A");
        const TaxiRunwayFrame frame = TaxiRunwayFrame_FromSlot(pilotObj.RunwayDeparture);
        double along = 0.0, perp = 0.0, distance = 0.0;
        ASSERT_TRUE(
            TaxiRunwayFrame_Project(frame, pilotObj.departureAirport, pts.back().index, &along, &perp, &distance));
        EXPECT_LT(distance, 60.0);
        const bool onRunway = nodes[pts.back().index].isRunway;
        EXPECT_EQ(!onRunway, k.endsInPad);
        if (!k.endsInPad) continue;
        EXPECT_GT(std::fabs(perp), 20.0) << "the pad lies beside the runway";
        // The route reaches the runway end node before it turns into the pad.
        bool passedEnd = false;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            ASSERT_TRUE(
                TaxiRunwayFrame_Project(frame, pilotObj.departureAirport, pts[i].index, &along, &perp, &distance));
            passedEnd = passedEnd || distance < 5.0;
        }
        EXPECT_TRUE(passedEnd);
        for (const auto& p : pts) EXPECT_NE(p.name, "TURNPAD") << "a pad in the network needs no synthetic points";
    }
}

}  // namespace
