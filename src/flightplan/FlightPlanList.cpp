#include "flightplan/FlightPlanList.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "XPLMProcessing.h"
#include "airport/RouteGeometry.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"

namespace {

constexpr const char* kTag = "FlightPlan";
constexpr std::size_t kPlanLineLimit = 2047;
constexpr int kWindowSize = 6;
constexpr int kSameLegSpan = 3;
constexpr float kFarAway = 99999.0f;

// Appends printf-style text to line unless that would pass the length limit.
template <typename... Args>
void appendCut(std::string& line, const char* format, Args... args) {
    char piece[256];
    std::snprintf(piece, sizeof piece, format, args...);
    line += piece;
    if (line.size() > kPlanLineLimit) line.resize(kPlanLineLimit);
}

void printOverlay(pilot* flight) {
    if (!flightStatsIsActive) return;  // the panel is off: its lines would be dropped
    StampaLineaSchermo("Flight Plan");
    const std::vector<pilot::flightPlanLoc>& plan = flight->FlightPlan;
    if (plan.empty()) {
        StampaLineaSchermo("  no waypoints");
        return;
    }
    const int size = static_cast<int>(plan.size());
    const FlightPlanWindow w = FlightPlanWindowAround(size, flight->actualFlightPlanIndex);
    char line[256];
    if (w.first > 0) {
        std::snprintf(line, sizeof line, "  ... (%d before)", w.first);
        StampaLineaSchermo(line);
    }
    for (int i = w.first; i <= w.last; ++i) {
        const pilot::flightPlanLoc& e = plan[static_cast<std::size_t>(i)];
        const char* marker = i == flight->actualFlightPlanIndex ? "> " : "  ";
        if (e.lat != 0.0f && e.lon != 0.0f) {
            distanceToCoord d;
            CalcolaDistanzaCoordinataMini(flight->lat, flight->lon, e.lat, e.lon, &d, flight);
            if (e.fl >= 1)
                std::snprintf(line, sizeof line, "%s%s FL%d ord=%d (%.0f° %.1fNM)", marker, e.name.c_str(), e.fl,
                              e.order, static_cast<double>(d.bearing), static_cast<double>(d.distance));
            else
                std::snprintf(line, sizeof line, "%s%s ord=%d (%.0f° %.1fNM)", marker, e.name.c_str(), e.order,
                              static_cast<double>(d.bearing), static_cast<double>(d.distance));
        } else if (e.fl >= 1) {
            std::snprintf(line, sizeof line, "%s%s FL%d ord=%d", marker, e.name.c_str(), e.fl, e.order);
        } else {
            std::snprintf(line, sizeof line, "%s%s ord=%d", marker, e.name.c_str(), e.order);
        }
        StampaLineaSchermo(line);
    }
    if (w.last < size - 1) {
        std::snprintf(line, sizeof line, "  ... (%d after)", size - 1 - w.last);
        StampaLineaSchermo(line);
    }
}

void printProcedures(const std::vector<pilot::sid>& list, const char* countFormat, bool listNames, bool toOverlay) {
    if (!developerDEBUG || list.empty()) return;
    char line[64];
    std::snprintf(line, sizeof line, countFormat, static_cast<int>(list.size()));
    if (toOverlay)
        StampaDebug(line);
    else
        PrintInfo(kTag, line);
    if (listNames)
        for (const pilot::sid& p : list) PrintInfo(kTag, p.name.c_str());
}

}  // namespace

const char* FlightLevelSourceLabel(int flSrc) {
    static const char* const kLabels[] = {
        "(unset)",
        "from CIFP restriction",
        "default cruise level",
        "default approach altitude",
        "raised for terrain safety",
        "held high: descent monotonicity",
        "inherited ceiling from earlier STAR fix",
        "cruise plateau peak",
        "climb monotonicity",
        "ATC descent clearance",
        "capped by ATC descent clearance",
        "user-forced via SET",
        "derived from ILS approach profile",
    };
    constexpr int kCount = static_cast<int>(sizeof kLabels / sizeof kLabels[0]);
    return flSrc >= 0 && flSrc < kCount ? kLabels[flSrc] : kLabels[0];
}

