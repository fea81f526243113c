#include "flightplan/CifpSearch.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <unordered_set>

#include <sys/stat.h>

#include "XPLMUtilities.h"
#include "airport/NavDataFixCache.h"
#include "base/FilingState.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/TextUtils.h"
#include "flightplan/FlightPlanBackup.h"
#include "ui/WarningWindow.h"

namespace {

constexpr std::size_t kProcedureNameChars = 31;
constexpr std::size_t kRunwayPatternChars = 15;
// A CIFP record is a line of about 130 characters; a longer line is not one and is skipped
// unread.
constexpr std::size_t kMaxLineChars = 512;
// Procedures listed per search. Real airports list a few dozen for a runway; the counts
// are 16-bit, so a file with more stops the list here (logged) instead of overflowing.
constexpr int kMaxProcedures = 1000;

// Field numbers (from 1) of a CIFP procedure line.
enum Field {
    kProcedure = 3,
    kTransition = 4,
    kFixIdent = 5,
    kFixRegion = 6,
    kAltitudeDescription = 23,
    kAltitude = 24,
    kSpeedDescription = 27,
    kSpeedLimit = 28,
};

// What differs between the SID and the STAR search.
struct ProcedureSearch {
    bool star = false;
    const char* lineFilter = "SID";
    std::vector<pilot::sid>* procedures = nullptr;
    std::vector<pilot::sidFix>* fixes = nullptr;
    int16_t* count = nullptr;
    int16_t* selected = nullptr;
    bool* settled = nullptr;
    int manualChoose = 0;
    bool listAll = false;                               // STARs: kept listed even when none suits
    const std::string* placeNear = nullptr;             // airport the fixes are placed around
    std::unordered_set<std::string>* listed = nullptr;  // names in procedures, for the duplicate test
    bool* full = nullptr;                               // a procedure was left out at kMaxProcedures
};

std::size_t firstNonBlank(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return i;
}

// Decimal integer with an optional sign at pos; stops at the first non-digit; 0 without
// digits.
int readInt(const std::string& s, std::size_t pos) {
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
    long value = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && value < 1000000000L)
        value = value * 10 + (s[pos++] - '0');
    return static_cast<int>(negative ? -value : value);
}

// The record type of a procedure line: field 1 up to its colon ("SID:010" gives "SID");
// empty when field 1 holds no colon.
std::string recordType(const std::string& line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon > line.find(',')) return std::string();
    return line.substr(0, colon);
}

// The next line (without its line feed) into line, at most kMaxLineChars + 1 characters of
// it: the rest of a longer line is read past and dropped. False at the end of the file and
// when the file cannot be read on (failed set; the stream's buffer reports that by throwing).
bool nextLine(std::istream& in, std::string& line, bool& failed) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    try {
        for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
            any = true;
            if (c == '\n') return true;
            if (line.size() <= kMaxLineChars) line.push_back(static_cast<char>(c));
        }
    } catch (const std::exception&) {
        failed = true;
        return false;
    }
    return any;
}

std::string cut(const std::string& s, std::size_t chars) { return s.size() > chars ? s.substr(0, chars) : s; }

// The procedure a record names (its third field); empty when it has none.
std::string procedureOf(const std::string& line) {
    const std::size_t first = line.find(',');
    const std::size_t second = first == std::string::npos ? first : line.find(',', first + 1);
    if (second == std::string::npos) return std::string();
    const std::size_t third = line.find(',', second + 1);
    return line.substr(second + 1, third == std::string::npos ? third : third - second - 1);
}

std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \r");
    if (b == std::string::npos) return std::string();
    const std::size_t e = s.find_last_not_of(" \r");
    return s.substr(b, e - b + 1);
}

// The runway test on a line's transition field.
struct RunwayTest {
    std::string exact;     // RW09L
    std::string combined;  // RW09B: the legs of both parallels
    bool serves(const std::string& transition) const {
        return transition.find(exact) != std::string::npos || transition.find(combined) != std::string::npos ||
               trimmed(transition) == "ALL";
    }
};

RunwayTest makeRunwayTest(const char* runway) {
    const std::string designator = runway ? runway : "";
    RunwayTest t;
    t.exact = cut("RW" + designator, kRunwayPatternChars);
    std::string both = designator;
    replaceString(both, "L", "B");
    replaceString(both, "R", "B");
    t.combined = "RW" + both;
    return t;
}

