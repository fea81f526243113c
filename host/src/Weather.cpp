// Weather set by plugins at locations and airports (X-Plane 12).
//
// The setting calls are taken only in a before-flight-model flight loop (see setterAllowed).
// Each plugin owns its records. Set and erase calls between XPLMBeginWeatherUpdate and
// XPLMEndWeatherUpdate are collected and applied at the End call (End with incremental 0
// first erases all of the plugin's records); calls made outside a batch are applied at
// once with a log line. Changes take effect immediately whatever updateImmediately says.
//
// XPLMGetWeatherAtLocation answers with the nearest record whose horizontal radius
// (radius_nm, default 30 nm) and vertical reach (ground to max_altitude_msl_ft, default
// 10000 ft) contain the point, without blending between records; with no such record it
// answers with a standard atmosphere: 15 C and 101325 Pa at sea level, 6.5 C/km lapse
// rate up to an 11000 m tropopause, dew point 5 C at sea level, visibility 10 km, calm
// winds, no clouds. It returns 1 when the answer came from an airport's record.
// Derived fields at the asked altitude: pressure_alt from the record's QNH
// (pressure_alt, else pressure_sl), temperature_alt from temperature_alt set at the
// station's ground altitude plus the lapse rate (else the V2 temperature layers),
// and wind_*_alt / turbulence_alt from the wind layer nearest in altitude.
#include "Internal.h"

#include "XPLMNavigation.h"
#include "XPLMWeather.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace xpsim {

// Planes.cpp: an airport by its exact ID in the navigation database.
bool findAirportById(const char* id, double* lat, double* lon, double* elevationM);

