// Datarefs: the simulator's own typed variables and the ones plugins publish.
#include "Internal.h"
#include "SimDatarefs.h"

#include "XPLMDataAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>

namespace xpsim {

namespace {

struct DataRef {
    std::string name;
    XPLMDataTypeID types = xplmType_Unknown;
    bool writable = false;
    int owner = kSimulatorId;
    bool orphaned = false;  // its plugin unregistered it or unloaded

    // Storage of the simulator's own datarefs: scalars in values[0], arrays in values.
    std::vector<double> values;
    std::vector<unsigned char> bytes;

    // Accessors of a plugin-owned dataref.
    XPLMGetDatai_f gi = nullptr;
    XPLMSetDatai_f si = nullptr;
    XPLMGetDataf_f gf = nullptr;
    XPLMSetDataf_f sf = nullptr;
    XPLMGetDatad_f gd = nullptr;
    XPLMSetDatad_f sd = nullptr;
    XPLMGetDatavi_f gvi = nullptr;
    XPLMSetDatavi_f svi = nullptr;
    XPLMGetDatavf_f gvf = nullptr;
    XPLMSetDatavf_f svf = nullptr;
    XPLMGetDatab_f gb = nullptr;
    XPLMSetDatab_f sb = nullptr;
    void* readRef = nullptr;
    void* writeRef = nullptr;

