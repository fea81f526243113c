// The ILS table: for every airport of the plugin's navdata/earth_nav.dat, its ILS and
// localizer-only approaches (rows 4 and 5), filled once at start-up. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ILSDat {
    std::string runway;  // runway designator, e.g. 16L
    float course = 0;    // localizer bearing, degrees, reduced modulo 360
    int type = 0;        // 4 ILS localizer, 5 localizer-only approach
    float lat = 0;       // antenna position, degrees
    float lon = 0;
    int frequency = 0;  // 10 kHz units: 11030 is 110.30 MHz
};

struct NavDat {
    std::vector<ILSDat> ils;  // in file order
};

// Airport ICAO code as written in the row (case-sensitive) -> its localizers. Looking an
// airport up by subscripting creates an empty entry, which means the same as none.
extern std::map<std::string, NavDat> ILSMap;

// Appends the rows 4 and 5 of an earth_nav.dat (the layout with the region code in field
// 10 before the runway) to ILSMap.
void parseSingleNavDat(std::string path);
