#include "flightplan/ArrivalPath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "XPLMNavigation.h"
#include "XPLMProcessing.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "airport/FmsProgramming.h"
#include "airport/IlsTable.h"
#include "airport/RouteGeometry.h"
#include "airport/RunwaySelection.h"
#include "base/AircraftProfile.h"
#include "base/FileUtils.h"
#include "base/FilingState.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/NavAidLookup.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/TextUtils.h"
#include "flightplan/ArrivalPathPoints.h"
#include "flightplan/CifpSearch.h"
#include "flightplan/FlightPlanBackup.h"
#include "flightplan/FlightPlanList.h"
#include "flightplan/SidFiling.h"

bool runwayILSSet = false;

namespace {
void (*openArrivalRunwayDialog)() = nullptr;
constexpr const char* kTag = "BuildArrivalPath";
constexpr int kStateNotBuilt = 0, kStateDialogWaiting = 1, kStateBuilt = 2;
constexpr int kIlsType = 4, kLocalizerType = 5;
constexpr int kFixNavType = 512;
constexpr double kNearZeroDeg = 0.001;
constexpr float kFlashSeconds = 30.0f;
constexpr int kIfrFinalAboveFieldFt = 3000;
constexpr double kBehindDeg = 1.0 / 60.0;  // about 1 nm past the threshold
constexpr float kNearAlignDeg = 30.0f;
constexpr float kPatternAngleDeg = 35.0f;
constexpr float kStraightAngleDeg = 45.0f;
constexpr float kSameSpotNm = 0.01f;
constexpr double kRad = 0.0174533;
// A fix counts as left behind once the aircraft is this far beyond it toward the runway.
constexpr float kLeftBehindNm = 1.0f;
// Runway ends whose landing direction suits the arrival within this much of the best one
// are told apart by their approach aid and their length.
constexpr float kSuitsAsWellDeg = 15.0f;

// A text with its first blank removed, as procedure and plan names are compared.
std::string squeezed(std::string text) {
    replaceString(text, " ", "");
    return text;
}

float wrap360(float deg) {
    while (deg < 0.0f) deg += 360.0f;
    while (deg >= 360.0f) deg -= 360.0f;
    return deg;
}

bool nearZero(double lat, double lon) { return std::fabs(lat) < kNearZeroDeg && std::fabs(lon) < kNearZeroDeg; }

std::string jsonText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += esc;
        } else {
            out += c;
        }
    }
    return out;
}

// ILSPath.geojson: a point collection written as the build goes (features only with
// exportGeoJSON; the file is created or emptied on every build either way).
class IlsPathFile {
public:
    IlsPathFile() : out_(CreateFileNoFollow(GeoJSON_FilePath("ILSPath.geojson", ""))) {
        if (!out_) LogError(kTag, "ILSPath.geojson cannot be written");
        if (active()) std::fputs("{\"type\":\"FeatureCollection\",\"name\":\"ILSPath\",\"features\":[\n", out_);
    }
    ~IlsPathFile() {
        if (active()) std::fputs("\n]}\n", out_);
        if (out_) std::fclose(out_);
    }
    IlsPathFile(const IlsPathFile&) = delete;
    IlsPathFile& operator=(const IlsPathFile&) = delete;

    void add(const std::string& name, double lat, double lon) {
        if (!active()) return;
        char coordinates[96];
        std::snprintf(coordinates, sizeof coordinates, "[%.7f,%.7f]", lon, lat);
        const std::string feature = std::string(count_++ > 0 ? ",\n" : "") +
                                    "{\"type\":\"Feature\",\"properties\":{\"name\":\"" + jsonText(name) +
                                    "\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":" + coordinates + "}}";
        std::fputs(feature.c_str(), out_);
    }

private:
    bool active() { return exportGeoJSON && out_ != nullptr; }
    std::FILE* out_;
    int count_ = 0;
};

}  // namespace

bool ArrivalPath_ReadArrivalAirport(pilot* f, const char* flow, std::function<void()> resume) {
    if (!f->arrivalAirport.runways.empty() || f->arrICAO.empty()) return true;
    const auto entry = IcaoMap.find(f->arrICAO);
    if (entry == IcaoMap.end() || entry->second.path.empty()) {
        LogDebug(kTag, "Arrival airport %s is not in the airport index", f->arrICAO.c_str());
        return true;
    }
    return AptDat_ReadOrWait(f->arrivalAirport, f->arrICAO, entry->second.path, entry->second.offset,
                             f->magneticVariation, flow, std::move(resume));
}