    bool simOwned() const { return owner == kSimulatorId; }
};

struct Registry {
    std::map<std::string, std::unique_ptr<DataRef>> byName;
    std::set<std::string> asked;              // every name looked up since start()
    std::unordered_set<const DataRef*> live;  // every handle ever given out this run
    std::set<std::string> warned;             // type-mismatch warnings already logged
};

Registry& reg() {
    static Registry r;
    return r;
}

DataRef* fromHandle(XPLMDataRef handle) {
    auto* d = static_cast<DataRef*>(handle);
    if (!d || !reg().live.count(d)) return nullptr;
    return d;
}

DataRef* add(const std::string& name) {
    auto& slot = reg().byName[name];
    if (!slot) {
        slot = std::make_unique<DataRef>();
        slot->name = name;
        reg().live.insert(slot.get());
    }
    return slot.get();
}

// A readable dataref: not orphaned, its owner enabled.
bool readable(const DataRef* d) { return d && !d->orphaned && pluginEnabled(d->owner); }

bool hasType(DataRef* d, XPLMDataTypeID type, const char* call) {
    if (d->types & type) return true;
    const std::string key = d->name + "/" + call;
    if (reg().warned.insert(key).second)
        hostLogf("%s on dataref '%s' of type %d: type mismatch, ignored", call, d->name.c_str(), d->types);
    return false;
}

bool writableBy(DataRef* d, const char* call) {
    if (!readable(d)) return false;
    if (d->writable) return true;
    const std::string key = d->name + "/ro";
    if (reg().warned.insert(key).second) hostLogf("%s on read-only dataref '%s' ignored", call, d->name.c_str());
    return false;
}

template <typename T, typename Getter>
T callGetter(DataRef* d, Getter g) {
    PluginCall call(d->owner, "dataref read");
    return g(d->readRef);
}

int copyArrayOut(const std::vector<double>& v, int* outI, float* outF, int offset, int max) {
    const int size = static_cast<int>(v.size());
    if (!outI && !outF) return size;
    if (offset < 0 || max <= 0 || offset >= size) return 0;
    const int n = std::min(max, size - offset);
    for (int i = 0; i < n; ++i) {
        if (outI) outI[i] = static_cast<int>(v[offset + i]);
        if (outF) outF[i] = static_cast<float>(v[offset + i]);
    }
    return n;
}

template <typename T>
void copyArrayIn(std::vector<double>& v, const T* in, int offset, int count) {
    if (!in || offset < 0 || count <= 0) return;
    const int size = static_cast<int>(v.size());
    for (int i = 0; i < count && offset + i < size; ++i) v[offset + i] = in[i];
}

double truncateToType(const DataRef* d, double value) {
    if (d->types & (xplmType_Int | xplmType_IntArray)) return std::trunc(value);
    if (!(d->types & xplmType_Double)) return static_cast<float>(value);
    return value;
}

// The datarefs of the user's aircraft's own plugin (a scenario's aircraft-dataref): each a
// float that other plugins may read and write, published when the plane loads.
struct AircraftDataref {
    std::string name;
    float value = 0;
    bool published = false;
};
std::vector<std::unique_ptr<AircraftDataref>>& aircraftDatarefs() {
    static std::vector<std::unique_ptr<AircraftDataref>> list;
    return list;
}
int aircraftPluginId = -1;

float readAircraftDataref(void* refcon) { return static_cast<AircraftDataref*>(refcon)->value; }
void writeAircraftDataref(void* refcon, float value) { static_cast<AircraftDataref*>(refcon)->value = value; }

// The dataref a name stands for, as XPLMFindDataRef answers it.
DataRef* findByName(const std::string& name) {
    auto it = reg().byName.find(name);
    if (it == reg().byName.end()) return nullptr;
    DataRef* d = it->second.get();
    // A name that nothing publishes in this run is unknown.
    if (d->orphaned && d->types == xplmType_Unknown) return nullptr;
    return d;
}

}  // namespace

void datarefsReset() {
    Registry& r = reg();
    // Handles stay valid for the life of the process (plugins may cache them across a
    // restart of the host in tests), so records are cleared, not freed.
    for (auto& [name, d] : r.byName) {
        *d = DataRef{};
        d->name = name;
        d->orphaned = true;
    }
    r.warned.clear();
    r.asked.clear();
    aircraftDatarefs().clear();
    aircraftPluginId = -1;
    const int major = options().xpMajor;
    for (const SimDatarefSpec& spec : simDatarefCatalog()) {
        if ((major == 11 && !spec.inXp11) || (major >= 12 && !spec.inXp12)) continue;
        DataRef* d = add(spec.name);
        d->orphaned = false;
        d->owner = kSimulatorId;
        d->types = spec.types;
        d->writable = spec.writable;
        if (spec.types & xplmType_Data) {
            d->bytes.assign(static_cast<size_t>(spec.count), 0);
        } else {
            d->values.assign(static_cast<size_t>(std::max(spec.count, 1)), spec.initial);
        }
    }
    simSetd("sim/version/xplane_internal_version", xplaneVersion());
}

void datarefsPluginUnloaded(int id) {
    for (auto& [name, d] : reg().byName)
        if (d->owner == id && !d->orphaned) {
            d->orphaned = true;
            hostLogf("dataref '%s' orphaned: its plugin unloaded", name.c_str());
        }
}

double simGetd(const char* name, int index) {
    auto it = reg().byName.find(name);
    if (it == reg().byName.end() || !it->second->simOwned() || it->second->orphaned) return 0.0;
    const DataRef& d = *it->second;
    if (index < 0 || index >= static_cast<int>(d.values.size())) return 0.0;
    return d.values[static_cast<size_t>(index)];
}

void simSetd(const char* name, double value, int index) {
    auto it = reg().byName.find(name);
    if (it == reg().byName.end() || !it->second->simOwned() || it->second->orphaned) return;
    DataRef& d = *it->second;
    if (index < 0 || index >= static_cast<int>(d.values.size())) return;
    d.values[static_cast<size_t>(index)] = truncateToType(&d, value);
}

bool simPaused() { return simGetd("sim/time/paused") != 0.0; }

bool setDatarefValues(const std::string& name, const std::vector<double>& values, std::string* error) {
    DataRef* d = findByName(name);
    if (!d) {
        if (error) *error = "unknown dataref '" + name + "'";
        return false;
    }
    if (values.empty()) {
        if (error) *error = "no value for dataref '" + name + "'";
        return false;
    }
    if (d->simOwned()) {
        if (d->types & xplmType_Data) {
            d->bytes.assign(d->bytes.size(), 0);
            for (size_t i = 0; i < values.size() && i < d->bytes.size(); ++i)
                d->bytes[i] = static_cast<unsigned char>(values[i]);
            return true;
        }
        for (size_t i = 0; i < values.size() && i < d->values.size(); ++i) d->values[i] = truncateToType(d, values[i]);
        return true;
    }
    // A plugin's dataref: go through its setters, as another plugin would.
    const bool saved = d->writable;
    d->writable = true;
    if (d->types & xplmType_Int)
        XPLMSetDatai(d, static_cast<int>(values[0]));
    else if (d->types & xplmType_Float)
        XPLMSetDataf(d, static_cast<float>(values[0]));
    else if (d->types & xplmType_Double)
        XPLMSetDatad(d, values[0]);
    else if (d->types & xplmType_IntArray) {
        std::vector<int> v(values.begin(), values.end());
        XPLMSetDatavi(d, v.data(), 0, static_cast<int>(v.size()));
    } else if (d->types & xplmType_FloatArray) {
        std::vector<float> v(values.begin(), values.end());
        XPLMSetDatavf(d, v.data(), 0, static_cast<int>(v.size()));
    } else if (d->types & xplmType_Data) {
        std::vector<unsigned char> v(values.begin(), values.end());
        XPLMSetDatab(d, v.data(), 0, static_cast<int>(v.size()));
    }
    d->writable = saved;
    return true;
}

void addAircraftPluginDataref(const std::string& name, double value) {
    auto d = std::make_unique<AircraftDataref>();
    d->name = name;
    d->value = static_cast<float>(value);
    hostLogf("the aircraft's plugin will publish '%s' (%g) when the plane loads", name.c_str(), value);
    aircraftDatarefs().push_back(std::move(d));
}

void aircraftPluginsLoad() {
    for (auto& a : aircraftDatarefs()) {
        if (a->published) continue;
        if (aircraftPluginId < 0) aircraftPluginId = addScriptedPlugin("xpsim.aircraft", "aircraft plugin");
        DataRef* d = add(a->name);
        if (!d->orphaned && d->types != xplmType_Unknown) {
            hostLogf("the aircraft's plugin cannot publish '%s': it is already published", a->name.c_str());
            a->published = true;
            continue;
        }
        *d = DataRef{};
        d->name = a->name;
        d->owner = aircraftPluginId;
        d->types = xplmType_Float;
        d->writable = true;
        d->gf = readAircraftDataref;
        d->sf = writeAircraftDataref;
        d->readRef = d->writeRef = a.get();
        a->published = true;
        hostLogf("the aircraft's plugin publishes '%s'", a->name.c_str());
    }
}

std::vector<std::string> datarefNamesAsked() { return {reg().asked.begin(), reg().asked.end()}; }

bool getDatarefValues(const std::string& name, std::vector<double>* values, std::string* error) {
    DataRef* d = findByName(name);
    if (!d) {
        if (error) *error = "unknown dataref '" + name + "'";
        return false;
    }
    values->clear();
    if (d->types & xplmType_Double)
        values->push_back(XPLMGetDatad(d));
    else if (d->types & xplmType_Float)
        values->push_back(XPLMGetDataf(d));
    else if (d->types & xplmType_Int)
        values->push_back(XPLMGetDatai(d));
    else if (d->types & xplmType_IntArray) {
        std::vector<int> v(static_cast<size_t>(std::max(0, XPLMGetDatavi(d, nullptr, 0, 0))));
        XPLMGetDatavi(d, v.data(), 0, static_cast<int>(v.size()));
        values->assign(v.begin(), v.end());
    } else if (d->types & xplmType_FloatArray) {
        std::vector<float> v(static_cast<size_t>(std::max(0, XPLMGetDatavf(d, nullptr, 0, 0))));
        XPLMGetDatavf(d, v.data(), 0, static_cast<int>(v.size()));
        values->assign(v.begin(), v.end());
    } else if (d->types & xplmType_Data) {
        std::vector<unsigned char> v(static_cast<size_t>(std::max(0, XPLMGetDatab(d, nullptr, 0, 0))));
        XPLMGetDatab(d, v.data(), 0, static_cast<int>(v.size()));
        values->assign(v.begin(), v.end());
    }
    return true;
}

}  // namespace xpsim

