// The list operations of the flight object: appending flight-plan entries, procedures,
// procedure fixes and taxi points, the first flight plan made from the route text, and the
// GeoJSON export of the plan.
#include "base/Pilot.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/DeveloperMode.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "base/TextUtils.h"

namespace {

// A developer-mode line "<tag>: <text>" formatted printf-style.
void LogLocal(const char* tag, const char* format, ...) VORLANE_PRINTF_FORMAT(2, 3);
void LogLocal(const char* tag, const char* format, ...) {
    // Checked before any formatting, so with developer mode off the text is never built.
    if (!developerDEBUG) return;
    char text[kLogFormatBufferSize];
    va_list args;
    va_start(args, format);
    // A text longer than the buffer is cut to kLogFormatBufferSize - 1 characters and still ends
    // in a NUL.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    PrintInfoLocal(tag, text);
}

// Shared by the plan, its backup and the route analysis, so the same fields are filled whichever
// way an entry is made. The name is taken by value so that callers can move their string in.
pilot::flightPlanLoc makeEntry(float lat, float lon, std::string name, int order, int nav, int fl, int rest, char restT,
                               int spd, char spdT) {
    pilot::flightPlanLoc e;
    e.name = std::move(name);
    e.lat = lat;
    e.lon = lon;
    e.order = order;
    e.nav = nav;
    e.fl = fl;
    e.rest = rest;
    e.restT = restT;
    e.spd = spd;
    e.spdT = spdT;
    return e;
}

// A null name or altName is stored as an empty string, because assigning a null pointer to a
// std::string is undefined.
pilot::sid makeProcedure(const char* name, const char* altName, float lat, float lon, bool routeMatch) {
    pilot::sid p;
    p.name = name ? name : "";
    p.altName = altName ? altName : "";
    p.lat = lat;
    p.lon = lon;
    p.routeMatch = routeMatch;
    return p;
}

// Builds the fixes of both sidFixes and starFixes. procIndex is stored as passed and not compared
// with sids or stars, so the caller's numbering must already be right.
pilot::sidFix makeProcedureFix(int procIndex, std::string text1, std::string text2, std::string text3,
                               std::string text4, float lat, float lon, int fl, int rest, char restT, int spd,
                               char spdT) {
    pilot::sidFix f;
    f.procIndex = procIndex;
    f.procText1 = std::move(text1);
    f.procText2 = std::move(text2);
    f.procText3 = std::move(text3);
    f.procText4 = std::move(text4);
    f.lat = lat;
    f.lon = lon;
    f.fl = fl;
    f.rest = rest;
    f.restT = restT;
    f.spd = spd;
    f.spdT = spdT;
    return f;
}

// The ident of a route word: its text before the first '.', leading dots skipped; empty
// for a word made only of dots.
std::string routeIdent(const std::string& word) {
    // For "..ABC.DEF" start is 2 and the next dot is at 5, so the ident is the 3 characters "ABC";
    // the part after that dot is dropped.
    const std::size_t start = word.find_first_not_of('.');
    if (start == std::string::npos) return std::string();
    const std::size_t end = word.find('.', start);
    // With no later dot, npos as the length takes the rest of the word; it must not go into the
    // subtraction.
    return word.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A JSON string body: quotes, backslashes and control characters escaped.
std::string jsonEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61 there,
                // pass as less than 0x20 and be escaped. As unsigned it is 195 and goes out
                // unchanged.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += code;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

}  // namespace

void pilot::AddToFlightPlan(float newLat, float newLon, std::string name, int order, int nav, int fl, int rest,
                            char restT, int spd, char spdT) {
    // An entry at latitude or longitude 0 is a real place (the equator, the prime
    // meridian): it is kept, as the backup and a restored plan keep it.
    LogLocal("AddToFlightPlan", "Adding %s - %f %f order=%d fl=%d restr=%d type='%c'(%d)", name.c_str(),
             static_cast<double>(newLat), static_cast<double>(newLon), order, fl, rest, restT ? restT : '.',
             static_cast<int>(restT));
    // Comes after the log call, which still reads name; once moved from, the string's content is
    // unspecified.
    FlightPlan.push_back(makeEntry(newLat, newLon, std::move(name), order, nav, fl, rest, restT, spd, spdT));
}

// Fills FlightPlanBackup only: FlightPlan and actualFlightPlanIndex stay as they are, and nothing
// is logged.
void pilot::AddToFlightPlanBackup(float newLat, float newLon, std::string name, int order, int nav, int fl, int rest,
                                  char restT, int spd, char spdT) {
    FlightPlanBackup.push_back(makeEntry(newLat, newLon, std::move(name), order, nav, fl, rest, restT, spd, spdT));
}

// Appends without looking for an equal entry, so adding the same procedure twice keeps both.
void pilot::AddSid(const char* name, const char* altName, float newLat, float newLon, bool routeMatch) {
    sids.push_back(makeProcedure(name, altName, newLat, newLon, routeMatch));
}

void pilot::AddStar(const char* name, const char* altName, float newLat, float newLon, bool routeMatch) {
    stars.push_back(makeProcedure(name, altName, newLat, newLon, routeMatch));
}

void pilot::AddSidFix(int procIndex, std::string text1, std::string text2, std::string text3, std::string text4,
                      float newLat, float newLon, int fl, int rest, char restT, int spd, char spdT) {
    sidFixes.push_back(makeProcedureFix(procIndex, std::move(text1), std::move(text2), std::move(text3),
                                        std::move(text4), newLat, newLon, fl, rest, restT, spd, spdT));
}

void pilot::AddStarFix(int procIndex, std::string text1, std::string text2, std::string text3, std::string text4,
                       float newLat, float newLon, int fl, int rest, char restT, int spd, char spdT) {
    starFixes.push_back(makeProcedureFix(procIndex, std::move(text1), std::move(text2), std::move(text3),
                                         std::move(text4), newLat, newLon, fl, rest, restT, spd, spdT));
}

// Points stay in the order of the calls; id and index are only stored and do not decide the place
// in the list.
void pilot::AddTaxiPoint(int id, int index, float value, std::string name, int group, double newLat, double newLon) {
    linePoint p;
    p.id = id;
    p.index = index;
    p.value = value;
    p.name = std::move(name);
    p.group = group;
    p.lat = newLat;
    p.lon = newLon;
    taxiPoints.push_back(std::move(p));
}

// Rebuilds FlightPlan from the blank-separated words of pianoDiVolo, looking each ident up near
// the last fix found. The route text and the list are this object's; flight is only handed to the
// search, with this object standing in when it is null.
void pilot::AnalyzeFlightPlan(pilot* flight) {
    pilot* searcher = flight ? flight : this;
    // Emptied before the route is read, so an empty route leaves an empty plan and the entries of
    // an earlier run cannot steer the search.
    FlightPlan.clear();

    std::istringstream words(pianoDiVolo);
    std::string word;
    int added = 0;
    while (words >> word) {
        LogLocal("AnalyzeFlightPlan", "FlightPlan: Iterating flight plans word : %s", word.c_str());
        const std::string ident = routeIdent(word);
        if (ident.empty()) continue;

        float nearLat = 0.0f, nearLon = 0.0f;  // none: the search starts at the aircraft
        // added counts the entries pushed since the clear, so back() is only called on a list that
        // has one. A word that was not found leaves the reference point at the last fix that was.
        if (added > 0) {
            nearLat = FlightPlan.back().lat;
            nearLon = FlightPlan.back().lon;
        }
        float foundLat = 0.0f, foundLon = 0.0f;
        const int type = findNavType(ident.c_str(), searcher, nearLat, nearLon, &foundLat, &foundLon);
        // A result of 1 or less counts as not found: the word is logged and left out, and the
        // route goes on with the next one.
        if (type > 1) {
            // Each entry made here gets order 2 and the found type as nav; fl, rest, restT, spd
            // and spdT start at 0.
            FlightPlan.push_back(makeEntry(foundLat, foundLon, ident, 2, type, 0, 0, 0, 0, 0));
            ++added;
            LogLocal("AnalyzeFlightPlan", "AnalyzeFlightPlan: Added %s (navtype %i, order %i) at %f %f", ident.c_str(),
                     type, 2, static_cast<double>(foundLat), static_cast<double>(foundLon));
        } else {
            LogLocal("AnalyzeFlightPlan", "AnalyzeFlightPlan: Navaid '%s' NOT FOUND in navdata - fix lost!",
                     ident.c_str());
        }
    }
    // The old index pointed into the list just replaced. It is 0 for an empty plan too, so it does
    // not prove that an entry exists.
    actualFlightPlanIndex = 0;
}

void pilot::WriteFlightPlanGeoJSON(pilot*) {
    if (!exportGeoJSON) return;
    std::ostringstream out;

    // The whole text is built in memory first, so the file is open only while it is written.
    out << "{\"type\":\"FeatureCollection\",\"name\":\"FlightPlan\",\"features\":[\n";
    char coordinates[96];
    for (std::size_t i = 0; i < FlightPlan.size(); ++i) {
        const flightPlanLoc& e = FlightPlan[i];
        // The comma goes before every feature but the first, since JSON allows none after the
        // last; an empty plan still gives a valid, empty features array.
        if (i > 0) out << ",\n";
        // GeoJSON puts longitude first: latitude 45.5 and longitude 9.25 give
        // [9.2500000,45.5000000].
        std::snprintf(coordinates, sizeof coordinates, "[%.7f,%.7f]", static_cast<double>(e.lon),
                      static_cast<double>(e.lat));
        out << "{\"type\":\"Feature\",\"properties\":{\"name\":\"" << jsonEscape(e.name)
            << "\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":" << coordinates << "}}";
    }
    out << "\n]}\n";
    // Made anew without following a link: whatever stood at the name is replaced.
    std::FILE* file = CreateFileNoFollow(GeoJSON_FilePath("FlightPlan.geojson", ""));
    // When the file cannot be made the export is dropped without a message, and the plan itself is
    // untouched.
    if (!file) return;
    const std::string text = out.str();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}
