#include "airport/FmsProgramming.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "XPLMNavigation.h"
#include "XPLMUtilities.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/Log.h"
#include "base/NavAidLookup.h"
#include "base/Pilot.h"
#include "base/Settings.h"

namespace {

constexpr const char* kTag = "ProgramFMS";
// The navaid types the FMS takes as a navaid entry; anything else goes in as a position.
constexpr int kFmsNavaidTypes = xplm_Nav_Airport | xplm_Nav_NDB | xplm_Nav_VOR | xplm_Nav_Fix;

// The navaid of this type whose ident is exactly ident, nearest to the position.
XPLMNavRef findNavaid(const std::string& ident, float lat, float lon, int type) {
    return FindNavAidByIdent(ident.c_str(), &lat, &lon, type);
}

// An FMS entry written from a navaid holds the database's position, which the plan keeps
// to float precision: a hundredth of a minute of arc tells two fixes apart.
constexpr float kSamePositionDeg = 0.0002f;

bool fmsEntryAt(int entry, float lat, float lon) {
    float entryLat = 0.0f, entryLon = 0.0f;
    XPLMGetFMSEntryInfo(entry, nullptr, nullptr, nullptr, nullptr, &entryLat, &entryLon);
    return std::fabs(entryLat - lat) <= kSamePositionDeg && std::fabs(entryLon - lon) <= kSamePositionDeg;
}

// XPLMSetDirectToFMSFlightPlanEntry (XPLM 410) and the pilot's primary flight plan, the one
// the single-plan calls work on. The plugin is built for X-Plane 11, so the call is found by
// name: null on a simulator without it.
using SetDirectToFn = void (*)(int flightPlan, int index);
constexpr int kPilotPrimaryFlightPlan = 0;

SetDirectToFn directToCall() {
    return reinterpret_cast<SetDirectToFn>(XPLMFindSymbol("XPLMSetDirectToFMSFlightPlanEntry"));
}

// The FMS holds at most this many entries.
constexpr int kMaxFmsEntries = 100;

// Copies FMS entry `from` into entry `to`: a navaid entry as its navaid, a latitude/longitude
// entry as its position. The simulator may not have looked up a navaid entry's reference yet
// (for about a second after it was written): then the navaid is found by its ident, type and
// position, and the entry is copied as a position only when that fails.
void copyEntry(int from, int to) {
    XPLMNavType type = xplm_Nav_Unknown;
    XPLMNavRef ref = XPLM_NAV_NOT_FOUND;
    char id[256] = {};
    int alt = 0;
    float lat = 0.0f, lon = 0.0f;
    XPLMGetFMSEntryInfo(from, &type, id, &ref, &alt, &lat, &lon);
    if (type != xplm_Nav_LatLon && ref == XPLM_NAV_NOT_FOUND && (type & kFmsNavaidTypes) && id[0])
        ref = findNavaid(id, lat, lon, type);
    if (type != xplm_Nav_LatLon && ref != XPLM_NAV_NOT_FOUND)
        XPLMSetFMSEntryInfo(to, ref, alt);
    else
        XPLMSetFMSEntryLatLon(to, lat, lon, alt);
}

}  // namespace

int FmsFindEntryAt(float lat, float lon) {
    const int count = XPLMCountFMSEntries();
    for (int i = 0; i < count; ++i)
        if (fmsEntryAt(i, lat, lon)) return i;
    return -1;
}

bool FmsInsertLatLon(int entry, float lat, float lon, int altitudeFt) {
    const int count = XPLMCountFMSEntries();
    if (entry < 0 || entry > count || count >= kMaxFmsEntries) return false;
    const int destination = XPLMGetDestinationFMSEntry();
    const int displayed = XPLMGetDisplayedFMSEntry();
    for (int i = count - 1; i >= entry; --i) copyEntry(i, i + 1);
    XPLMSetFMSEntryLatLon(entry, lat, lon, altitudeFt);
    // The entries the FMS flew to and showed moved one place on with their content.
    if (destination >= entry) XPLMSetDestinationFMSEntry(destination + 1);
    if (displayed >= entry) XPLMSetDisplayedFMSEntry(displayed + 1);
    LogDebug(kTag, "Inserted FMS entry %i at %f, %f", entry, static_cast<double>(lat), static_cast<double>(lon));
    return true;
}

bool FmsRemoveEntry(int entry) {
    const int count = XPLMCountFMSEntries();
    if (entry < 0 || entry >= count) return false;
    const int destination = XPLMGetDestinationFMSEntry();
    const int displayed = XPLMGetDisplayedFMSEntry();
    for (int i = entry + 1; i < count; ++i) copyEntry(i, i - 1);
    XPLMClearFMSEntry(count - 1);
    if (destination > entry) XPLMSetDestinationFMSEntry(destination - 1);
    if (displayed > entry) XPLMSetDisplayedFMSEntry(displayed - 1);
    LogDebug(kTag, "Removed FMS entry %i", entry);
    return true;
}

