// The navigation database and the FMS (XPLMNavigation).
//
// Database, read once by start() from the sim root:
//   Resources/default data/earth_nav.dat   navaids, nav.dat layout 810 (rows of the 1100 layout,
//                                          with terminal area and region, are read too)
//   Resources/default data/earth_fix.dat   fixes, "lat lon ident" (layout 600; later columns ignored)
//   the global apt.dat                     X-Plane 12: Global Scenery/Global Airports/Earth nav data/
//                                          X-Plane 11: Resources/default scenery/default apt dat/Earth nav data/
//   Custom Scenery/<pack>/Earth nav data/apt.dat, for every pack folder, from the lowest scenery
//   priority to the highest: Custom Scenery/scenery_packs.ini ranks the packs it names by its
//   lines (earlier lines win; SCENERY_PACK_DISABLED packs are not read) below the packs it does
//   not name, which the simulator puts on top; without the file, byte-wise name order.
// An airport read later replaces an earlier one with the same ident (in place, keeping its ref),
// so a custom pack overrides the global airport, and of two packs the higher-priority one wins.
//
// apt.dat headers carry no position. An airport's position is, in this order of preference:
//   1. its "1302 datum_lat" and "1302 datum_lon" rows (both needed);
//   2. the midpoint of its first land runway (row 100: the two ends' lat/lon);
//   3. the centre of its first runway row of the old 810 layout (row 10, not a taxiway "xxx");
//   4. the midpoint of its first water runway (101) or the centre of its first helipad (102),
//      whichever comes first in the file.
// An airport with none of these is skipped with a log line. Heights are metres MSL: apt.dat and
// nav.dat give feet.
//
// NavRefs index one array sorted by type bit, so the navaids of one type are contiguous, in the
// order Airport, NDB, VOR, ILS, Localizer, GlideSlope, Outer, Middle and Inner marker, Fix, DME;
// within a type, file order. Per type:
//   frequency  NDB in kHz, VOR/ILS/LOC/GS/DME in MHz x 100 as in the file; 0 for the others
//   heading    VOR: the slaved variation; ILS, LOC and GS: the localizer course (true; the
//              glideslope's angle is dropped); NDB and markers: the file's value; 0 otherwise
//   name       airports: the header's name; NDB, VOR, DME: the name text; ILS, LOC, GS and
//              markers: airport, runway and name text, e.g. "KSEA 16C ILS-cat-III"; fixes: the ident
// FindFirst/FindLastNavAidOfType take one type bit; any other value finds nothing. GetNavAidInfo
// of a ref that does not exist reports type Unknown and empty texts.
//
// Rows that cannot be read (too few fields, a field that is not a number, a position off the
// globe) are skipped, each with a log line naming the file and line; after the first 20 of one
// file only their number is logged. A missing file is logged and leaves its part empty.
//
// FMS: the legacy single flight plan of at most 100 entries, zero-based and contiguous.
//   - SetFMSEntryInfo(i, ref, alt) and SetFMSEntryLatLon(i, lat, lon, alt) replace entry i when
//     i < count and append when i == count. Any other index (negative, beyond the end, 100 or
//     more) is ignored with a log line, as is a ref that is not an airport, NDB, VOR or fix.
//   - A navaid entry takes the navaid's type, ID and position when it is set; its ref is reported
//     at once (X-Plane may report -1 for about a second after a change).
//   - A LatLon entry has type xplm_Nav_LatLon, ref -1 and an ID of the form "+47.450_-122.310".
//     A position off the globe is ignored with a log line.
//   - ClearFMSEntry(i) with 0 <= i < count removes entry i; the later entries move down by one.
//     Any other index is ignored with a log line.
//   - The displayed and destination indices start at 0. Setting one accepts 0..count-1 (and 0 on
//     an empty plan); other values are ignored with a log line. After a clear each index that is
//     now past the end is clamped to the last entry (0 on an empty plan); indices are not shifted.
//   - GetFMSEntryInfo outside 0..count-1 reports an empty entry: type Unknown, ID "", ref -1,
//     altitude 0, position 0/0.
// Log lines about a plugin's misuse are limited to the first 20 of each kind per start().
#include "Internal.h"

#include "XPLMNavigation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xpsim {