using namespace xpsim;

XPLMDataRef XPLMFindDataRef(const char* inDataRefName) {
    XPSIM_MAIN_THREAD_ONLY(XPLMFindDataRef);
    if (!inDataRefName) return nullptr;
    reg().asked.insert(inDataRefName);
    return findByName(inDataRefName);
}

int XPLMCanWriteDataRef(XPLMDataRef inDataRef) {
    XPSIM_MAIN_THREAD_ONLY(XPLMCanWriteDataRef);
    DataRef* d = fromHandle(inDataRef);
    return readable(d) && d->writable ? 1 : 0;
}

int XPLMIsDataRefGood(XPLMDataRef inDataRef) {
    XPSIM_MAIN_THREAD_ONLY(XPLMIsDataRefGood);
    return readable(fromHandle(inDataRef)) ? 1 : 0;
}

XPLMDataTypeID XPLMGetDataRefTypes(XPLMDataRef inDataRef) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetDataRefTypes);
    DataRef* d = fromHandle(inDataRef);
    return readable(d) ? d->types : xplmType_Unknown;
}

int XPLMGetDatai(XPLMDataRef inDataRef) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetDatai);
    DataRef* d = fromHandle(inDataRef);
    if (!readable(d) || !hasType(d, xplmType_Int, "XPLMGetDatai")) return 0;
    if (d->simOwned()) return static_cast<int>(d->values[0]);
    return d->gi ? callGetter<int>(d, d->gi) : 0;
}