void FmsDirectTo(const pilot* flight, int entry) {
    if (!flight) return;
    if (const SetDirectToFn setDirectTo = directToCall()) {
        setDirectTo(kPilotPrimaryFlightPlan, entry);
    } else {
        if (entry >= 1 && entry < XPLMCountFMSEntries()) {
            const float lat = static_cast<float>(DataRefs_ReadDouble(AircrafLatRef, flight->lat));
            const float lon = static_cast<float>(DataRefs_ReadDouble(AircrafLonRef, flight->lon));
            XPLMSetFMSEntryLatLon(entry - 1, lat, lon, 0);
        }
        XPLMSetDestinationFMSEntry(entry);
    }
    XPLMSetDisplayedFMSEntry(entry);
    LogDebug(kTag, "Direct to FMS entry %i (%s)", entry, directToCall() ? "direct-to call" : "leg from the aircraft");
}

int FmsEntryForPlanIndex(const pilot* flight, int planIndex) {
    const int guess = planIndex + 1;
    if (!flight || planIndex < 0 || planIndex >= static_cast<int>(flight->FlightPlan.size())) return guess;
    const pilot::flightPlanLoc& e = flight->FlightPlan[static_cast<std::size_t>(planIndex)];
    const int count = XPLMCountFMSEntries();
    if (guess < count && fmsEntryAt(guess, e.lat, e.lon)) return guess;
    // Entry 0 is the departure airport; search outward from the guess.
    for (int d = 1; d < count; ++d) {
        if (guess - d >= 1 && guess - d < count && fmsEntryAt(guess - d, e.lat, e.lon)) return guess - d;
        if (guess + d < count && fmsEntryAt(guess + d, e.lat, e.lon)) return guess + d;
    }
    return guess;
}

void ProgramFMS(pilot* flight) {
    if (!flight || !enableFmcProgramming || flight->depICAO.empty() || flight->arrICAO.empty()) return;
    const std::vector<pilot::flightPlanLoc>& plan = flight->FlightPlan;
    LogInfo(kTag, "Entering FMS Programming (processing %i fixes)", static_cast<int>(plan.size()));

    for (int i = XPLMCountFMSEntries() - 1; i >= 0; --i) XPLMClearFMSEntry(i);
    LogInfo(kTag, "FMS cleared, entries now: %i", XPLMCountFMSEntries());

    const float acfLat = static_cast<float>(flight->lat);
    const float acfLon = static_cast<float>(flight->lon);
    XPLMSetFMSEntryLatLon(0, acfLat, acfLon, 0);

    // The departure airport is near the start of the route, the arrival near its end.
    const XPLMNavRef departure = findNavaid(flight->depICAO, plan.empty() ? acfLat : plan.front().lat,
                                            plan.empty() ? acfLon : plan.front().lon, xplm_Nav_Airport);
    if (departure != XPLM_NAV_NOT_FOUND)
        XPLMSetFMSEntryInfo(0, departure, 0);
    else
        LogInfo(kTag, "Departure airport %s not found; entry 0 keeps the aircraft position", flight->depICAO.c_str());

    for (std::size_t i = 0; i < plan.size(); ++i) {
        const pilot::flightPlanLoc& e = plan[i];
        const int index = static_cast<int>(i) + 1;
        if (e.nav != 0) {
            const XPLMNavRef ref =
                (e.nav & kFmsNavaidTypes) == e.nav ? findNavaid(e.name, e.lat, e.lon, e.nav) : XPLM_NAV_NOT_FOUND;
            if (ref != XPLM_NAV_NOT_FOUND) {
                XPLMSetFMSEntryInfo(index, ref, e.fl * 100);
                continue;
            }
            LogInfo(kTag,
                    "NavAid not found in local DB! Falling back to LatLon insertion (index, lat, lon, FL): %i, %f, %f, "
                    "%i",
                    index, static_cast<double>(e.lat), static_cast<double>(e.lon), e.fl);
        }
        XPLMSetFMSEntryLatLon(index, e.lat, e.lon, 0);
    }

    if (plan.empty()) WriteLogLine("searching arrival airport close to aircraft");
    const XPLMNavRef arrival = findNavaid(flight->arrICAO, plan.empty() ? acfLat : plan.back().lat,
                                          plan.empty() ? acfLon : plan.back().lon, xplm_Nav_Airport);
    if (arrival != XPLM_NAV_NOT_FOUND)
        XPLMSetFMSEntryInfo(XPLMCountFMSEntries(), arrival, 0);
    else
        LogInfo(kTag, "Arrival airport %s not found; no arrival entry", flight->arrICAO.c_str());

    XPLMSetDisplayedFMSEntry(flight->actualFlightPlanIndex + 1);
    XPLMSetDestinationFMSEntry(flight->actualFlightPlanIndex + 1);
    PrintFMS(flight);
}

void PrintFMS(pilot* flight) {
    if (!developerDEBUG || !enableFmcProgramming || !flight || flight->FlightPlan.empty()) return;
    PrintInfo("PrintFMS", "FMS Content start");
    const int count = XPLMCountFMSEntries();
    for (int i = 0; i < count; ++i) {
        char id[256] = {};
        XPLMGetFMSEntryInfo(i, nullptr, id, nullptr, nullptr, nullptr, nullptr);
        LogInfo("PrintFMS", "FMS fix %i/%ld: %s", i + 1, static_cast<long>(count), id);
    }
    PrintInfo("PrintFMS", "FMS Content stop");
}