// Reads one line into the procedure lists.
void readLine(const std::string& line, const RunwayTest& runwayTest, const std::string& routePrefix, pilot* flight,
              const ProcedureSearch& search) {
    std::vector<std::string> fields;
    splitCommaFields(line, fields);

    std::string name, fixIdent, region;
    int altitude = 0, speed = 0;
    char restrictionType = 0, speedType = 0;
    bool speedGiven = false;
    std::vector<pilot::sid>& procedures = *search.procedures;

    for (std::size_t k = 1; k <= fields.size(); ++k) {
        const std::string& f = fields[k - 1];
        const bool listed = *search.count > 0;
        switch (k) {
            case kProcedure:
                name = f;
                break;
            case kTransition:
                if (!runwayTest.serves(f)) return;
                if (search.listed->count(cut(name, kProcedureNameChars)) == 0) {
                    const std::string listedName = cut(name, kProcedureNameChars);
                    if (*search.count >= kMaxProcedures) {
                        *search.full = true;
                        return;
                    }
                    search.listed->insert(listedName);
                    const bool routeMatch = name.find(routePrefix) != std::string::npos;
                    if (search.star)
                        flight->AddStar(listedName.c_str(), listedName.c_str(), 0.0f, 0.0f, routeMatch);
                    else
                        flight->AddSid(listedName.c_str(), listedName.c_str(), 0.0f, 0.0f, routeMatch);
                    ++*search.count;
                }
                break;
            case kFixIdent:
                if (listed && !procedures.empty() && name == procedures.back().name) fixIdent = f;
                break;
            case kFixRegion:
                if (!fixIdent.empty()) region = f;
                break;
            case kAltitudeDescription: {
                if (!listed) break;
                const std::size_t at = firstNonBlank(f);
                restrictionType = at < f.size() ? f[at] : 0;
                break;
            }
            case kAltitude: {
                if (!listed) break;
                std::string value = f.substr(firstNonBlank(f));
                if (value.empty()) break;
                if (replaceString(value, "FL", ""))
                    altitude = readInt(value, 0);
                else if (std::isdigit(static_cast<unsigned char>(value[0])))
                    altitude = readInt(value, 0) / 100;
                break;
            }
            case kSpeedDescription: {
                if (!listed) break;
                const std::size_t at = firstNonBlank(f);
                if (at < f.size() && (f[at] == '+' || f[at] == '-')) {
                    speedGiven = true;
                    speedType = f[at];
                }
                break;
            }
            case kSpeedLimit: {
                if (!listed) break;
                const std::size_t at = firstNonBlank(f);
                if (speedGiven && at < f.size()) speed = readInt(f, at);
                if (fixIdent.empty()) break;
                const int procIndex = *search.count - 1;
                if (search.star) {
                    LogDebug("searchSTAR11", "STAR PARSE: %s fix=%s col23='%s' col24='%s' => restr=%d type='%c'(%d)",
                             name.c_str(), fixIdent.c_str(), fields[kAltitudeDescription - 1].c_str(),
                             fields[kAltitude - 1].c_str(), altitude, restrictionType ? restrictionType : '.',
                             static_cast<int>(restrictionType));
                    flight->AddStarFix(procIndex, name, name, fixIdent, region, 0.0f, 0.0f, 0, altitude,
                                       restrictionType, speed, speedType);
                } else {
                    flight->AddSidFix(procIndex, name, name, fixIdent, region, 0.0f, 0.0f, 0, altitude, restrictionType,
                                      speed, speedType);
                }
                fixIdent.clear();
                break;
            }
            default:
                break;
        }
    }
}

