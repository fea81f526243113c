// The simulator's weather as the weather deviation sees it: the five weather calls of
// X-Plane 12, looked up by name once for the whole plugin and called only on a simulator
// whose SDK version has them (XPLMGetWeatherAtLocation from 4.0, the setters and the erase
// call from 4.2). The weather record is sized for the version the simulator offers.
#pragma once

// What one sample of the simulator's weather gives the deviation: the precipitation and
// turbulence at the sampled altitude, the precipitation at ground level and the three
// cloud layers' type and coverage.
struct WeatherSample {
    float precipAlt = 0.0f;
    float turbulenceAlt = 0.0f;
    float precipGround = 0.0f;
    float cloudType[3] = {};
    float coverage[3] = {};
};

// True when the simulator offers XPLMGetWeatherAtLocation.
bool WeatherSim_CanSample();
// True when a cell can be injected and later removed: XPLMSetWeatherAtLocation and
// XPLMEraseWeatherAtLocation are both offered.
bool WeatherSim_CanInject();

// The weather at a point and an altitude in metres; false (out untouched) when the
// simulator has no weather call.
bool WeatherSim_Sample(double lat, double lon, double altitudeM, WeatherSample* out);

// Reads a weather record as the simulator fills it (at least the first version's 424
// bytes) by the record's named fields.
WeatherSample WeatherSim_FromRecord(const unsigned char* record);

// Writes a convective cell of radiusNm into the simulator's weather at a point whose
// ground elevation is groundM; false when the simulator cannot take and remove one.
bool WeatherSim_InjectStorm(double lat, double lon, double groundM, float radiusNm);
// Removes the cell this plugin set at exactly that point (when the call exists).
void WeatherSim_Erase(double lat, double lon);

// Forgets the looked-up calls, so the next use looks them up again (a new simulator in the
// tests).
void WeatherSim_Forget();
