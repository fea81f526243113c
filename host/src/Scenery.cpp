// Terrain, local coordinates, probes, objects and instances.
//
// Local coordinates: metres in a plane tangent to the earth at a reference point (the
// origin, on sea level), +X east, +Y up, +Z south, as in X-Plane. The horizontal mapping is
// equirectangular on a sphere of radius R = 6378137 m, and the sphere falls away below the
// plane with the square of the distance from the origin:
//     x = R * dLon * cos(originLat),  z = -R * dLat,  y = altitude - (x^2 + z^2) / (2R)
// with dLon wrapped into [-180, 180) degrees. So y is the altitude only at the origin: sea
// level lies 7.8 m below the plane 10 km away, 31 m at 20 km. Heights are turned into
// local y (and back) only through XPLMWorldToLocal/XPLMLocalToWorld or a probe, as the SDK
// asks. localOriginNear() moves the origin onto a point more than 20 km away, as the real
// simulator shifts its origin during a flight.
//
// Probes reach only the loaded scenery: within 100 km of the aircraft they hit the terrain;
// farther out they hit a sphere at sea level (height 0 MSL, level, dry), as the simulator
// does outside its loaded area. They never miss unless a test asks for misses.
#include "Internal.h"

#include "XPLMGraphics.h"
#include "XPLMInstance.h"
#include "XPLMPlanes.h"
#include "XPLMScenery.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xpsim {

namespace {

constexpr double kEarthRadiusM = 6378137.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRecentreDistanceM = 20000.0;
constexpr double kLoadedSceneryRadiusM = 100000.0;
// Half the distance between the points used for a height-field's slope.
constexpr double kSlopeStepM = 5.0;

struct Probe {
    int owner = 0;
};

struct Object {
    std::string path;                  // as given to XPLMLoadObject
    std::string fullPath;              // the file it was read from; the key for reloading
    std::map<int, int> loadsByPlugin;  // successful XPLMLoadObject calls not yet unloaded
    int instanceRefs = 0;
    int totalRefs() const {
        int n = instanceRefs;
        for (const auto& kv : loadsByPlugin) n += kv.second;
        return n;
    }
};

struct Instance {
    Object* object = nullptr;
    int owner = 0;
    std::vector<std::string> datarefs;
    InstanceInfo info;
};

struct SceneryState {
    // Terrain
    enum class Terrain { Flat, HeightField } terrain = Terrain::Flat;
    double flatElevation = 0.0;
    std::function<double(double, double)> heightField;
    struct Peak {
        double lat, lon, elevationM, radiusM;
    };
    std::vector<Peak> peaks;  // cones standing on the ground above
    bool miss = false;
    // Local origin
    double originLat = 0.0, originLon = 0.0;
    // Handles are the addresses of these entries.
    std::vector<std::unique_ptr<Probe>> probes;
    std::map<std::string, std::unique_ptr<Object>> objects;  // by full path
    std::vector<std::unique_ptr<Instance>> instances;        // creation order
};

SceneryState& st() {
    static SceneryState s;
    return s;
}

double wrapDegrees(double d) {
    d = std::fmod(d + 180.0, 360.0);
    if (d < 0) d += 360.0;
    return d - 180.0;
}

// How far sea level lies below the tangent plane at local (x, z): d^2 / 2R for a point d
// metres from the origin.
double seaLevelDrop(double x, double z) { return (x * x + z * z) / (2.0 * kEarthRadiusM); }

double cosOriginLat() { return std::max(std::cos(st().originLat * kDegToRad), 1e-6); }

bool insideLoadedScenery(double lat, double lon) {
    const double acfLat = simGetd("sim/flightmodel/position/latitude");
    const double acfLon = simGetd("sim/flightmodel/position/longitude");
    const double a = std::pow(std::sin((lat - acfLat) * kDegToRad / 2), 2) +
                     std::cos(lat * kDegToRad) * std::cos(acfLat * kDegToRad) *
                         std::pow(std::sin(wrapDegrees(lon - acfLon) * kDegToRad / 2), 2);
    return 2 * kEarthRadiusM * std::asin(std::min(1.0, std::sqrt(a))) <= kLoadedSceneryRadiusM;
}

Probe* findProbe(XPLMProbeRef ref) {
    for (auto& p : st().probes)
        if (p.get() == ref) return p.get();
    return nullptr;
}

Object* findObject(XPLMObjectRef ref) {
    for (auto& kv : st().objects)
        if (kv.second.get() == ref) return kv.second.get();
    return nullptr;
}

Instance* findInstance(XPLMInstanceRef ref) {
    for (auto& i : st().instances)
        if (i.get() == ref) return i.get();
    return nullptr;
}

void releaseObjectIfUnused(Object* obj) {
    if (obj->totalRefs() > 0) return;
    st().objects.erase(obj->fullPath);
}

void destroyInstance(Instance* inst) {
    auto& list = st().instances;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() != inst) continue;
        Object* obj = inst->object;
        list.erase(it);
        --obj->instanceRefs;
        releaseObjectIfUnused(obj);
        return;
    }
}

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool startsWithWord(const std::string& line, const char* word) {
    const size_t n = std::strlen(word);
    return line.compare(0, n, word) == 0 && (line.size() == n || std::isspace(static_cast<unsigned char>(line[n])));
}

