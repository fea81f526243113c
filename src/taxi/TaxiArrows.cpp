#include "taxi/TaxiArrows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "XPLMGraphics.h"
#include "XPLMInstance.h"
#include "XPLMPlugin.h"
#include "XPLMScenery.h"
#include "XPLMUtilities.h"
#include "base/AutoFlyLink.h"
#include "base/DeveloperMode.h"
#include "base/FilingState.h"
#include "base/FlatEarth.h"
#include "base/FlightPhase.h"
#include "base/GeoConstants.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "taxi/TaxiRoute.h"

int drawTaxiGuide = 1;

namespace {

constexpr int kConnectorSlots = 40;                // instance slots 0..39 hold the connector row
constexpr int kMaxInstances = 1000;                // connector slots plus guide lights
constexpr float kLightLift = 0.05f;                // metres above the terrain
constexpr float kProbeFrom = 10000.0f;             // probes start this far above the point
constexpr double kSmoothMaxStep = 0.5;             // metres a light may stand off its neighbours' median
constexpr double kNearWindow = 1e-5;               // squared degrees: the windowed search found the aircraft
constexpr double kOriginShiftNoticed = 1.0;        // metres a light's local position may drift before it moves
constexpr double kLeftGuide = 5e-6;                // squared degrees (about 250 m): the aircraft left the guide
constexpr float kResetInterval = 1.0f;             // seconds between two resets for leaving the guide
constexpr double kAheadMetres = 15.0;              // the connector starts this far ahead of the aircraft
constexpr double kConnectorSpacingDeg = 0.000045;  // about 5 m between connector lights
// Degrees off the nose: the connector goes out below kConnectorOffDeg and, once out, comes
// back from kConnectorBackDeg. A new row begins with it not yet out, so that a row whose first
// light lies 30 to 50 degrees off the nose, some way off (the aircraft just pushed back from
// its stand), has its lead-in from the start.
constexpr double kConnectorOffDeg = 30.0;
constexpr double kConnectorBackDeg = 50.0;
constexpr double kConnectorNearM = 20.0;  // within this of the row's first light, none
constexpr int kConnectorLastLights = 10;  // none for the row's last lights ...
constexpr double kConnectorFarM = 40.0;   // ... unless they lie this far off
constexpr float kChaseStep = 1.0f / 19.0f;         // seconds a running-light step lasts

const char* const kLightFile = "taxi_guide_light.obj";
const char* const kBrightFile = "taxi_guide_light_bright.obj";
const char* const kFallbackLight = "Resources/default scenery/sim objects/apt_lights/fast/elevated_helipad_Y.obj";

// One guide light: where it stands, and the guide point it belongs to.
struct PathLight {
    XPLMDrawInfo_t drawInfo;
    double lat;
    double lon;
    double alt;  // metres MSL where it stands, to place it again after an origin shift
};

XPLMObjectRef taxiLightObject = nullptr;
XPLMObjectRef taxiLightBrightObject = nullptr;
bool lightObjectFailed = false;
XPLMProbeRef taxiLightProbe = nullptr;
std::vector<XPLMInstanceRef> taxiLightInstances;  // slots 0..39 connector, 40 + k guide light k
std::vector<XPLMDrawInfo_t> connectorDrawInfo;    // one per slot; 0..39 the connector positions
std::vector<XPLMDrawInfo_t> appliedDrawInfo;      // what each slot was last moved to
std::vector<PathLight> pathLights;                // in walking order
XPLMInstanceRef chaseInstance = nullptr;
XPLMDrawInfo_t chaseApplied{};
bool lightsCreated = false;
bool placementValid = false;
int nearestGuideIndex = -1;
int firstVisibleLight = 0;
int chaseIndex = -1;
float chaseTime = 0.0f;
bool connectorHidden = false;  // the connector went out on the last frame
float lastPlacementReset = -1.0e9f;  // kept through clean-up

XPLMDrawInfo_t HiddenPosition() {
    XPLMDrawInfo_t d{};
    d.structSize = sizeof(XPLMDrawInfo_t);
    d.y = -10000.0f;
    return d;
}

bool SameDrawInfo(const XPLMDrawInfo_t& a, const XPLMDrawInfo_t& b) {
    return a.structSize == b.structSize && a.x == b.x && a.y == b.y && a.z == b.z && a.pitch == b.pitch &&
           a.heading == b.heading && a.roll == b.roll;
}

// Moves an instance, skipping the call when it already stands there.
void MoveInstance(XPLMInstanceRef inst, const XPLMDrawInfo_t& where, XPLMDrawInfo_t* applied) {
    if (!inst || SameDrawInfo(where, *applied)) return;
    static const float kNoValues[1] = {0.0f};
    XPLMInstanceSetPosition(inst, &where, kNoValues);
    *applied = where;
}

void MoveSlot(std::size_t slot, const XPLMDrawInfo_t& where) {
    MoveInstance(taxiLightInstances[slot], where, &appliedDrawInfo[slot]);
}

void HideEverything() {
    const XPLMDrawInfo_t hidden = HiddenPosition();
    for (std::size_t i = 0; i < taxiLightInstances.size(); ++i) MoveSlot(i, hidden);
    MoveInstance(chaseInstance, hidden, &chaseApplied);
}

void ResetPlacement() {
    nearestGuideIndex = -1;
    placementValid = false;
    firstVisibleLight = 0;
    connectorHidden = false;
}

double Fold360(double deg) {
    deg = std::fmod(deg, 360.0);
    return deg < 0.0 ? deg + 360.0 : deg;
}

double SquaredDeg(double lat1, double lon1, double lat2, double lon2, double cosLat) {
    const double dLat = lat2 - lat1;
    const double dLon = (lon2 - lon1) * cosLat;
    return dLat * dLat + dLon * dLon;
}

// The terrain's local height under a point given in local coordinates; false on a miss.
bool ProbeLocal(double x, double y, double z, XPLMProbeInfo_t* hit) {
    hit->structSize = sizeof(XPLMProbeInfo_t);
    return XPLMProbeTerrainXYZ(taxiLightProbe, static_cast<float>(x), static_cast<float>(y) + kProbeFrom,
                               static_cast<float>(z), hit) == xplm_ProbeHitTerrain;
}

std::string PluginFolder() {
    char file[2048] = "";
    XPLMGetPluginInfo(XPLMGetMyID(), nullptr, file, nullptr, nullptr);
    file[sizeof file - 1] = '\0';
    char root[2048] = "";
    XPLMGetSystemPath(root);
    root[sizeof root - 1] = '\0';
    return TaxiArrows_PluginFolder(file, root);
}

XPLMObjectRef LoadObject(const std::string& path) {
    XPLMObjectRef obj = XPLMLoadObject(path.c_str());
    if (developerDEBUG) LogRaw("Vorlane:TaxiArrows object %s %s\n", path.c_str(), obj ? "loaded" : "not loaded");
    return obj;
}

// Loads the light objects on first use; false when there is no light object.
bool LoadObjects() {
    if (!taxiLightObject) {
        if (lightObjectFailed) return false;
        const std::string folder = PluginFolder();
        taxiLightObject = LoadObject(folder + kLightFile);
        if (!taxiLightObject) taxiLightObject = LoadObject(kFallbackLight);
        if (!taxiLightObject) lightObjectFailed = true;
        if (!taxiLightBrightObject) taxiLightBrightObject = LoadObject(folder + kBrightFile);
    }
    return taxiLightObject != nullptr;
}

bool GuidanceWanted(const pilot* f) {
    const bool filed = f->isFPFiled == 1 || isFPFiled == 1;
    const bool cleared = f->isIFRCleared == 1 || f->isTaxiingApproved == 1 || f->isOnHoldingPoint == 1 ||
                         static_cast<int>(f->flightPhase) >= static_cast<int>(FlightPhase::Landing);
    return AutoFly_IsActive() || (filed && cleared);
}

// Creates or destroys instances so that there is one per light plus the connector slots.
void MatchInstances(std::size_t lights) {
    const std::size_t wanted = std::min<std::size_t>(lights + kConnectorSlots, kMaxInstances);
    const XPLMDrawInfo_t hidden = HiddenPosition();
    for (std::size_t i = wanted; i < taxiLightInstances.size(); ++i) {
        MoveSlot(i, hidden);
        if (taxiLightInstances[i]) XPLMDestroyInstance(taxiLightInstances[i]);
    }
    const std::size_t had = std::min(wanted, taxiLightInstances.size());
    taxiLightInstances.resize(wanted, nullptr);
    connectorDrawInfo.resize(wanted);
    appliedDrawInfo.resize(wanted);
    const char* noDatarefs[] = {nullptr};
    for (std::size_t i = had; i < wanted; ++i) {
        taxiLightInstances[i] = XPLMCreateInstance(taxiLightObject, noDatarefs);
        XPLMDrawInfo_t d{};
        d.structSize = sizeof(XPLMDrawInfo_t);
        d.y = -99999.0f;
        connectorDrawInfo[i] = d;
        appliedDrawInfo[i] = XPLMDrawInfo_t{};  // never moved yet
    }
    lightsCreated = true;
}

// One light per guide point that the terrain probe could place, in walking order.
void PlaceLights(const pilot* f, int base, int dir, int walkLimit) {
    const int n = static_cast<int>(taxiGuide.size());
    pathLights.clear();
    std::vector<double> heights;
    bool haveElevation = false;
    double elevation = 0.0;
    for (int k = 0; k < n; ++k) {
        const int g = base + k * dir;
        const pilot::linePoint& p = taxiGuide[g];
        double x = 0, y = 0, z = 0;
        XPLMWorldToLocal(p.lat, p.lon, 0.0, &x, &y, &z);
        XPLMProbeInfo_t hit{};
        if (ProbeLocal(x, y, z, &hit)) {
            double lat = 0, lon = 0, alt = 0;
            XPLMLocalToWorld(hit.locationX, hit.locationY, hit.locationZ, &lat, &lon, &alt);
            elevation = alt;
            haveElevation = true;
        } else if (!haveElevation) {
            continue;
        }
        XPLMWorldToLocal(p.lat, p.lon, elevation, &x, &y, &z);
        PathLight light{};
        light.drawInfo.structSize = sizeof(XPLMDrawInfo_t);
        light.drawInfo.x = static_cast<float>(x);
        light.drawInfo.y = static_cast<float>(y) + kLightLift;
        light.drawInfo.z = static_cast<float>(z);
        if (k + 1 < n) {
            const pilot::linePoint& q = taxiGuide[g + dir];
            light.drawInfo.heading = geo::FlatBearingF(p.lat, p.lon, q.lat, q.lon);
        }
        light.lat = p.lat;
        light.lon = p.lon;
        pathLights.push_back(light);
        heights.push_back(light.drawInfo.y);
    }

    // A light standing off the median of its neighbours by more than half a metre (a probe
    // that hit a building or a gap) is brought onto that median.
    const int count = static_cast<int>(pathLights.size());
    if (count >= 7) {
        std::vector<double> window;
        window.reserve(7);
        for (int k = 0; k < count; ++k) {
            const int from = std::max(0, k - 3), to = std::min(count - 1, k + 3);
            window.assign(heights.begin() + from, heights.begin() + to + 1);
            auto mid = window.begin() + window.size() / 2;
            std::nth_element(window.begin(), mid, window.end());
            const double median = *mid;
            if (std::fabs(heights[k] - median) > kSmoothMaxStep) pathLights[k].drawInfo.y = static_cast<float>(median);
        }
    }

    for (PathLight& light : pathLights) {
        double lat = 0, lon = 0;
        XPLMLocalToWorld(light.drawInfo.x, light.drawInfo.y, light.drawInfo.z, &lat, &lon, &light.alt);
    }

    MatchInstances(pathLights.size());

    int nearest = 0;
    const double cosLat = geo::CosDeg(f->lat);
    double best = 0.0;
    for (int k = 0; k < count && k <= walkLimit; ++k) {
        const double d = SquaredDeg(f->lat, f->lon, pathLights[k].lat, pathLights[k].lon, cosLat);
        if (k == 0 || d < best) {
            best = d;
            nearest = k;
        }
    }
    chaseIndex = nearest;
    firstVisibleLight = nearest;
    nearestGuideIndex = base + dir * nearest;
    chaseTime = cachedElapsedTime;
    placementValid = true;
}

// The simulator moves the origin of the local frame when the aircraft has gone far, and
// instances keep their local coordinates: the lights would stand off the route by however
// far the origin moved. When the first light's world position no longer maps to where it
// stands, every light gets its local position anew (the progress along the row is kept).
void FollowOriginShift() {
    if (pathLights.empty()) return;
    const PathLight& first = pathLights.front();
    double x = 0, y = 0, z = 0;
    XPLMWorldToLocal(first.lat, first.lon, first.alt, &x, &y, &z);
    if (std::fabs(x - first.drawInfo.x) + std::fabs(z - first.drawInfo.z) < kOriginShiftNoticed) return;
    for (PathLight& light : pathLights) {
        XPLMWorldToLocal(light.lat, light.lon, light.alt, &x, &y, &z);
        light.drawInfo.x = static_cast<float>(x);
        light.drawInfo.y = static_cast<float>(y);
        light.drawInfo.z = static_cast<float>(z);
    }
    if (developerDEBUG)
        LogRaw("Vorlane:TaxiArrows the local origin moved: %zu lights placed again\n", pathLights.size());
}

int NearestGuidePoint(const pilot* f, double cosLat, int base, int dir, int walkLimit) {
    const int n = static_cast<int>(taxiGuide.size());
    auto search = [&](int from, int to, double* bestOut) {
        int best = -1;
        double bestD = 0.0;
        for (int i = from; i < to; ++i) {
            if ((i - base) * dir > walkLimit) continue;
            const double d = SquaredDeg(f->lat, f->lon, taxiGuide[i].lat, taxiGuide[i].lon, cosLat);
            if (best < 0 || d < bestD) {
                best = i;
                bestD = d;
            }
        }
        *bestOut = bestD;
        return best;
    };
    double d = 0.0;
    if (nearestGuideIndex >= 0) {
        const int found = search(std::max(0, nearestGuideIndex - 10), std::min(n, nearestGuideIndex + 80), &d);
        if (found >= 0 && d <= kNearWindow) return found;
    }
    return search(0, n, &d);
}

struct GeoVec {
    double north;  // degrees of latitude
    double east;   // degrees of longitude scaled by the aircraft latitude's cosine
};

// The connector row: lights on a curve from just ahead of the aircraft onto guide point
// target. Returns how many were placed into connectorDrawInfo (0 when hidden).
int PlaceConnector(const pilot* f, int target, int dir, int lightsLeft) {
    const double cosLat = std::max(geo::CosDeg(f->lat), 1e-6);
    // The geometry needs the true heading; the flight's heading carries the variation.
    const double headingDeg = Fold360(f->heading - f->magneticVariation);
    const double h = headingDeg * geo::kDegToRad;
    const GeoVec fwd{std::cos(h), std::sin(h)};
    const GeoVec right{-std::sin(h), std::cos(h)};
    const pilot::linePoint& tp = taxiGuide[target];
    const GeoVec t{tp.lat - f->lat, (tp.lon - f->lon) * cosLat};

    double delta = std::fabs(Fold360(geo::FlatBearing(f->lat, f->lon, tp.lat, tp.lon, cosLat) - headingDeg));
    if (delta > 180.0) delta = 360.0 - delta;
    const double toTargetM = std::hypot(t.north, t.east) * geo::kMetresPerDegreeNm;
    const bool hide = TaxiArrows_ConnectorOut(delta, toTargetM, lightsLeft, connectorHidden);
    connectorHidden = hide;
    if (hide) return 0;

    const double ahead = kAheadMetres / geo::kMetresPerDegreeRounded;
    const GeoVec p0{fwd.north * ahead, fwd.east * ahead};
    const GeoVec pt{t.north - p0.north, t.east - p0.east};
    const double d0 = std::hypot(pt.north, pt.east);
    const int pieces = static_cast<int>(d0 / kConnectorSpacingDeg + 0.5);
    const int count = std::min(kConnectorSlots, std::max(2, pieces) - 1);

    // The guide's direction on from the target, in walking order (none at its end).
    GeoVec u{0.0, 0.0};
    const int next = target + dir;
    const bool hasNext = next >= 0 && next < static_cast<int>(taxiGuide.size());
    if (hasNext) {
        const GeoVec un{taxiGuide[next].lat - tp.lat, (taxiGuide[next].lon - tp.lon) * cosLat};
        const double len = std::hypot(un.north, un.east);
        if (len > 0.0) u = {un.north / len, un.east / len};
    }
    // Side of the heading line the target lies on: +1 right (or on it), -1 left.
    const double across = t.north * right.north + t.east * right.east;
    int side = across >= 0.0 ? 1 : -1;
    if (delta > 153.0 && std::fabs(across) < 0.0001 && hasNext)
        side = (u.north * right.north + u.east * right.east) < 0.0 ? -1 : 1;

    const double bend = delta <= 45.0 ? 0.0 : std::min(1.0, (delta - 45.0) / 135.0);
    const double w = delta <= 15.0 ? 0.0 : std::min(1.0, (delta - 15.0) / 25.0);
    const GeoVec a1{p0.north + pt.north / 3.0, p0.east + pt.east / 3.0};
    const GeoVec a2{p0.north + 2.0 * pt.north / 3.0, p0.east + 2.0 * pt.east / 3.0};
    const double turn = 0.6 * d0 * bend * side;
    const GeoVec b1{p0.north + 0.5 * d0 * fwd.north + turn * right.north,
                    p0.east + 0.5 * d0 * fwd.east + turn * right.east};
    const GeoVec b2{t.north - 0.4 * d0 * u.north, t.east - 0.4 * d0 * u.east};
    const GeoVec c1{(1 - w) * a1.north + w * b1.north, (1 - w) * a1.east + w * b1.east};
    const GeoVec c2{(1 - w) * a2.north + w * b2.north, (1 - w) * a2.east + w * b2.east};

    int placed = 0;
    bool haveHeight = false;
    float lastHeight = 0.0f;
    const XPLMDrawInfo_t hidden = HiddenPosition();
    for (int i = 1; i <= count; ++i) {
        const double s = static_cast<double>(i) / (count + 1);
        const double r = 1.0 - s;
        const double b0 = r * r * r, bb1 = 3 * r * r * s, bb2 = 3 * r * s * s, b3 = s * s * s;
        const double north = b0 * p0.north + bb1 * c1.north + bb2 * c2.north + b3 * t.north;
        const double east = b0 * p0.east + bb1 * c1.east + bb2 * c2.east + b3 * t.east;
        const double dNorth =
            3 * r * r * (c1.north - p0.north) + 6 * r * s * (c2.north - c1.north) + 3 * s * s * (t.north - c2.north);
        const double dEast =
            3 * r * r * (c1.east - p0.east) + 6 * r * s * (c2.east - c1.east) + 3 * s * s * (t.east - c2.east);
        double x = 0, y = 0, z = 0;
        XPLMWorldToLocal(f->lat + north, f->lon + east / cosLat, 0.0, &x, &y, &z);
        XPLMProbeInfo_t hit{};
        XPLMDrawInfo_t& d = connectorDrawInfo[i - 1];
        if (ProbeLocal(x, y, z, &hit)) {
            lastHeight = hit.locationY + kLightLift;
            haveHeight = true;
        } else if (!haveHeight) {
            d = hidden;  // nothing to stand it on yet this frame
            ++placed;
            continue;
        }
        d.structSize = sizeof(XPLMDrawInfo_t);
        d.x = static_cast<float>(x);
        d.y = lastHeight;
        d.z = static_cast<float>(z);
        d.pitch = d.roll = 0.0f;
        d.heading = static_cast<float>(Fold360(std::atan2(dEast, dNorth) * geo::kRadToDeg));
        ++placed;
    }
    return placed;
}

void RunChaseLight(int stop) {
    if (!taxiLightBrightObject) return;
    const char* noDatarefs[] = {nullptr};
    if (!chaseInstance) {
        chaseInstance = XPLMCreateInstance(taxiLightBrightObject, noDatarefs);
        chaseApplied = XPLMDrawInfo_t{};
    }
    if (stop - firstVisibleLight <= 5) {
        chaseIndex = -1;
        MoveInstance(chaseInstance, HiddenPosition(), &chaseApplied);
        return;
    }
    const float now = cachedElapsedTime;
    if (chaseIndex < 0 || chaseIndex < firstVisibleLight || chaseIndex >= stop) {
        chaseIndex = firstVisibleLight;
        chaseTime = now;
    } else if (now - chaseTime >= kChaseStep) {
        ++chaseIndex;
        chaseTime = now;
        if (chaseIndex >= stop) chaseIndex = firstVisibleLight;
    }
    MoveInstance(chaseInstance, pathLights[chaseIndex].drawInfo, &chaseApplied);
}

}  // namespace