namespace {

constexpr int kStructV1 = static_cast<int>(offsetof(XPLMWeatherInfo_t, temp_layers));  // 424
constexpr int kStructV2 = static_cast<int>(sizeof(XPLMWeatherInfo_t));                 // 548
constexpr double kEarthRadiusM = 6378137.0;
constexpr double kMetresPerNm = 1852.0;
constexpr double kFeetToMetres = 0.3048;
constexpr double kPi = 3.14159265358979323846;
constexpr float kUndefinedTemperature = -274.0f;
constexpr double kTropopauseM = 11000.0;
constexpr double kLapseCPerM = 0.0065;
constexpr double kDewLapseCPerM = 0.002;
constexpr int kSimulatorOwner = 0;  // weather of the simulator itself (XPLM_PLUGIN_XPLANE)

// Altitudes (m MSL) of the temperature layers and of the default wind layers.
constexpr float kLevels[XPLM_NUM_TEMPERATURE_LAYERS] = {0,    500,  1000, 1500,  2000,  3000, 4000,
                                                        5000, 6000, 8000, 10000, 12000, 15000};
static_assert(XPLM_NUM_WIND_LAYERS == XPLM_NUM_TEMPERATURE_LAYERS, "levels shared by winds and temperatures");

struct Record {
    int owner = 0;
    bool isAirport = false;
    std::string airportId;  // upper case
    bool located = false;   // false for an airport missing from the navigation database
    double lat = 0, lon = 0, groundAltM = 0;
    XPLMWeatherInfo_t info{};
    double setTime = 0;
};

enum class OpKind { SetLocation, EraseLocation, SetAirport, EraseAirport };

struct Op {
    explicit Op(OpKind k) : kind(k) {}
    OpKind kind;
    double lat = 0, lon = 0, groundAltM = 0;
    std::string airportId;
    XPLMWeatherInfo_t info{};
};

struct Batch {
    long frame = 0;
    std::vector<Op> ops;
};

struct WeatherState {
    std::vector<Record> records;
    std::map<int, Batch> batches;  // open batches by plugin
};

WeatherState& ws() {
    static WeatherState s;
    return s;
}

std::string upper(const char* s) {
    std::string out(s ? s : "");
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

double distanceNm(double lat1, double lon1, double lat2, double lon2) {
    const double r = kPi / 180.0;
    const double dLat = (lat2 - lat1) * r, dLon = (lon2 - lon1) * r;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * r) * std::cos(lat2 * r) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadiusM * std::asin(std::min(1.0, std::sqrt(a))) / kMetresPerNm;
}

double isaTemperature(double altM) { return 15.0 - kLapseCPerM * std::min(std::max(altM, -1000.0), kTropopauseM); }

double pressureAt(double qnhPa, double altM) {
    return qnhPa * std::pow(std::max(0.0, 1.0 - 2.25577e-5 * std::min(altM, 20000.0)), 5.25588);
}

// A plugin's struct copied over one whose V2 tail says "not given".
XPLMWeatherInfo_t copyIn(const XPLMWeatherInfo_t* in) {
    XPLMWeatherInfo_t w{};
    for (float& t : w.temp_layers) t = kUndefinedTemperature;
    for (float& t : w.dewp_layers) t = kUndefinedTemperature;
    const int n = std::min(in->structSize, kStructV2);
    std::memcpy(&w, in, static_cast<size_t>(n));
    w.structSize = kStructV2;
    return w;
}

bool validIn(const char* fn, const XPLMWeatherInfo_t* in) {
    if (!in) {
        hostLogf("%s: no XPLMWeatherInfo_t given", fn);
        return false;
    }
    if (in->structSize < kStructV1) {
        hostLogf("%s: structSize %d is smaller than the first XPLMWeatherInfo_t (%d); ignored", fn, in->structSize,
                 kStructV1);
        return false;
    }
    return true;
}

double radiusNm(const Record& r) { return r.info.radius_nm > 0 ? r.info.radius_nm : XPLM_DEFAULT_WXR_RADIUS_NM; }

double topM(const Record& r) {
    return (r.info.max_altitude_msl_ft > 0 ? r.info.max_altitude_msl_ft : XPLM_DEFAULT_WXR_LIMIT_MSL_FT) *
           kFeetToMetres;
}

// Linear interpolation over the layers whose value is defined; nullopt-like NaN if none.
double fromLayers(const float* layers, double altM) {
    double loAlt = 0, loVal = NAN, hiAlt = 0, hiVal = NAN;
    for (int i = 0; i < XPLM_NUM_TEMPERATURE_LAYERS; ++i) {
        if (!(layers[i] > -273.15f)) continue;
        if (kLevels[i] <= altM) {
            loAlt = kLevels[i];
            loVal = layers[i];
        } else if (std::isnan(hiVal)) {
            hiAlt = kLevels[i];
            hiVal = layers[i];
        }
    }
    if (std::isnan(loVal)) return hiVal;
    if (std::isnan(hiVal)) return loVal;
    return loVal + (hiVal - loVal) * (altM - loAlt) / (hiAlt - loAlt);
}

void standardAtmosphere(double altM, XPLMWeatherInfo_t* w) {
    *w = XPLMWeatherInfo_t{};
    w->structSize = kStructV2;
    w->temperature_alt = static_cast<float>(isaTemperature(altM));
    w->dewpoint_alt = static_cast<float>(std::min<double>(w->temperature_alt, 5.0 - kDewLapseCPerM * altM));
    w->pressure_sl = 101325.0f;
    w->pressure_alt = static_cast<float>(pressureAt(101325.0, altM));
    w->visibility = 10000.0f;
    for (int i = 0; i < XPLM_NUM_WIND_LAYERS; ++i) w->wind_layers[i].alt_msl = kLevels[i];
    for (int i = 0; i < XPLM_NUM_TEMPERATURE_LAYERS; ++i) {
        w->temp_layers[i] = static_cast<float>(isaTemperature(kLevels[i]));
        w->dewp_layers[i] = std::min(w->temp_layers[i], static_cast<float>(5.0 - kDewLapseCPerM * kLevels[i]));
    }
    w->troposphere_alt = static_cast<float>(kTropopauseM);
    w->troposphere_temp = static_cast<float>(isaTemperature(kTropopauseM));
    w->radius_nm = XPLM_DEFAULT_WXR_RADIUS_NM;
    w->max_altitude_msl_ft = XPLM_DEFAULT_WXR_LIMIT_MSL_FT;
}

// What the simulator reports at an altitude inside a record.
void describe(const Record& r, double altM, XPLMWeatherInfo_t* w) {
    const XPLMWeatherInfo_t& in = r.info;
    *w = in;
    w->structSize = kStructV2;
    const double qnh = in.pressure_alt > 0 ? in.pressure_alt : (in.pressure_sl > 0 ? in.pressure_sl : 101325.0);
    w->pressure_sl = static_cast<float>(qnh);
    w->pressure_alt = static_cast<float>(pressureAt(qnh, altM));

    auto temperatureAt = [&](double a) {
        if (in.temperature_alt > -273.15f)
            return in.temperature_alt -
                   kLapseCPerM * (std::min(a, kTropopauseM) - std::min(r.groundAltM, kTropopauseM));
        const double t = fromLayers(in.temp_layers, a);
        return std::isnan(t) ? isaTemperature(a) : t;
    };
    auto dewpointAt = [&](double a) {
        double d;
        if (in.dewpoint_alt > -273.15f)
            d = in.dewpoint_alt - kDewLapseCPerM * (a - r.groundAltM);
        else {
            d = fromLayers(in.dewp_layers, a);
            if (std::isnan(d)) d = 5.0 - kDewLapseCPerM * a;
        }
        return std::min(d, temperatureAt(a));
    };
    w->temperature_alt = static_cast<float>(temperatureAt(altM));
    w->dewpoint_alt = static_cast<float>(dewpointAt(altM));
    for (int i = 0; i < XPLM_NUM_TEMPERATURE_LAYERS; ++i) {
        w->temp_layers[i] = static_cast<float>(temperatureAt(kLevels[i]));
        w->dewp_layers[i] = static_cast<float>(dewpointAt(kLevels[i]));
    }

    // Undefined wind layers blow calm; the values at the altitude come from the nearest layer.
    const XPLMWeatherInfoWinds_t* nearest = nullptr;
    for (XPLMWeatherInfoWinds_t& layer : w->wind_layers) {
        if (layer.speed < 0) {
            layer.speed = layer.gust_speed = layer.direction = layer.shear = layer.turbulence = 0;
            continue;
        }
        if (!nearest || std::fabs(layer.alt_msl - altM) < std::fabs(nearest->alt_msl - altM)) nearest = &layer;
    }
    w->wind_dir_alt = nearest ? nearest->direction : 0.0f;
    w->wind_spd_alt = nearest ? nearest->speed : 0.0f;
    w->turbulence_alt = nearest ? nearest->turbulence : 0.0f;

    if (in.troposphere_alt <= 0) {
        w->troposphere_alt = static_cast<float>(kTropopauseM);
        w->troposphere_temp = static_cast<float>(temperatureAt(kTropopauseM));
    }
    w->age = static_cast<float>(simTime() - r.setTime);
    w->radius_nm = static_cast<float>(radiusNm(r));
    w->max_altitude_msl_ft = static_cast<float>(topM(r) / kFeetToMetres);
}

void eraseWhere(int owner, const std::function<bool(const Record&)>& match) {
    auto& v = ws().records;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Record& r) { return r.owner == owner && match(r); }), v.end());
}