// Which STARs suit the flight. One whose entry (its first placed fix) lies farther from the
// destination than the flight's origin takes the flight past the destination and back (a
// 6 nm hop sent round a STAR that begins 70 nm away over the mountains); it suits only when
// the route already ends on one of its fixes. When no STAR begins within the origin's
// distance, none suits: the hop flies its arrival without one. The origin is the departure
// runway (a generated route may begin at a fix beside the destination), else the plan's first
// entry, else the aircraft. Where the origin or the destination has no position every STAR
// suits, and so does a STAR without a placed fix. Empty when all suit.
std::vector<bool> starsThatSuit(pilot* flight) {
    const std::vector<pilot::sid>& stars = flight->stars;
    double originLat = flight->RunwayDeparture.lat, originLon = flight->RunwayDeparture.lon;
    if (originLat == 0.0 && originLon == 0.0 && !flight->FlightPlan.empty()) {
        originLat = flight->FlightPlan.front().lat;
        originLon = flight->FlightPlan.front().lon;
    }
    if (originLat == 0.0 && originLon == 0.0) {
        originLat = flight->lat;
        originLon = flight->lon;
    }
    double destLat = flight->LatDestino, destLon = flight->LonDestino;
    if (destLat == 0.0 && destLon == 0.0) {
        destLat = flight->RunwayArrival.lat;
        destLon = flight->RunwayArrival.lon;
    }
    if ((originLat == 0.0 && originLon == 0.0) || (destLat == 0.0 && destLon == 0.0)) return {};

    distanceToCoord d;
    CalcolaDistanzaCoordinataMini(originLat, originLon, destLat, destLon, &d, flight);
    const double originNm = d.distance;
    const std::string routeEnd = flight->FlightPlan.empty() ? std::string() : trimmed(flight->FlightPlan.back().name);

    std::vector<bool> suits(stars.size(), true);
    bool all = true, any = false;
    for (std::size_t i = 0; i < stars.size(); ++i) {
        const pilot::sidFix* entry = nullptr;
        bool joinsRoute = false;
        for (const pilot::sidFix& fix : flight->starFixes) {
            if (fix.procIndex != static_cast<int>(i)) continue;
            if (!routeEnd.empty() && trimmed(fix.procText3) == routeEnd) joinsRoute = true;
            if (!entry && (fix.lat != 0.0 || fix.lon != 0.0)) entry = &fix;
        }
        if (!entry || joinsRoute) {
            any = true;
            continue;
        }
        CalcolaDistanzaCoordinataMini(entry->lat, entry->lon, destLat, destLon, &d, flight);
        if (d.distance > originNm) {
            suits[i] = false;
            all = false;
            LogDebug("searchSTAR11", "STAR %s begins at %s, %.0f nm from %s, farther than the origin (%.0f nm)",
                     stars[i].name.c_str(), entry->procText3.c_str(), static_cast<double>(d.distance),
                     flight->arrICAO.c_str(), originNm);
        } else {
            any = true;
        }
    }
    if (all) return {};
    if (!any)
        LogInfo("searchSTAR11", "every STAR of %s begins farther out than the origin (%.0f nm): none suits",
                flight->arrICAO.c_str(), originNm);
    return suits;
}

// The random pick among the procedures found (among the STARs that suit the flight). A pick
// already settled stays while route-matching procedures exist and it still points into the
// list and suits.
void choose(const ProcedureSearch& search, const std::vector<bool>& suits = {}) {
    const int count = *search.count;
    const std::vector<pilot::sid>& procedures = *search.procedures;
    if (count > 0 && search.manualChoose == 0) {
        auto usable = [&](int i) { return suits.empty() || suits[static_cast<std::size_t>(i)]; };
        bool anyRouteMatch = false;
        for (int i = 0; i < count; ++i)
            anyRouteMatch = anyRouteMatch || (usable(i) && procedures[static_cast<std::size_t>(i)].routeMatch);
        const bool stale = *search.selected < 0 || *search.selected >= count || !usable(*search.selected);
        if (anyRouteMatch) {
            if (!*search.settled || stale) {
                int r = Random_Draw() % count;
                while (!procedures[static_cast<std::size_t>(r)].routeMatch || !usable(r)) r = Random_Draw() % count;
                *search.selected = static_cast<int16_t>(r);
            }
        } else {
            int r = Random_Draw() % count;
            while (!usable(r)) r = Random_Draw() % count;
            *search.selected = static_cast<int16_t>(r);
        }
    } else if (*search.selected < 0 || *search.selected >= count) {
        *search.selected = 0;  // no list, or the user picks: the index stays inside it
    }
    *search.settled = true;
}

// The lists, count and choice of one kind of procedure, emptied for a new search.
ProcedureSearch procedureSearch(pilot* flight, bool star) {
    ProcedureSearch s;
    s.star = star;
    s.lineFilter = star ? "STAR" : "SID";
    s.procedures = star ? &flight->stars : &flight->sids;
    s.fixes = star ? &flight->starFixes : &flight->sidFixes;
    s.count = star ? &flight->numeroDiStarTrovate : &flight->numeroDiSidTrovate;
    s.selected = star ? &flight->selectedSTAR : &flight->selectedSID;
    s.settled = star ? &flight->starSelezionata : &flight->sidSelezionata;
    s.manualChoose = star ? manualChooseSTAR : manualChooseSID;
    s.placeNear = star ? &flight->arrICAO : &flight->depICAO;
    s.fixes->clear();
    s.procedures->clear();
    *s.count = 0;
    return s;
}