namespace {

constexpr int kTypeBits = 13;  // xplm_Nav_Unknown+1 .. xplm_Nav_TACAN
constexpr int kMaxIdChars = 31;
constexpr int kMaxNameChars = 255;
constexpr int kMaxFmsEntries = 100;
constexpr int kMaxBadRowsListed = 20;
constexpr int kMaxMisuseLogged = 20;
constexpr double kFeetToMetres = 0.3048;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

struct NavAid {
    XPLMNavType type = xplm_Nav_Unknown;
    int frequency = 0;
    double lat = 0, lon = 0;
    float heightM = 0;
    float heading = 0;
    double ux = 0, uy = 0, uz = 0;  // unit vector of the position, for nearest searches
    char id[kMaxIdChars + 1] = {};
    std::string name;
    bool heliport = false;  // an airport read from a heliport header (apt.dat row 17)
};

struct FmsEntry {
    XPLMNavType type = xplm_Nav_Unknown;
    std::string id;
    XPLMNavRef ref = XPLM_NAV_NOT_FOUND;
    int altitude = 0;
    float lat = 0, lon = 0;
};

enum Misuse { kBadNavRef, kBadFmsIndex, kBadFmsRef, kBadFmsRead, kBadFmsPosition, kMisuseKinds };

struct NavState {
    std::vector<NavAid> aids;
    std::array<int, kTypeBits> typeBegin{}, typeEnd{};  // [begin, end) per type bit
    std::vector<FmsEntry> fms;
    int displayed = 0, destination = 0;
    // How the FMS flies to the destination entry: the leg from the entry before it, or
    // straight from where the aircraft was when a direct-to was asked for.
    bool direct = false;
    double directFromLat = 0, directFromLon = 0;
    std::array<int, kMisuseKinds> misuseCount{};
};

NavState& nav() {
    static NavState s;
    return s;
}

// Logs a plugin's misuse of the API: the first few of each kind, then one note.
void misusef(Misuse kind, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void misusef(Misuse kind, const char* fmt, ...) {
    int& count = nav().misuseCount[kind];
    if (++count > kMaxMisuseLogged) return;
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    hostLogf("%s%s", buf, count == kMaxMisuseLogged ? " (further messages of this kind are not logged)" : "");
}

const char* typeName(XPLMNavType type) {
    switch (type) {
        case xplm_Nav_Airport:
            return "airport";
        case xplm_Nav_NDB:
            return "NDB";
        case xplm_Nav_VOR:
            return "VOR";
        case xplm_Nav_ILS:
            return "ILS";
        case xplm_Nav_Localizer:
            return "localizer";
        case xplm_Nav_GlideSlope:
            return "glideslope";
        case xplm_Nav_OuterMarker:
            return "outer marker";
        case xplm_Nav_MiddleMarker:
            return "middle marker";
        case xplm_Nav_InnerMarker:
            return "inner marker";
        case xplm_Nav_Fix:
            return "fix";
        case xplm_Nav_DME:
            return "DME";
        case xplm_Nav_LatLon:
            return "lat/lon";
        case xplm_Nav_TACAN:
            return "TACAN";
        default:
            return "unknown";
    }
}

int typeBit(XPLMNavType type) {
    for (int b = 0; b < kTypeBits; ++b)
        if (type == (1 << b)) return b;
    return -1;
}

void setPosition(NavAid* a, double lat, double lon) {
    a->lat = lat;
    a->lon = lon;
    const double la = lat * kDegToRad, lo = lon * kDegToRad;
    a->ux = std::cos(la) * std::cos(lo);
    a->uy = std::cos(la) * std::sin(lo);
    a->uz = std::sin(la);
}

void setId(NavAid* a, std::string_view id) {
    const size_t n = std::min(id.size(), static_cast<size_t>(kMaxIdChars));
    std::memcpy(a->id, id.data(), n);
    a->id[n] = '\0';
}

// --- reading text files ----------------------------------------------------------------

// One line at a time, without its line end (LF or CR LF), of any length.
class LineReader {
public:
    explicit LineReader(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
    ~LineReader() {
        if (file_) std::fclose(file_);
        std::free(buf_);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool ok() const { return file_ != nullptr; }
    long lineNumber() const { return lineNumber_; }

    bool next(std::string_view* line) {
        ssize_t n = ::getline(&buf_, &cap_, file_);
        if (n < 0) return false;
        ++lineNumber_;
        while (n > 0 && (buf_[n - 1] == '\n' || buf_[n - 1] == '\r')) --n;
        *line = std::string_view(buf_, static_cast<size_t>(n));
        return true;
    }

private:
    FILE* file_;
    char* buf_ = nullptr;
    size_t cap_ = 0;
    long lineNumber_ = 0;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The words of a text joined by single blanks.
std::string collapseBlanks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : trim(s)) {
        if (isBlank(c)) {
            if (out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The blank-separated fields of a line; the first kMax are kept, which is all any row needs.
struct Fields {
    static constexpr int kMax = 24;
    std::array<std::string_view, kMax> f;
    int count = 0;
    std::string_view line;

    explicit Fields(std::string_view text) : line(text) {
        size_t i = 0;
        while (count < kMax) {
            while (i < text.size() && isBlank(text[i])) ++i;
            if (i >= text.size()) break;
            const size_t start = i;
            while (i < text.size() && !isBlank(text[i])) ++i;
            f[count++] = text.substr(start, i - start);
        }
    }
    // Field i and the ones after it, joined by single blanks (a name of several words).
    std::string rest(int i) const {
        if (i >= count) return {};
        return collapseBlanks(line.substr(static_cast<size_t>(f[i].data() - line.data())));
    }
};

bool parseDouble(std::string_view s, double* out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool parseInt(std::string_view s, int* out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    *out = v;
    return true;
}

bool parseLatLon(std::string_view latText, std::string_view lonText, double* lat, double* lon) {
    return parseDouble(latText, lat) && parseDouble(lonText, lon) && *lat >= -90.0 && *lat <= 90.0 && *lon >= -180.0 &&
           *lon <= 180.0;
}

// Reports the unreadable rows of one file: the first ones by line, then only their number.
class BadRows {
public:
    explicit BadRows(std::string label) : label_(std::move(label)) {}
    ~BadRows() {
        if (count_ > kMaxBadRowsListed)
            hostLogf("%s: %d more unreadable rows skipped", label_.c_str(), count_ - kMaxBadRowsListed);
    }
    BadRows(const BadRows&) = delete;
    BadRows& operator=(const BadRows&) = delete;

    void report(long line, const char* what) {
        if (++count_ <= kMaxBadRowsListed) hostLogf("%s line %ld: %s, skipped", label_.c_str(), line, what);
    }

private:
    std::string label_;
    int count_ = 0;
};

// The "I" or "A" line that opens every X-Plane data file, and the "<n> Version ..." line.
// Returns true when the line was one of them (and should not be read as a row).
bool headerLine(const Fields& row, long lineNumber, const std::string& label, int* version) {
    if (lineNumber == 1 && row.count == 1 && (row.f[0] == "I" || row.f[0] == "A")) return true;
    if (row.count >= 2 && row.f[1] == "Version") {
        if (!parseInt(row.f[0], version)) *version = 0;
        return true;
    }
    if (lineNumber == 1 && row.count > 0)
        hostLogf("%s: the first line is not \"I\" or \"A\"; reading the file anyway", label.c_str());
    return false;
}

// --- earth_nav.dat --------------------------------------------------------------------------

XPLMNavType navTypeForRow(int code) {
    switch (code) {
        case 2:
            return xplm_Nav_NDB;
        case 3:
            return xplm_Nav_VOR;
        case 4:
            return xplm_Nav_ILS;
        case 5:
            return xplm_Nav_Localizer;
        case 6:
            return xplm_Nav_GlideSlope;
        case 7:
            return xplm_Nav_OuterMarker;
        case 8:
            return xplm_Nav_MiddleMarker;
        case 9:
            return xplm_Nav_InnerMarker;
        case 12:
        case 13:
            return xplm_Nav_DME;
        default:
            return xplm_Nav_Unknown;
    }
}

bool isLandingAid(XPLMNavType t) {
    return t == xplm_Nav_ILS || t == xplm_Nav_Localizer || t == xplm_Nav_GlideSlope || t == xplm_Nav_OuterMarker ||
           t == xplm_Nav_MiddleMarker || t == xplm_Nav_InnerMarker;
}

// Row layout (fields from 0): code lat lon elevation_ft frequency range heading ident, then
//   810, NDB/VOR/DME:     name...
//   810, ILS to markers:  airport runway name...
//   1100, NDB/VOR/DME:    terminal_area region name...
//   1100, ILS to markers: airport region runway name...
void readNavDat(const std::string& root, std::vector<NavAid>* out) {
    const std::string label = "Resources/default data/earth_nav.dat";
    LineReader in(root + label);
    if (!in.ok()) {
        hostLogf("navigation: no %s; the database has no navaids", label.c_str());
        return;
    }
    BadRows bad(label);
    int version = 810;
    long unknownRows = 0;
    std::string_view line;
    while (in.next(&line)) {
        const Fields row(line);
        if (headerLine(row, in.lineNumber(), label, &version) || row.count == 0) continue;
        int code = 0;
        if (!parseInt(row.f[0], &code)) {
            bad.report(in.lineNumber(), "row code is not a number");
            continue;
        }
        if (code == 99) break;
        const XPLMNavType type = navTypeForRow(code);
        if (type == xplm_Nav_Unknown) {
            ++unknownRows;
            continue;
        }
        const bool newer = version >= 1100;
        const bool landing = isLandingAid(type);
        const int needed = landing ? (newer ? 11 : 10) : (newer ? 10 : 8);
        if (row.count < needed) {
            bad.report(in.lineNumber(), "too few fields");
            continue;
        }
        NavAid a;
        a.type = type;
        double lat, lon, elevation, frequency, heading;
        if (!parseLatLon(row.f[1], row.f[2], &lat, &lon)) {
            bad.report(in.lineNumber(), "latitude or longitude is not a valid number");
            continue;
        }
        if (!parseDouble(row.f[3], &elevation) || !parseDouble(row.f[4], &frequency) ||
            !parseDouble(row.f[6], &heading)) {
            bad.report(in.lineNumber(), "elevation, frequency or heading is not a number");
            continue;
        }
        setPosition(&a, lat, lon);
        a.heightM = static_cast<float>(elevation * kFeetToMetres);
        a.frequency = static_cast<int>(std::lround(frequency));
        switch (type) {
            case xplm_Nav_VOR:
            case xplm_Nav_NDB:
            case xplm_Nav_OuterMarker:
            case xplm_Nav_MiddleMarker:
            case xplm_Nav_InnerMarker:
                a.heading = static_cast<float>(heading);
                break;
            case xplm_Nav_ILS:
            case xplm_Nav_Localizer:
                a.heading = static_cast<float>(std::fmod(heading, 360.0));
                break;
            case xplm_Nav_GlideSlope:  // angle x 100000 + course
                a.heading = static_cast<float>(std::fmod(std::fmod(heading, 1000.0), 360.0));
                break;
            default:
                a.heading = 0;
                break;
        }
        if (row.f[7].size() > static_cast<size_t>(kMaxIdChars))
            bad.report(in.lineNumber(), "ident longer than 31 characters");
        else
            setId(&a, row.f[7]);
        if (a.id[0] == '\0') continue;
        if (!newer)
            a.name = row.rest(8);
        else if (landing)
            a.name = std::string(row.f[8]) + " " + row.rest(10);
        else
            a.name = row.rest(10);
        out->push_back(std::move(a));
    }
    if (unknownRows > 0) hostLogf("%s: %ld rows of other types ignored", label.c_str(), unknownRows);
}

// --- earth_fix.dat --------------------------------------------------------------------------

void readFixDat(const std::string& root, std::vector<NavAid>* out) {
    const std::string label = "Resources/default data/earth_fix.dat";
    LineReader in(root + label);
    if (!in.ok()) {
        hostLogf("navigation: no %s; the database has no fixes", label.c_str());
        return;
    }
    BadRows bad(label);
    int version = 600;
    std::string_view line;
    while (in.next(&line)) {
        const Fields row(line);
        if (headerLine(row, in.lineNumber(), label, &version) || row.count == 0) continue;
        if (row.count == 1 && row.f[0] == "99") break;
        if (row.count < 3) {
            bad.report(in.lineNumber(), "too few fields");
            continue;
        }
        double lat, lon;
        if (!parseLatLon(row.f[0], row.f[1], &lat, &lon)) {
            bad.report(in.lineNumber(), "latitude or longitude is not a valid number");
            continue;
        }
        if (row.f[2].size() > static_cast<size_t>(kMaxIdChars)) {
            bad.report(in.lineNumber(), "ident longer than 31 characters");
            continue;
        }
        NavAid a;
        a.type = xplm_Nav_Fix;
        setPosition(&a, lat, lon);
        setId(&a, row.f[2]);
        a.name = a.id;
        out->push_back(std::move(a));
    }
}

// --- apt.dat --------------------------------------------------------------------------------

struct Airports {
    std::vector<NavAid> list;
    std::unordered_map<std::string, size_t> byIdent;
};

// What one airport block has shown so far.
struct AirportBlock {
    bool open = false;
    long headerLine = 0;
    NavAid airport;
    bool hasDatumLat = false, hasDatumLon = false;
    double datumLat = 0, datumLon = 0;
    bool hasLand = false, hasLegacy = false, hasWaterOrHeli = false;
    double landLat = 0, landLon = 0, legacyLat = 0, legacyLon = 0, otherLat = 0, otherLon = 0;
};

// Starts with the row code's digits; every other row of apt.dat is skipped before splitting.
bool wantedAptRow(std::string_view line, int* code) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    int v = 0, digits = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 6; ++i, ++digits)
        v = v * 10 + (line[i] - '0');
    if (digits == 0 || (i < line.size() && !isBlank(line[i]))) return false;
    *code = v;
    return v == 1 || v == 16 || v == 17 || v == 100 || v == 101 || v == 102 || v == 10 || v == 1302 || v == 99;
}

class AptDatReader {
public:
    AptDatReader(std::string label, Airports* airports) : label_(std::move(label)), airports_(airports), bad_(label_) {}

    void read(const std::string& path) {
        LineReader in(path);
        if (!in.ok()) {
            hostLogf("navigation: cannot open %s", label_.c_str());
            return;
        }
        int version = 0;
        std::string_view line;
        while (in.next(&line)) {
            int code = 0;
            if (in.lineNumber() <= 3) {
                const Fields row(line);
                if (headerLine(row, in.lineNumber(), label_, &version)) continue;
            }
            if (!wantedAptRow(line, &code)) continue;
            if (code == 99) break;
            const Fields row(line);
            row_(code, row, in.lineNumber());
        }
        finish();
        hostLogf("navigation: %s: %d airports read, %d of them replacing earlier ones", label_.c_str(),
                 added_ + replaced_, replaced_);
    }

private:
    void row_(int code, const Fields& row, long lineNumber) {
        if (code == 1 || code == 16 || code == 17) {
            finish();
            header(row, lineNumber);
            block_.airport.heliport = code == 17;
            return;
        }
        if (!block_.open) return;
        double lat, lon;
        switch (code) {
            case 100:  // width surface shoulder smoothness centre edge signs, then per end: id lat lon ...
                if (block_.hasLand) return;
                if (row.count < 20) return bad_.report(lineNumber, "runway row 100 has too few fields");
                if (!midpoint(row, 9, 10, 18, 19, &lat, &lon))
                    return bad_.report(lineNumber, "runway row 100 has no valid end positions");
                setCandidate(&block_.hasLand, &block_.landLat, &block_.landLon, lat, lon);
                return;
            case 10:  // lat lon id heading ... (810 layout; id "xxx" is a taxiway)
                if (block_.hasLegacy || row.count < 4 || row.f[3] == "xxx") return;
                if (!parseLatLon(row.f[1], row.f[2], &lat, &lon))
                    return bad_.report(lineNumber, "runway row 10 has no valid position");
                setCandidate(&block_.hasLegacy, &block_.legacyLat, &block_.legacyLon, lat, lon);
                return;
            case 101:  // width buoys id lat lon id lat lon
                if (block_.hasWaterOrHeli) return;
                if (row.count < 9) return bad_.report(lineNumber, "water runway row 101 has too few fields");
                if (!midpoint(row, 4, 5, 7, 8, &lat, &lon))
                    return bad_.report(lineNumber, "water runway row 101 has no valid end positions");
                setCandidate(&block_.hasWaterOrHeli, &block_.otherLat, &block_.otherLon, lat, lon);
                return;
            case 102:  // id lat lon ...
                if (block_.hasWaterOrHeli) return;
                if (row.count < 4) return bad_.report(lineNumber, "helipad row 102 has too few fields");
                if (!parseLatLon(row.f[2], row.f[3], &lat, &lon))
                    return bad_.report(lineNumber, "helipad row 102 has no valid position");
                setCandidate(&block_.hasWaterOrHeli, &block_.otherLat, &block_.otherLon, lat, lon);
                return;
            case 1302: {  // key value
                if (row.count < 3) return;
                const bool isLat = row.f[1] == "datum_lat", isLon = row.f[1] == "datum_lon";
                if (!isLat && !isLon) return;
                double v;
                if (!parseDouble(row.f[2], &v) || (isLat ? std::fabs(v) > 90.0 : std::fabs(v) > 180.0))
                    return bad_.report(lineNumber, "datum row 1302 has no valid value");
                if (isLat) {
                    block_.hasDatumLat = true;
                    block_.datumLat = v;
                } else {
                    block_.hasDatumLon = true;
                    block_.datumLon = v;
                }
                return;
            }
            default:
                return;
        }
    }

    static void setCandidate(bool* has, double* lat, double* lon, double latValue, double lonValue) {
        *has = true;
        *lat = latValue;
        *lon = lonValue;
    }

    static bool midpoint(const Fields& row, int lat1, int lon1, int lat2, int lon2, double* lat, double* lon) {
        double a, b, c, d;
        if (!parseLatLon(row.f[lat1], row.f[lon1], &a, &b) || !parseLatLon(row.f[lat2], row.f[lon2], &c, &d))
            return false;
        *lat = (a + c) / 2.0;
        *lon = (b + d) / 2.0;
        return true;
    }

    // Header: code elevation_ft deprecated deprecated ident name...
    void header(const Fields& row, long lineNumber) {
        block_ = AirportBlock{};
        if (row.count < 5) return bad_.report(lineNumber, "airport header has too few fields");
        double elevationFt;
        if (!parseDouble(row.f[1], &elevationFt)) return bad_.report(lineNumber, "airport elevation is not a number");
        if (row.f[4].size() > static_cast<size_t>(kMaxIdChars))
            return bad_.report(lineNumber, "airport ident longer than 31 characters");
        block_.open = true;
        block_.headerLine = lineNumber;
        block_.airport.type = xplm_Nav_Airport;
        block_.airport.heightM = static_cast<float>(elevationFt * kFeetToMetres);
        setId(&block_.airport, row.f[4]);
        block_.airport.name = row.rest(5);
    }

    void finish() {
        if (!block_.open) return;
        block_.open = false;
        NavAid& a = block_.airport;
        if (block_.hasDatumLat && block_.hasDatumLon)
            setPosition(&a, block_.datumLat, block_.datumLon);
        else if (block_.hasLand)
            setPosition(&a, block_.landLat, block_.landLon);
        else if (block_.hasLegacy)
            setPosition(&a, block_.legacyLat, block_.legacyLon);
        else if (block_.hasWaterOrHeli)
            setPosition(&a, block_.otherLat, block_.otherLon);
        else {
            hostLogf("%s line %ld: airport %s has no datum and no runway, skipped", label_.c_str(), block_.headerLine,
                     a.id);
            return;
        }
        const auto found = airports_->byIdent.find(a.id);
        if (found != airports_->byIdent.end()) {
            airports_->list[found->second] = std::move(a);
            ++replaced_;
        } else {
            airports_->byIdent.emplace(a.id, airports_->list.size());
            airports_->list.push_back(std::move(a));
            ++added_;
        }
    }

    std::string label_;
    Airports* airports_;
    BadRows bad_;
    AirportBlock block_;
    int added_ = 0, replaced_ = 0;
};

// The packs from the lowest priority to the highest (see the top of this file).
std::vector<std::string> inSceneryPriority(const std::string& iniPath, const std::vector<std::string>& packs) {
    std::ifstream ini(iniPath, std::ios::binary);
    if (!ini) return packs;
    std::vector<std::string> ranked;  // enabled, highest first
    std::set<std::string> named;
    const std::string folder = "Custom Scenery/";
    std::string line;
    while (std::getline(ini, line)) {
        const Fields row(line);
        if (row.count < 2 || (row.f[0] != "SCENERY_PACK" && row.f[0] != "SCENERY_PACK_DISABLED")) continue;
        std::string path = row.rest(1);
        while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
        if (path.compare(0, folder.size(), folder) != 0 || !named.insert(path.substr(folder.size())).second) continue;
        if (row.f[0] == "SCENERY_PACK") ranked.push_back(path.substr(folder.size()));
    }
    std::vector<std::string> order;
    for (auto it = ranked.rbegin(); it != ranked.rend(); ++it)
        if (std::binary_search(packs.begin(), packs.end(), *it)) order.push_back(*it);
    for (const std::string& pack : packs)
        if (!named.count(pack)) order.push_back(pack);
    return order;
}

void readAirports(const std::string& root, Airports* airports) {
    namespace fs = std::filesystem;
    const std::string global = options().xpMajor >= 12
                                   ? "Global Scenery/Global Airports/Earth nav data/apt.dat"
                                   : "Resources/default scenery/default apt dat/Earth nav data/apt.dat";
    std::error_code ec;
    if (fs::is_regular_file(root + global, ec))
        AptDatReader(global, airports).read(root + global);
    else
        hostLogf("navigation: no %s; no airports from the global scenery", global.c_str());

    std::vector<std::string> packs;
    for (fs::directory_iterator it(root + "Custom Scenery", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) packs.push_back(it->path().filename().string());
    }
    std::sort(packs.begin(), packs.end());
    for (const std::string& pack : inSceneryPriority(root + "Custom Scenery/scenery_packs.ini", packs)) {
        const std::string file = "Custom Scenery/" + pack + "/Earth nav data/apt.dat";
        if (fs::is_regular_file(root + file, ec)) AptDatReader(file, airports).read(root + file);
    }
}

bool validRef(XPLMNavRef ref) { return ref >= 0 && static_cast<size_t>(ref) < nav().aids.size(); }

// --- FMS ------------------------------------------------------------------------------------

// Checks an index for writing an entry: an existing one or the next one.
bool fmsWritable(const char* function, int index) {
    const int count = static_cast<int>(nav().fms.size());
    if (index >= 0 && index <= count && index < kMaxFmsEntries) return true;
    misusef(kBadFmsIndex, "%s: index %d ignored; the FMS has %d entries (at most %d; write an existing one or append)",
            function, index, count, kMaxFmsEntries);
    return false;
}

void fmsPut(int index, FmsEntry entry) {
    std::vector<FmsEntry>& fms = nav().fms;
    if (index == static_cast<int>(fms.size()))
        fms.push_back(std::move(entry));
    else
        fms[static_cast<size_t>(index)] = std::move(entry);
}

// An entry's ident for the log ("" past the end).
std::string fmsIdent(int index) {
    const std::vector<FmsEntry>& fms = nav().fms;
    return index >= 0 && index < static_cast<int>(fms.size()) ? fms[static_cast<size_t>(index)].id : std::string();
}

bool fmsIndexSettable(const char* function, int index) {
    const int count = static_cast<int>(nav().fms.size());
    if (index >= 0 && (index < count || index == 0)) return true;
    misusef(kBadFmsIndex, "%s: index %d ignored; the FMS has %d entries", function, index, count);
    return false;
}

void copyText(char* out, const std::string& text, size_t maxChars) {
    const size_t n = std::min(text.size(), maxChars);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

void navigationReset() {
    NavState& s = nav();
    s.aids.clear();
    s.aids.shrink_to_fit();
    s.typeBegin.fill(0);
    s.typeEnd.fill(0);
    s.fms.clear();
    s.displayed = 0;
    s.destination = 0;
    s.direct = false;
    s.misuseCount.fill(0);
}

bool fmsDirectTo(double* fromLat, double* fromLon) {
    const NavState& s = nav();
    if (s.direct) {
        if (fromLat) *fromLat = s.directFromLat;
        if (fromLon) *fromLon = s.directFromLon;
    }
    return s.direct;
}

void navigationLoad(const std::string& simRoot) {
    NavState& s = nav();
    std::string root = simRoot;
    if (!root.empty() && root.back() != '/') root += '/';

    Airports airports;
    readAirports(root, &airports);
    std::vector<NavAid> navaids, fixes;
    readNavDat(root, &navaids);
    readFixDat(root, &fixes);

    s.aids.clear();
    s.aids.reserve(airports.list.size() + navaids.size() + fixes.size());
    for (NavAid& a : airports.list) s.aids.push_back(std::move(a));
    for (NavAid& a : navaids) s.aids.push_back(std::move(a));
    for (NavAid& a : fixes) s.aids.push_back(std::move(a));
    std::stable_sort(s.aids.begin(), s.aids.end(), [](const NavAid& a, const NavAid& b) { return a.type < b.type; });

    s.typeBegin.fill(0);
    s.typeEnd.fill(0);
    for (int b = 0; b < kTypeBits; ++b) {
        const XPLMNavType t = 1 << b;
        const auto lo = std::lower_bound(s.aids.begin(), s.aids.end(), t,
                                         [](const NavAid& a, XPLMNavType v) { return a.type < v; });
        const auto hi = std::upper_bound(s.aids.begin(), s.aids.end(), t,
                                         [](XPLMNavType v, const NavAid& a) { return v < a.type; });
        s.typeBegin[b] = static_cast<int>(lo - s.aids.begin());
        s.typeEnd[b] = static_cast<int>(hi - s.aids.begin());
    }
    hostLogf("navigation: database holds %zu airports, %zu navaids and %zu fixes", airports.list.size(), navaids.size(),
             fixes.size());
}

bool navAidIsHeliport(int ref) {
    return validRef(ref) && nav().aids[static_cast<size_t>(ref)].heliport;
}

}  // namespace xpsim

using namespace xpsim;

// --- XPLM functions: database ---------------------------------------------------------------

XPLMNavRef XPLMGetFirstNavAid(void) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetFirstNavAid);
    return nav().aids.empty() ? XPLM_NAV_NOT_FOUND : 0;
}

XPLMNavRef XPLMGetNextNavAid(XPLMNavRef inNavAidRef) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetNextNavAid);
    if (!validRef(inNavAidRef) || !validRef(inNavAidRef + 1)) return XPLM_NAV_NOT_FOUND;
    return inNavAidRef + 1;
}

XPLMNavRef XPLMFindFirstNavAidOfType(XPLMNavType inType) {
    XPSIM_MAIN_THREAD_ONLY(XPLMFindFirstNavAidOfType);
    const NavState& s = nav();
    const int b = typeBit(inType);
    if (b < 0 || s.typeBegin[b] == s.typeEnd[b]) return XPLM_NAV_NOT_FOUND;
    return s.typeBegin[b];
}

XPLMNavRef XPLMFindLastNavAidOfType(XPLMNavType inType) {
    XPSIM_MAIN_THREAD_ONLY(XPLMFindLastNavAidOfType);
    const NavState& s = nav();
    const int b = typeBit(inType);
    if (b < 0 || s.typeBegin[b] == s.typeEnd[b]) return XPLM_NAV_NOT_FOUND;
    return s.typeEnd[b] - 1;
}

XPLMNavRef XPLMFindNavAid(const char* inNameFragment, const char* inIDFragment, float* inLat, float* inLon,
                          int* inFrequency, XPLMNavType inType) {
    XPSIM_MAIN_THREAD_ONLY(XPLMFindNavAid);
    const NavState& s = nav();
    const char* nameFragment = inNameFragment && *inNameFragment ? inNameFragment : nullptr;
    const char* idFragment = inIDFragment && *inIDFragment ? inIDFragment : nullptr;
    constexpr XPLMNavType kWithoutFrequency = xplm_Nav_Airport | xplm_Nav_Fix;
    auto matches = [&](const NavAid& a) {
        if (inFrequency && !(a.type & kWithoutFrequency) && (a.frequency == 0 || a.frequency != *inFrequency))
            return false;
        if (idFragment && !std::strstr(a.id, idFragment)) return false;
        if (nameFragment && !std::strstr(a.name.c_str(), nameFragment)) return false;
        return true;
    };

    if (inLat && inLon) {
        NavAid q;
        setPosition(&q, *inLat, *inLon);
        XPLMNavRef best = XPLM_NAV_NOT_FOUND;
        double bestChord = INFINITY;
        for (int b = 0; b < kTypeBits; ++b) {
            if (!(inType & (1 << b))) continue;
            for (int i = s.typeBegin[b]; i < s.typeEnd[b]; ++i) {
                const NavAid& a = s.aids[static_cast<size_t>(i)];
                // The squared chord orders points as the great-circle distance does.
                const double dx = a.ux - q.ux, dy = a.uy - q.uy, dz = a.uz - q.uz;
                const double chord = dx * dx + dy * dy + dz * dz;
                if (chord < bestChord && matches(a)) {
                    bestChord = chord;
                    best = i;
                }
            }
        }
        return best;
    }
    for (int b = kTypeBits - 1; b >= 0; --b) {
        if (!(inType & (1 << b))) continue;
        for (int i = s.typeEnd[b] - 1; i >= s.typeBegin[b]; --i)
            if (matches(s.aids[static_cast<size_t>(i)])) return i;
    }
    return XPLM_NAV_NOT_FOUND;
}

void XPLMGetNavAidInfo(XPLMNavRef inRef, XPLMNavType* outType, float* outLatitude, float* outLongitude,
                       float* outHeight, int* outFrequency, float* outHeading, char* outID, char* outName,
                       char* outReg) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetNavAidInfo);
    if (!validRef(inRef)) {
        misusef(kBadNavRef, "XPLMGetNavAidInfo: there is no navaid %d", inRef);
        if (outType) *outType = xplm_Nav_Unknown;
        if (outID) outID[0] = '\0';
        if (outName) outName[0] = '\0';
        return;
    }
    const NavAid& a = nav().aids[static_cast<size_t>(inRef)];
    if (outType) *outType = a.type;
    if (outLatitude) *outLatitude = static_cast<float>(a.lat);
    if (outLongitude) *outLongitude = static_cast<float>(a.lon);
    if (outHeight) *outHeight = a.heightM;
    if (outFrequency) *outFrequency = a.frequency;
    if (outHeading) *outHeading = a.heading;
    if (outID) std::memcpy(outID, a.id, std::strlen(a.id) + 1);
    if (outName) copyText(outName, a.name, kMaxNameChars);
    if (outReg) *outReg = 1;
}

