/* Weather at a location (X-Plane 12). The plugin reaches these functions through
 * XPLMFindSymbol so it still loads in X-Plane 11; only code built with XPLM400/XPLM420
 * sees the direct declarations. */
#ifndef XPLM_WEATHER_H
#define XPLM_WEATHER_H
#include "XPLMDefs.h"

#define XPLM_NUM_WIND_LAYERS 13
#define XPLM_NUM_CLOUD_LAYERS 3
#define XPLM_NUM_TEMPERATURE_LAYERS 13
#define XPLM_WIND_UNDEFINED_LAYER (-1)
#define XPLM_DEFAULT_WXR_RADIUS_NM 30
#define XPLM_DEFAULT_WXR_LIMIT_MSL_FT 10000

typedef struct {
    float alt_msl;
    float speed;
    float direction;
    float gust_speed;
    float shear;
    float turbulence;
} XPLMWeatherInfoWinds_t;

typedef struct {
    float cloud_type;
    float coverage;
    float alt_top;
    float alt_base;
} XPLMWeatherInfoClouds_t;

typedef struct {
    int structSize;
    float temperature_alt;
    float dewpoint_alt;
    float pressure_alt;
    float precip_rate_alt;
    float wind_dir_alt;
    float wind_spd_alt;
    float turbulence_alt;
    float wave_height;
    float wave_length;
    int wave_dir;
    float wave_speed;
    float visibility;
    float precip_rate;
    float thermal_climb;
    float pressure_sl;
    XPLMWeatherInfoWinds_t wind_layers[XPLM_NUM_WIND_LAYERS];
    XPLMWeatherInfoClouds_t cloud_layers[XPLM_NUM_CLOUD_LAYERS];
#if defined(XPLM420)
    /* The second version of the record (SDK 4.2, X-Plane 12.3): code built for an older
     * SDK has the shorter first version and sets structSize to match. */
    float temp_layers[XPLM_NUM_TEMPERATURE_LAYERS];
    float dewp_layers[XPLM_NUM_TEMPERATURE_LAYERS];
    float troposphere_alt;
    float troposphere_temp;
    float age;
    float radius_nm;
    float max_altitude_msl_ft;
#endif
} XPLMWeatherInfo_t;

/* Function-pointer types for run-time lookup through XPLMFindSymbol. */
typedef int (*XPLMGetWeatherAtLocation_f)(double latitude, double longitude, double altitude_m,
                                          XPLMWeatherInfo_t* out_info);
typedef void (*XPLMBeginWeatherUpdate_f)(void);
typedef void (*XPLMEndWeatherUpdate_f)(int isIncremental, int updateImmediately);
typedef void (*XPLMSetWeatherAtLocation_f)(double latitude, double longitude, double ground_altitude_msl,
                                           XPLMWeatherInfo_t* in_info);
typedef void (*XPLMEraseWeatherAtLocation_f)(double latitude, double longitude);

#if defined(XPLM400)
XPLM_API int XPLMGetWeatherAtLocation(double latitude, double longitude, double altitude_m,
                                      XPLMWeatherInfo_t* out_info);
XPLM_API void XPLMGetMETARForAirport(const char* airport_id, XPLMFixedString150_t* outMETAR);
#endif
#if defined(XPLM420)
XPLM_API void XPLMBeginWeatherUpdate(void);
XPLM_API void XPLMEndWeatherUpdate(int isIncremental, int updateImmediately);
XPLM_API void XPLMSetWeatherAtLocation(double latitude, double longitude, double ground_altitude_msl,
                                       XPLMWeatherInfo_t* in_info);
XPLM_API void XPLMEraseWeatherAtLocation(double latitude, double longitude);
XPLM_API void XPLMSetWeatherAtAirport(const char* airport_id, XPLMWeatherInfo_t* in_info);
XPLM_API void XPLMEraseWeatherAtAirport(const char* airport_id);
#endif

#endif