void XPLMSetDatai(XPLMDataRef inDataRef, int inValue) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetDatai);
    DataRef* d = fromHandle(inDataRef);
    if (!writableBy(d, "XPLMSetDatai") || !hasType(d, xplmType_Int, "XPLMSetDatai")) return;
    if (d->simOwned()) {
        d->values[0] = inValue;
    } else if (d->si) {
        PluginCall call(d->owner, "dataref write");
        d->si(d->writeRef, inValue);
    }
}

float XPLMGetDataf(XPLMDataRef inDataRef) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetDataf);
    DataRef* d = fromHandle(inDataRef);
    if (!readable(d) || !hasType(d, xplmType_Float, "XPLMGetDataf")) return 0.0f;
    if (d->simOwned()) return static_cast<float>(d->values[0]);
    return d->gf ? callGetter<float>(d, d->gf) : 0.0f;
}

void XPLMSetDataf(XPLMDataRef inDataRef, float inValue) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetDataf);
    DataRef* d = fromHandle(inDataRef);
    if (!writableBy(d, "XPLMSetDataf") || !hasType(d, xplmType_Float, "XPLMSetDataf")) return;
    if (d->simOwned()) {
        d->values[0] = truncateToType(d, inValue);
    } else if (d->sf) {
        PluginCall call(d->owner, "dataref write");
        d->sf(d->writeRef, inValue);
    }
}

double XPLMGetDatad(XPLMDataRef inDataRef) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetDatad);
    DataRef* d = fromHandle(inDataRef);
    if (!readable(d) || !hasType(d, xplmType_Double, "XPLMGetDatad")) return 0.0;
    if (d->simOwned()) return d->values[0];
    return d->gd ? callGetter<double>(d, d->gd) : 0.0;
}

void XPLMSetDatad(XPLMDataRef inDataRef, double inValue) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetDatad);
    DataRef* d = fromHandle(inDataRef);
    if (!writableBy(d, "XPLMSetDatad") || !hasType(d, xplmType_Double, "XPLMSetDatad")) return;
    if (d->simOwned()) {
        d->values[0] = inValue;
    } else if (d->sd) {
        PluginCall call(d->owner, "dataref write");
        d->sd(d->writeRef, inValue);
    }
}

int XPLMGetDatavi(XPLMDataRef inDataRef, int* outValues, int inOffset, int inMax) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetDatavi);
    DataRef* d = fromHandle(inDataRef);
    if (!readable(d) || !hasType(d, xplmType_IntArray, "XPLMGetDatavi")) return 0;
    if (d->simOwned()) return copyArrayOut(d->values, outValues, nullptr, inOffset, inMax);
    if (!d->gvi) return 0;
    PluginCall call(d->owner, "dataref read");
    return d->gvi(d->readRef, outValues, inOffset, inMax);
}

void XPLMSetDatavi(XPLMDataRef inDataRef, int* inValues, int inOffset, int inCount) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetDatavi);
    DataRef* d = fromHandle(inDataRef);
    if (!writableBy(d, "XPLMSetDatavi") || !hasType(d, xplmType_IntArray, "XPLMSetDatavi")) return;
    if (d->simOwned()) {
        copyArrayIn(d->values, inValues, inOffset, inCount);
    } else if (d->svi) {
        PluginCall call(d->owner, "dataref write");
        d->svi(d->writeRef, inValues, inOffset, inCount);
    }
}

int XPLMGetDatavf(XPLMDataRef inDataRef, float* outValues, int inOffset, int inMax) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetDatavf);
    DataRef* d = fromHandle(inDataRef);
    if (!readable(d) || !hasType(d, xplmType_FloatArray, "XPLMGetDatavf")) return 0;
    if (d->simOwned()) return copyArrayOut(d->values, nullptr, outValues, inOffset, inMax);
    if (!d->gvf) return 0;
    PluginCall call(d->owner, "dataref read");
    return d->gvf(d->readRef, outValues, inOffset, inMax);
}

void XPLMSetDatavf(XPLMDataRef inDataRef, float* inValues, int inOffset, int inCount) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetDatavf);
    DataRef* d = fromHandle(inDataRef);
    if (!writableBy(d, "XPLMSetDatavf") || !hasType(d, xplmType_FloatArray, "XPLMSetDatavf")) return;
    if (d->simOwned()) {
        copyArrayIn(d->values, inValues, inOffset, inCount);
    } else if (d->svf) {
        PluginCall call(d->owner, "dataref write");
        d->svf(d->writeRef, inValues, inOffset, inCount);
    }
}