std::string TaxiArrows_PluginFolder(const std::string& pluginFilePath, const std::string& systemPath) {
    auto lastSep = [](const std::string& s) { return s.find_last_of("/\\"); };
    std::string folder = pluginFilePath;
    std::size_t cut = lastSep(folder);
    if (folder.empty() || cut == std::string::npos) return "Resources/plugins/Vorlane/";
    folder.resize(cut);  // the folder holding the file
    cut = lastSep(folder);
    const std::string leaf = cut == std::string::npos ? folder : folder.substr(cut + 1);
    if ((leaf == "lin_x64" || leaf == "mac_x64" || leaf == "win_x64" || leaf == "64") && cut != std::string::npos)
        folder.resize(cut);
    const char sep = folder[lastSep(folder) == std::string::npos ? 0 : lastSep(folder)] == '\\' ? '\\' : '/';
    folder += sep;
    if (!systemPath.empty() && folder.compare(0, systemPath.size(), systemPath) == 0)
        folder.erase(0, systemPath.size());
    return folder;
}

bool TaxiArrows_ConnectorOut(double offNoseDeg, double toRowM, int lightsLeft, bool wasOut) {
    if (toRowM < kConnectorNearM) return true;
    if (lightsLeft < kConnectorLastLights && toRowM < kConnectorFarM) return true;
    return offNoseDeg < (wasOut ? kConnectorBackDeg : kConnectorOffDeg);
}

