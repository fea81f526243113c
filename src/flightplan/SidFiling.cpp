#include "flightplan/SidFiling.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "airport/FmsProgramming.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TextUtils.h"
#include "flightplan/FilingValidation.h"
#include "flightplan/FlightPlanBackup.h"
#include "flightplan/FlightPlanList.h"

namespace {
constexpr const char* kTag = "SidFiling";

constexpr int kSidFloorFL = 40;
constexpr int kStarFloorMarginFt = 3000;
constexpr int kLevelFromRestriction = 1;  // flSrc: level from a CIFP restriction

// The traffic-pattern height of an aircraft category (light, medium, heavy, super).
int patternHeightFt(int category) {
    static const int kHeights[] = {1000, 1500, 1500, 2000};
    if (category < 0 || category > 3) return kHeights[1];
    return kHeights[category];
}

bool planHolds(const std::vector<pilot::flightPlanLoc>& plan, const std::string& ident) {
    return std::any_of(plan.begin(), plan.end(),
                       [&](const pilot::flightPlanLoc& e) { return Filing_Ident(e.name) == ident; });
}

// Appends the fixes of procedure `selected` (named procName) to the plan with leg order
// `order`, each searched near the plan's last entry, placed where the navigation data has
// it (its stored position follows) and given its restriction level. Fixes without a
// position, named skipIdent or airportIdent, or already in the plan are not added; a fix
// the navigation data cannot find is left out with an error line. Returns how many were
// added.
int appendProcedureFixes(pilot* flight, std::vector<pilot::sidFix>& fixes, int selected, const char* kind,
                         const std::string& procName, const std::string& skipIdent, const std::string& airportIdent,
                         int order) {
    int added = 0;
    for (pilot::sidFix& fix : fixes) {
        const std::string ident = Filing_Ident(fix.procText3);
        if (fix.procIndex != selected || Filing_Ident(fix.procText1) != procName || ident.empty()) continue;
        if (ident == skipIdent || fix.lat == 0.0 || fix.lon == 0.0) continue;
        if (ident == airportIdent || planHolds(flight->FlightPlan, ident)) continue;

        float nearLat = 0.0f;
        float nearLon = 0.0f;
        if (!flight->FlightPlan.empty()) {
            nearLat = flight->FlightPlan.back().lat;
            nearLon = flight->FlightPlan.back().lon;
        }
        float lat = 0.0f;
        float lon = 0.0f;
        const int nav = findNavType(ident.c_str(), flight, nearLat, nearLon, &lat, &lon);
        if (nav == 0 || lat == 0.0f || lon == 0.0f) {
            LogError(kTag, "%s %s: fix %s is not in the navigation data; left out of the flight plan", kind,
                     procName.c_str(), ident.c_str());
            continue;
        }
        fix.lat = lat;
        fix.lon = lon;
        flight->AddToFlightPlan(lat, lon, ident, order, nav, 0, fix.rest, fix.restT, fix.spd, fix.spdT);
        Plan_ApplyRestrictionLevel(flight);
        ++added;
    }
    return added;
}
}  // namespace

void Plan_ApplyRestrictionLevel(pilot* flight) {
    if (!flight || flight->FlightPlan.empty() || !respectRestrictions) return;
    pilot::flightPlanLoc& e = flight->FlightPlan.back();
    if (e.rest <= 0 || e.flSrc != 0) return;
    int level = (e.rest + 9) / 10 * 10;
    if (e.order == kLegSid || e.order == kLegStar) {
        int floor = kSidFloorFL;
        if (e.order == kLegStar) {
            const int above = flight->vfrFlight ? patternHeightFt(flight->category) : kStarFloorMarginFt;
            floor = (static_cast<int>(flight->arrAirportHeightFt) + above) / 100;
        }
        const int step = (Random_Draw() % 2 == 0) ? 10 : 20;
        if (e.restT == '+')
            level += step;
        else if (e.restT == '-')
            level = std::max(floor, level - step);
    }
    // A flight is never planned above its own cruise level (a short hop below a procedure's
    // restriction): it flies the procedure as high as it goes.
    if (flight->plannedFL > 0 && level > flight->plannedFL) level = flight->plannedFL;
    e.fl = level;
    e.flSrc = kLevelFromRestriction;
}

