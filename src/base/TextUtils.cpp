#include "base/TextUtils.h"
#include "base/FixedText.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "XPLMNavigation.h"
#include "XPLMUtilities.h"
#include "base/GeoUtils.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/NavAidLookup.h"
#include "base/Pilot.h"
#include "base/Settings.h"

namespace {

constexpr int kAutopilotEngagedStates[] = {
    528,   529,    560,    561,    616,    640,    672,    16386,  16896,
    16897, 524336, 524337, 524393, 524448, 524449, 528489, 540672, 540673,
};

constexpr const char* kNavLogTag = "findNavType";

constexpr std::size_t kSearchCodeSize = 64;
constexpr std::size_t kAirlineTextSize = 256;
constexpr std::size_t kAirlineLineChars = 511;
constexpr std::size_t kAirlineMessageSize = 128;

// Trailing country words dropped from an airline name, in the order they are tried.
constexpr const char* kCountryWords[] = {
    "Deutschland", "Germany",  "France", "United Kingdom", "UK",      "Netherlands", "Holland", "Nordic",  "Spain",
    "Espana",      "Portugal", "Italy",  "Italia",         "Belgium", "Switzerland", "Austria", "Ireland",
};

// Buffers of the last Utils_nomeLinea call.
char gAirlineCode[kSearchCodeSize];
char gAirlineName[kAirlineTextSize];
char gAirlineCallsign[kAirlineTextSize];
char gAirlineStatus[kAirlineTextSize];
char gAirlineSpoken[kAirlineTextSize];

std::string Trim(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    if (tail.size() > s.size()) return false;
    const std::size_t off = s.size() - tail.size();
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[off + i])) != std::tolower(static_cast<unsigned char>(tail[i])))
            return false;
    }
    return true;
}

bool EqualsNoCase(const std::string& a, const char* b) { return a.size() == std::strlen(b) && EndsWithNoCase(a, b); }

// The airline name without a trailing country word ("Lufthansa Germany" -> "Lufthansa"),
// unless what is left would be too short or just "Air".
std::string StripCountryWord(const std::string& field) {
    const std::string name = Trim(field);
    for (const char* word : kCountryWords) {
        const std::string w(word);
        if (name.size() <= w.size() || !EndsWithNoCase(name, w)) continue;
        if (!std::isspace(static_cast<unsigned char>(name[name.size() - w.size() - 1]))) continue;
        const std::string rest = Trim(name.substr(0, name.size() - w.size()));
        if (rest.size() > 3 && !EqualsNoCase(rest, "AIR")) return rest;
    }
    return name;
}

// Short all-letter texts are spoken letter by letter, so they stay in capitals; anything
// else gets a capital at the start of each word.
std::string SpokenForm(const std::string& text) {
    bool lettersOnly = !text.empty();
    for (char c : text)
        if (!std::isalpha(static_cast<unsigned char>(c))) lettersOnly = false;
    std::string out = text;
    if (lettersOnly && text.size() < 4) {
        for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return out;
    }
    bool wordStart = true;
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) c = static_cast<char>(wordStart ? std::toupper(u) : std::tolower(u));
        wordStart = (c == ' ' || c == '\t' || c == '-' || c == '/');
    }
    return out;
}

std::vector<std::string> SplitSkippingEmpty(const std::string& line, char sep) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(sep, start);
        if (end == std::string::npos) end = line.size();
        if (end > start) fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// Messages are formatted into kAirlineMessageSize characters, terminator included.
std::string CutMessage(std::string text) {
    if (text.size() > kAirlineMessageSize - 1) text.resize(kAirlineMessageSize - 1);
    return text;
}

struct NavCandidate {
    bool found = false;
    int type = 0;
    int wholeNm = 0;
    float lat = 0.0f;
    float lon = 0.0f;
};

// The navaid of this type and ident nearest to the search position.
NavCandidate FindNearest(const char* ident, XPLMNavType type, float searchLat, float searchLon, pilot* p) {
    NavCandidate c;
    float lat = searchLat;
    float lon = searchLon;
    const XPLMNavRef ref = FindNavAidByIdent(ident, &lat, &lon, type);
    if (ref == XPLM_NAV_NOT_FOUND) {
        LogInfo(kNavLogTag, "%s: no navaid of type %d", ident, type);
        return c;
    }
    XPLMGetNavAidInfo(ref, nullptr, &c.lat, &c.lon, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    distanceToCoord d;
    CalcolaDistanzaCoordinataMini(searchLat, searchLon, c.lat, c.lon, &d, p);
    c.found = true;
    c.type = type;
    c.wholeNm = static_cast<int>(d.distance);
    LogInfo(kNavLogTag, "%s: type %d at %.4f %.4f, %d nm", ident, type, c.lat, c.lon, c.wholeNm);
    return c;
}

std::string PathSeparator() {
    const char* sep = XPLMGetDirectorySeparator();
    return sep ? sep : "/";
}

void EnsureFolder(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) mkdir(path.c_str(), 0755);
}

}  // namespace

