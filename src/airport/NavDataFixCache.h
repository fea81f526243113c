// The navigation-data fix cache: the rows of the plugin's navdata/earth_fix.dat and
// navdata/earth_nav.dat indexed by identifier, so that the fixes of SID and STAR records,
// which name a fix only by identifier and ICAO region, can be placed.
//
// Both indexes are filled the first time a procedure search has fixes to place and are
// kept, unchanged, until the plugin is unloaded (the flight reset leaves them alone), so
// files changed while the plugin runs are not seen. Main thread only; the files can be
// read on a worker ahead of the search (NavDataFixCache_LoadInBackground).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "base/Pilot.h"

// One row of either file.
struct EarthFixEntry {
    float lat = 0.0f;  // degrees, north positive
    float lon = 0.0f;  // degrees, east positive
    // earth_fix.dat: the terminal area (ICAO ident of the fix's airport, or "ENRT"), empty
    // when the row has only three words. earth_nav.dat: the whole row as read.
    std::string detail;
    // The row's ICAO region code (earth_fix.dat word 5; earth_nav.dat word 10 in the 1100
    // layout); empty when the row has none.
    std::string region;
};

using EarthFixIndex = std::unordered_map<std::string, std::vector<EarthFixEntry>>;

// Identifier (exact, case-sensitive) -> its rows in file order.
extern EarthFixIndex EarthFixCache;
extern EarthFixIndex EarthNavCache;
// Set by the first EnsureNavDataCacheLoaded, whatever the outcome; never cleared.
extern bool navDataCacheLoaded;

// <system path>Resources/plugins/Vorlane/navdata/ with the host's separators.
std::string NavData_FolderPath();

// Reads both files into the indexes once per plugin load. A file that cannot be opened is
// reported once in the error log ("Failed to open earth_fix.dat at <path>") and leaves its
// index empty; the load is not tried again.
void EnsureNavDataCacheLoaded();

// Reads both files on a worker into indexes of its own, which become the cache when a
// frame drains the worker (with the load's log lines), so that the search that needs them
// does not read them on the frame. Nothing when the cache is loaded or a load is under
// way. A load on the main thread that comes first wins: the worker's indexes are dropped.
void NavDataFixCache_LoadInBackground();
// Whether a load handed to the worker waits for its result (false once the worker was
// stopped, which drops it).
bool NavDataFixCache_Loading();
// For tests and tools: waits until the worker has finished the load (its result lands at
// the next drain) or limitMs have passed; true when it has.
bool NavDataFixCache_WaitLoad(long limitMs);

// Places one procedure fix from the indexes: writes fix.lat / fix.lon, or leaves them
// unchanged when nothing is found. The fix identifier is fix.procText3; airportIcao is the
// procedure's airport, regionCode the fix's ICAO region from the procedure record (may be
// empty). In order, while the latitude is still exactly 0:
//   1. earth_fix.dat rows of the identifier whose terminal area is the airport, else whose
//      region is regionCode; a single row of the identifier is taken even when neither
//      matches;
//   2. for identifiers of at most three characters, earth_nav.dat rows whose region is
//      regionCode (every row when regionCode is empty);
//   3. any earth_fix.dat row of the identifier.
// Wherever several rows qualify, the one nearest the airport is taken (the first in file
// order when the airport's position is unknown).
void LocateProcedureFix(pilot::sidFix& fix, const std::string& airportIcao, const std::string& regionCode);

// Forgets both indexes, the loaded flag and a load under way (its result is dropped), so
// that the next EnsureNavDataCacheLoaded reads the files again. The plugin never calls it; tests do, between simulated
// installations.
void NavDataFixCache_Forget();