// An OBJ8 file starts with "I" or "A" (line endings), then "800", then "OBJ".
bool hasObjHeader(const std::string& fullPath, std::string* why) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        *why = "no such file";
        return false;
    }
    std::string lines[3];
    for (auto& l : lines) {
        if (!std::getline(in, l)) {
            *why = "file too short for an OBJ header";
            return false;
        }
        l = trimmed(l);
    }
    if (lines[0] != "I" && lines[0] != "A") {
        *why = "first line is not 'I' or 'A'";
        return false;
    }
    if (!startsWithWord(lines[1], "800")) {
        *why = "second line is not '800'";
        return false;
    }
    if (!startsWithWord(lines[2], "OBJ")) {
        *why = "third line is not 'OBJ'";
        return false;
    }
    return true;
}

}  // namespace

// --- terrain --------------------------------------------------------------------

void setTerrainFlat(double elevationM) {
    airportTerrainReset();
    st().terrain = SceneryState::Terrain::Flat;
    st().flatElevation = elevationM;
    st().heightField = nullptr;
}

void setTerrainHeightField(std::function<double(double lat, double lon)> heightM) {
    airportTerrainReset();
    if (!heightM) {
        setTerrainFlat(0.0);
        return;
    }
    st().terrain = SceneryState::Terrain::HeightField;
    st().heightField = std::move(heightM);
}

void setTerrainMiss(bool miss) { st().miss = miss; }

void addTerrainPeak(double lat, double lon, double elevationM, double radiusM) {
    if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(elevationM) || !(radiusM > 0)) return;
    st().peaks.push_back({lat, lon, elevationM, radiusM});
}

bool terrainHeightAt(double lat, double lon, double* heightM) {
    const SceneryState& s = st();
    if (s.miss) return false;
    double h = s.terrain == SceneryState::Terrain::HeightField ? s.heightField(lat, lon) : s.flatElevation;
    if (!std::isfinite(h)) return false;
    // A peak rises in a straight slope from the ground at its radius to its summit.
    const double ground = h;
    for (const SceneryState::Peak& p : s.peaks) {
        if (p.elevationM <= ground) continue;
        const double north = (lat - p.lat) * kDegToRad * kEarthRadiusM;
        const double east = wrapDegrees(lon - p.lon) * kDegToRad * kEarthRadiusM * std::cos(p.lat * kDegToRad);
        const double d = std::hypot(north, east);
        if (d >= p.radiusM) continue;
        h = std::max(h, p.elevationM - (p.elevationM - ground) * d / p.radiusM);
    }
    if (heightM) *heightM = h;
    return true;
}

// --- local coordinates -------------------------------------------------------------

void worldToLocal(double lat, double lon, double alt, double* x, double* y, double* z) {
    const SceneryState& s = st();
    const double dLon = wrapDegrees(lon - s.originLon);
    const double dLat = lat - s.originLat;
    const double east = kEarthRadiusM * dLon * kDegToRad * cosOriginLat();
    const double south = -kEarthRadiusM * dLat * kDegToRad;
    if (x) *x = east;
    if (y) *y = alt - seaLevelDrop(east, south);
    if (z) *z = south;
}

void localToWorld(double x, double y, double z, double* lat, double* lon, double* alt) {
    const SceneryState& s = st();
    if (lat) *lat = s.originLat - z / kEarthRadiusM / kDegToRad;
    if (lon) *lon = wrapDegrees(s.originLon + x / (kEarthRadiusM * cosOriginLat()) / kDegToRad);
    if (alt) *alt = y + seaLevelDrop(x, z);
}

