// The airway graph's load with one of its three files taken from the input and the other
// two small and well-formed, so that rows of the fuzzed file meet real keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "base/DeveloperMode.h"
#include "flightplan/AirwayGraph.h"

namespace fuzz {

inline void LoadAirwayGraphWith(const char* fuzzedName, const uint8_t* data, std::size_t size) {
    developerDEBUG = true;
    const std::string folder = SimRoot() + "airways/";
    const std::string fixed[3][2] = {
        {"earth_fix.dat", "I\n1101 Version\n\n47.0 -122.0 ALPHA ENRT K1\n47.5 -122.0 BRAVO ENRT K1\n99\n"},
        {"earth_nav.dat", "I\n1100 Version\n\n3 47.4 -121.5 0 11680 130 0.0 SEA ENRT K1 SEATTLE VORTAC\n99\n"},
        {"earth_awy.dat",
         "I\n1100 Version\n\nALPHA K1 11 BRAVO K1 11 N 1 010 180 V1\n"
         "SEA K1 3 ALPHA K1 11 B 1 010 180 V2\n99\n"},
    };
    for (const auto& file : fixed)
        if (file[0] != fuzzedName)
            WriteInput("airways/" + file[0], reinterpret_cast<const uint8_t*>(file[1].data()), file[1].size());
    WriteInput(std::string("airways/") + fuzzedName, data, size);
    AirwayGraph_Forget();
    LoadAirwayGraphFrom(folder);
    // Every node found in a radius and a search across the graph stay within it.
    const std::vector<int> near = AirwayGraph_NodesInRadius(47.0, -122.0, 80.0);
    DijkstraAirway(47.0, -122.0, 47.5, -122.0, near, near);
    AirwayGraph_Forget();
}

}  // namespace fuzz