// --- XPLM functions: FMS --------------------------------------------------------------------

int XPLMCountFMSEntries(void) {
    XPSIM_MAIN_THREAD_ONLY(XPLMCountFMSEntries);
    return static_cast<int>(nav().fms.size());
}

int XPLMGetDisplayedFMSEntry(void) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetDisplayedFMSEntry);
    return nav().displayed;
}

int XPLMGetDestinationFMSEntry(void) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetDestinationFMSEntry);
    return nav().destination;
}

void XPLMSetDisplayedFMSEntry(int inIndex) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetDisplayedFMSEntry);
    if (fmsIndexSettable("XPLMSetDisplayedFMSEntry", inIndex)) nav().displayed = inIndex;
}

// The FMS flies the leg from entry inIndex - 1 to entry inIndex.
void XPLMSetDestinationFMSEntry(int inIndex) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetDestinationFMSEntry);
    if (!fmsIndexSettable("XPLMSetDestinationFMSEntry", inIndex)) return;
    NavState& s = nav();
    if (inIndex > 0)
        hostLogf("FMS: flying the leg from entry %d (%s) to entry %d (%s)", inIndex - 1, fmsIdent(inIndex - 1).c_str(),
                 inIndex, fmsIdent(inIndex).c_str());
    else
        hostLogf("FMS: flying to entry 0 (%s)", fmsIdent(0).c_str());
    s.destination = inIndex;
    s.direct = false;
}

