// Built with the SDK 4.2 declarations of the weather record (see CMakeLists.txt), so the
// record can hold the second version's tail; its structSize says which version is in use.
#include "enroute/WeatherDeviationSim.h"

#include "XPLMUtilities.h"
#include "XPLMWeather.h"
#include "base/HostVersions.h"

#include <cstddef>
#include <cstring>

#if !defined(XPLM420)
#error "WeatherDeviationSim.cpp needs the SDK 4.2 weather record (XPLM420)"
#endif

namespace {

// The fields the look-ahead reads, where the SDK's record keeps them.
static_assert(offsetof(XPLMWeatherInfo_t, precip_rate_alt) == 16, "precipitation at the altitude");
static_assert(offsetof(XPLMWeatherInfo_t, turbulence_alt) == 28, "turbulence at the altitude");
static_assert(offsetof(XPLMWeatherInfo_t, precip_rate) == 52, "precipitation at ground level");
static_assert(offsetof(XPLMWeatherInfo_t, cloud_layers) == 376, "cloud layers");
static_assert(sizeof(XPLMWeatherInfoClouds_t) == 16, "one cloud layer");

constexpr int kRecordV1 = static_cast<int>(offsetof(XPLMWeatherInfo_t, temp_layers));  // 424
constexpr int kRecordV2 = static_cast<int>(sizeof(XPLMWeatherInfo_t));                 // 548
static_assert(kRecordV1 == 424 && kRecordV2 == 548, "the two versions of the weather record");

constexpr int kSdkGet = 400;  // XPLMGetWeatherAtLocation
constexpr int kSdkSet = 420;  // the setters, the erase call and the record's second version

struct Calls {
    bool looked = false;
    XPLMGetWeatherAtLocation_f get = nullptr;
    XPLMBeginWeatherUpdate_f begin = nullptr;
    XPLMSetWeatherAtLocation_f set = nullptr;
    XPLMEndWeatherUpdate_f end = nullptr;
    XPLMEraseWeatherAtLocation_f erase = nullptr;
};

Calls& calls() {
    static Calls c;
    if (!c.looked) {
        c.looked = true;
        if (XPLMVersion >= kSdkGet)
            c.get = reinterpret_cast<XPLMGetWeatherAtLocation_f>(XPLMFindSymbol("XPLMGetWeatherAtLocation"));
        if (XPLMVersion >= kSdkSet) {
            c.begin = reinterpret_cast<XPLMBeginWeatherUpdate_f>(XPLMFindSymbol("XPLMBeginWeatherUpdate"));
            c.set = reinterpret_cast<XPLMSetWeatherAtLocation_f>(XPLMFindSymbol("XPLMSetWeatherAtLocation"));
            c.end = reinterpret_cast<XPLMEndWeatherUpdate_f>(XPLMFindSymbol("XPLMEndWeatherUpdate"));
            c.erase = reinterpret_cast<XPLMEraseWeatherAtLocation_f>(XPLMFindSymbol("XPLMEraseWeatherAtLocation"));
        }
    }
    return c;
}

// The record's size for the simulator running: the second version only where it exists.
int recordSize() { return XPLMVersion >= kSdkSet ? kRecordV2 : kRecordV1; }

}  // namespace

bool WeatherSim_CanSample() { return calls().get != nullptr; }

bool WeatherSim_CanInject() { return calls().set != nullptr && calls().erase != nullptr; }

WeatherSample WeatherSim_FromRecord(const unsigned char* record) {
    WeatherSample s;
    if (!record) return s;
    XPLMWeatherInfo_t info;
    std::memcpy(&info, record, static_cast<size_t>(kRecordV1));
    s.precipAlt = info.precip_rate_alt;
    s.turbulenceAlt = info.turbulence_alt;
    s.precipGround = info.precip_rate;
    for (int i = 0; i < 3; ++i) {
        s.cloudType[i] = info.cloud_layers[i].cloud_type;
        s.coverage[i] = info.cloud_layers[i].coverage;
    }
    return s;
}

bool WeatherSim_Sample(double lat, double lon, double altitudeM, WeatherSample* out) {
    if (!out || !calls().get) return false;
    XPLMWeatherInfo_t info;
    std::memset(&info, 0, sizeof info);
    info.structSize = recordSize();
    calls().get(lat, lon, altitudeM, &info);  // its answer (a METAR found or not) is not needed
    *out = WeatherSim_FromRecord(reinterpret_cast<const unsigned char*>(&info));
    return true;
}

bool WeatherSim_InjectStorm(double lat, double lon, double groundM, float radiusNm) {
    if (!WeatherSim_CanInject()) return false;
    XPLMWeatherInfo_t info;
    std::memset(&info, 0, sizeof info);
    info.structSize = kRecordV2;  // the setters exist only where the second version does
    info.temperature_alt = -4.0f;
    info.dewpoint_alt = -5.0f;
    info.visibility = 2500.0f;
    info.precip_rate = 1.0f;
    info.pressure_sl = 101325.0f;
    for (XPLMWeatherInfoWinds_t& w : info.wind_layers) {
        w.speed = -1.0f;
        w.gust_speed = -1.0f;
    }
    info.cloud_layers[0] = {3.0f, 1.0f, 6200.0f, 700.0f};
    info.cloud_layers[1] = {3.0f, 0.85f, 9000.0f, 2500.0f};
    for (int i = 0; i < XPLM_NUM_TEMPERATURE_LAYERS; ++i) {
        info.temp_layers[i] = -274.0f;
        info.dewp_layers[i] = -274.0f;
    }
    info.radius_nm = radiusNm;
    info.max_altitude_msl_ft = 45000.0f;
    Calls& c = calls();
    if (c.begin) c.begin();
    c.set(lat, lon, groundM, &info);
    if (c.end) c.end(1, 1);
    return true;
}

void WeatherSim_Erase(double lat, double lon) {
    if (calls().erase) calls().erase(lat, lon);
}

void WeatherSim_Forget() { calls() = Calls{}; }