void search(const std::string& airport, const char* runway, pilot* flight, const ProcedureSearch& s) {
    const char* tag = s.star ? "searchSTAR11" : "searchSID11";
    const RunwayTest runwayTest = makeRunwayTest(runway);
    const std::string routePrefix = flight->FlightPlan.empty() ? "----" : cut(flight->FlightPlan.front().name, 4);

    if (!Cifp_IsValidAirportIdent(airport)) {
        LogError(tag, "refusing procedure file for airport ident '%s': not 3 or 4 letters and digits", airport.c_str());
        choose(s);
        return;
    }
    const char* separator = XPLMGetDirectorySeparator();
    const std::string path =
        NavData_FolderPath() + "CIFP" + (separator && *separator ? separator : "/") + airport + ".dat";
    struct stat st {};
    const bool present = ::stat(path.c_str(), &st) == 0;
    if (present && !S_ISREG(st.st_mode)) LogError(tag, "%s is not a file; no procedures read", path.c_str());
    std::ifstream in;
    if (present && S_ISREG(st.st_mode)) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        if (warningIsOpen == 0) PrintUsrDebug(("Navdata not found: " + path).c_str());
        choose(s);
        return;
    }

    std::unordered_set<std::string> listed;
    bool full = false;
    ProcedureSearch reading = s;
    reading.listed = &listed;
    reading.full = &full;
    std::size_t overLong = 0;
    std::string line;
    bool failed = false;
    while (nextLine(in, line, failed)) {
        if (line.size() > kMaxLineChars) {
            ++overLong;
            continue;
        }
        if (recordType(line) != s.lineFilter) continue;  // never by the word anywhere: fixes named SIDAK, ASTAR exist
        // Once the list is full, a record of a procedure not listed adds nothing: it is passed
        // over unsplit (a file may hold tens of thousands of them).
        if (full && listed.count(cut(procedureOf(line), kProcedureNameChars)) == 0) continue;
        readLine(line, runwayTest, routePrefix, flight, reading);
    }
    if (failed) LogError(tag, "%s could not be read to its end; the procedures read before are kept", path.c_str());
    if (overLong > 0)
        LogError(tag, "%s: %zu lines longer than %zu characters skipped (not CIFP records)", path.c_str(), overLong,
                 kMaxLineChars);
    if (full)
        LogError(tag, "%s lists more than %d procedures for runway %s; only the first %d are offered", airport.c_str(),
                 kMaxProcedures, runway ? runway : "", kMaxProcedures);

    if (!s.fixes->empty()) {
        EnsureNavDataCacheLoaded();
        for (pilot::sidFix& fix : *s.fixes) LocateProcedureFix(fix, *s.placeNear, fix.procText4);
    }
    const std::vector<bool> suits = s.star ? starsThatSuit(flight) : std::vector<bool>();
    if (s.manualChoose == 0 && !s.listAll && !suits.empty() &&
        std::find(suits.begin(), suits.end(), true) == suits.end()) {
        // The automatic pick takes none of them: the arrival is flown without a STAR.
        s.procedures->clear();
        s.fixes->clear();
        *s.count = 0;
    }
    choose(s, suits);
}

}  // namespace

bool Cifp_IsValidAirportIdent(const std::string& ident) {
    if (ident.size() < 3 || ident.size() > 4) return false;
    for (const char c : ident)
        if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 127) return false;
    return true;
}

void splitCommaFields(const std::string& text, std::vector<std::string>& fields) {
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            fields.push_back(text.substr(start));
            return;
        }
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

void searchSID11(std::string airport, const char* runway, pilot* flight, bool fromSidFiling) {
    if (!flight) return;
    const ProcedureSearch s = procedureSearch(flight, false);
    if (!fromSidFiling && !flight->FlightPlan.empty()) backupFlightPlan(flight, false, false);
    LogInfo("searchSID11", "searchSID11: acf=%s apt=%s rwy=%s fpSize=%zu", flight->nomeVolo, flight->depICAO.c_str(),
            runway ? runway : "", flight->FlightPlan.size());
    search(airport, runway, flight, s);
}

void searchSTAR11(std::string airport, const char* runway, pilot* flight, bool listAll) {
    if (!flight) return;
    ProcedureSearch s = procedureSearch(flight, true);
    s.listAll = listAll;
    search(airport, runway, flight, s);
}