void TaxiArrows_InvalidateCache() {
    placementValid = false;
    firstVisibleLight = 0;
    nearestGuideIndex = -1;
    chaseIndex = -1;
    chaseTime = 0.0f;
}

void TaxiArrows_Cleanup() {
    for (XPLMInstanceRef inst : taxiLightInstances)
        if (inst) XPLMDestroyInstance(inst);
    if (chaseInstance) XPLMDestroyInstance(chaseInstance);
    taxiLightInstances.clear();
    connectorDrawInfo.clear();
    appliedDrawInfo.clear();
    pathLights.clear();
    chaseInstance = nullptr;
    if (taxiLightObject) XPLMUnloadObject(taxiLightObject);
    if (taxiLightBrightObject) XPLMUnloadObject(taxiLightBrightObject);
    taxiLightObject = taxiLightBrightObject = nullptr;
    lightObjectFailed = false;
    if (taxiLightProbe) XPLMDestroyProbe(taxiLightProbe);
    taxiLightProbe = nullptr;
    lightsCreated = false;
    ResetPlacement();
    chaseIndex = -1;
    chaseTime = 0.0f;
}

int TaxiArrows_RowEndGuideIndex(const pilot* f) {
    if (!f) return -1;
    const int count = static_cast<int>(f->runwayCrossings.size());
    if (f->currentCrossingIndex < 0) return -1;
    for (int i = f->currentCrossingIndex; i < count; ++i) {
        const pilot::runwayCrossing& c = f->runwayCrossings[static_cast<std::size_t>(i)];
        if (!c.crossingCleared) return c.guideIndex;
    }
    return -1;
}