// The FMS flies from where the aircraft is now straight to entry inIndex. Only the pilot's
// primary flight plan is modelled, the one the single-plan calls work on.
void XPLMSetDirectToFMSFlightPlanEntry(XPLMNavFlightPlan inFlightPlan, int inIndex) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetDirectToFMSFlightPlanEntry);
    if (inFlightPlan != xplm_Fpl_Pilot_Primary) {
        misusef(kBadFmsIndex,
                "XPLMSetDirectToFMSFlightPlanEntry: flight plan %d is not modelled; only the pilot's "
                "primary (0)",
                inFlightPlan);
        return;
    }
    if (!fmsIndexSettable("XPLMSetDirectToFMSFlightPlanEntry", inIndex)) return;
    NavState& s = nav();
    s.destination = inIndex;
    s.direct = true;
    s.directFromLat = simGetd("sim/flightmodel/position/latitude");
    s.directFromLon = simGetd("sim/flightmodel/position/longitude");
    hostLogf("FMS: direct to entry %d (%s) from %.4f, %.4f", inIndex, fmsIdent(inIndex).c_str(), s.directFromLat,
             s.directFromLon);
}

void XPLMGetFMSEntryInfo(int inIndex, XPLMNavType* outType, char* outID, XPLMNavRef* outRef, int* outAltitude,
                         float* outLat, float* outLon) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetFMSEntryInfo);
    const std::vector<FmsEntry>& fms = nav().fms;
    FmsEntry empty;
    const FmsEntry* e = &empty;
    if (inIndex >= 0 && inIndex < static_cast<int>(fms.size()))
        e = &fms[static_cast<size_t>(inIndex)];
    else
        misusef(kBadFmsRead, "XPLMGetFMSEntryInfo: there is no entry %d; the FMS has %zu entries", inIndex, fms.size());
    if (outType) *outType = e->type;
    if (outID) copyText(outID, e->id, 255);
    if (outRef) *outRef = e->ref;
    if (outAltitude) *outAltitude = e->altitude;
    if (outLat) *outLat = e->lat;
    if (outLon) *outLon = e->lon;
}

