// The airport index: for every airport ident of the simulator's scenery, the apt.dat file
// that describes it and the byte offset of its header row, so that one airport can be
// read later (Parser::readAptDat) without scanning the scenery again.
//
// Filled once at plugin start (Utils_readAllAptDat) from the global apt.dat and then
// from every custom scenery pack; a later write for the same ident replaces an earlier
// one, so packs override the global file, and the packs are indexed in the simulator's
// scenery priority (SceneryPacks.h) so that the pack the simulator shows wins. Main
// thread only.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace VK {
namespace AptDatIndex {

// The path of an indexed apt.dat, held as a small number: the index has one entry per
// airport and only a few hundred files, so the entries of one file share one copy of
// its path. Converts to the path (a const std::string&) wherever one is wanted. The
// paths live until the library is unloaded. Default: the empty path.
class FilePath {
public:
    FilePath() = default;
    FilePath(const std::string& path);                           // NOLINT: a path is given wherever one is wanted
    FilePath(const char* path) : FilePath(std::string(path)) {}  // NOLINT

    const std::string& str() const;
    operator const std::string&() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    bool empty() const { return id_ == 0; }

    friend bool operator==(const FilePath& a, const FilePath& b) { return a.id_ == b.id_; }
    friend bool operator!=(const FilePath& a, const FilePath& b) { return a.id_ != b.id_; }
    friend bool operator==(const FilePath& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const std::string& a, const FilePath& b) { return a == b.str(); }
    friend bool operator!=(const FilePath& a, const std::string& b) { return a.str() != b; }
    friend bool operator!=(const std::string& a, const FilePath& b) { return a != b.str(); }
    friend bool operator==(const FilePath& a, const char* b) { return a.str() == b; }
    friend bool operator!=(const FilePath& a, const char* b) { return a.str() != b; }

private:
    std::uint32_t id_ = 0;  // 0: the empty path
};

std::ostream& operator<<(std::ostream& out, const FilePath& path);

struct Entry {
    FilePath path;    // the apt.dat as it was opened; empty: the ident is not indexed
    long offset = 0;  // byte offset of the first character of the header row (1, 16, 17)
};

// Indexes one apt.dat into `index`: every airport header row (1, 16, 17) under its ident
// (field 5), and every 1302 "icao_code" row under its code, pointing at the header most
// recently indexed in this file. Existing entries are replaced.
void IndexSingle(const std::string& path, std::map<std::string, Entry>& index);

// Rows are found with the widest vector compares the processor has; true selects the
// 16-byte ones every x86-64 processor has instead (for tests: both give the same index).
void UseBaselineScan(bool baseline);

// What one indexed airport offers a landing aircraft, read from its apt.dat entry: the
// kind of its header row (1 land airport, 16 seaplane base, 17 heliport) and its land
// runways (row 100), each with its surface code and the length between its two ends.
struct LandRunway {
    int surface = 0;       // apt.dat surface code: 1 asphalt, 2 concrete, 3 turf, 13 water, ...
    double lengthM = 0.0;  // metres, threshold to threshold
};
struct AirportRunways {
    int kind = 0;  // header row code; 0 when the entry could not be read
    std::vector<LandRunway> runways;
};

// Reads the header and the runway rows of the airport whose header row begins at the
// entry's offset, up to the next airport header. False (kind 0) when the file cannot be
// read or no airport header lies at the offset.
bool ReadAirportRunways(const Entry& entry, AirportRunways& out);

// A surface an airliner lands on: asphalt and concrete in every shade the file formats
// know, and the transparent surface of raised or painted runways.
bool HardSurface(int surface);

}  // namespace AptDatIndex
}  // namespace VK

// Airport ident (case-sensitive) -> where its description begins.
extern std::map<std::string, VK::AptDatIndex::Entry> IcaoMap;

// AIRAC cycle texts of the plugin's navdata/earth_nav.dat and earth_fix.dat; empty when
// the file is missing.
extern std::string earthNavDatVersion;
extern std::string earthFixDatVersion;

// Start-up load: indexes the global apt.dat (its location depends on fDV_XPlaneVersion)
// and every custom scenery pack's apt.dat into IcaoMap, reads the two navdata versions
// and fills the ILS table (ILSMap) from the plugin's earth_nav.dat.
void Utils_readAllAptDat();

// The names in one folder as the host lists them (unsorted; "." and ".." are not listed
// by the host). Pages through the host's listing, so any number of names is returned.
std::vector<std::string> getDirContent(std::string folder);

// IndexSingle into IcaoMap.
void parseSingleAptDat(std::string path);
