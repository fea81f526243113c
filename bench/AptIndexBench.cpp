// Indexing the whole real global apt.dat (34,074 airports, 106 MB): time against `wc -l`
// on the same file, and the index's heap use. Times are medians: warm, indexing again in
// this process, and cold, one indexing in a fresh process (as at the simulator's start),
// each beside the median of `wc -l` (its own fresh process) with the page cache warm.
//
// The data lies in shared/data/xplane-format beside the repository; the benchmark skips
// itself when it is not there.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ColdRun.h"
#include "airport/AptDatIndex.h"

namespace file_AptIndexBench {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kPackedAptDat = std::string(VORLANE_SAMPLE_SIM) + "/../../../shared/data/xplane-format/apt.dat.gz";

// The unpacked file, once per run, under the folders a real X-Plane 12 install has, so
// the stored paths are as long as in a real index. Empty when the data is missing.
struct TempRoot {
    std::string dir;
    ~TempRoot() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

const std::string& unpackedAptDat() {
    static TempRoot root;
    static std::string path;
    static bool tried = false;
    if (tried) return path;
    tried = true;
    if (!fs::exists(kPackedAptDat)) return path;
    root.dir = fs::temp_directory_path().string() + "/vorlane-bench-" + std::to_string(getpid());
    const std::string dir = root.dir + "/X-Plane 12/Global Scenery/Global Airports/Earth nav data";
    fs::create_directories(dir);
    const std::string out = dir + "/apt.dat";
    const std::string command = "gzip -dc '" + kPackedAptDat + "' > '" + out + "'";
    if (std::system(command.c_str()) != 0) return path;
    path = out;
    return path;
}

double secondsOf(const std::string& command) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median of several runs of `wc -l`, less the median cost of starting a program.
double wcSeconds(const std::string& path) {
    std::vector<double> wc, spawn;
    for (int i = 0; i < 9; ++i) {
        wc.push_back(secondsOf("wc -l '" + path + "' > /dev/null"));
        spawn.push_back(secondsOf("/bin/true > /dev/null"));
    }
    return std::max(median(wc) - median(spawn), 1e-6);
}

void BM_AptIndexWholeGlobalFile(benchmark::State& state) {
    const std::string& path = unpackedAptDat();
    if (path.empty()) {
        state.SkipWithError(("real apt.dat not found: " + kPackedAptDat).c_str());
        return;
    }
    // Warm the page cache, as for wc.
    secondsOf("cat '" + path + "' > /dev/null");
    const double wc = wcSeconds(path);

    std::vector<double> times;
    std::size_t airports = 0;
    for (auto _ : state) {
        std::map<std::string, VK::AptDatIndex::Entry> index;
        const auto start = Clock::now();
        VK::AptDatIndex::IndexSingle(path, index);
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        airports = index.size();
        benchmark::DoNotOptimize(index);
    }
    if (airports != 34074) state.SkipWithError(("unexpected airport count " + std::to_string(airports)).c_str());
    const double warm = median(times);
    const double cold = coldrun::MedianMs({"index", path}, 9) / 1e3;
    state.counters["airports"] = static_cast<double>(airports);
    state.counters["warm_ms"] = warm * 1e3;
    state.counters["cold_ms"] = cold * 1e3;
    state.counters["wc_ms"] = wc * 1e3;
    state.counters["cold_vs_wc"] = cold / wc;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(path)));
    std::printf("apt.dat index: warm %.1f ms, cold %.1f ms, wc -l %.1f ms; cold/wc %.2f (limit 2)\n", warm * 1e3,
                cold * 1e3, wc * 1e3, cold / wc);
}
BENCHMARK(BM_AptIndexWholeGlobalFile)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AptIndexMemory(benchmark::State& state) {
    const std::string& path = unpackedAptDat();
    if (path.empty()) {
        state.SkipWithError(("real apt.dat not found: " + kPackedAptDat).c_str());
        return;
    }
    double heapBytes = 0;
    double stringBytes = 0;
    std::size_t airports = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        auto* index = new std::map<std::string, VK::AptDatIndex::Entry>();
        VK::AptDatIndex::IndexSingle(path, *index);
        const std::size_t after = mallinfo2().uordblks;
        heapBytes = static_cast<double>(after - before);
        // What the entries hold: the node's own size estimate plus the idents' heap parts
        // (an entry's path is a number; the paths themselves are stored once per file).
        stringBytes = 0;
        for (const auto& [ident, entry] : *index) {
            (void)entry;
            stringBytes += sizeof(std::pair<const std::string, VK::AptDatIndex::Entry>) + 4 * sizeof(void*);
            if (ident.capacity() > 15) stringBytes += static_cast<double>(ident.capacity() + 1);
        }
        airports = index->size();
        delete index;
    }
    state.counters["airports"] = static_cast<double>(airports);
    state.counters["heap_MB"] = heapBytes / 1e6;
    state.counters["sum_of_sizes_MB"] = stringBytes / 1e6;
    std::printf("apt.dat index: %zu airports, heap %.2f MB (mallinfo2), %.2f MB by sizes (limit 10 MB)\n", airports,
                heapBytes / 1e6, stringBytes / 1e6);
}
BENCHMARK(BM_AptIndexMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

}  // namespace file_AptIndexBench