void XPLMSetFMSEntryInfo(int inIndex, XPLMNavRef inRef, int inAltitude) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetFMSEntryInfo);
    constexpr XPLMNavType kAccepted = xplm_Nav_Airport | xplm_Nav_NDB | xplm_Nav_VOR | xplm_Nav_Fix;
    if (!validRef(inRef)) {
        misusef(kBadFmsRef, "XPLMSetFMSEntryInfo: there is no navaid %d; entry %d unchanged", inRef, inIndex);
        return;
    }
    const NavAid& a = nav().aids[static_cast<size_t>(inRef)];
    if (!(a.type & kAccepted)) {
        misusef(kBadFmsRef,
                "XPLMSetFMSEntryInfo: navaid %d (%s) has type %s; the FMS takes airports, NDBs, VORs and fixes; "
                "entry %d unchanged",
                inRef, a.id, typeName(a.type), inIndex);
        return;
    }
    if (!fmsWritable("XPLMSetFMSEntryInfo", inIndex)) return;
    FmsEntry e;
    e.type = a.type;
    e.id = a.id;
    e.ref = inRef;
    e.altitude = inAltitude;
    e.lat = static_cast<float>(a.lat);
    e.lon = static_cast<float>(a.lon);
    fmsPut(inIndex, std::move(e));
}

