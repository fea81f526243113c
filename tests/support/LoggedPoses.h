// The aircraft positions the test build's Vorlane/test/log_aircraft command wrote to Log.txt.
#pragma once

#include <regex>
#include <string>
#include <vector>

namespace testsupport {

struct Pose {
    double lat, lon;
};

// Every position logged, in order.
inline std::vector<Pose> loggedPoses(const std::string& log) {
    static const std::regex line("Test build: aircraft paused=[01] lat=([-0-9.]+) lon=([-0-9.]+)");
    std::vector<Pose> out;
    for (std::sregex_iterator i(log.begin(), log.end(), line), end; i != end; ++i)
        out.push_back({std::stod((*i)[1]), std::stod((*i)[2])});
    return out;
}

}  // namespace testsupport