void apply(int owner, const Op& op) {
    switch (op.kind) {
        case OpKind::EraseLocation:
        case OpKind::SetLocation:
            eraseWhere(owner, [&](const Record& r) { return !r.isAirport && r.lat == op.lat && r.lon == op.lon; });
            break;
        case OpKind::EraseAirport:
        case OpKind::SetAirport:
            eraseWhere(owner, [&](const Record& r) { return r.isAirport && r.airportId == op.airportId; });
            break;
    }
    if (op.kind != OpKind::SetLocation && op.kind != OpKind::SetAirport) return;
    Record r;
    r.owner = owner;
    r.info = op.info;
    r.setTime = simTime();
    if (op.kind == OpKind::SetLocation) {
        r.located = true;
        r.lat = op.lat;
        r.lon = op.lon;
        r.groundAltM = op.groundAltM;
    } else {
        r.isAirport = true;
        r.airportId = op.airportId;
        r.located = findAirportById(op.airportId.c_str(), &r.lat, &r.lon, &r.groundAltM);
        if (!r.located)
            hostLogf(
                "XPLMSetWeatherAtAirport: airport '%s' is not in the navigation database; its weather applies nowhere",
                op.airportId.c_str());
    }
    ws().records.push_back(std::move(r));
}

// Inside a batch the call waits for XPLMEndWeatherUpdate; outside one it applies now.
void submit(const char* fn, Op op) {
    const int owner = currentPlugin();
    auto it = ws().batches.find(owner);
    if (it != ws().batches.end()) {
        it->second.ops.push_back(std::move(op));
        return;
    }
    hostLogf("%s called outside XPLMBeginWeatherUpdate/XPLMEndWeatherUpdate; applied at once", fn);
    apply(owner, op);
}

// X-Plane takes weather changes only from a plugin's before-flight-model flight loop (the
// SDK's pages of the six setting calls: "It should be called only during the pre-flight
// loop callback"). A call from any other callback is refused and fails the run; one made
// outside every host callback (a test driving plugin code itself) is let through.
bool setterAllowed(const char* fn) {
    const char* kind = currentPluginCallKind();
    if (!kind || std::strcmp(kind, "before-flight-model flight loop") == 0) return true;
    recordForbiddenCall(std::string(fn) + " called by plugin " + std::to_string(currentPlugin()) + " in its " + kind +
                        ": refused, X-Plane takes it only in a before-flight-model flight loop");
    return false;
}