int calcolaLunghezzaFrase(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

std::string Utils_Format(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

bool replaceString(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty()) return false;
    const std::size_t pos = s.find(from);
    if (pos == std::string::npos) return false;
    s.replace(pos, from.size(), to);
    return true;
}

bool isAutopilotActive(int state) {
    for (int code : kAutopilotEngagedStates)
        if (code == state) return true;
    return false;
}

std::string Utils_GetDayTime(float seconds) {
    const int hour = static_cast<int>(seconds / 60.0f / 60.0f);
    if (hour >= 5 && hour <= 11) return "morning";
    if (hour >= 12 && hour <= 17) return "afternoon";
    return "evening";
}

int findNavType(const char* ident, pilot* p, float nearLat, float nearLon, float* outLat, float* outLon) {
    if (!ident || std::strstr(ident, "DCT")) return 0;

    auto write = [&](const NavCandidate& c) {
        if (outLat) *outLat = c.found ? c.lat : 0.0f;
        if (outLon) *outLon = c.found ? c.lon : 0.0f;
        return c.found ? c.type : 0;
    };

    float searchLat = nearLat;
    float searchLon = nearLon;
    if (nearLat == 0.0f || nearLon == 0.0f) {
        searchLat = p ? static_cast<float>(p->lat) : 0.0f;
        searchLon = p ? static_cast<float>(p->lon) : 0.0f;
    }
    LogInfo(kNavLogTag, "looking for %s near %.4f %.4f", ident, searchLat, searchLon);

    const std::size_t len = std::strlen(ident);
    if (len <= 4) {
        // A navaid closer than one mile (0 whole miles) is a real find: "found" is kept
        // apart from the distance, so it is not given up for a far one.
        NavCandidate choice = FindNearest(ident, xplm_Nav_VOR, searchLat, searchLon, p);
        const NavCandidate ndb = FindNearest(ident, xplm_Nav_NDB, searchLat, searchLon, p);
        if (ndb.found && (!choice.found || ndb.wholeNm < choice.wholeNm)) choice = ndb;
        const NavCandidate dme = FindNearest(ident, xplm_Nav_DME, searchLat, searchLon, p);
        if (dme.found && (!choice.found || choice.wholeNm > dme.wholeNm)) choice = dme;
        LogInfo(kNavLogTag, "%s: chose type %d", ident, choice.type);
        return write(choice);
    }
    if (len == 5) {
        float lat = searchLat;
        float lon = searchLon;
        NavCandidate fix;
        const XPLMNavRef ref = FindNavAidByIdent(ident, &lat, &lon, xplm_Nav_Fix);
        if (ref != XPLM_NAV_NOT_FOUND) {
            XPLMGetNavAidInfo(ref, nullptr, &fix.lat, &fix.lon, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            fix.found = true;
            fix.type = xplm_Nav_Fix;
        }
        LogInfo(kNavLogTag, "%s: fix %s", ident, fix.found ? "found" : "not found");
        return write(fix);
    }
    LogInfo(kNavLogTag, "%s: ident too long", ident);
    return write(NavCandidate());
}

std::string GeoJSON_FilePath(const std::string& fileName, const std::string& subFolder) {
    char systemPath[2048] = "";
    XPLMGetSystemPath(systemPath);
    systemPath[sizeof systemPath - 1] = '\0';
    const std::string sep = PathSeparator();
    std::string folder = std::string(systemPath) + "Resources" + sep + "plugins" + sep + "Vorlane" + sep + "geojson";
    EnsureFolder(folder);
    if (!subFolder.empty()) {
        folder += sep + subFolder;
        EnsureFolder(folder);
    }
    return folder + sep + fileName;
}

char* Utils_nomeLinea(char* code) {
    const char* source = code ? code : "";
    std::size_t n = 0;
    for (; n < kSearchCodeSize - 1 && source[n]; ++n)
        gAirlineCode[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(source[n])));
    gAirlineCode[n] = '\0';
    const std::string searchCode(gAirlineCode);

    // A regular file of a bounded size only: a FIFO would hold the click for ever, and a
    // huge file for seconds.
    std::string text, why;
    if (!ReadRegularFile(PluginFolderFilePath("ICAOCodes.dat"), kTableFileMaxBytes, &text, &why)) {
        WriteLogLine(("ERROR: cannot open ICAOCodes.dat (" + why + ")").c_str());
        return gAirlineCode;
    }
    std::istringstream in(std::move(text));
    WriteLogLine("reading ICAOCodes.dat");
    gAirlineName[0] = gAirlineCallsign[0] = gAirlineStatus[0] = gAirlineSpoken[0] = '\0';

    bool matched = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 1, "#") == 0) continue;
        if (line.size() > kAirlineLineChars) line.resize(kAirlineLineChars);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.find(searchCode) == std::string::npos) continue;
        const std::vector<std::string> fields = SplitSkippingEmpty(line, ';');
        if (fields.empty() || fields[0].find(searchCode) == std::string::npos) continue;
        matched = true;
        CopyText(gAirlineName, fields.size() > 1 ? StripCountryWord(fields[1]) : "");
        CopyText(gAirlineCallsign, fields.size() > 2 ? fields[2] : "");
        CopyText(gAirlineStatus, fields.size() > 5 ? fields[5] : "");
    }

    char message[kAirlineMessageSize];
    if (!matched) {
        std::snprintf(message, sizeof message, "Airline '%s' not found in database", gAirlineCode);
        LogRaw("Vorlane:%s\n", message);
        FlashOSD(message, 4.0f);
        return code;
    }

    LogRaw("%s", CutMessage(std::string("Vorlane:ICAO airline '") + gAirlineCode + "' \xE2\x86\x92 callsign '" +
                            gAirlineCallsign + "' [" + gAirlineStatus + "]\n")
                     .c_str());
    if (std::strstr(gAirlineStatus, "defunct") || std::strstr(gAirlineStatus, "Defunct") ||
        std::strstr(gAirlineStatus, "ceased")) {
        FlashOSD(CutMessage(std::string("Airline ") + gAirlineName + " (" + gAirlineCode + ") is defunct").c_str(),
                 5.0f);
    }

    const std::string spoken = SpokenForm(gAirlineCallsign[0] ? gAirlineCallsign : gAirlineName);
    CopyText(gAirlineSpoken, spoken);
    return gAirlineSpoken;
}
