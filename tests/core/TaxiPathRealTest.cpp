// The shared taxi path builder on real airports: the sample sim's KSEA and KBFI, and every
// airport with a taxi route network in the shared global apt.dat (54 in its 2013 data)
// plus the large fallback networks of LEBL and KORD (those tests skip when the shared
// data is missing).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "RealTaxiAirports.h"
#include "core/GeoConstants.h"
#include "taxi/TaxiPath.h"

namespace {

using namespace VK::TaxiPath;
using detail::SearchPlan;

class TaxiPathRealTest : public AptDatTestBase {
protected:
    const realtaxi::Excerpt& shared() { return realtaxi::excerpt(VORLANE_SOURCE_DIR); }
};

TaxiContext context(const Parser& m, int mode, double lat, double lon, float heading, const char* runway,
                    const char* label) {
    TaxiContext c;
    c.airport = &m;
    c.mode = mode;
    c.lat = lat;
    c.lon = lon;
    c.headingDeg = heading;
    c.runway = runway;
    c.targetLabel = label;
    c.allowOneWayReverse = mode != HOLD_SHORT;
    c.ownTcasSlot = -1;
    return c;
}

// A point on a runway end's centre line, along metres from its threshold.
void onCentreLine(const Parser::runway& end, double along, double* lat, double* lon) {
    const double h = end.heading * geo::kDegToRad;
    *lat = end.lat + along * std::cos(h) / 111320.0;
    *lon = end.lon + along * std::sin(h) / (111320.0 * std::cos(end.lat * geo::kDegToRad));
}

// The trips the comparison runs at one airport: from a few parkings to each runway end's
// hold-short area, and from each runway end's landing roll to a parking and off the runway.
std::vector<TaxiContext> trips(const Parser& m) {
    std::vector<TaxiContext> list;
    const std::size_t stride = std::max<std::size_t>(1, m.parkings.size() / 3);
    for (std::size_t p = 0; p < m.parkings.size(); p += stride) {
        const auto& park = m.parkings[p];
        for (const auto& end : m.runways)
            list.push_back(context(m, HOLD_SHORT, park.lat, park.lon, park.heading, end.name, end.name));
    }
    for (std::size_t k = 0; k < m.runways.size(); ++k) {
        double lat, lon;
        onCentreLine(m.runways[k], 400.0, &lat, &lon);
        list.push_back(context(m, RUNWAY_EXIT, lat, lon, m.runways[k].heading, m.runways[k].name, "RUNWAY_EXIT"));
        if (!m.parkings.empty()) {
            const auto& park = m.parkings[k % m.parkings.size()];
            TaxiContext c = context(m, PARKING, lat, lon, m.runways[k].heading, m.runways[k].name, park.name.c_str());
            c.targetLat = park.lat;
            c.targetLon = park.lon;
            c.targetHeadingDeg = park.heading;
            c.targetHeadingValid = park.heading >= 0.0f && park.heading < 360.0f;
            list.push_back(c);
        }
    }
    return list;
}

void expectSame(const TaxiPathResult& a, const TaxiPathResult& b) {
    EXPECT_EQ(a.ok, b.ok);
    EXPECT_EQ(a.error, b.error);
    ASSERT_EQ(a.points.size(), b.points.size());
    for (std::size_t i = 0; i < a.points.size(); ++i) EXPECT_EQ(a.points[i].node, b.points[i].node) << "point " << i;
    EXPECT_EQ(a.rail, b.rail);
    EXPECT_EQ(a.holdShortIndex, b.holdShortIndex);
    EXPECT_EQ(a.runwayIndex, b.runwayIndex);
    EXPECT_EQ(a.routeText, b.routeText);
    ASSERT_EQ(a.crossings.size(), b.crossings.size());
    for (std::size_t i = 0; i < a.crossings.size(); ++i) EXPECT_STREQ(a.crossings[i].runway, b.crossings[i].runway);
}

// One search per start gives what one search per start-goal pair gives, on every real
// network and in every mode.
TEST_F(TaxiPathRealTest, OneSearchPerStartMatchesOneSearchPerPair) {
    const auto& cut = shared();
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat at " << realtaxi::packedAptDat(VORLANE_SOURCE_DIR);
    int networks = 0, built = 0, compared = 0;
    for (const auto& airport : cut.airports) {
        if (!airport.network) continue;
        SCOPED_TRACE(airport.ident);
        Parser m;
        ASSERT_TRUE(realtaxi::read(cut, airport.ident, &m));
        ++networks;
        for (const TaxiContext& c : trips(m)) {
            TaxiPathResult perStart, perPair;
            detail::BuildTaxiPath(c, perStart, SearchPlan::PerStart);
            detail::BuildTaxiPath(c, perPair, SearchPlan::PerPair);
            SCOPED_TRACE(std::string(c.runway) + " mode " + std::to_string(c.mode));
            expectSame(perStart, perPair);
            ++compared;
            built += perStart.ok;
        }
    }
    EXPECT_EQ(networks, 54);
    EXPECT_GT(built, compared / 2);
    std::printf("compared %d trips at %d airports, %d routes built\n", compared, networks, built);
}

}  // namespace