int XPLMGetDatab(XPLMDataRef inDataRef, void* outValue, int inOffset, int inMaxBytes) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetDatab);
    DataRef* d = fromHandle(inDataRef);
    if (!readable(d) || !hasType(d, xplmType_Data, "XPLMGetDatab")) return 0;
    if (!d->simOwned()) {
        if (!d->gb) return 0;
        PluginCall call(d->owner, "dataref read");
        return d->gb(d->readRef, outValue, inOffset, inMaxBytes);
    }
    const int size = static_cast<int>(d->bytes.size());
    if (!outValue) return size;
    if (inOffset < 0 || inMaxBytes <= 0 || inOffset >= size) return 0;
    const int n = std::min(inMaxBytes, size - inOffset);
    std::memcpy(outValue, d->bytes.data() + inOffset, static_cast<size_t>(n));
    return n;
}

void XPLMSetDatab(XPLMDataRef inDataRef, void* inValue, int inOffset, int inLength) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetDatab);
    DataRef* d = fromHandle(inDataRef);
    if (!writableBy(d, "XPLMSetDatab") || !hasType(d, xplmType_Data, "XPLMSetDatab")) return;
    if (!d->simOwned()) {
        if (!d->sb) return;
        PluginCall call(d->owner, "dataref write");
        d->sb(d->writeRef, inValue, inOffset, inLength);
        return;
    }
    if (!inValue || inOffset < 0 || inLength <= 0) return;
    const int size = static_cast<int>(d->bytes.size());
    const int n = std::min(inLength, size - inOffset);
    if (n > 0) std::memcpy(d->bytes.data() + inOffset, inValue, static_cast<size_t>(n));
}

XPLMDataRef XPLMRegisterDataAccessor(const char* inDataName, XPLMDataTypeID inDataType, int inIsWritable,
                                     XPLMGetDatai_f inReadInt, XPLMSetDatai_f inWriteInt, XPLMGetDataf_f inReadFloat,
                                     XPLMSetDataf_f inWriteFloat, XPLMGetDatad_f inReadDouble,
                                     XPLMSetDatad_f inWriteDouble, XPLMGetDatavi_f inReadIntArray,
                                     XPLMSetDatavi_f inWriteIntArray, XPLMGetDatavf_f inReadFloatArray,
                                     XPLMSetDatavf_f inWriteFloatArray, XPLMGetDatab_f inReadData,
                                     XPLMSetDatab_f inWriteData, void* inReadRefcon, void* inWriteRefcon) {
    XPSIM_MAIN_THREAD_ONLY(XPLMRegisterDataAccessor);
    if (!inDataName || !*inDataName) {
        hostLogf("XPLMRegisterDataAccessor: empty name ignored");
        return nullptr;
    }
    auto it = reg().byName.find(inDataName);
    if (it != reg().byName.end() && !it->second->orphaned) {
        hostLogf("XPLMRegisterDataAccessor: '%s' is already published by plugin %d", inDataName, it->second->owner);
        return nullptr;
    }
    DataRef* d = add(inDataName);
    *d = DataRef{};
    d->name = inDataName;
    d->owner = currentPlugin();
    d->types = inDataType;
    d->writable = inIsWritable != 0;
    d->gi = inReadInt;
    d->si = inWriteInt;
    d->gf = inReadFloat;
    d->sf = inWriteFloat;
    d->gd = inReadDouble;
    d->sd = inWriteDouble;
    d->gvi = inReadIntArray;
    d->svi = inWriteIntArray;
    d->gvf = inReadFloatArray;
    d->svf = inWriteFloatArray;
    d->gb = inReadData;
    d->sb = inWriteData;
    d->readRef = inReadRefcon;
    d->writeRef = inWriteRefcon;
    return d;
}

void XPLMUnregisterDataAccessor(XPLMDataRef inDataRef) {
    XPSIM_MAIN_THREAD_ONLY(XPLMUnregisterDataAccessor);
    DataRef* d = fromHandle(inDataRef);
    if (!d || d->simOwned() || d->orphaned) return;
    if (d->owner != currentPlugin()) {
        hostLogf("XPLMUnregisterDataAccessor: plugin %d may not remove '%s' of plugin %d", currentPlugin(),
                 d->name.c_str(), d->owner);
        return;
    }
    d->orphaned = true;
}