namespace {

// Where the arrival starts: the plan's last entry, or the aircraft with an empty plan.
void referencePoint(const pilot* f, double* lat, double* lon) {
    if (f->FlightPlan.empty()) {
        *lat = f->lat;
        *lon = f->lon;
    } else {
        *lat = f->FlightPlan.back().lat;
        *lon = f->FlightPlan.back().lon;
    }
}

// True when the aircraft has left the route's last fix behind on its way to the runway:
// it was already flying the arrival part of an earlier build, or it lies more than
// kLeftBehindNm beyond that fix, seen from the fix toward the threshold, and nearer the
// threshold than the fix is.
bool routeLeftBehind(pilot* f, bool wasFlyingArrival) {
    if (f->FlightPlan.empty()) return false;
    if (wasFlyingArrival) return true;
    const pilot::runwayInfo& rwy = f->RunwayArrival;
    if (nearZero(rwy.lat, rwy.lon)) return false;
    const pilot::flightPlanLoc& fix = f->FlightPlan.back();
    distanceToCoord toThreshold, toAircraft, aircraftToThreshold;
    CalcolaDistanzaCoordinataMini(fix.lat, fix.lon, rwy.lat, rwy.lon, &toThreshold, nullptr);
    CalcolaDistanzaCoordinataMini(fix.lat, fix.lon, f->lat, f->lon, &toAircraft, nullptr);
    CalcolaDistanzaCoordinataMini(f->lat, f->lon, rwy.lat, rwy.lon, &aircraftToThreshold, nullptr);
    const double along =
        toAircraft.distance * std::cos((static_cast<double>(toAircraft.bearing) - toThreshold.bearing) * kRad);
    return along > kLeftBehindNm && aircraftToThreshold.distance < toThreshold.distance;
}

// Whether the aircraft lies inside the final approach fix of the runway end at thrLat/thrLon
// (true heading `heading`): nearer its threshold than the category's final point and short
// of it, on the side the aircraft lands from.
bool withinFinalApproachFix(const pilot* f, double thrLat, double thrLon, float heading) {
    if (nearZero(thrLat, thrLon)) return false;
    distanceToCoord d;
    CalcolaDistanzaCoordinataMini(f->lat, f->lon, thrLat, thrLon, &d, nullptr);
    if (d.distance > DescentController_GetProfile(f->category)->ilsFrontNm) return false;
    const double p = (f->lon - thrLon) * std::cos(thrLat * kRad) * std::sin(heading * kRad) +
                     (f->lat - thrLat) * std::cos(heading * kRad);
    return p <= 0.0;
}

// Whether the aircraft flies the arrival part of the plan (a STAR fix or later is active).
bool flyingArrival(const pilot* f) {
    return f->actualFlightPlanIndex >= 0 && f->actualFlightPlanIndex < static_cast<int>(f->FlightPlan.size()) &&
           f->FlightPlan[static_cast<std::size_t>(f->actualFlightPlanIndex)].order >= kLegStar;
}

// The runway end of the arrival airport that suits an arrival from where the aircraft is:
// the one whose landing direction differs least from the bearing to its threshold; among
// those within kSuitsAsWellDeg of it, one with an ILS or localizer, then the longest
// runway. -1 when the airport has no runway with a position.
int runwayEndForArrival(pilot* f) {
    const std::vector<Parser::runway>& ends = f->arrivalAirport.runways;
    const auto ils = ILSMap.find(f->arrICAO);
    auto hasApproachAid = [&](const Parser::runway& end) {
        if (ils == ILSMap.end()) return false;
        for (const ILSDat& rec : ils->second.ils)
            if ((rec.type == kIlsType || rec.type == kLocalizerType) && rec.runway == end.name) return true;
        return false;
    };
    auto length = [&](std::size_t i) {
        const std::size_t other = i ^ 1u;
        if (other >= ends.size()) return 0.0f;
        distanceToCoord d;
        CalcolaDistanzaCoordinataMini(ends[i].lat, ends[i].lon, ends[other].lat, ends[other].lon, &d, nullptr);
        return d.distance;
    };
    std::vector<float> offset(ends.size(), 360.0f);
    float best = 360.0f;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (nearZero(ends[i].lat, ends[i].lon)) continue;
        distanceToCoord d;  // true bearing, as the runway headings are
        CalcolaDistanzaCoordinataMini(f->lat, f->lon, ends[i].lat, ends[i].lon, &d, nullptr);
        offset[i] = GetHeadingDifference(d.bearing, ends[i].heading);
        best = std::min(best, offset[i]);
    }
    int chosen = -1;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (offset[i] > best + kSuitsAsWellDeg) continue;
        if (chosen < 0) {
            chosen = static_cast<int>(i);
            continue;
        }
        const std::size_t c = static_cast<std::size_t>(chosen);
        const bool aid = hasApproachAid(ends[i]), chosenAid = hasApproachAid(ends[c]);
        if (aid != chosenAid ? aid : length(i) > length(c)) chosen = static_cast<int>(i);
    }
    return chosen;
}

