// A scenery pack no real airport has: the sample's Seattle-Tacoma with a grid of taxi route
// nodes (rows 1201 and 1202, 10 m apart) joined to its own network's first node, as a hostile
// pack's extra rows would be. Used by the end-to-end tests and the benchmarks that read it.
#pragma once

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace hostilepack {

// The apt.dat text of that pack, read from the sample's global apt.dat at sampleAptDat: rows
// x columns grid nodes, the first 40 m north of the join. *farLat, *farLon (when given): the
// node at row farRow, last column. Empty when the sample's KSEA has no taxi route network.
inline std::string kseaGridAptDat(const std::string& sampleAptDat, int rows, int columns, int farRow = 0,
                                  double* farLat = nullptr, double* farLon = nullptr) {
    std::ifstream in(sampleAptDat);
    std::string line, block, join;
    bool inKsea = false;
    double lat0 = 0.0, lon0 = 0.0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool header = line.rfind("1 ", 0) == 0 || line.rfind("16 ", 0) == 0 || line.rfind("17 ", 0) == 0 ||
                            line.rfind("99", 0) == 0;
        if (header && inKsea) break;
        if (header && line.find(" KSEA ") != std::string::npos) inKsea = true;
        if (!inKsea) continue;
        block += line + "\n";
        char usage[16];
        int id = 0;
        if (join.empty() && std::sscanf(line.c_str(), "1201 %lf %lf %15s %d", &lat0, &lon0, usage, &id) == 4)
            join = std::to_string(id);
    }
    if (join.empty()) return "";
    const int first = 10000000;
    const double cosLat = std::cos(lat0 * 3.14159265358979 / 180.0);
    const auto latOf = [&](int r) { return lat0 + (40.0 + r * 10.0) / 111320.0; };
    const auto lonOf = [&](int c) { return lon0 + c * 10.0 / (111320.0 * cosLat); };
    if (farLat) *farLat = latOf(farRow);
    if (farLon) *farLon = lonOf(columns - 1);
    char row[160];
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            std::snprintf(row, sizeof row, "1201 %.8f %.8f both %d GRID\n", latOf(r), lonOf(c),
                          first + r * columns + c);
            block += row;
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int n = first + r * columns + c;
            if (c > 0) block += "1202 " + std::to_string(n - 1) + " " + std::to_string(n) + " twoway taxiway G\n";
            if (r > 0) block += "1202 " + std::to_string(n - columns) + " " + std::to_string(n) + " twoway taxiway G\n";
        }
    block += "1202 " + join + " " + std::to_string(first) + " twoway taxiway G\n";
    return "I\n1000 Version\n\n" + block + "99\n";
}

}  // namespace hostilepack