void TaxiArrows_Update(pilot* f) {
    if (f && f->clearedToTakeOff == 1 && static_cast<int>(f->flightPhase) <= static_cast<int>(FlightPhase::Approach)) {
        if (!f->taxiPoints.empty() || !taxiGuide.empty() || lightsCreated) {
            f->taxiPoints.clear();
            taxiGuide.clear();
            if (developerDEBUG) LogRaw("Vorlane:TaxiArrows route and guide cleared after the take-off clearance\n");
        }
        TaxiArrows_Cleanup();
        return;
    }
    const bool wanted = f && GuidanceWanted(f) && taxiGuide.size() >= kLitGuidePoints && !f->taxiPoints.empty();
    if (!wanted || !drawTaxiGuide) {
        HideEverything();
        if (!wanted) ResetPlacement();
        return;
    }
    if (!LoadObjects()) return;
    if (!taxiLightProbe) taxiLightProbe = XPLMCreateProbe(xplm_ProbeY);
    if (!taxiLightProbe) return;

    const int n = static_cast<int>(taxiGuide.size());
    const double cosLat = geo::CosDeg(f->lat);
    // Every route is built from the aircraft in the order it is driven, the arrival's too:
    // the guide is walked from its first point. Walking it from its end where that lies
    // nearer (as at a bar just cleared, with the stand closer than where the route began)
    // would lead the pilot back along the way already taxied.
    constexpr int dir = 1;
    constexpr int base = 0;
    const int lastInWalk = n - 1;

    // The bar of the next crossing not yet cleared: the row ends there, and neither the
    // placement nor the progress along the guide passes it (a route that doubles back
    // beyond the bar passes close by). A bar at the guide's first point (the aircraft stands
    // at the hold-short line as the route begins, off the runway it landed on) ends the row
    // right there.
    const int bar = TaxiArrows_RowEndGuideIndex(f);
    const int barInWalk = (bar - base) * dir;
    const bool barOnGuide = bar >= 0 && bar < n && barInWalk >= 0;
    const int walkLimit = barOnGuide ? barInWalk : n;

    if (!placementValid)
        PlaceLights(f, base, dir, walkLimit);
    else
        FollowOriginShift();
    const int lights = static_cast<int>(pathLights.size());
    const bool barAhead = barOnGuide && barInWalk < lights;

    const int found = NearestGuidePoint(f, cosLat, base, dir, walkLimit);
    if (nearestGuideIndex >= 0 && nearestGuideIndex < n) {
        const auto& p = taxiGuide[nearestGuideIndex];
        // A clock behind the last reset is a new simulator session's: that reset is long past.
        const float sinceReset = cachedElapsedTime - lastPlacementReset;
        if (SquaredDeg(f->lat, f->lon, p.lat, p.lon, cosLat) > kLeftGuide &&
            (sinceReset > kResetInterval || sinceReset < 0.0f)) {
            ResetPlacement();
            lastPlacementReset = cachedElapsedTime;
            HideEverything();
            return;
        }
    }

    const bool nearEnd = firstVisibleLight >= lights - 5 && lights > 5;
    if (nearestGuideIndex < 0)
        nearestGuideIndex = nearEnd ? lastInWalk : found;
    else
        nearestGuideIndex = nearEnd   ? lastInWalk
                            : dir > 0 ? std::max(found, nearestGuideIndex)
                                      : std::min(found, nearestGuideIndex);
    if (barAhead && (nearestGuideIndex - base) * dir > barInWalk) nearestGuideIndex = bar;
    int lightIndex = std::max(0, (nearestGuideIndex - base) * dir);
    int lightsLeft = 0;  // past the row's end: none left, the connector stays out nearby
    if (lightIndex < lights) {
        lightsLeft = lights - lightIndex;
    } else {
        lightIndex = lights - 1;
    }
    firstVisibleLight = std::max(firstVisibleLight, lightIndex);

    const int stop = barAhead ? barInWalk + 1 : lights;

    const int target = firstVisibleLight < lights ? std::clamp(base + dir * firstVisibleLight, 0, n - 1)
                                                  : std::clamp(nearestGuideIndex, 0, n - 1);
    const int connectors = lights > 0 ? PlaceConnector(f, target, dir, lightsLeft) : 0;

    const XPLMDrawInfo_t hidden = HiddenPosition();
    const std::size_t slots = taxiLightInstances.size();
    for (std::size_t i = 0; i < std::min<std::size_t>(kConnectorSlots, slots); ++i)
        MoveSlot(i, static_cast<int>(i) < connectors ? connectorDrawInfo[i] : hidden);
    for (std::size_t slot = kConnectorSlots; slot < slots; ++slot) {
        const int k = static_cast<int>(slot) - kConnectorSlots;
        const bool shown = k >= firstVisibleLight && k < stop && k < lights;
        MoveSlot(slot, shown ? pathLights[k].drawInfo : hidden);
    }
    if (lights > 0) RunChaseLight(stop);
}
