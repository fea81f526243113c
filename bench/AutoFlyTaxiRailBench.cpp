// Cost of projecting the aircraft onto a 1,000-point taxi guide (one linear pass over its
// segments). Target: 20 us a projection.
#include <benchmark/benchmark.h>

#include "autofly/AutoFlyTaxiRail.h"
#include "base/Pilot.h"
#include "taxi/TaxiRoute.h"

#include <cmath>

namespace {

void BM_AutoFlyProjectOn1000PointGuide(benchmark::State& state) {
    taxiGuide.clear();
    for (int i = 0; i < 1000; ++i) {
        pilot::linePoint p;
        p.lat = 47.44 + 0.00005 * i;
        p.lon = -122.30 + 0.00002 * std::sin(i * 0.1);
        taxiGuide.push_back(p);
    }
    AutoFlyGuideProjection r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(AutoFlyProvider_ProjectOnTaxiGuide(&r, 47.4650, -122.29995));
        benchmark::ClobberMemory();
    }
    taxiGuide.clear();
}
BENCHMARK(BM_AutoFlyProjectOn1000PointGuide);

}  // namespace