void cercaNuovoFlightPlanIndex(pilot* flight) {
    if (!flight || flight->FlightPlan.empty()) return;
    const std::vector<pilot::flightPlanLoc>& plan = flight->FlightPlan;
    int nearest = -1, second = -1;
    float nearestDist = kFarAway, secondDist = kFarAway;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const pilot::flightPlanLoc& e = plan[i];
        distanceToCoord d;
        CalcolaDistanzaCoordinataMini(flight->lat, flight->lon, e.lat, e.lon, &d, flight);
        const bool excluded = e.order >= kLegApproach;
        LogDebug(kTag, "Fix[%d] %s order=%d dist=%.1fnm%s", static_cast<int>(i), e.name.c_str(), e.order,
                 static_cast<double>(d.distance), excluded ? " (approach, excluded)" : "");
        if (excluded) continue;
        if (d.distance < nearestDist) {
            second = nearest;
            secondDist = nearestDist;
            nearest = static_cast<int>(i);
            nearestDist = d.distance;
        } else if (d.distance < secondDist) {
            second = static_cast<int>(i);
            secondDist = d.distance;
        }
    }
    int chosen = 0;
    if (nearest >= 0 && second >= 0) {
        chosen = std::abs(nearest - second) <= kSameLegSpan ? std::max(nearest, second) : nearest;
        LogDebug(kTag, "Two closest: [%d]%s(%.1fnm) [%d]%s(%.1fnm) → chosen [%d]%s", nearest,
                 plan[static_cast<std::size_t>(nearest)].name.c_str(), static_cast<double>(nearestDist), second,
                 plan[static_cast<std::size_t>(second)].name.c_str(), static_cast<double>(secondDist), chosen,
                 plan[static_cast<std::size_t>(chosen)].name.c_str());
    } else if (nearest >= 0) {
        chosen = nearest;
    } else {
        LogDebug(kTag, "All fixes are approach/ILS/runway — starting from index 0");
    }
    SetFlightPlanIndex(flight, chosen, "cercaNuovoFlightPlanIndex (nearest non-approach fix)");
    flight->lastDistanceToActWP = 0.0f;
    flight->distanzaMinimaWaypoint = 0.0f;
    flight->ultimaVoltaInDirContraria = 0.0f;
    flight->siAllontanaDalFix = false;
    flight->ultimaAnnuncioNuovoFix = XPLMGetElapsedTime();
}

FlightPlanWindow FlightPlanWindowAround(int size, int activeIndex) {
    FlightPlanWindow w;
    if (size <= 0) return w;
    w.last = size - 1;
    if (size <= kWindowSize) return w;
    const int index = std::min(std::max(activeIndex, 0), size - 1);
    w.first = std::max(index - 2, 0);
    w.last = w.first + kWindowSize - 1;
    if (w.last > size - 1) {
        w.last = size - 1;
        w.first = size - kWindowSize;
    }
    return w;
}

void StampaPianoDiVoloAttuale(pilot* flight, bool onScreen) {
    if (!flight) return;
    if (onScreen) {
        printOverlay(flight);
        return;
    }
    if (!developerDEBUG) return;
    if (flight->FlightPlan.empty()) {
        PrintDebug(kTag, "Piano di volo vuoto");
        return;
    }
    std::string line;
    appendCut(line, "Flight plan status for %s (size %i): ", flight->nomeVolo,
              static_cast<int>(flight->FlightPlan.size()));
    for (const pilot::flightPlanLoc& e : flight->FlightPlan)
        appendCut(line, "%s.%i (%i) (%i) ", e.name.c_str(), e.fl, e.rest, e.order);
    PrintDebug(kTag, line.c_str());
}

void StampaBackupPianoDiVoloAttuale(pilot* flight) {
    if (!flight || !developerDEBUG) return;
    PrintInfo(kTag, "Entering FlightPlan Backup status function");
    if (flight->FlightPlanBackup.empty()) return;
    std::string line;
    appendCut(line, "Flight plan backup for %s (size %i): ", flight->nomeVolo,
              static_cast<int>(flight->FlightPlanBackup.size()));
    for (const pilot::flightPlanLoc& e : flight->FlightPlanBackup)
        appendCut(line, "%s.%i (%i) ", e.name.c_str(), e.fl, e.nav);
    PrintDebug(kTag, line.c_str());
}

void StampaSids(pilot* flight, bool listNames, bool toOverlay) {
    if (flight) printProcedures(flight->sids, "SID trovate: %i", listNames, toOverlay);
}

void StampaStars(pilot* flight, bool listNames, bool toOverlay) {
    if (flight) printProcedures(flight->stars, "STAR trovate: %i", listNames, toOverlay);
}

void StampaSidFixes(pilot* flight, bool toLog, bool) {
    if (!flight || !toLog || !developerDEBUG) return;
    int n = 0;
    for (const pilot::sidFix& f : flight->sidFixes)
        LogInfo(kTag, "sidFixes (%i): %i, %s, %s, %s, %s, %i, %f %f", n++, f.procIndex, f.procText1.c_str(),
                f.procText2.c_str(), f.procText3.c_str(), f.procText4.c_str(), f.fl, f.lat, f.lon);
}

void StampaStarFixes(pilot* flight, bool toLog, bool) {
    if (!flight || !toLog || !developerDEBUG) return;
    int n = 0;
    for (const pilot::starFix& f : flight->starFixes)
        LogInfo(kTag, "starFixes (%i): %i, %s, %s, %s, %s, %f %f", n++, f.procIndex, f.procText1.c_str(),
                f.procText2.c_str(), f.procText3.c_str(), f.procText4.c_str(), f.lat, f.lon);
}

void drawFlighLevels(pilot*) {}

int CodiceSquawk() { return DataRefs_ReadInt(squawkCode); }

int isClimbOrDescend(int currentFt, int targetFt, int, int toleranceFt) {
    if (currentFt + toleranceFt < targetFt) return -1;
    if (currentFt - toleranceFt > targetFt) return 1;
    return 0;
}

bool FlightPlanLeg_NamesAFix(int order) { return order >= kLegSid && order <= kLegStar; }
