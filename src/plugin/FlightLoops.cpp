/*
 * Holds the plugin's flight-loop callbacks, which the simulator calls on its main thread and which
 * mostly pass the shared pilotObj or finished background work on to other modules. Each callback's
 * return value sets when it is called next: every frame, after some seconds, or not again. Two of
 * them do their own work here: one polls the language model's download for the Options window, the
 * other compares traffic positions from second to second. Both keep state between calls in
 * file-level variables without locking, so they must stay on that thread.
 */
#include "plugin/FlightLoops.h"

#include "atc/TeleportWatch.h"
#include "atc/TrafficHolds.h"
#include "base/AutoFlyLink.h"
#include "base/DeveloperMode.h"
#include "base/BackgroundJobs.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/PluginState.h"
#include "base/Settings.h"
#include "enroute/WeatherDeviation.h"
#include "radio/LlmService.h"
#include "radio/Speech.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"
#include "traffic/LiveTraffic.h"
#include "ui/Theme.h"
#include "windows/OptionsWindow.h"

#include "XPLMPlugin.h"
#include "XPLMProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The simulator reads a negative return value as a number of frames and a positive one as seconds.
constexpr float kEveryFrame = -1.0f;
// Zero switches the loop off until it is scheduled again.
constexpr float kOnce = 0.0f;

// The signature prefix this plugin shares with the maker's earlier plugins: our own
// signature up to its last dot.
std::string makerDomain() {
    // The range ends before the dot, so a signature "a.b.c" gives "a.b" and the suffixes added to
    // it bring their own dot. A signature without a dot is used whole.
    const char* lastDot = std::strrchr(kPluginSignature, '.');
    return lastDot ? std::string(kPluginSignature, lastDot) : std::string(kPluginSignature);
}

// A download seen in the Options window; kept across windows.
bool llmDownloadSeen = false;

}  // namespace

// Tries the suffixes in order and stops after the first plugin found, which it disables and
// records in conflictingPluginDetected. When neither is loaded nothing changes.
void ConflictingPluginCheck() {
    static constexpr const char* kTag = "ConflictingPluginCheck";
    const std::string domain = makerDomain();
    for (const char* suffix : {".pellwick", ".pellwick64"}) {
        const std::string signature = domain + suffix;
        const XPLMPluginID id = XPLMFindPluginBySignature(signature.c_str());
        if (id == XPLM_NO_PLUGIN_ID) continue;

        // The SDK writes up to 256 characters here, and the last byte is set to zero below so that
        // the name can be logged as a string.
        char name[256] = {};
        XPLMGetPluginInfo(id, name, nullptr, nullptr, nullptr);
        name[255] = '\0';
        LogInfo(kTag, "WARNING: conflicting plugin '%s' (sig: %s) — disabling", name, signature.c_str());
        XPLMDisablePlugin(id);
        LogInfo(kTag, "Conflicting plugin '%s' disabled", name);
        conflictingPluginDetected = 1;
        return;
    }
}

// Does nothing while the Options window is closed. llmDownloadSeen survives that, so a download
// seen earlier that ends meanwhile is still reported at the first poll after the window is
// reopened.
void LlmDownloadStatus() {
    static constexpr float kGreen[3] = {0.4f, 1.0f, 0.4f};
    static constexpr float kRed[3] = {1.0f, 0.3f, 0.3f};
    if (!optionsWinIsOpen) return;
    const int status = LLM_GetModelStatus();
    const float progress = LLM_GetDownloadProgress();
    // A negative index means there is no status line to write to.
    if (muiOpt_llmStatus < 0) return;

    char text[160];
    switch (status) {
        case kLlmModelDownloading:
            llmDownloadSeen = true;
            // Progress is a fraction, so 0.425 is shown as 42.5%.
            std::snprintf(text, sizeof text, "Downloading %s... %.1f%%", LLM_GetSelectedModel().displayName,
                          progress * 100.0f);
            Options_SetLlmStatus(text, themeAccent);
            break;
        case kLlmModelReady:
            // A model can be ready without having been downloaded in this session. The flag limits
            // the message to a download that was seen running, and clearing it makes the message
            // appear once instead of at every poll.
            if (!llmDownloadSeen) break;
            llmDownloadSeen = false;
            // The user's backend stays: this build runs no local model, so switching to it
            // would only turn the rephrasing off.
            Options_HighlightModelRow(selectedModelIndex + 101);
            Options_SetLlmStatus("Download complete", kGreen);
            break;
        case kLlmModelFailed:
            llmDownloadSeen = false;
            Options_SetLlmStatus("Error downloading model", kRed);
            break;
        default:
            break;
    }
}

float ConflictingPluginCheckFlightLoop(float, float, int, void*) {
    ConflictingPluginCheck();
    return kOnce;
}

// The calls share pilotObj, so a later one sees what an earlier one changed in the same frame;
// keep the order when adding a step.
float GroundChecksFlightLoop(float, float, int, void*) {
    DepartureTaxi_AdvancePrepared(&pilotObj);
    ArrivalTaxi_AdvancePrepared(&pilotObj);
    TaxiArrows_Update(&pilotObj);
    CheckIsOnHoldShortRunway(&pilotObj);
    Ground_CheckLandingTrafficHoldResume(&pilotObj);
    Takeoff_CheckTrafficHoldResume(&pilotObj);
    return kEveryFrame;
}