// Step 7: a runway slot without a name or a position becomes a virtual runway at the
// airport, facing the arrival from the reference point. True when it did.
bool makeVirtualRunway(pilot* f) {
    pilot::runwayInfo& rwy = f->RunwayArrival;
    if (f->LatDestino == 0.0f && f->LonDestino == 0.0f && !f->arrICAO.empty()) {
        float lat = static_cast<float>(f->lat);
        float lon = static_cast<float>(f->lon);
        if (FindNavAidByIdent(f->arrICAO.c_str(), &lat, &lon, xplm_Nav_Airport) != XPLM_NAV_NOT_FOUND) {
            f->LatDestino = lat;
            f->LonDestino = lon;
        }
    }
    rwy.heightft = f->arrAirportHeightFt;
    if (f->LatDestino == 0.0f && f->LonDestino == 0.0f) return false;

    double refLat = 0.0, refLon = 0.0;
    referencePoint(f, &refLat, &refLon);
    distanceToCoord d;
    CalcolaDistanzaCoordinata(refLat, refLon, f->LatDestino, f->LonDestino, &d, 0, f);
    // Numbered by the magnetic bearing, as runways are; headed by the true one, as runway
    // headings and final courses are.
    int id = static_cast<int>((d.bearing + 5.0f) / 10.0f);
    if (id < 1) id = 36;
    const float trueBearing = TrueBearing(refLat, refLon, f->LatDestino, f->LonDestino);
    rwy.id = id;
    // Named by its number as a runway is: the airport's ident is no runway, and the phrases
    // would spell it out as one.
    std::snprintf(rwy.name, sizeof rwy.name, "%02d", std::clamp(id, 1, 36));
    rwy.lat = f->LatDestino;
    rwy.lon = f->LonDestino;
    rwy.orderID = 0;
    rwy.landingType = 0;
    rwy.thresholdMeters = 0.0f;
    rwy.ilsFrequency = 0;
    rwy.heading = trueBearing;
    rwy.ilsCourse = trueBearing;
    LogDebug(kTag, "Virtual runway %s id %d on bearing %.0f", rwy.name, id, static_cast<double>(trueBearing));
    return true;
}

// Step 8: the fixes of STAR selectedSTAR from where the route joins it. Returns how many
// were appended.
int spliceStar(pilot* f) {
    const int selected = f->selectedSTAR;
    if (selected < 0 || selected >= static_cast<int>(f->stars.size())) {
        LogError(kTag, "selected STAR %d is not among the %d found; no STAR in the plan", selected,
                 static_cast<int>(f->stars.size()));
        return 0;
    }
    const std::string junction = f->FlightPlan.empty() ? std::string() : squeezed(f->FlightPlan.back().name);
    const std::string star = squeezed(f->stars[static_cast<std::size_t>(selected)].name);
    if (star.empty()) return 0;
    auto belongs = [&](const pilot::starFix& fix) { return squeezed(fix.procText1).find(star) != std::string::npos; };

    bool joined = junction.empty();
    if (!joined) {
        bool onStar = false;
        for (const pilot::starFix& fix : f->starFixes)
            if (belongs(fix) && squeezed(fix.procText3) == junction) onStar = true;
        joined = !onStar;
    }
    int added = 0;
    for (pilot::starFix& fix : f->starFixes) {
        if (!belongs(fix)) continue;
        const std::string ident = squeezed(fix.procText3);
        if (!joined) {
            if (ident == junction) joined = true;
            continue;
        }
        if (fix.lat == 0.0 && fix.lon == 0.0) continue;
        bool inPlan = false;
        for (const pilot::flightPlanLoc& e : f->FlightPlan)
            if (squeezed(e.name) == ident) inPlan = true;
        if (inPlan) continue;

        double refLat = 0.0, refLon = 0.0;
        referencePoint(f, &refLat, &refLon);
        float lat = 0.0f, lon = 0.0f;
        int nav = findNavType(ident.c_str(), f, static_cast<float>(refLat), static_cast<float>(refLon), &lat, &lon);
        if (nav != 0) {
            fix.lat = lat;
            fix.lon = lon;
        } else {
            nav = kFixNavType;
        }
        f->AddToFlightPlan(static_cast<float>(fix.lat), static_cast<float>(fix.lon), ident, kLegStar, nav, 0, fix.rest,
                           fix.restT, fix.spd, fix.spdT);
        Plan_ApplyRestrictionLevel(f);
        ++added;
    }
    return added;
}