bool validLatLon(const char* fn, double lat, double lon) {
    if (std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0) return true;
    hostLogf("%s: %f, %f is not a location", fn, lat, lon);
    return false;
}

}  // namespace

void weatherReset() {
    ws().records.clear();
    ws().batches.clear();
}

// A thunderstorm cell in the simulator's own weather (no plugin owns it): inside the
// radius and up to 45000 ft, XPLMGetWeatherAtLocation reports rain at the altitude and at
// the ground, turbulence in every wind layer and a cumulonimbus layer from 600 m to
// 12000 m, each as strong as the severity (0..1).
bool addStorm(double lat, double lon, double radiusNm, double severity, std::string* error) {
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0) {
        if (error) *error = "storm: not a location";
        return false;
    }
    if (!(radiusNm > 0.0) || !std::isfinite(radiusNm)) {
        if (error) *error = "storm: the radius must be above 0 nm";
        return false;
    }
    if (!(severity > 0.0 && severity <= 1.0)) {
        if (error) *error = "storm: the severity must be above 0 and at most 1";
        return false;
    }
    const float sev = static_cast<float>(severity);
    Record r;
    r.owner = kSimulatorOwner;
    r.located = true;
    r.lat = lat;
    r.lon = lon;
    r.setTime = simTime();
    XPLMWeatherInfo_t& w = r.info;
    w.structSize = kStructV2;
    w.temperature_alt = kUndefinedTemperature;
    w.dewpoint_alt = kUndefinedTemperature;
    w.pressure_sl = 101325.0f;
    w.visibility = 3000.0f;
    w.precip_rate = sev;
    w.precip_rate_alt = sev;
    for (int i = 0; i < XPLM_NUM_WIND_LAYERS; ++i) {
        w.wind_layers[i].alt_msl = kLevels[i];
        w.wind_layers[i].turbulence = sev;
    }
    w.cloud_layers[0] = {3.0f, sev, 12000.0f, 600.0f};  // cumulonimbus
    for (int i = 0; i < XPLM_NUM_TEMPERATURE_LAYERS; ++i) w.temp_layers[i] = w.dewp_layers[i] = kUndefinedTemperature;
    w.radius_nm = static_cast<float>(radiusNm);
    w.max_altitude_msl_ft = 45000.0f;
    ws().records.push_back(std::move(r));
    hostLogf("storm: a cell of %.1f nm at %.4f, %.4f, severity %.2f", radiusNm, lat, lon, severity);
    return true;
}

std::vector<StormCell> stormCells() {
    std::vector<StormCell> out;
    for (const Record& r : ws().records)
        if (r.owner == kSimulatorOwner && r.located && r.info.cloud_layers[0].cloud_type == 3.0f)
            out.push_back({r.lat, r.lon, radiusNm(r), r.info.precip_rate});
    return out;
}

void weatherPluginUnloaded(int id) {
    ws().batches.erase(id);
    eraseWhere(id, [](const Record&) { return true; });
}

}  // namespace xpsim

using namespace xpsim;

int XPLMGetWeatherAtLocation(double latitude, double longitude, double altitude_m, XPLMWeatherInfo_t* out_info) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetWeatherAtLocation);
    if (!out_info) {
        hostLogf("XPLMGetWeatherAtLocation: no XPLMWeatherInfo_t given");
        return 0;
    }
    if (out_info->structSize < kStructV1) {
        hostLogf("XPLMGetWeatherAtLocation: structSize %d is smaller than the first XPLMWeatherInfo_t (%d)",
                 out_info->structSize, kStructV1);
        return 0;
    }
    const Record* best = nullptr;
    double bestNm = 0;
    if (std::isfinite(latitude) && std::isfinite(longitude)) {
        for (const Record& r : ws().records) {
            if (!r.located || altitude_m > topM(r)) continue;
            const double nm = distanceNm(latitude, longitude, r.lat, r.lon);
            if (nm > radiusNm(r)) continue;
            if (!best || nm < bestNm) {
                best = &r;
                bestNm = nm;
            }
        }
    }
    XPLMWeatherInfo_t w;
    if (best)
        describe(*best, altitude_m, &w);
    else
        standardAtmosphere(altitude_m, &w);
    const int size = out_info->structSize;
    std::memcpy(reinterpret_cast<char*>(out_info) + sizeof(int), reinterpret_cast<const char*>(&w) + sizeof(int),
                static_cast<size_t>(std::min(size, kStructV2)) - sizeof(int));
    return best && best->isAirport ? 1 : 0;
}