void XPLMSetFMSEntryLatLon(int inIndex, float inLat, float inLon, int inAltitude) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetFMSEntryLatLon);
    if (!(std::fabs(inLat) <= 90.0f) || !(std::fabs(inLon) <= 180.0f)) {
        misusef(kBadFmsPosition, "XPLMSetFMSEntryLatLon: position %f, %f is not on the globe; entry %d unchanged",
                static_cast<double>(inLat), static_cast<double>(inLon), inIndex);
        return;
    }
    if (!fmsWritable("XPLMSetFMSEntryLatLon", inIndex)) return;
    FmsEntry e;
    e.type = xplm_Nav_LatLon;
    char id[64];
    std::snprintf(id, sizeof id, "%+.3f_%+.3f", static_cast<double>(inLat), static_cast<double>(inLon));
    e.id = id;
    e.altitude = inAltitude;
    e.lat = inLat;
    e.lon = inLon;
    fmsPut(inIndex, std::move(e));
}

void XPLMClearFMSEntry(int inIndex) {
    XPSIM_MAIN_THREAD_ONLY(XPLMClearFMSEntry);
    NavState& s = nav();
    const int count = static_cast<int>(s.fms.size());
    if (inIndex < 0 || inIndex >= count) {
        misusef(kBadFmsIndex, "XPLMClearFMSEntry: there is no entry %d; the FMS has %d entries", inIndex, count);
        return;
    }
    s.fms.erase(s.fms.begin() + inIndex);
    const int last = std::max(count - 2, 0);
    s.displayed = std::min(s.displayed, last);
    s.destination = std::min(s.destination, last);
}