void moveLocalOrigin(double lat, double lon) {
    if (!std::isfinite(lat) || !std::isfinite(lon)) return;
    SceneryState& s = st();
    s.originLat = std::clamp(lat, -89.9, 89.9);
    s.originLon = wrapDegrees(lon);
    simSetd("sim/flightmodel/position/lat_ref", s.originLat);
    simSetd("sim/flightmodel/position/lon_ref", s.originLon);
    // Instances keep their local coordinates, as in X-Plane: their world position moves with
    // the origin until their owner places them again.
    for (auto& inst : s.instances)
        localToWorld(inst->info.x, inst->info.y, inst->info.z, &inst->info.lat, &inst->info.lon, &inst->info.altM);
    hostLogf("local origin moved to %.4f, %.4f (%zu instance(s) keep their local x/y/z)", s.originLat, s.originLon,
             s.instances.size());
}

void localOriginNear(double lat, double lon) {
    if (!std::isfinite(lat) || !std::isfinite(lon)) return;
    double x = 0, z = 0;
    worldToLocal(lat, lon, 0.0, &x, nullptr, &z);
    if (std::hypot(x, z) <= kRecentreDistanceM) return;
    moveLocalOrigin(lat, lon);
}

// --- lifecycle --------------------------------------------------------------------

void sceneryReset() {
    SceneryState& s = st();
    s.instances.clear();
    s.objects.clear();
    s.probes.clear();
    s.terrain = SceneryState::Terrain::Flat;
    s.flatElevation = 0.0;
    s.heightField = nullptr;
    s.peaks.clear();
    s.miss = false;
    airportTerrainReset();
    s.originLat = 0.0;
    s.originLon = 0.0;
}

void sceneryPluginUnloaded(int id) {
    SceneryState& s = st();
    int instances = 0, loads = 0, probes = 0;
    for (size_t i = s.instances.size(); i-- > 0;) {
        if (s.instances[i]->owner != id) continue;
        destroyInstance(s.instances[i].get());
        ++instances;
    }
    std::vector<Object*> objs;
    for (auto& kv : s.objects) objs.push_back(kv.second.get());
    for (Object* obj : objs) {
        auto it = obj->loadsByPlugin.find(id);
        if (it == obj->loadsByPlugin.end()) continue;
        loads += it->second;
        obj->loadsByPlugin.erase(it);
        releaseObjectIfUnused(obj);
    }
    const size_t before = s.probes.size();
    s.probes.erase(std::remove_if(s.probes.begin(), s.probes.end(),
                                  [id](const std::unique_ptr<Probe>& p) { return p->owner == id; }),
                   s.probes.end());
    probes = static_cast<int>(before - s.probes.size());
    if (instances || loads || probes)
        hostLogf("plugin %d was unloaded holding %d instance(s), %d object load(s) and %d probe(s); released", id,
                 instances, loads, probes);
}

std::vector<InstanceInfo> listInstances() {
    std::vector<InstanceInfo> out;
    for (const auto& inst : st().instances) out.push_back(inst->info);
    return out;
}

}  // namespace xpsim

using namespace xpsim;

// --- XPLMGraphics: coordinates -----------------------------------------------------------

void XPLMWorldToLocal(double inLatitude, double inLongitude, double inAltitude, double* outX, double* outY,
                      double* outZ) {
    XPSIM_MAIN_THREAD_ONLY(XPLMWorldToLocal);
    worldToLocal(inLatitude, inLongitude, inAltitude, outX, outY, outZ);
}

void XPLMLocalToWorld(double inX, double inY, double inZ, double* outLatitude, double* outLongitude,
                      double* outAltitude) {
    XPSIM_MAIN_THREAD_ONLY(XPLMLocalToWorld);
    localToWorld(inX, inY, inZ, outLatitude, outLongitude, outAltitude);
}

// --- XPLMScenery: probes --------------------------------------------------------------

XPLMProbeRef XPLMCreateProbe(XPLMProbeType inProbeType) {
    XPSIM_MAIN_THREAD_ONLY(XPLMCreateProbe);
    if (inProbeType != xplm_ProbeY) {
        hostLogf("XPLMCreateProbe: unknown probe type %d; no probe created", inProbeType);
        return nullptr;
    }
    st().probes.push_back(std::make_unique<Probe>());
    st().probes.back()->owner = currentPlugin();
    return st().probes.back().get();
}