void fileSID11(pilot* flight) {
    if (!flight) return;
    const int selected = flight->selectedSID;
    if (flight->numeroDiSidTrovate < 1 || selected < 0 || selected >= static_cast<int>(flight->sids.size())) {
        flight->WriteFlightPlanGeoJSON(flight);
        return;
    }

    // The STAR, approach, final and runway entries are not part of the backup; they are
    // put back after the route.
    std::vector<pilot::flightPlanLoc> arrivalPart;
    bool hadStar = false;
    // The fix where the route begins: the first entry that is not a SID fix, so a refiled
    // SID is not cut at the old SID's first fix.
    std::string routeStart;
    if (!flight->FlightPlan.empty()) {
        for (const pilot::flightPlanLoc& e : flight->FlightPlan) {
            if (e.order >= kLegStar) {
                arrivalPart.push_back(e);
                hadStar = hadStar || e.order == kLegStar;
            } else if (routeStart.empty() && e.order != kLegSid) {
                routeStart = Filing_Ident(e.name);
            }
        }
        backupFlightPlan(flight, false, false);
        flight->FlightPlan.clear();
    }

    const std::string sidName = Filing_Ident(flight->sids[static_cast<std::size_t>(selected)].name);
    const int added = appendProcedureFixes(flight, flight->sidFixes, selected, "SID", sidName, routeStart,
                                           Filing_Ident(flight->depICAO), kLegSid);
    if (added == 0) {
        LogDebug(kTag, "no sidFixes found for sid %s, setting back sid found to 0 !!!", sidName.c_str());
        flight->numeroDiSidTrovate = 0;
    }

    for (const pilot::flightPlanLoc& e : flight->FlightPlanBackup)
        flight->AddToFlightPlan(e.lat, e.lon, e.name, e.order, e.nav, e.fl, e.rest, e.restT, e.spd, e.spdT);
    for (const pilot::flightPlanLoc& e : arrivalPart) flight->FlightPlan.push_back(e);

    flight->sidFiled = true;
    backupFlightPlan(flight, true, hadStar);
    StampaPianoDiVoloAttuale(flight, false);
    if (enableFmcProgramming && !flight->FlightPlan.empty()) ProgramFMS(flight);
    flight->WriteFlightPlanGeoJSON(flight);
}

void fileSTAR11(pilot* flight) {
    if (!flight) return;
    backupFlightPlan(flight, true, false);
    const int selected = flight->selectedSTAR;
    if (flight->numeroDiStarTrovate < 1 || selected < 0 || selected >= static_cast<int>(flight->stars.size())) {
        flight->WriteFlightPlanGeoJSON(flight);
        return;
    }
    const std::string lastName =
        flight->FlightPlan.empty() ? std::string() : Filing_Ident(flight->FlightPlan.back().name);
    restorePianoDivolo(flight);

    const std::string starName = Filing_Ident(flight->stars[static_cast<std::size_t>(selected)].name);
    const int added = appendProcedureFixes(flight, flight->starFixes, selected, "STAR", starName, lastName,
                                           Filing_Ident(flight->arrICAO), kLegStar);
    if (added == 0) flight->numeroDiStarTrovate = 0;
    flight->starFiled = true;
    flight->ilsPathCreated = false;
    if (enableFmcProgramming && !flight->FlightPlan.empty()) ProgramFMS(flight);
    flight->WriteFlightPlanGeoJSON(flight);
}

void Plan_SetTransitionFix(pilot* flight) {
    if (!flight || flight->FlightPlan.empty()) return;
    std::vector<pilot::flightPlanLoc>& plan = flight->FlightPlan;
    int cruise = flight->plannedFL;
    if (cruise == 0) cruise = std::max(kSidFloorFL, static_cast<int>(flight->alt / 100.0f));

    for (const pilot::flightPlanLoc& e : plan) {
        if (e.flSrc == kFlSrcTransitionFix && e.fl > 0) {
            if (flight->clearedFL == 0) flight->clearedFL = e.fl;
            return;
        }
    }
    auto candidate = [&](int order) {
        return std::find_if(plan.begin(), plan.end(), [order](const pilot::flightPlanLoc& e) {
            return e.order == order && e.flSrc == kFlSrcUnset && e.rest <= 0;
        });
    };
    auto entry = candidate(kLegEnroute);
    if (entry == plan.end()) entry = candidate(kLegSid);
    if (entry == plan.end()) {
        const auto levelled =
            std::find_if(plan.begin(), plan.end(), [](const pilot::flightPlanLoc& e) { return e.fl > 0; });
        if (levelled != plan.end() && flight->clearedFL == 0) flight->clearedFL = levelled->fl;
        return;
    }
    const int airfield = std::max(0, static_cast<int>(flight->RunwayDeparture.heightft / 100.0f));
    const int lo = airfield + 15;
    const int hi = cruise - 5;
    if (lo >= hi) {
        if (flight->clearedFL == 0) flight->clearedFL = cruise;
        return;
    }
    const int level = std::clamp((lo + Random_Draw() % (hi - lo + 1) + 2) / 5 * 5, lo, hi);
    entry->fl = level;
    entry->flSrc = kFlSrcTransitionFix;
    if (flight->clearedFL == 0) flight->clearedFL = level;
}
