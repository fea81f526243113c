// The benchmark program's entry: a cold run when asked (ColdRun.h), else the benchmarks.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ColdRun.h"
#include "DeparturesRun.h"
#include "FrequenciesRun.h"
#include "ModelsRun.h"
#include "airport/AptDatIndex.h"
#include "base/AirportModel.h"
#include "flightplan/AirwayGraph.h"
#include "xpsim/Host.h"

extern char** environ;

namespace coldrun {

double MedianMs(const std::vector<std::string>& args, int runs) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        std::vector<std::string> all = {"/proc/self/exe", "--cold"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        std::string out;
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
        close(pipeFds[0]);
        int status = 0;
        if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
        const std::size_t at = out.rfind("cold_ms=");
        if (at == std::string::npos) return -1;
        times.push_back(std::atof(out.c_str() + at + 8));
    }
    if (times.empty()) return -1;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool RunIfAsked(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "--cold") != 0) return false;
    using Clock = std::chrono::steady_clock;
    const std::string kind = argv[2];
    double ms = -1;
    if (kind == "read" && argc == 6) {  // --cold read PATH IDENT OFFSET
        const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-cold";
        std::filesystem::create_directories(root);
        xpsim::Options o;
        o.simRoot = root;
        std::string error;
        if (!xpsim::start(o, &error)) return std::exit(2), true;
        Parser model;
        const auto start = Clock::now();
        const int found = model.readAptDat(argv[4], argv[3], std::atol(argv[5]), 0.0f);
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!found) std::exit(3);
    } else if (kind == "airways" && argc == 4) {  // --cold airways NAVDATA_FOLDER/
        const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-cold";
        std::filesystem::create_directories(root);
        xpsim::Options o;
        o.simRoot = root;
        std::string error;
        if (!xpsim::start(o, &error)) return std::exit(2), true;
        const auto start = Clock::now();
        LoadAirwayGraphFrom(argv[3]);
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (airwayGraph.ids.empty()) std::exit(3);
    } else if (kind == "index" && argc == 4) {  // --cold index PATH
        std::map<std::string, VK::AptDatIndex::Entry> index;
        const auto start = Clock::now();
        VK::AptDatIndex::IndexSingle(argv[3], index);
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (index.empty()) std::exit(3);
    } else {
        std::exit(2);
    }
    std::printf("\ncold_ms=%.4f\n", ms);
    std::exit(0);
}

}  // namespace coldrun

int main(int argc, char** argv) {
    if (coldrun::RunIfAsked(argc, argv)) return 0;
    if (modelsrun::RunIfAsked(argc, argv)) return 0;
    if (departuresrun::RunIfAsked(argc, argv)) return 0;
    if (frequenciesrun::RunIfAsked(argc, argv)) return 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
