#include "plugin/FlightLoops.h"

#include "atc/TeleportWatch.h"
#include "atc/TrafficHolds.h"
#include "base/BackgroundJobs.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/PluginState.h"
#include "base/Settings.h"
#include "enroute/WeatherDeviation.h"
#include "radio/LlmService.h"
#include "radio/Speech.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"
#include "ui/Theme.h"
#include "windows/OptionsWindow.h"

#include "XPLMPlugin.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr float kEveryFrame = -1.0f;
constexpr float kOnce = 0.0f;

// The signature prefix this plugin shares with the maker's earlier plugins: our own
// signature up to its last dot.
std::string makerDomain() {
    const char* lastDot = std::strrchr(kPluginSignature, '.');
    return lastDot ? std::string(kPluginSignature, lastDot) : std::string(kPluginSignature);
}

// A download seen in the Options window; kept across windows.
bool llmDownloadSeen = false;

}  // namespace

void ConflictingPluginCheck() {
    static constexpr const char* kTag = "ConflictingPluginCheck";
    const std::string domain = makerDomain();
    for (const char* suffix : {".pellwick", ".pellwick64"}) {
        const std::string signature = domain + suffix;
        const XPLMPluginID id = XPLMFindPluginBySignature(signature.c_str());
        if (id == XPLM_NO_PLUGIN_ID) continue;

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

void LlmDownloadStatus() {
    static constexpr float kGreen[3] = {0.4f, 1.0f, 0.4f};
    static constexpr float kRed[3] = {1.0f, 0.3f, 0.3f};
    if (!optionsWinIsOpen) return;
    const int status = LLM_GetModelStatus();
    const float progress = LLM_GetDownloadProgress();
    if (muiOpt_llmStatus < 0) return;

    char text[160];
    switch (status) {
        case kLlmModelDownloading:
            llmDownloadSeen = true;
            std::snprintf(text, sizeof text, "Downloading %s... %.1f%%", LLM_GetSelectedModel().displayName,
                          progress * 100.0f);
            Options_SetLlmStatus(text, themeAccent);
            break;
        case kLlmModelReady:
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

float GroundChecksFlightLoop(float, float, int, void*) {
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

// The self-test compares the outside traffic provider's targets with the simulator's; it
// runs only with the AutoFly start switch, which this build forces off, and the provider
// readers it compares are not built, so it has nothing to compare yet.
float TrafficAutotestFlightLoop(float, float, int, void*) { return 1.0f; }
