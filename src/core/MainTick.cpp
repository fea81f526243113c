// The main tick drives every subsystem once a frame; the steps that exist so far run
// here in their order: pause state, ground detection and the airborne timer, the
// first-frame set-up, altitude and COM1, the engine state, position and the cached
// values, the runway-crossing and landing-runway watches, then the unauthorized take-off
// and runway-crossing calls.
#include "core/MainTick.h"

#include "core/Altimeter.h"
#include "core/DataRefs.h"
#include "core/FirstFrame.h"
#include "core/Pilot.h"
#include "core/RunwayWatch.h"
#include "core/Settings.h"
#include "core/TickState.h"
#include "core/UnauthorizedMoves.h"
#include "taxi/TaxiRoute.h"

#include "XPLMProcessing.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFeetPerMeter = 3.28084f;
constexpr float kWindRefreshSeconds = 2.0f;
constexpr float kMagneticVariationRefreshSeconds = 30.0f;

float lastWindRead = 0.0f;
float lastMagneticVariationRead = -100.0f;

// Runs a periodic step when more than `period` seconds passed since it last ran.
bool due(float now, float* last, float period) {
    if (now - *last <= period) return false;
    *last = now;
    return true;
}

float foldOnce(float degrees) {
    if (degrees < 0.0f) return degrees + 360.0f;
    if (degrees > 360.0f) return degrees - 360.0f;
    return degrees;
}

int firstInt(XPLMDataRef ref) {
    int value = 0;
    if (ref) XPLMGetDatavi(ref, &value, 0, 1);
    return value;
}

// On-ground state and the airborne timer. Without a flight-model override the simulator's
// ground contact is the answer; when some party moves the aircraft itself, a lifted or
// bouncing model must not count as airborne before line-up, and a captured automated
// landing counts as on the ground until the runway is vacated.
void detectGround(pilot& f) {
    const bool contact = isOnGroundDataRef && XPLMGetDatai(isOnGroundDataRef) == 1;
    const float aglFeet = f.agl * kFeetPerMeter;  // last frame's height, refreshed later
    const bool missed = f.cicloMissed != 0;

    if (firstInt(overRidePlanePathRef) != 1) {
        f.onGround = contact ? 1 : 0;
    } else if (f.flightPhase == FlightPhase::Departure && f.clearedToTakeOff == 0 &&
               (!f.lineUpAndWaitActive || (f.isTaxiingApproved == 1 && !taxiGuide.empty()))) {
        f.onGround = contact ? 1 : 0;
    } else if ((f.flightPhase == FlightPhase::Landing || f.flightPhase == FlightPhase::Arrival) &&
               f.autoFlyLandingCaptured && f.clearedToLand == 1 && f.targetRunwayVacated == 0 && !missed) {
        f.onGround = 1;
    } else {
        f.onGround = contact && aglFeet <= 5.0f ? 1 : 0;
    }

    const bool beforeLanding = f.flightPhase >= FlightPhase::Airborne && f.flightPhase <= FlightPhase::Approach;
    if (f.flightPhase == FlightPhase::Departure || beforeLanding || f.targetRunwayVacated != 0 || missed)
        f.autoFlyLandingCaptured = false;

    if (f.onGround == 1) {
        airborneStart = 0.0f;
    } else if (airborneStart == 0.0f) {
        airborneStart = cachedElapsedTime;
        if (f.isOnHoldingPoint == 1 && f.clearedToTakeOff == 0) f.isOnHoldingPoint = 0;  // took off uncleared
    }
}

// Altitude (standard-pressure above the transition level), height above ground and COM1.
void readAltitudeAndRadio(pilot& f) {
    f.temperatureErrorMeters = altTempErrRef ? XPLMGetDataf(altTempErrRef) : 0.0f;
    float alt = acfHightRef ? static_cast<float>(XPLMGetDatad(acfHightRef)) * kFeetPerMeter : 0.0f;
    alt += f.temperatureErrorMeters;
    if (!std::isfinite(alt)) alt = 0.0f;
    alt = std::clamp(alt, -2000.0f, 60000.0f);
    const int transitionLevel = f.todReached == 1 ? transLevelFLArr : transLevelFLDep;
    if (alt > transitionLevel * 100.0f) {
        const float setting = getAltimeterInHg();
        if (setting > 28.0f && setting < 31.5f) alt += (29.92f - setting) * 1000.0f;
    }
    f.alt = alt;

    f.agl = acfAGLRef ? XPLMGetDataf(acfAGLRef) : 0.0f;
    actualFrequency = actualFrequencyRef ? static_cast<double>(XPLMGetDatai(actualFrequencyRef)) : 0.0;
    f.actualFrequency = actualFrequency;
}

// Position, wind every 2 s, the time of the frame, magnetic variation every 30 s, heading,
// track and speeds.
void readPositionAndCachedValues(pilot& f) {
    if (AircrafLatRef) f.lat = XPLMGetDataf(AircrafLatRef);
    if (AircrafLonRef) f.lon = XPLMGetDataf(AircrafLonRef);

    const float now = XPLMGetElapsedTime();
    if (due(now, &lastWindRead, kWindRefreshSeconds)) {
        if (windSpeedRef) cachedWindSpeed = static_cast<int>(XPLMGetDataf(windSpeedRef));
        if (windHeadingRef) cachedWindHeading = static_cast<int>(XPLMGetDataf(windHeadingRef));
    }
    cachedElapsedTime = now;

    if (due(now, &lastMagneticVariationRead, kMagneticVariationRefreshSeconds) && acfMagneticVariationRef)
        f.magneticVariation = XPLMGetDataf(acfMagneticVariationRef);

    const float trueHeading = acfHeadingRef ? XPLMGetDataf(acfHeadingRef) : 0.0f;
    f.heading = foldOnce(trueHeading + f.magneticVariation);
    f.groundTrack = groundTrackRef ? foldOnce(XPLMGetDataf(groundTrackRef) + f.magneticVariation) : f.heading;

    if (acfSpeedRef) f.speed = XPLMGetDataf(acfSpeedRef);
    if (acfVerticalSpeedRef) f.vSpeed = XPLMGetDataf(acfVerticalSpeedRef);
    if (indicatedAirspeedUserAcfRef) f.kias = XPLMGetDataf(indicatedAirspeedUserAcfRef);
    if (simulatorPauseDataRef) simulatorPause = XPLMGetDatai(simulatorPauseDataRef);
}

}  // namespace

void MainTick_Init() {
    lastWindRead = 0.0f;
    lastMagneticVariationRead = -100.0f;
}

void MyDrawWindowCallback(XPLMWindowID, void*) {
    if (simulatorPauseDataRef) simulatorPause = XPLMGetDatai(simulatorPauseDataRef);
    detectGround(pilotObj);
    const float airborne = airborneStart > 0.0f ? cachedElapsedTime - airborneStart : 0.0f;

    if (!alreadyChecked) FirstFrameSetUp();

    readAltitudeAndRadio(pilotObj);
    pilotObj.engineRunning = firstInt(acfEngineStartedRef);
    if (pilotObj.engineRunning == 1) pilotObj.isEngStartApproved = 1;

    readPositionAndCachedValues(pilotObj);

    RunwayCrossing_Track(&pilotObj);
    LandingRunway_Watch(&pilotObj);
    UnauthorizedTakeoff_Check(&pilotObj, airborne);
    UnauthorizedCrossing_Check(&pilotObj);
}
