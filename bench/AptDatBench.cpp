// Reading one airport with Parser::readAptDat: KSEA of the sample sim, the largest
// airport with a taxi route network (235 network nodes, 726 linear features), and, when
// VORLANE_BENCH_APT_DAT names an uncompressed apt.dat, LEBL, KORD and MMUN from it (5,000
// to 7,400 fallback nodes; VORLANE_BENCH_ICAO picks another airport).
//
// Two figures each, both medians: warm_ms, one read repeated into the same model, and
// cold_ms, the first read in a fresh process (what a user waits for on the first frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ColdRun.h"
#include "XPLMUtilities.h"
#include "base/AirportModel.h"
#include "xpsim/Host.h"

namespace file_AptDatBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Byte offset of ident's header row, as the airport index would give it.
long headerOffset(const std::string& path, const std::string& ident) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    long offset = 0;
    while (std::getline(in, line)) {
        char code[8] = {}, id[64] = {};
        if (std::sscanf(line.c_str(), "%7s %*s %*s %*s %63s", code, id) == 2 &&
            (!std::strcmp(code, "1") || !std::strcmp(code, "16") || !std::strcmp(code, "17")) && ident == id)
            return offset;
        offset += static_cast<long>(line.size()) + 1;
    }
    return -1;
}

void startHost() {
    static std::string root;
    if (root.empty()) {
        root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-apt";
        std::filesystem::create_directories(root);
    }
    xpsim::Options o;
    o.simRoot = root;
    std::string error;
    if (!xpsim::start(o, &error)) std::abort();
}

void readAirport(benchmark::State& state, const std::string& path, const std::string& ident) {
    const long offset = headerOffset(path, ident);
    if (offset < 0) {
        state.SkipWithError((ident + " not in " + path).c_str());
        return;
    }
    startHost();
    Parser model;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(model.readAptDat(ident, path, offset, 0.0f));
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const double warm = times[times.size() / 2];
    const double cold = coldrun::MedianMs({"read", path, ident, std::to_string(offset)}, 9);
    state.counters["nodes"] = static_cast<double>(model.puntiTaxi.size());
    state.counters["edges"] = static_cast<double>(model.taxiEdges.size());
    state.counters["warm_ms"] = warm;
    state.counters["cold_ms"] = cold;
    std::printf("readAptDat %s: warm median %.2f ms, cold median %.2f ms (LEBL, KORD, MMUN: limits 2.5 and 5)\n",
                ident.c_str(), warm, cold);
    xpsim::stop();
}

void BM_ReadAptDat_KSEA(benchmark::State& state) {
    readAirport(state, std::string(VORLANE_SAMPLE_SIM) + "/Global Scenery/Global Airports/Earth nav data/apt.dat",
                "KSEA");
}
BENCHMARK(BM_ReadAptDat_KSEA)->Unit(benchmark::kMillisecond);

void BM_ReadAptDat_Env(benchmark::State& state, const char* defaultIdent) {
    const char* path = std::getenv("VORLANE_BENCH_APT_DAT");
    if (path == nullptr) {
        state.SkipWithError("VORLANE_BENCH_APT_DAT not set");
        return;
    }
    const char* ident = std::getenv("VORLANE_BENCH_ICAO");
    readAirport(state, path, ident ? ident : defaultIdent);
}
BENCHMARK_CAPTURE(BM_ReadAptDat_Env, LEBL, "LEBL")->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_CAPTURE(BM_ReadAptDat_Env, KORD, "KORD")->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_CAPTURE(BM_ReadAptDat_Env, MMUN, "MMUN")->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

}  // namespace file_AptDatBench
