// The simulator root a whole flight from a real airport flies in, cut by
// scripts/real-sim-root from the world's data (../shared/data/xplane-format beside the
// repository, or VORLANE_BENCH_WORLD) once per machine and kept in the temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchroot {

// The root's global apt.dat, as the plugin's airport index finds it there.
inline std::string globalAptDat(const std::string& root) {
    return root + "/Global Scenery/Global Airports/Earth nav data/apt.dat";
}

// The root for the airport; empty, with the reason, when it cannot be cut.
inline std::string realSimRoot(const std::string& ident, std::string* why) {
    const char* world = std::getenv("VORLANE_BENCH_WORLD");
    const std::string data = world ? world : std::string(VORLANE_SOURCE_DIR) + "/../shared/data/xplane-format";
    if (!std::filesystem::is_directory(data)) {
        *why = "no world data at " + data + " (VORLANE_BENCH_WORLD names it)";
        return "";
    }
    const std::string root = std::filesystem::temp_directory_path().string() + "/vorlane-bench-root-" + ident;
    if (std::filesystem::exists(globalAptDat(root))) return root;
    std::filesystem::remove_all(root);
    const std::string command = std::string("'") + VORLANE_SOURCE_DIR + "/scripts/real-sim-root' " + ident +
                                " --out '" + root + "' --data '" + data + "' >/dev/null";
    if (std::system(command.c_str()) != 0) {
        *why = "scripts/real-sim-root " + ident + " failed";
        return "";
    }
    return root;
}

}  // namespace benchroot