// Step 10: the ILS or localizer record of the runway; returns the final course. A virtual
// runway has none, whatever the airport's records are named.
float lookUpIls(pilot* f, bool virtualRunway) {
    pilot::runwayInfo& rwy = f->RunwayArrival;
    rwy.landingType = 0;
    const ILSDat* found = nullptr;
    if (!virtualRunway) {
        for (const ILSDat& ils : ILSMap[f->arrICAO].ils) {
            if ((ils.type == kIlsType || ils.type == kLocalizerType) && ils.runway == rwy.name) {
                found = &ils;
                break;
            }
        }
    }
    const char* starName = "NONE";
    if (f->numeroDiStarTrovate >= 1 && f->selectedSTAR >= 0 && f->selectedSTAR < static_cast<int>(f->stars.size()))
        starName = f->stars[static_cast<std::size_t>(f->selectedSTAR)].name.c_str();
    char flash[256];
    if (found) {
        rwy.landingType = found->type == kIlsType ? kIlsType : kLocalizerType;
        rwy.ilsCourse = found->course;
        rwy.ilsFrequency = found->frequency;
        runwayILSSet = true;
        if (f->pendingILSFlash) {
            f->pendingILSFlash = false;
            if (found->frequency >= 1)
                std::snprintf(flash, sizeof flash, "STAR: %s  |  RWY %s  |  ILS %d.%02d  CRS %03.0f\xC2\xB0", starName,
                              rwy.name, found->frequency / 100, found->frequency % 100,
                              static_cast<double>(found->course));
            else
                std::snprintf(flash, sizeof flash, "STAR: %s  |  RWY %s  |  CRS %03.0f\xC2\xB0", starName, rwy.name,
                              static_cast<double>(found->course));
            FlashOSDText(flash, kFlashSeconds);
        }
    } else if (f->pendingILSFlash) {
        f->pendingILSFlash = false;
        std::snprintf(flash, sizeof flash, "STAR: %s  |  RWY %s  |  Visual  CRS %03.0f\xC2\xB0", starName, rwy.name,
                      static_cast<double>(rwy.heading));
        FlashOSDText(flash, kFlashSeconds);
    }
    // A course of exactly 0 or 180 is taken as a record without one.
    if (!found || found->course == 0.0f || found->course == 180.0f) return rwy.heading;
    return found->course;
}

// Step 12's "behind": the entry point lies more than about 1 nm past the threshold in the
// landing direction.
bool entryBehindThreshold(const pilot* f, float crs, double lat, double lon) {
    const pilot::runwayInfo& rwy = f->RunwayArrival;
    const double p =
        (lon - rwy.lon) * std::cos(rwy.lat * kRad) * std::sin(crs * kRad) + (lat - rwy.lat) * std::cos(crs * kRad);
    return p > kBehindDeg;
}

struct Decision {
    bool saltaTutto = false;
    bool saltaApprox = false;
    bool creaPathApprox = false;
    bool forced = false;
    const char* rule = "";
};