void XPLMBeginWeatherUpdate(void) {
    XPSIM_MAIN_THREAD_ONLY(XPLMBeginWeatherUpdate);
    if (!setterAllowed("XPLMBeginWeatherUpdate")) return;
    const int owner = currentPlugin();
    auto& batches = ws().batches;
    if (batches.count(owner)) {
        hostLogf("XPLMBeginWeatherUpdate: plugin %d already began an update; the earlier calls are kept", owner);
        return;
    }
    batches[owner].frame = frameNumber();
}

void XPLMEndWeatherUpdate(int isIncremental, int updateImmediately) {
    XPSIM_MAIN_THREAD_ONLY(XPLMEndWeatherUpdate);
    if (!setterAllowed("XPLMEndWeatherUpdate")) return;
    (void)updateImmediately;  // changes always take effect at once here
    const int owner = currentPlugin();
    auto it = ws().batches.find(owner);
    if (it == ws().batches.end()) {
        hostLogf("XPLMEndWeatherUpdate: plugin %d did not call XPLMBeginWeatherUpdate; nothing changed", owner);
        return;
    }
    Batch batch = std::move(it->second);
    ws().batches.erase(it);
    if (batch.frame != frameNumber()) {
        hostLogf(
            "XPLMEndWeatherUpdate: the update began in another frame (%ld, now %ld); its %zu change(s) were dropped",
            batch.frame, frameNumber(), batch.ops.size());
        return;
    }
    if (!isIncremental) eraseWhere(owner, [](const Record&) { return true; });
    for (const Op& op : batch.ops) apply(owner, op);
}

void XPLMSetWeatherAtLocation(double latitude, double longitude, double ground_altitude_msl,
                              XPLMWeatherInfo_t* in_info) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetWeatherAtLocation);
    if (!setterAllowed("XPLMSetWeatherAtLocation")) return;
    const char* fn = "XPLMSetWeatherAtLocation";
    if (!validIn(fn, in_info) || !validLatLon(fn, latitude, longitude)) return;
    Op op(OpKind::SetLocation);
    op.lat = latitude;
    op.lon = longitude;
    op.groundAltM = std::isfinite(ground_altitude_msl) ? ground_altitude_msl : 0.0;
    op.info = copyIn(in_info);
    submit(fn, std::move(op));
}

void XPLMEraseWeatherAtLocation(double latitude, double longitude) {
    XPSIM_MAIN_THREAD_ONLY(XPLMEraseWeatherAtLocation);
    if (!setterAllowed("XPLMEraseWeatherAtLocation")) return;
    const char* fn = "XPLMEraseWeatherAtLocation";
    if (!validLatLon(fn, latitude, longitude)) return;
    Op op(OpKind::EraseLocation);
    op.lat = latitude;
    op.lon = longitude;
    submit(fn, std::move(op));
}

void XPLMSetWeatherAtAirport(const char* airport_id, XPLMWeatherInfo_t* in_info) {
    XPSIM_MAIN_THREAD_ONLY(XPLMSetWeatherAtAirport);
    if (!setterAllowed("XPLMSetWeatherAtAirport")) return;
    const char* fn = "XPLMSetWeatherAtAirport";
    if (!airport_id || !*airport_id) {
        hostLogf("%s: no airport given", fn);
        return;
    }
    if (!validIn(fn, in_info)) return;
    Op op(OpKind::SetAirport);
    op.airportId = upper(airport_id);
    op.info = copyIn(in_info);
    submit(fn, std::move(op));
}

void XPLMEraseWeatherAtAirport(const char* airport_id) {
    XPSIM_MAIN_THREAD_ONLY(XPLMEraseWeatherAtAirport);
    if (!setterAllowed("XPLMEraseWeatherAtAirport")) return;
    const char* fn = "XPLMEraseWeatherAtAirport";
    if (!airport_id || !*airport_id) {
        hostLogf("%s: no airport given", fn);
        return;
    }
    Op op(OpKind::EraseAirport);
    op.airportId = upper(airport_id);
    submit(fn, std::move(op));
}

// The simulator is never in real-weather mode here, so there is no downloaded report.
void XPLMGetMETARForAirport(const char* airport_id, XPLMFixedString150_t* outMETAR) {
    XPSIM_MAIN_THREAD_ONLY(XPLMGetMETARForAirport);
    (void)airport_id;
    if (!outMETAR) {
        hostLogf("XPLMGetMETARForAirport: no buffer given");
        return;
    }
    std::memset(outMETAR, 0, sizeof *outMETAR);
}
