// Reading one airport with Parser::readAptDat: KSEA of the sample sim, the largest
// airport with a taxi route network (235 network nodes, 726 linear features), and, when
// VORLANE_BENCH_APT_DAT names an uncompressed apt.dat, LEBL from it (about 6,000 fallback
// nodes; VORLANE_BENCH_ICAO picks another airport).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "XPLMUtilities.h"
#include "airport/Parser.h"
#include "xpsim/Host.h"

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
    for (auto _ : state) benchmark::DoNotOptimize(model.readAptDat(ident, path, offset, 0.0f));
    state.counters["nodes"] = static_cast<double>(model.puntiTaxi.size());
    state.counters["edges"] = static_cast<double>(model.taxiEdges.size());
    xpsim::stop();
}

void BM_ReadAptDat_KSEA(benchmark::State& state) {
    readAirport(state, std::string(VORLANE_SAMPLE_SIM) + "/Global Scenery/Global Airports/Earth nav data/apt.dat",
                "KSEA");
}
BENCHMARK(BM_ReadAptDat_KSEA)->Unit(benchmark::kMillisecond);

void BM_ReadAptDat_Env(benchmark::State& state) {
    const char* path = std::getenv("VORLANE_BENCH_APT_DAT");
    if (path == nullptr) {
        state.SkipWithError("VORLANE_BENCH_APT_DAT not set");
        return;
    }
    const char* ident = std::getenv("VORLANE_BENCH_ICAO");
    readAirport(state, path, ident ? ident : "LEBL");
}
BENCHMARK(BM_ReadAptDat_Env)->Unit(benchmark::kMillisecond);

}  // namespace