// Every direction here is true, as the final course and the runway heading are: bEntry the
// bearing from the entry point to the threshold, aircraftHeading the aircraft's heading.
// turnBack: the aircraft is the entry point of an arrival that must turn it round onto the
// final (a go-around), so an approximation point is forced whatever the geometry, and the
// arrival is never the runway alone: straight ahead of a go-around lies the runway it has
// just left.
// aircraftHeading: given when the entry point is the aircraft itself. It goes straight to the
// runway only when it also flies along the final: an aircraft a few miles out on the final's
// side but heading away would otherwise turn round inside the final and meet the centreline
// too close in to settle on it. Without it the entry point is the route's last fix, and a fix
// that lines up with the final within kArrivalFixTooCloseNm of the threshold is never its join.
Decision decide(const pilot* f, const AircraftCategoryProfile* p, float dist, float bEntry, float crs, double entryLat,
                double entryLon, bool turnBack, const float* aircraftHeading) {
    Decision d;
    const float deltaHdg = GetHeadingDifference(bEntry, crs);
    const bool behind = entryBehindThreshold(f, crs, entryLat, entryLon);
    const bool straightIn = !turnBack && dist < p->straightInDistNm && deltaHdg < p->straightInMaxHdgDeg;
    const bool fixTooClose = straightIn && !aircraftHeading && dist < kArrivalFixTooCloseNm;
    auto create = [&](bool forced, const char* rule) {
        d.forced = forced;
        d.rule = rule;
    };
    auto skip = [&](const char* rule) {
        d.saltaApprox = true;
        d.rule = rule;
    };
    if (skipApprox) {
        skip("skipApprox");
    } else if (turnBack || dist <= kSameSpotNm) {
        create(true, "A");
    } else if (fixTooClose) {
        create(true, "near");
    } else if (deltaHdg < p->apxMinAlignDeg) {
        skip("B");
    } else if (deltaHdg < kStraightAngleDeg && dist >= p->apxStraightDistNm) {
        if (!behind)
            skip("C");
        else if (dist < p->apxImpossibleDistNm)
            skip("D");
        else
            create(true, "E");
    } else if (dist < p->apxImpossibleDistNm) {
        skip("D");
    } else if (behind) {
        create(true, "E");
    } else if (dist > p->apxFarDistNm) {
        create(true, "F");
    } else {
        create(false, "default");
    }
    d.saltaTutto = straightIn && !fixTooClose;
    if (d.saltaTutto && aircraftHeading && GetHeadingDifference(*aircraftHeading, crs) >= p->straightInMaxHdgDeg) {
        d.saltaTutto = false;
        LogDebug(kTag, "not straight in: the aircraft heads %.0f, %.0f degrees off the final course %.0f",
                 static_cast<double>(*aircraftHeading),
                 static_cast<double>(GetHeadingDifference(*aircraftHeading, crs)), static_cast<double>(crs));
    }
    if (!skipApprox && !d.forced && dist < p->skipApxDistNm && deltaHdg < kNearAlignDeg) d.saltaApprox = true;
    d.creaPathApprox = GetHeadingDifference(bEntry, f->RunwayArrival.heading) >= kPatternAngleDeg && !skipApprox;
    LogDebug(kTag,
             "dist=%.1fnm bEntry=%.0f crs=%.0f deltaHdg=%.0f behind=%d rule=%s forced=%d saltaTutto=%d saltaApprox=%d "
             "creaPathApprox=%d",
             static_cast<double>(dist), static_cast<double>(bEntry), static_cast<double>(crs),
             static_cast<double>(deltaHdg), behind ? 1 : 0, d.rule, d.forced ? 1 : 0, d.saltaTutto ? 1 : 0,
             d.saltaApprox ? 1 : 0, d.creaPathApprox ? 1 : 0);
    return d;
}

