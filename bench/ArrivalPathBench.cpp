// Cost of one arrival build at Portland as the navigation check runs it: the plan rebuilt
// from its backup, the runway choice, the STAR search in the CIFP file, the STAR splice
// with its navaid searches, the approximation point, ILSPath.geojson and FlightPlan.geojson
// written, the FMS programmed. The arrival airport is already read (the check reads it
// well before the build). Target: 5 ms or less.
#include <benchmark/benchmark.h>

#include "xpsim/Host.h"

#include "airport/AptDatIndex.h"
#include "airport/NavDataFixCache.h"
#include "base/FilingState.h"
#include "base/HostVersions.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "flightplan/ArrivalPath.h"
#include "flightplan/CifpSearch.h"
#include "windows/RunwayDialogs.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace file_ArrivalPathBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

void BM_BuildArrivalPathAtPortland(benchmark::State& state) {
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-arrival";
    std::filesystem::remove_all(root);
    std::filesystem::copy(VORLANE_SAMPLE_SIM, root, std::filesystem::copy_options::recursive);
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
    fDV_XPlaneVersion = 12000;
    Utils_readAllAptDat();
    NavDataFixCache_Forget();

    manualRunwaySelection = false;
    skipApprox = false;
    exportGeoJSON = true;
    enableFmcProgramming = true;
    lookForSTAR = 1;
    manualChooseSTAR = 0;

    pilot& f = pilotObj;
    f.depICAO = "KSEA";
    f.arrICAO = "KPDX";
    f.arrAirportHeightFt = 30.0f;
    f.category = 1;
    f.lat = 46.80;
    f.lon = -122.40;
    f.FlightPlan.clear();
    f.FlightPlanBackup.clear();
    f.AddToFlightPlan(46.617858f, -121.988322f, "SUMMA", 2, 512, 0, 0, 0, 0, 0);
    f.AddToFlightPlan(46.971639f, -122.901833f, "OLM", 2, 4, 0, 0, 0, 0, 0);
    f.preferedArrRwyID = 2;      // 28L
    BuildArrivalPath(&f, true);  // reads the airport once
    if (f.arrivalAirport.runways.empty() || f.numeroDiStarTrovate < 1) state.SkipWithError("no airport or STAR");

    for (auto _ : state) {
        BuildArrivalPath(&f, true);
        benchmark::DoNotOptimize(f.FlightPlan.size());
    }
    if (f.arrivalState != 2) state.SkipWithError("the arrival was not built");
    xpsim::stop();
}
BENCHMARK(BM_BuildArrivalPathAtPortland)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace file_ArrivalPathBench