void XPLMDestroyProbe(XPLMProbeRef inProbe) {
    XPSIM_MAIN_THREAD_ONLY(XPLMDestroyProbe);
    auto& list = st().probes;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == inProbe) {
            list.erase(it);
            return;
        }
    }
    hostLogf("XPLMDestroyProbe: %p is not a probe", inProbe);
}

XPLMProbeResult XPLMProbeTerrainXYZ(XPLMProbeRef inProbe, float inX, float inY, float inZ, XPLMProbeInfo_t* outInfo) {
    XPSIM_MAIN_THREAD_ONLY(XPLMProbeTerrainXYZ);
    (void)inY;  // a Y probe looks along the whole vertical line
    if (!findProbe(inProbe)) {
        hostLogf("XPLMProbeTerrainXYZ: %p is not a probe", inProbe);
        return xplm_ProbeError;
    }
    if (!outInfo) {
        hostLogf("XPLMProbeTerrainXYZ: no XPLMProbeInfo_t given");
        return xplm_ProbeError;
    }
    if (outInfo->structSize < static_cast<int>(sizeof(XPLMProbeInfo_t))) {
        hostLogf("XPLMProbeTerrainXYZ: structSize %d is smaller than XPLMProbeInfo_t (%d)", outInfo->structSize,
                 static_cast<int>(sizeof(XPLMProbeInfo_t)));
        return xplm_ProbeError;
    }
    if (!std::isfinite(inX) || !std::isfinite(inZ)) return xplm_ProbeMissed;
    double lat = 0, lon = 0, h = 0;
    localToWorld(inX, 0.0, inZ, &lat, &lon, nullptr);
    const bool loaded = insideLoadedScenery(lat, lon);
    if (loaded && !terrainHeightAt(lat, lon, &h)) return xplm_ProbeMissed;
    if (!loaded && st().miss) return xplm_ProbeMissed;

    // Surface normal of y = h(x, z) from central differences: (-dh/dx, 1, -dh/dz).
    double nx = 0, ny = 1, nz = 0;
    if (loaded && (st().terrain == SceneryState::Terrain::HeightField || !st().peaks.empty())) {
        auto heightAtLocal = [&](double x, double z, double fallback) {
            double la = 0, lo = 0, hh = 0;
            localToWorld(x, 0.0, z, &la, &lo, nullptr);
            return terrainHeightAt(la, lo, &hh) ? hh : fallback;
        };
        const double d = kSlopeStepM;
        const double dhdx = (heightAtLocal(inX + d, inZ, h) - heightAtLocal(inX - d, inZ, h)) / (2 * d);
        const double dhdz = (heightAtLocal(inX, inZ + d, h) - heightAtLocal(inX, inZ - d, h)) / (2 * d);
        const double len = std::sqrt(dhdx * dhdx + 1.0 + dhdz * dhdz);
        nx = -dhdx / len;
        ny = 1.0 / len;
        nz = -dhdz / len;
    }
    double x = 0, y = 0, z = 0;
    worldToLocal(lat, lon, h, &x, &y, &z);
    outInfo->locationX = static_cast<float>(x);
    outInfo->locationY = static_cast<float>(y);
    outInfo->locationZ = static_cast<float>(z);
    outInfo->normalX = static_cast<float>(nx);
    outInfo->normalY = static_cast<float>(ny);
    outInfo->normalZ = static_cast<float>(nz);
    outInfo->velocityX = outInfo->velocityY = outInfo->velocityZ = 0.0f;
    outInfo->is_wet = 0;
    return xplm_ProbeHitTerrain;
}

// --- XPLMScenery: objects ---------------------------------------------------------------

// The path is relative to the X-Plane root; an absolute path is taken as it is.
XPLMObjectRef XPLMLoadObject(const char* inPath) {
    XPSIM_MAIN_THREAD_ONLY(XPLMLoadObject);
    if (!inPath || !*inPath) {
        hostLogf("XPLMLoadObject: no path given");
        return nullptr;
    }
    namespace fs = std::filesystem;
    const fs::path given(inPath);
    const std::string full = (given.is_absolute() ? given : fs::path(simRoot()) / given).lexically_normal().string();
    SceneryState& s = st();
    auto it = s.objects.find(full);
    if (it == s.objects.end()) {
        std::string why;
        if (!hasObjHeader(full, &why)) {
            hostLogf("XPLMLoadObject: cannot load '%s' (%s)", inPath, why.c_str());
            return nullptr;
        }
        auto obj = std::make_unique<Object>();
        obj->path = inPath;
        obj->fullPath = full;
        it = s.objects.emplace(full, std::move(obj)).first;
    }
    ++it->second->loadsByPlugin[currentPlugin()];
    return it->second.get();
}