// One build. straightIn: with an empty plan (the aircraft is the entry point) the approach
// part follows the geometry from the aircraft, as from a route's last fix, instead of
// always turning the aircraft round through an approximation point.
void buildArrival(pilot* f, bool fromDialog, bool straightIn) {
    runwayILSSet = false;

    // 2. A manual runway choice goes through the Arrival Runway dialog first.
    if (!fromDialog) {
        if (manualRunwaySelection && f->arrivalState == kStateNotBuilt) {
            f->arrivalState = kStateDialogWaiting;
            LogDebug(kTag, "Manual arrival runway selection: opening the Arrival Runway dialog");
            if (openArrivalRunwayDialog) openArrivalRunwayDialog();
            return;
        }
        if (f->arrivalState == kStateDialogWaiting) return;
    }

    // 5. The arrival airport, read first: an oversized one is read off the frame, and the
    // build waits for it, asked again by the checks that ask for it each frame (the dialogs
    // and the immediate rebuild read it before they build).
    if (!ArrivalPath_ReadArrivalAirport(f, "arrival build", {})) return;

    // Whether the aircraft was flying the arrival part of an earlier build: the route is
    // then behind it.
    const bool wasFlyingArrival = flyingArrival(f);

    // 3, 4. The route from the backup, without any arrival part.
    if (f->FlightPlanBackup.empty() && !f->FlightPlan.empty()) backupFlightPlan(f, true, false);
    if (!f->FlightPlanBackup.empty()) restorePianoDivolo(f);
    std::vector<pilot::flightPlanLoc> route;
    for (const pilot::flightPlanLoc& e : f->FlightPlan)
        if (e.order < kLegStar) route.push_back(e);
    f->FlightPlan.swap(route);

    // 6, 7. The arrival airport's runway (or a virtual one).
    SetMatchingRunway(f, 0);
    pilot::runwayInfo& rwy = f->RunwayArrival;
    bool virtualRunway = false;
    if (rwy.name[0] == '\0' || (rwy.lat == 0.0f && rwy.lon == 0.0f)) {
        virtualRunway = makeVirtualRunway(f);
        if (!virtualRunway && lookForSTAR == 1 && rwy.name[0] != '\0') searchSTAR11(f->arrICAO, rwy.name, f, false);
    } else {
        rwy.heightft = f->arrAirportHeightFt;
        if (wasFlyingArrival && withinFinalApproachFix(f, rwy.lat, rwy.lon, rwy.heading)) {
            // A runway taken inside its final approach fix (a runway change on final): the
            // arrival goes on from the aircraft, straight in or through an approximation
            // point, never back out along a STAR whose fixes lie behind it.
            LogInfo(kTag, "Runway %s from inside its final approach fix: no STAR, the arrival starts from the aircraft",
                    rwy.name);
            f->stars.clear();
            f->starFixes.clear();
            f->numeroDiStarTrovate = 0;
        } else if (lookForSTAR == 1) {
            searchSTAR11(f->arrICAO, rwy.name, f, false);
        }
    }

    // 8. The STAR from the junction fix.
    const int starFixesAdded = f->numeroDiStarTrovate > 0 ? spliceStar(f) : 0;

    // 9. The entry geometry. A route the aircraft has already left behind (and no STAR
    // after it) is not where the arrival starts: it starts from the aircraft, forward.
    const bool hasThreshold = !nearZero(rwy.lat, rwy.lon);
    const bool fromAircraft = starFixesAdded == 0 && routeLeftBehind(f, wasFlyingArrival);
    double entryLat = f->lat, entryLon = f->lon;
    if (fromAircraft)
        LogInfo(kTag, "The aircraft has left %s behind: the arrival starts from its position",
                f->FlightPlan.back().name.c_str());
    else
        referencePoint(f, &entryLat, &entryLon);
    distanceToCoord entry;
    CalcolaDistanzaCoordinata(entryLat, entryLon, rwy.lat, rwy.lon, &entry, calculateWCA ? 1 : 0, f);
    const float entryBearing = TrueBearing(entryLat, entryLon, rwy.lat, rwy.lon);

    // 10, 11. ILS, final course.
    const float crs = lookUpIls(f, virtualRunway);
    if (f->vfrFlight && rwy.landingType == kIlsType) rwy.landingType = 0;
    const float reciprocal = wrap360(crs - 180.0f);

    // 12. What the approach needs.
    const AircraftCategoryProfile* profile = DescentController_GetProfile(f->category);
    const bool turnBack = f->FlightPlan.empty() && !straightIn;
    const float aircraftHeading = TrueHeadingOf(f);
    const bool entryIsAircraft = fromAircraft || f->FlightPlan.empty();
    const Decision d = decide(f, profile, entry.distance, entryBearing, crs, entryLat, entryLon, turnBack,
                              entryIsAircraft ? &aircraftHeading : nullptr);
    if (d.saltaTutto && !f->FlightPlan.empty() && !fromAircraft) f->FlightPlan.back().order = kLegFinal;

    // 13-17. The built points and ILSPath.geojson.
    std::vector<flightPlanLoc> approachList;
    std::vector<flightPlanLoc> finalList;
    int elevationFt = static_cast<int>(rwy.heightft);
    if (rwy.heightft < 1.0f) elevationFt = static_cast<int>(f->arrAirportHeightFt);
    {
        IlsPathFile file;
        file.add(std::string("Runway ") + rwy.name + " on " + f->arrICAO, rwy.lat, rwy.lon);
        if (!hasThreshold) {
            LogError(kTag,
                     "no position for runway '%s' of %s (no runway, no airport position): no final or runway point; "
                     "the plan keeps its route",
                     rwy.name, f->arrICAO.c_str());
        } else {
            flightPlanLoc finalPoint;
            finalPoint.name = "ILS";
            finalPoint.order = kLegFinal;
            if (!f->vfrFlight) {
                finalPoint.fl = (elevationFt + kIfrFinalAboveFieldFt) / 100;
                DisegnaTraiettoria(rwy.lat, rwy.lon, reciprocal, static_cast<float>(profile->ilsFrontNm), &finalPoint,
                                   f);
            } else {
                finalPoint.fl = (elevationFt + static_cast<int>(profile->patternHeightFt)) / 100;
                finalPoint.lat = rwy.lat;
                finalPoint.lon = rwy.lon;
            }
            if (!d.saltaTutto) {
                finalList.push_back(finalPoint);
                file.add(finalPoint.name, finalPoint.lat, finalPoint.lon);
            }
            if (!f->vfrFlight && !d.saltaTutto && !d.saltaApprox) {
                flightPlanLoc apx;
                if (FlightPlanning_BuildIfrApproximationPoint(f, entryLat, entryLon, rwy.lat, rwy.lon, finalPoint, crs,
                                                              apx, true)) {
                    approachList.push_back(apx);
                    file.add(apx.name, apx.lat, apx.lon);
                }
            }
            if (f->vfrFlight && d.creaPathApprox) {
                std::vector<flightPlanLoc> patternFinal;
                BuildVfrTrafficPattern(f, approachList, patternFinal);
                for (const flightPlanLoc& p : approachList) file.add(p.name, p.lat, p.lon);
                for (const flightPlanLoc& p : patternFinal) file.add(p.name, p.lat, p.lon);
                // Flown before the final point at the threshold, never after it.
                finalList.insert(finalList.begin(), patternFinal.begin(), patternFinal.end());
            }
        }
        for (std::size_t i = 0; i < f->FlightPlan.size(); ++i)
            file.add(std::to_string(i) + ": " + f->FlightPlan[i].name, f->FlightPlan[i].lat, f->FlightPlan[i].lon);
    }

    // 18, 19. Into the plan.
    if (!d.saltaTutto) {
        for (const flightPlanLoc& p : approachList)
            f->AddToFlightPlan(static_cast<float>(p.lat), static_cast<float>(p.lon), p.name, p.order, 0, 0, 0, 0, 0, 0);
        for (const flightPlanLoc& p : finalList) {
            f->AddToFlightPlan(static_cast<float>(p.lat), static_cast<float>(p.lon), p.name, p.order, 0, p.fl, 0, 0, 0,
                               0);
            f->FlightPlan.back().flSrc = kFlSrcDefaultApproach;
        }
    }
    if (hasThreshold) {
        f->AddToFlightPlan(rwy.lat, rwy.lon, std::string("Runway ") + rwy.name, kLegRunway, 0, elevationFt / 100, 0, 0,
                           0, 0);
        f->FlightPlan.back().flSrc = kFlSrcIlsProfile;
    }

    // 20. State.
    f->starSelezionata = true;
    f->starFiled = starFixesAdded > 0 || f->numeroDiStarTrovate == 0;
    f->ilsPathCreated = true;
    f->arrivalState = kStateBuilt;

    // 21. Follow-ups.
    drawFlighLevels(f);
    cercaNuovoFlightPlanIndex(f);
    if (fromAircraft) {
        // The route's fixes stay in the plan, behind the aircraft; the first arrival entry
        // is the one flown to.
        for (std::size_t i = 0; i < f->FlightPlan.size(); ++i) {
            if (f->FlightPlan[i].order < kLegStar) continue;
            SetFlightPlanIndex(f, static_cast<int>(i), "arrival from the aircraft, past the route's last fix");
            break;
        }
    }
    calcolaDistanzaRimanente(f);
    f->lastFixSwitchTime = XPLMGetElapsedTime();
    if (enableFmcProgramming && !f->FlightPlan.empty()) ProgramFMS(f);
    if (!f->FlightPlan.empty()) CalcolaHeadingError(f);
    f->WriteFlightPlanGeoJSON(f);
    StampaPianoDiVoloAttuale(f, false);
}

}  // namespace