float TeleportWatchFlightLoop(float, float, int, void*) {
    teleportWatch.Check(&pilotObj);
    Settings_ReportWriteErrors();  // a settings write that failed since the last second
    return 1.0f;
}

float LlmQueueFlightLoop(float, float, int, void*) {
    LLM_ProcessQueueMainThread();
    return kEveryFrame;
}

// Results of worker jobs land during this drain, among them the departure airport that
// FirstFrameSetUp waits for. Without it that set-up would stay pending.
float BackgroundResultsFlightLoop(float, float, int, void*) {
    BackgroundJobs_DrainAll();
    Speech_HoldFrequency();
    return kEveryFrame;
}

float WeatherChangesFlightLoop(float, float, int, void*) {
    WeatherDeviation_ApplyWeatherChanges();
    return kEveryFrame;
}

float LlmDownloadStatusFlightLoop(float, float, int, void*) {
    LlmDownloadStatus();
    return 0.5f;
}

namespace {

// The traffic self-test's picture of the previous second: each TCAS slot's position.
struct AutotestTarget {
    // While false, the position below means nothing and no jump is measured from it.
    bool seen = false;
    double lat = 0.0, lon = 0.0;
};
AutotestTarget autotestTargets[64];
// Negative means that no sample has been taken yet.
float autotestLastTime = -1.0f;

double flatMetres(double lat1, double lon1, double lat2, double lon2) {
    const double dLat = (lat2 - lat1) * 111120.0;
    const double dLon = (lon2 - lon1) * 111120.0 * std::cos(lat1 * 3.14159265358979323846 / 180.0);
    return std::sqrt(dLat * dLat + dLon * dLon);
}

}  // namespace

// The self-test compares the simulator's traffic with the previous second and with the
// outside traffic provider's slots. It runs only with the AutoFly start switch; it changes
// nothing but the log.
float TrafficAutotestFlightLoop(float, float, int, void*) {
    // Still asks to be called each second, so the test begins by itself once both switches are on.
    if (!developerDEBUG || !autoFlyOnStart) return 1.0f;
    const float now = XPLMGetElapsedTime();
    if (autotestLastTime >= 0.0f && now < autotestLastTime) {  // the clock went back: start afresh
        autotestLastTime = -1.0f;
        for (AutotestTarget& t : autotestTargets) t = AutotestTarget{};
    }
    const float dt = autotestLastTime < 0.0f ? 0.0f : now - autotestLastTime;
    // The limit lies a little under the one-second interval, so a call that comes slightly early
    // is still used.
    if (autotestLastTime >= 0.0f && dt < 0.9f) return 1.0f;  // at most once a second
    autotestLastTime = now;
    std::vector<LiveFlight> flights;
    TrafficReader_GetFlights(flights);
    VFTIntentSlot slots[64];
    // The count is used to index slots, so it is held within the array.
    const int providerCount = std::clamp(VFT_GetIntentSlots(slots, 64), 0, 64);
    bool present[64] = {};
    int jumps = 0;
    for (const LiveFlight& t : flights) {
        // Slot 0 is the user's own aircraft, and the upper bound keeps the index inside the
        // 64-entry arrays.
        if (t.tcasSlot < 1 || t.tcasSlot > 63) continue;
        AutotestTarget& last = autotestTargets[t.tcasSlot];
        present[t.tcasSlot] = true;
        if (last.seen && dt > 0.0f) {
            // Three times what its speed covers, and never less than 300 m.
            const double moved = flatMetres(last.lat, last.lon, t.lat, t.lon);
            // At 120 kt over 1 s this gives 185.2 + 150 = 335.2 m; at 40 kt the sum is only 211.7
            // m, so 300 m applies.
            const double allowed = std::max(300.0, 3.0 * t.groundSpeedKt * 0.514444 * dt + 150.0);
            if (moved > allowed) {
                ++jumps;
                LogDebug("TrafficAutotest", "AUTOTEST_WARN_TFC_JUMP slot=%d cs=%s moved=%.0fm in %.1fs (allowed %.0fm)",
                         t.tcasSlot, t.callsign.c_str(), moved, static_cast<double>(dt), allowed);
            }
        }
        // The new position is stored after a jump too, so one jump is counted once and not again
        // in the next second.
        last.seen = true;
        last.lat = t.lat;
        last.lon = t.lon;
    }
    int providerWithoutTarget = 0;
    for (int i = 0; i < providerCount; ++i)
        if (slots[i].slot >= 1 && slots[i].slot <= 63 && !present[slots[i].slot]) ++providerWithoutTarget;
    // A slot empty in this sample is forgotten, so an aircraft that takes it later is not measured
    // against the one before.
    for (int s = 1; s < 64; ++s)
        if (!present[s]) autotestTargets[s] = AutotestTarget{};
    LogDebug("TrafficAutotest",
             "AUTOTEST_TFC_SUMMARY tcas=%d provider=%d providerWithoutTarget=%d jumps=%d own=%.5f,%.5f gs=%.0fkt "
             "vs=%.0ffpm",
             static_cast<int>(flights.size()), providerCount, providerWithoutTarget, jumps, pilotObj.lat, pilotObj.lon,
             static_cast<double>(pilotObj.speed) * 1.94384, static_cast<double>(pilotObj.vSpeed));
    return 1.0f;
}