void XPLMUnloadObject(XPLMObjectRef inObject) {
    XPSIM_MAIN_THREAD_ONLY(XPLMUnloadObject);
    Object* obj = findObject(inObject);
    if (!obj) {
        hostLogf("XPLMUnloadObject: %p is not a loaded object", inObject);
        return;
    }
    // A reference is a reference: if this plugin holds none, the handle came from another
    // plugin, whose load is released.
    auto it = obj->loadsByPlugin.find(currentPlugin());
    if (it == obj->loadsByPlugin.end()) it = obj->loadsByPlugin.begin();
    if (it == obj->loadsByPlugin.end()) {
        hostLogf("XPLMUnloadObject: '%s' has no loads left (only instances hold it)", obj->path.c_str());
        return;
    }
    if (--it->second == 0) obj->loadsByPlugin.erase(it);
    releaseObjectIfUnused(obj);
}

// --- XPLMInstance ------------------------------------------------------------------

XPLMInstanceRef XPLMCreateInstance(XPLMObjectRef obj, const char** datarefs) {
    XPSIM_MAIN_THREAD_ONLY(XPLMCreateInstance);
    Object* object = findObject(obj);
    if (!object) {
        hostLogf("XPLMCreateInstance: %p is not a loaded object", obj);
        return nullptr;
    }
    auto inst = std::make_unique<Instance>();
    inst->object = object;
    inst->owner = currentPlugin();
    if (!datarefs) {
        hostLogf("XPLMCreateInstance: the dataref list is NULL (pass a list holding only NULL for none)");
    } else {
        for (const char** p = datarefs; *p; ++p) inst->datarefs.emplace_back(*p);
    }
    inst->info.objectPath = object->path;
    inst->info.owner = inst->owner;
    inst->info.values.assign(inst->datarefs.size(), 0.0f);
    localToWorld(0, 0, 0, &inst->info.lat, &inst->info.lon, &inst->info.altM);
    ++object->instanceRefs;
    st().instances.push_back(std::move(inst));
    return st().instances.back().get();
}

void XPLMDestroyInstance(XPLMInstanceRef instance) {
    XPSIM_MAIN_THREAD_ONLY(XPLMDestroyInstance);
    Instance* inst = findInstance(instance);
    if (!inst) {
        hostLogf("XPLMDestroyInstance: %p is not an instance", instance);
        return;
    }
    destroyInstance(inst);
}

void XPLMInstanceSetPosition(XPLMInstanceRef instance, const XPLMDrawInfo_t* new_position, const float* data) {
    XPSIM_MAIN_THREAD_ONLY(XPLMInstanceSetPosition);
    Instance* inst = findInstance(instance);
    if (!inst) {
        hostLogf("XPLMInstanceSetPosition: %p is not an instance", instance);
        return;
    }
    if (!new_position) {
        hostLogf("XPLMInstanceSetPosition: no position given");
        return;
    }
    if (new_position->structSize < static_cast<int>(sizeof(XPLMDrawInfo_t))) {
        hostLogf("XPLMInstanceSetPosition: structSize %d is smaller than XPLMDrawInfo_t (%d)", new_position->structSize,
                 static_cast<int>(sizeof(XPLMDrawInfo_t)));
        return;
    }
    InstanceInfo& info = inst->info;
    info.x = new_position->x;
    info.y = new_position->y;
    info.z = new_position->z;
    info.pitch = new_position->pitch;
    info.heading = new_position->heading;
    info.roll = new_position->roll;
    localToWorld(info.x, info.y, info.z, &info.lat, &info.lon, &info.altM);
    if (!inst->datarefs.empty()) {
        if (data)
            info.values.assign(data, data + inst->datarefs.size());
        else
            hostLogf("XPLMInstanceSetPosition: '%s' has %zu dataref(s) but no values were given",
                     inst->object->path.c_str(), inst->datarefs.size());
    }
}