void ArrivalPath_SetRunwayDialogOpener(void (*open)()) { openArrivalRunwayDialog = open; }

bool ArrivalPath_InsideFinalApproachFix(const pilot* flight, double thrLat, double thrLon, float heading) {
    return flight && flyingArrival(flight) && withinFinalApproachFix(flight, thrLat, thrLon, heading);
}

void BuildArrivalPath(pilot* flight) { BuildArrivalPath(flight, false); }

void BuildArrivalPath(pilot* flight, bool fromDialog) {
    if (!flight) return;
    buildArrival(flight, fromDialog, false);
}

void BuildImmediateArrivalPath(pilot* flight, const char* reason, bool directNoSTAR, bool forceAlt,
                               bool towardArrival) {
    if (!flight) return;
    pilot* f = flight;
    const int savedLookForSTAR = lookForSTAR;
    const int savedManualChooseSTAR = manualChooseSTAR;

    if (f->arrivalAirport.runways.empty() && !f->arrICAO.empty()) {
        const std::string why = reason ? reason : "";
        if (!ArrivalPath_ReadArrivalAirport(f, "immediate arrival build", [f, why, directNoSTAR, forceAlt, towardArrival] {
                BuildImmediateArrivalPath(f, why.c_str(), directNoSTAR, forceAlt, towardArrival);
            }))
            return;
        LogDebug(kTag, "Loaded arrival airport before immediate arrival rebuild");
    }
    pilot::runwayInfo& rwy = f->RunwayArrival;
    if (towardArrival) {
        // Whatever runway the arrival had, the aircraft lands on the end its direction of
        // arrival suits; the builder keeps it as the preferred one.
        const int end = runwayEndForArrival(f);
        if (end >= 0 && std::strcmp(f->arrivalAirport.runways[static_cast<std::size_t>(end)].name, rwy.name) != 0) {
            LogInfo(kTag, "Immediate arrival: runway %s suits the direction of arrival (was %s)",
                    f->arrivalAirport.runways[static_cast<std::size_t>(end)].name, rwy.name[0] ? rwy.name : "none");
            rwy.landingType = 0;
            rwy.ilsFrequency = 0;
            rwy.ilsCourse = 0.0f;
        }
        if (end >= 0) {
            f->preferedArrRwyID = end + 1;
            SetMatchingRunway(f, 0);
        }
    }
    if (rwy.name[0] == '\0') SetMatchingRunway(f, 0);
    if (rwy.lat == 0.0f && rwy.lon == 0.0f && !f->arrivalAirport.runways.empty()) {
        const Parser::runway& first = f->arrivalAirport.runways.front();
        rwy.id = first.number;
        std::snprintf(rwy.name, sizeof rwy.name, "%s", first.name);
        rwy.lat = first.lat;
        rwy.lon = first.lon;
        rwy.thresholdMeters = first.displacedThreshold;
        rwy.heading = first.heading;
        rwy.heightft = f->arrAirportHeightFt;
        LogDebug(kTag, "Immediate arrival: using first arrival runway fallback");
    }

    f->FlightPlan.clear();
    f->FlightPlanBackup.clear();
    f->stars.clear();
    f->starFixes.clear();
    f->pianoDiVolo.clear();
    f->starSelezionata = false;
    f->starFiled = false;
    f->ilsPathCreated = false;
    f->QuotaIntercILSAnnunciata = false;
    f->ilsAltitudeReached = false;
    f->numeroDiStarTrovate = 0;
    f->selectedSTAR = 0;
    f->arrivalState = kStateNotBuilt;
    SetFlightPlanIndex(f, 0, reason ? reason : "Immediate arrival rebuild");

    if (directNoSTAR) {
        lookForSTAR = 0;
        manualChooseSTAR = 0;
    }
    buildArrival(f, true, towardArrival);
    lookForSTAR = savedLookForSTAR;
    manualChooseSTAR = savedManualChooseSTAR;

    // The landing information counts as given; the descent as begun.
    if (f->arrivalState == kStateBuilt && f->informazioniDiAtterraggioComunicate == 0)
        f->informazioniDiAtterraggioComunicate = 1;
    if (f->todReached == 0) {
        f->todReached = 1;
        LogDebug(kTag, "Immediate arrival: forced todReached=1");
    }
    if (forceAlt) {
        const int level = std::max(10, static_cast<int>(f->alt / 100.0f));
        for (pilot::flightPlanLoc& e : f->FlightPlan) {
            if (e.order != kLegApproach && e.order != kLegFinal) continue;
            e.fl = level;
            e.flSrc = kFlSrcUserForced;
        }
        f->clearedFL = level;
        LogDebug(kTag, "Immediate arrival: approach fixes set to current FL%d", level);
    }
    StampaPianoDiVoloAttuale(f, false);
}
