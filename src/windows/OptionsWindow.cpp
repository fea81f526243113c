#include "windows/OptionsWindow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/DeveloperMode.h"
#include "base/Log.h"
#include "XPLMProcessing.h"
#include "base/Settings.h"
#include "display/Overlay.h"
#include "radio/ATCPipeline.h"
#include "radio/LlmService.h"
#include "radio/RadioLog.h"
#include "radio/Speech.h"
#include "taxi/TaxiArrows.h"
#include "ui/Monitors.h"
#include "ui/Theme.h"
#include "ui/WarningWindow.h"
#include "windows/InfoWindows.h"

MUI_Window muiOptionsWin;
int optionsWinIsOpen = 0;
int muiOpt_llmStatus = -1;
int muiOpt_uiMonitorAuto = -1;
int muiOpt_monitor[kOptionsMaxMonitorRows] = {-1, -1, -1, -1, -1, -1, -1, -1};
int monCount = 0;
int muiOpt_autoFlyAutoSkipEnabled = -1;
int optionsCloseRequested = 0;
int repositionPending = 0;
int confirmPrev = -2;
int confirmOpen = 0;
float confirmDeadline = 0.0f;
MUI_Window muiMonitorConfirmWin;

namespace {

// Narrow enough for a 1280-boxel screen (a 1920 x 1080 one at 150 %) with its margins; a
// screen too low for all its rows scrolls them.
constexpr int kWidth = 1250;
constexpr float kGreen[3] = {0.4f, 1.0f, 0.4f};
constexpr float kRed[3] = {1.0f, 0.3f, 0.3f};

constexpr float kConfirmSeconds = 10.0f;
constexpr int kTagKeep = 270;
constexpr int kTagRevert = 271;
int confirmCountdownIndex = -1;

constexpr const char* kThemeNames[4] = {"Yellow", "Blue", "Green", "Cyan"};
constexpr const char* kOutlineNames[5] = {"None", "Outline", "Drop Shadow", "Thick Outline", "Shadow + Outline"};

enum Tag {
    kTagApply = 200,
    kTagSaveAndClose = 201,
    kTagOutlineFirst = 80,
    kTagTheme = 90,
    kTagBackendOwn = 94,
    kTagBackendGemini = 96,
    kTagAiTest = 99,
    kTagModelFirst = 101,
};

// The element index of every control Apply reads back, and of the controls the clicks
// change.
struct OptionIndices {
    int pluginAutostart = -1, randomFlightOnStart = -1;
    int regions[6] = {-1, -1, -1, -1, -1, -1};
    int exportGeoJSON = -1, userDebug = -1, animationEnabled = -1;
    int onScreenWarnings = -1, headingIndicatorActive = -1, osdTextScalePercent = -1;
    int hudOutline[5] = {-1, -1, -1, -1, -1};
    int theme = -1, keysHint = -1;
    int isSpeechActivated = -1, azureTtsOn = -1, disableVoiceOnReadBack = -1;
    int geminiApiKey = -1, aiTest = -1;
    int allowNonStandardPhraseology = -1, nativeTtsRadioStatic = -1, releaseRadioBetweenDialogs = -1;
    int pointInsteadDecimal = -1, checkSquawkCode = -1;
    int radioLogEnabled = -1, radioLogMaxLines = -1, radioLogAutoHide = -1, radioLogAutoHideTimeout = -1;
    int radioLogShowAnchor = -1, simTimeStampMessages = -1;
    int simbriefPilotID = -1;
    int enableFmcProgramming = -1, programFMSApproxILS = -1;
    int reduceVectorCalls = -1, preciseHeading = -1, calculateWCA = -1;
    int qnh = -1, altimeterDecimal = -1, lowAltitudeSpeedWarning = -1, checkGroundElevation = -1;
    int respectRestrictions = -1, drawTaxiGuide = -1;
};
OptionIndices opt;

bool checked(MUI_Window* w, int index) { return index >= 0 && MUI_GetCheckboxState(w, index) != 0; }

const char* fieldText(MUI_Window* w, int index) {
    const char* t = index >= 0 ? MUI_GetTextFieldValue(w, index) : nullptr;
    return t ? t : "";
}

void copyText(char* to, std::size_t size, const char* from) { std::snprintf(to, size, "%s", from ? from : ""); }

// One backend button highlighted; the key-binding hint keeps its highlight.
void highlightBackend(MUI_Window* w, int tag) {
    MUI_SetHighlightByTag(w, tag);
    if (opt.keysHint >= 0) MUI_SetElementHighlighted(w, opt.keysHint, 1);
}

void setThemeLabel(MUI_Window* w) {
    char text[64];
    std::snprintf(text, sizeof text, "Theme: %s", kThemeNames[((themeId % 4) + 4) % 4]);
    MUI_SetLabel(w, opt.theme, text);
}

int addCheckbox(MUI_Window* w, const char* caption, bool on, int tag, int column) {
    return MUI_AddCheckbox(w, caption, on ? 1 : 0, tag, column);
}

int addNumberField(MUI_Window* w, const char* caption, int value, int tag, int column) {
    char text[32];
    std::snprintf(text, sizeof text, "%i", value);
    return MUI_AddTextField(w, caption, text, tag, column, 0);
}

void addMonitorRows(MUI_Window* w) {
    MUI_RefreshMonitorList();
    muiOpt_uiMonitorAuto = addCheckbox(w, "Auto / Primary", uiMonitorIndex < 0, 290, 0);
    const int count = MUI_GetMonitorCount();
    if (developerDEBUG)
        LogRaw("Vorlane:CreateOptions: monitor checkboxes \u2014 autoElemIdx=%d, count=%d, currentUiMonitorIndex=%d\n",
               muiOpt_uiMonitorAuto, count, uiMonitorIndex);
    monCount = 0;
    for (int& i : muiOpt_monitor) i = -1;
    for (int row = 0; row < count && row < kOptionsMaxMonitorRows; ++row) {
        int xplmIndex = -1, left = 0, top = 0, right = 0, bottom = 0;
        if (!MUI_GetMonitorAt(row, &xplmIndex, &left, &top, &right, &bottom)) xplmIndex = -1;
        char caption[80];
        std::snprintf(caption, sizeof caption, "Monitor %d  [xplmIdx=%d]  %dx%d", row, xplmIndex, right - left,
                      top - bottom);
        const bool on = xplmIndex == uiMonitorIndex;
        muiOpt_monitor[row] = addCheckbox(w, caption, on, 291 + row, 0);
        monCount = row + 1;
        if (developerDEBUG)
            LogRaw("Vorlane:CreateOptions:   monitor[%d] xplmIdx=%d elemIdx=%d tag=%d initiallyChecked=%d\n", row,
                   xplmIndex, muiOpt_monitor[row], 291 + row, on ? 1 : 0);
    }
    if (count == 0) MUI_AddLabel(w, "(X-Plane is windowed: only Auto is meaningful)", 0, nullptr);
}

void addColumnZero(MUI_Window* w) {
    MUI_AddSeparator(w, "General", 0);
    opt.pluginAutostart = addCheckbox(w, "Autostart on X-Plane startup", pluginAutostart, 1, 0);
    opt.randomFlightOnStart = addCheckbox(w, "Random flight on start (random dep + auto FP)",
                                          randomFlightGenerationEnabled && randomFlightOnStart, 28, 0);
    if (!randomFlightGenerationEnabled) MUI_SetElementVisible(w, opt.randomFlightOnStart, 0);
    const char* regionNames[6] = {"Europe", "North America", "South America", "Africa", "Asia", "Oceania"};
    const bool regionValues[6] = {regionEurope, regionNorthAmerica, regionSouthAmerica,
                                  regionAfrica, regionAsia,         regionOceania};
    for (int i = 0; i < 6; ++i) opt.regions[i] = addCheckbox(w, regionNames[i], regionValues[i], 29 + i, 0);
    for (int index : opt.regions) MUI_SetIndent(w, index, 16);
    opt.exportGeoJSON = addCheckbox(w, "Export GeoJSON files", exportGeoJSON, 3, 0);
    opt.userDebug = addCheckbox(w, "Enable Debug", userDebug, 4, 0);
    opt.animationEnabled = addCheckbox(w, "GUI animations", animationEnabled, 27, 0);
    MUI_AddSpacer(w, 0);
    MUI_AddSeparator(w, "Vorlane Windows Monitor", 0);
    addMonitorRows(w);
    MUI_AddSpacer(w, 0);
    MUI_AddSeparator(w, "On-screen Display", 0);
    opt.onScreenWarnings = addCheckbox(w, "OSD flash messages", onScreenWarnings, 10, 0);
    opt.headingIndicatorActive = addCheckbox(w, "Heading indicator", headingIndicatorActive, 11, 0);
    opt.osdTextScalePercent = addNumberField(w, "OSD text scale [%] (50-300)", osdTextScalePercent, 14, 0);
    MUI_AddLabel(w, "Text Style:", 0, nullptr);
    for (int i = 0; i < 5; ++i)
        opt.hudOutline[i] = addCheckbox(w, kOutlineNames[i], hudOutlineMode == i, kTagOutlineFirst + i, 0);
    MUI_AddSpacer(w, 0);
    MUI_AddSeparator(w, "Theme", 0);
    opt.theme = MUI_AddButton(w, "", kTagTheme, 0);
    setThemeLabel(w);
    for (int i = 0; i < 4; ++i) MUI_AddSpacer(w, 0);
    opt.keysHint = MUI_AddLabel(w, "Assign keys in X-Plane > Settings > Keyboard, search: Vorlane", 0, nullptr);
    MUI_SetElementHighlighted(w, opt.keysHint, 1);
}

void addColumnOne(MUI_Window* w) {
    MUI_AddSeparator(w, "Text-to-Speech", 1);
    opt.isSpeechActivated = addCheckbox(w, "Read ATC messages (TTS)", isSpeechActivated, 30, 1);
    opt.azureTtsOn = addCheckbox(w, "Enable Azure TTS", azureTtsOn, 31, 1);
    opt.disableVoiceOnReadBack = addCheckbox(w, "Disable voice on readback", disableVoiceOnReadBack, 32, 1);
    MUI_AddSpacer(w, 1);
    MUI_AddSeparator(w, "Dialog Generation and A.I.", 1);
    const bool local = LLM_LocalBackendAvailable();
    MUI_AddButton(w, "Vorlane", kTagBackendOwn, 1);
    MUI_AddButton(w, "AI - Gemini 2.0 Flash (Cloud)", kTagBackendGemini, 1);
    // The key is drawn masked, like the Azure key.
    opt.geminiApiKey = MUI_AddTextField(w, "API Key", geminiApiKey, 97, 1, 1);
    MUI_SetElementInline(w, opt.geminiApiKey);
    for (int row = 0; row < kLlmModelCount; ++row) {
        char caption[128];
        std::snprintf(caption, sizeof caption, "AI - %s (Local)", availableModels[row].displayName);
        const int index = MUI_AddButton(w, caption, kTagModelFirst + row, 1);
        if (!local) MUI_SetElementEnabled(w, index, 0);
    }
    muiOpt_llmStatus = MUI_AddLabel(w, "", 1, nullptr);
    if (llmBackend == 1 && geminiApiKey[0] == '\0') {
        MUI_SetLabel(w, muiOpt_llmStatus, "API Key Required");
        MUI_SetElementColor(w, muiOpt_llmStatus, themeAccent[0], themeAccent[1], themeAccent[2]);
    }
    opt.aiTest = MUI_AddButton(w, "Test AI ATC", kTagAiTest, 1);
    if (llmBackend == 0) MUI_SetElementEnabled(w, opt.aiTest, 0);
    if (llmBackend == 1)
        highlightBackend(w, kTagBackendGemini);
    else if (llmBackend == 2 && local)
        highlightBackend(w, kTagModelFirst + selectedModelIndex);
    else
        highlightBackend(w, kTagBackendOwn);
    MUI_AddSpacer(w, 1);
    MUI_AddSeparator(w, "Phraseology & Radio", 1);
    opt.allowNonStandardPhraseology =
        addCheckbox(w, "Allow non-standard phraseology", allowNonStandardPhraseology, 38, 1);
    opt.nativeTtsRadioStatic =
        addCheckbox(w, "ATC radio static effect", gEnableNativeTtsRadioStaticFeature && nativeTtsRadioStatic, 36, 1);
    if (!gEnableNativeTtsRadioStaticFeature) {
        MUI_SetElementEnabled(w, opt.nativeTtsRadioStatic, 0);
        MUI_SetElementVisible(w, opt.nativeTtsRadioStatic, 0);
    }
    opt.releaseRadioBetweenDialogs = addCheckbox(w, "Release radio between dialogs", releaseRadioBetweenDialogs, 33, 1);
    opt.pointInsteadDecimal = addCheckbox(w, "Point instead decimal in radio comms", pointInsteadDecimal, 34, 1);
    opt.checkSquawkCode = addCheckbox(w, "Check Squawk Code", checkSquawkCode, 35, 1);
    MUI_AddSpacer(w, 1);
    MUI_AddSeparator(w, "Radio Log", 1);
    opt.radioLogEnabled = addCheckbox(w, "Enabled", radioLogEnabled, 20, 1);
    opt.radioLogMaxLines = addNumberField(w, "Max visible lines (1-8)", radioLogMaxLines, 24, 1);
    opt.radioLogAutoHide = addCheckbox(w, "Auto-hide", radioLogAutoHide, 21, 1);
    opt.radioLogAutoHideTimeout =
        addNumberField(w, "Auto-hide timeout [sec] (2-999, 0=never)", radioLogAutoHideTimeout, 22, 1);
    opt.radioLogShowAnchor = addCheckbox(w, "Show anchor dot when hidden", radioLogShowAnchor, 26, 1);
    opt.simTimeStampMessages = addCheckbox(w, "Use sim time for timestamps", simTimeStampMessages, 23, 1);
}

void addColumnTwo(MUI_Window* w) {
    MUI_AddSeparator(w, "SimBrief", 2);
    opt.simbriefPilotID = MUI_AddTextField(w, "SimBrief Pilot ID", simbriefPilotID, 18, 2, 0);
    MUI_AddSpacer(w, 2);
    MUI_AddSeparator(w, "FMS Programming", 2);
    opt.enableFmcProgramming = addCheckbox(w, "Enabled", enableFmcProgramming, 40, 2);
    opt.programFMSApproxILS = addCheckbox(w, "Insert Approx. and ILS points in FMS", programFMSApproxILS, 42, 2);
    MUI_AddSpacer(w, 2);
    MUI_AddSeparator(w, "Vectoring", 2);
    opt.reduceVectorCalls = addCheckbox(w, "Reduce heading vector calls", reduceVectorCalls, 53, 2);
    opt.preciseHeading = addCheckbox(w, "Precise heading", preciseHeading, 54, 2);
    opt.calculateWCA = addCheckbox(w, "Calculate wind correction angle", calculateWCA, 55, 2);
    MUI_AddSpacer(w, 2);
    MUI_AddSeparator(w, "Altitude", 2);
    opt.qnh = addCheckbox(w, "Altimeter in QNH", qnh, 62, 2);
    opt.altimeterDecimal = addCheckbox(w, "Altimeter [inHg] with decimal", altimeterDecimal, 63, 2);
    opt.lowAltitudeSpeedWarning = addCheckbox(w, "Low altitude speed restriction", lowAltitudeSpeedWarning, 64, 2);
    opt.checkGroundElevation = addCheckbox(w, "Check ground elevation", checkGroundElevation, 65, 2);
    opt.respectRestrictions = addCheckbox(w, "Respect SIDs and STARs restrictions", respectRestrictions, 66, 2);
    MUI_AddSpacer(w, 2);
    MUI_AddSeparator(w, "Flight Assistance", 2);
    opt.drawTaxiGuide = addCheckbox(w, "Draw taxi guide on ground", drawTaxiGuide != 0, 67, 2);
    muiOpt_autoFlyAutoSkipEnabled = -1;
    if (developerDEBUG)
        muiOpt_autoFlyAutoSkipEnabled =
            addCheckbox(w, "AutoFly enroute automatic skips", autoFlyAutoSkipEnabled, 68, 2);
    for (int i = 0; i < 4; ++i) MUI_AddSpacer(w, 2);
    MUI_SetElementRightAlign(w, MUI_AddButton(w, "Apply", kTagApply, 2));
    MUI_SetElementRightAlign(w, MUI_AddButton(w, "Save and Close", kTagSaveAndClose, 2));
}

// The numeric rule of the three number fields: the value, or false after the warning.
bool readNumber(MUI_Window* w, int index, const char* name, int low, int high, int* value) {
    const char* text = fieldText(w, index);
    char message[256];
    message[0] = '\0';
    if (!text[0]) {
        std::snprintf(message, sizeof message, "%s is empty", name);
    } else {
        for (const char* p = text; *p; ++p)
            if (!((*p >= '0' && *p <= '9') || *p == '-')) {
                std::snprintf(message, sizeof message, "%s must be numeric (got '%s')", name, text);
                break;
            }
    }
    if (!message[0]) {
        const long long read = std::strtoll(text, nullptr, 10);
        const int n = static_cast<int>(static_cast<unsigned int>(read));
        if (n < low || n > high)
            std::snprintf(message, sizeof message, "%s must be between %d and %d (got %d)", name, low, high, n);
        else
            *value = n;
    }
    if (!message[0]) return true;
    CreateWarningWinControl(0, 0, 0, 0, "Vorlane - Warning", message);
    return false;
}

void modelButton(MUI_Window* w, int row) {
    if (!LLM_LocalBackendAvailable()) {
        FlashOSD("Local AI models are not enabled in this build.", 4.0f);
        return;
    }
    if (LLM_IsModelIndexDownloaded(row)) {
        llmBackend = 2;
        selectedModelIndex = row;
        highlightBackend(w, kTagModelFirst + row);
        MUI_SetElementEnabled(w, opt.aiTest, 1);
        MUI_SetLabel(w, muiOpt_llmStatus, "");
        return;
    }
    if (LLM_GetModelStatus() == kLlmModelDownloading) {
        FlashOSD("A download is already in progress.", 3.0f);
        return;
    }
    selectedModelIndex = row;
    LLM_StartModelDownload();
    char text[128];
    std::snprintf(text, sizeof text, "Downloading %s...", availableModels[row].displayName);
    FlashOSD(text, 3.0f);
}

void setStatus(const char* text, const float rgb[3]) {
    if (!optionsWinIsOpen || muiOpt_llmStatus < 0) return;
    MUI_SetLabel(&muiOptionsWin, muiOpt_llmStatus, text);
    if (rgb) MUI_SetElementColor(&muiOptionsWin, muiOpt_llmStatus, rgb[0], rgb[1], rgb[2]);
}

void aiTest(MUI_Window* w) {
    if (llmBackend == 0) {
        FlashOSD("AI is disabled. Enable it first.", 3.0f);
        return;
    }
    // The key tested is the one in the field, applied or not: the user tests a key before
    // keeping it. The stored key is put back once the request has taken its copy.
    const std::string typedKey = fieldText(w, opt.geminiApiKey);
    if (llmBackend == 1 && typedKey.empty()) {
        FlashOSD("Enter your Gemini API key first.", 3.0f);
        return;
    }
    if (llmBackend == 2) {
        if (!LLM_LocalBackendAvailable()) {
            FlashOSD("Local AI models are not enabled in this build.", 4.0f);
            return;
        }
        if (!LLM_IsModelDownloaded()) {
            FlashOSD("Download the local model first (press Download button).", 4.0f);
            return;
        }
    }
    LLMContext c;
    std::memset(&c, 0, sizeof c);
    copyText(c.callsign, sizeof c.callsign, "Austrian 501");
    copyText(c.airport, sizeof c.airport, "LOWW");
    copyText(c.airportName, sizeof c.airportName, "Wien Schwechat");
    copyText(c.runway, sizeof c.runway, "29");
    copyText(c.sid, sizeof c.sid, "LANUX1A");
    copyText(c.destination, sizeof c.destination, "EGLL");
    copyText(c.destinationName, sizeof c.destinationName, "London Heathrow");
    c.altitude = 350;
    c.squawk = 4521;
    c.qnh = 1013;
    c.windHeading = 280;
    c.windSpeed = 12;
    c.visibility_m = 9999;
    copyText(c.messageType, sizeof c.messageType, "IFR_CLEARANCE");
    copyText(c.templatePhrase, sizeof c.templatePhrase,
             "Austrian @501@, #LOWW# delivery, cleared to #EGLL# via #LANUX1A# departure, runway *29*, climb "
             "flight level #350#, squawk #4521#, QNH #1013#, 'wind' 280 degrees 12 knots");
    setStatus("Testing...", themeAccent);
    char storedKey[sizeof geminiApiKey];
    copyText(storedKey, sizeof storedKey, geminiApiKey);
    if (llmBackend == 1) copyText(geminiApiKey, sizeof geminiApiKey, typedKey.c_str());
    LLM_RequestPhrase(c, OptionsAITest_OnResult, nullptr);
    copyText(geminiApiKey, sizeof geminiApiKey, storedKey);
    FlashOSD("Testing AI ATC...", 2.0f);
}

void setCountdown(float seconds) {
    char text[128];
    std::snprintf(text, sizeof text, "Reverting in %.0f seconds...", seconds);
    MUI_SetLabel(&muiMonitorConfirmWin, confirmCountdownIndex, text);
}

void uiBounds(int b[4]) { MUI_GetUIBounds(&b[0], &b[1], &b[2], &b[3]); }

// A click on "Auto / Primary" or a monitor row: the rows act as radio buttons, Apply stores
// the choice, and a choice that moves the UI bounds waits for the user's confirmation.
void monitorChoice(MUI_Window* w, int tag) {
    if (developerDEBUG)
        LogRaw("Vorlane:Monitor radio click: tag=%d, autoElemIdx=%d, monCount=%d\n", tag, muiOpt_uiMonitorAuto,
               monCount);
    if (muiOpt_uiMonitorAuto >= 0) MUI_SetCheckboxState(w, muiOpt_uiMonitorAuto, tag == 290 ? 1 : 0);
    for (int row = 0; row < monCount; ++row) {
        const int on = tag == 291 + row ? 1 : 0;
        MUI_SetCheckboxState(w, muiOpt_monitor[row], on);
        if (developerDEBUG)
            LogRaw("Vorlane:Monitor radio click: set monitor[%d] elemIdx=%d -> %d\n", row, muiOpt_monitor[row], on);
    }
    const int previous = uiMonitorIndex;
    int before[4], after[4];
    uiBounds(before);
    if (developerDEBUG)
        LogRaw(
            "Vorlane:Monitor radio: BEFORE Apply \u2014 previousIndex=%d, oldBounds=[%d,%d,%d,%d], confirmPending=%d\n",
            previous, before[0], before[1], before[2], before[3], confirmPrev);
    OptionsWinModernApply(w);
    uiBounds(after);
    const bool same = std::memcmp(before, after, sizeof before) == 0;
    if (developerDEBUG)
        LogRaw(
            "Vorlane:Monitor radio: AFTER Apply \u2014 uiMonitorIndex=%d, changed=%d, newBounds=[%d,%d,%d,%d], "
            "sameBounds=%d\n",
            uiMonitorIndex, uiMonitorIndex != previous ? 1 : 0, after[0], after[1], after[2], after[3], same ? 1 : 0);
    // Nothing moves: no window is re-placed. A change that moves them was put to the
    // user's confirmation by Apply.
    if (same) repositionPending = 0;
}

}  // namespace

void CreateMonitorConfirmDialog(int previousIndex) {
    if (confirmPrev < -1) confirmPrev = previousIndex;
    MUI_Window* w = &muiMonitorConfirmWin;
    if (w->isOpen) MUI_DestroyWindow(w);
    confirmOpen = 1;
    const float now = XPLMGetElapsedTime();
    confirmDeadline = now + kConfirmSeconds;
    constexpr int kConfirmWidth = 460;
    MUI_InitWindow(w, "Confirm UI Monitor", kConfirmWidth, MUI_LAYOUT_SINGLE);
    int b[4];
    uiBounds(b);
    w->savedLeft = b[0] + (b[2] - b[0] - kConfirmWidth) / 2;
    w->savedTop = b[1] - (b[1] - b[3]) / 4;
    w->useSaved = 1;
    MUI_AddLabel(w, "Keep this UI monitor selection?", 0, nullptr);
    confirmCountdownIndex = MUI_AddLabel(w, "", 0, nullptr);
    setCountdown(kConfirmSeconds);
    MUI_AddSpacer(w, 0);
    MUI_AddButton(w, "Keep", kTagKeep, 0);
    MUI_AddButton(w, "Revert", kTagRevert, 0);
    w->onAction = MonitorConfirmDialog_OnAction;
    w->onClose = MonitorConfirmDialog_OnClose;
    w->onFrame = MonitorConfirmDialog_OnFrame;
    MUI_ShowWindow(w);
    if (developerDEBUG)
        LogRaw("Vorlane:CreateMonitorConfirmDialog opened, deadline=%.2f (now=%.2f), revert->%d\n", confirmDeadline,
               now, confirmPrev);
}

void MonitorConfirmDialog_OnFrame(MUI_Window*) {
    if (!confirmOpen) return;
    // It stays in front until answered: a click on another window (Options among them)
    // raises that window, and the question would go unseen behind it.
    if (muiMonitorConfirmWin.windowId && !XPLMIsWindowInFront(muiMonitorConfirmWin.windowId))
        XPLMBringWindowToFront(muiMonitorConfirmWin.windowId);
    const float left = confirmDeadline - XPLMGetElapsedTime();
    if (left <= 0.0f) {
        if (developerDEBUG) LogRaw("Vorlane:ConfirmDialog timeout \u2014 auto-revert\n");
        MonitorConfirmDialog_Revert();
        return;
    }
    setCountdown(left);
}

void MonitorConfirmDialog_OnAction(MUI_Window* w, int, int tag) {
    if (tag == kTagKeep) {
        if (developerDEBUG) LogRaw("Vorlane:Monitor change CONFIRMED at %d (was %d)\n", uiMonitorIndex, confirmPrev);
        confirmPrev = -2;
        confirmOpen = 0;
        MUI_RequestClose(w);
    } else if (tag == kTagRevert) {
        MonitorConfirmDialog_Revert();
    }
}

void MonitorConfirmDialog_OnClose(MUI_Window*) {
    if (developerDEBUG)
        LogRaw("Vorlane:ConfirmDialog X-pressed \u2014 confirmPrev=%d confirmOpen=%d\n", confirmPrev, confirmOpen);
    if (confirmPrev >= -1 && confirmOpen)
        MonitorConfirmDialog_Revert();
    else
        confirmOpen = 0;
}

void MonitorConfirmDialog_Revert() {
    if (confirmPrev < -1) return;
    if (developerDEBUG) LogRaw("Vorlane:Monitor change REVERTED: %d -> %d\n", uiMonitorIndex, confirmPrev);
    uiMonitorIndex = confirmPrev;
    confirmPrev = -2;
    writeSettings();
    repositionPending = 1;
    if (optionsWinIsOpen && muiOptionsWin.isOpen) {
        if (muiOpt_uiMonitorAuto >= 0)
            MUI_SetCheckboxState(&muiOptionsWin, muiOpt_uiMonitorAuto, uiMonitorIndex < 0 ? 1 : 0);
        for (int row = 0; row < monCount; ++row) {
            int xplmIndex = -1, l = 0, t = 0, r = 0, b = 0;
            const bool read = MUI_GetMonitorAt(row, &xplmIndex, &l, &t, &r, &b);
            MUI_SetCheckboxState(&muiOptionsWin, muiOpt_monitor[row], read && xplmIndex == uiMonitorIndex ? 1 : 0);
        }
    }
    if (confirmOpen && muiMonitorConfirmWin.isOpen) MUI_RequestClose(&muiMonitorConfirmWin);
    confirmOpen = 0;
}

void Options_SetLlmStatus(const char* text, const float rgb[3]) { setStatus(text ? text : "", rgb); }

void Options_HighlightModelRow(int tag) {
    if (!optionsWinIsOpen) return;
    highlightBackend(&muiOptionsWin, tag);
}

void CreateOptionsWinControl(int, int, int, int) { CreateOptionsWinModern(); }

void CreateOptionsWinModern() {
    MUI_Window* w = &muiOptionsWin;
    // A window still on screen is replaced; destroying it remembers where it stood.
    if (w->windowId) MUI_DestroyWindow(w);
    optionsWinIsOpen = 1;
    // A close asked for by a window the menu has closed since is not this window's.
    optionsCloseRequested = 0;
    const int savedLeft = w->savedLeft, savedTop = w->savedTop, useSaved = w->useSaved;
    MUI_InitWindow(w, "Options", kWidth, MUI_LAYOUT_GRID3);
    if (useSaved) {
        w->savedLeft = savedLeft;
        w->savedTop = savedTop;
        w->useSaved = 1;
    }
    w->col0FieldX = 290;
    w->col1X = 430;
    w->col1FieldX = 720;
    w->col2X = 900;
    w->col2FieldX = 1100;
    opt = OptionIndices();
    addColumnZero(w);
    addColumnOne(w);
    addColumnTwo(w);
    w->onAction = OptionsWinModernActionCallback;
    w->onClose = OptionsWinModernCloseCallback;
    // Its own frame serves "Save and Close" too: after an installed update has stopped the
    // plugin the main tick no longer runs, and the window must still close.
    w->onFrame = [](MUI_Window*) { Options_ServeCloseRequest(); };
    MUI_ShowWindow(w);
}

void Options_ServeCloseRequest() {
    if (!optionsCloseRequested) return;
    // Served once: a request whose window was closed meanwhile must not close the window
    // the user opens next.
    optionsCloseRequested = 0;
    if (optionsWinIsOpen && muiOptionsWin.isOpen) {
        MUI_DestroyWindow(&muiOptionsWin);
        optionsWinIsOpen = 0;
    }
}

void OptionsWinModernCloseCallback(MUI_Window*) { optionsWinIsOpen = 0; }

void OptionsWinModernActionCallback(MUI_Window* w, int, int tag) {
    if (tag == kTagApply) {
        OptionsWinModernApply(w);
    } else if (tag == kTagSaveAndClose) {
        if (OptionsWinModernApply(w)) optionsCloseRequested = 1;
    } else if (tag >= kTagOutlineFirst && tag < kTagOutlineFirst + 5) {
        const int mode = tag - kTagOutlineFirst;
        for (int i = 0; i < 5; ++i) MUI_SetCheckboxState(w, opt.hudOutline[i], i == mode ? 1 : 0);
        hudOutlineMode = mode;
        char text[128];
        std::snprintf(text, sizeof text, "Text outline: %s", kOutlineNames[mode]);
        FlashOSD(text, 4.0f);
    } else if (tag == kTagTheme) {
        ApplyTheme((((themeId % 4) + 4) % 4 + 1) % 4);
        setThemeLabel(w);
    } else if (tag == kTagBackendOwn) {
        llmBackend = 0;
        highlightBackend(w, kTagBackendOwn);
        MUI_SetLabel(w, muiOpt_llmStatus, "");
        MUI_SetElementEnabled(w, opt.aiTest, 0);
    } else if (tag == kTagBackendGemini) {
        llmBackend = 1;
        highlightBackend(w, kTagBackendGemini);
        MUI_SetElementEnabled(w, opt.aiTest, 1);
        if (geminiApiKey[0] == '\0') {
            MUI_SetLabel(w, muiOpt_llmStatus, "API Key Required");
            MUI_SetElementColor(w, muiOpt_llmStatus, themeAccent[0], themeAccent[1], themeAccent[2]);
        } else {
            MUI_SetLabel(w, muiOpt_llmStatus, "");
        }
    } else if (tag >= 290 && tag <= 298) {
        monitorChoice(w, tag);
    } else if (tag == kTagAiTest) {
        aiTest(w);
    } else if (tag >= kTagModelFirst && tag < kTagModelFirst + kLlmModelCount) {
        modelButton(w, tag - kTagModelFirst);
    }
}

// The numbers and the SimBrief pilot ID, checked before any setting changes: a refusal
// shows its warning and leaves every setting as it was.
struct CheckedFields {
    int osdTextScalePercent = 0, radioLogMaxLines = 0, radioLogAutoHideTimeout = 0;
};

bool checkFields(MUI_Window* w, CheckedFields* out) {
    if (!readNumber(w, opt.osdTextScalePercent, "OSD text scale", 50, 300, &out->osdTextScalePercent)) return false;
    for (const char* p = fieldText(w, opt.simbriefPilotID); *p; ++p)
        if (*p < '0' || *p > '9') {
            CreateWarningWinControl(0, 0, 0, 0, "Vorlane - Warning", "SimBrief Pilot ID must be numeric.");
            return false;
        }
    if (!readNumber(w, opt.radioLogMaxLines, "Max visible lines", 1, 8, &out->radioLogMaxLines)) return false;
    return readNumber(w, opt.radioLogAutoHideTimeout, "Auto-hide timeout", 0, 999, &out->radioLogAutoHideTimeout);
}

bool OptionsWinModernApply(MUI_Window* w) {
    CheckedFields fields;
    if (!checkFields(w, &fields)) return false;
    pluginAutostart = checked(w, opt.pluginAutostart);
    randomFlightOnStart = randomFlightGenerationEnabled && checked(w, opt.randomFlightOnStart);
    bool* regions[6] = {&regionEurope, &regionNorthAmerica, &regionSouthAmerica,
                        &regionAfrica, &regionAsia,         &regionOceania};
    for (int i = 0; i < 6; ++i) *regions[i] = checked(w, opt.regions[i]);
    exportGeoJSON = checked(w, opt.exportGeoJSON);
    userDebug = checked(w, opt.userDebug);
    onScreenWarnings = checked(w, opt.onScreenWarnings);
    headingIndicatorActive = checked(w, opt.headingIndicatorActive);
    radioLogEnabled = checked(w, opt.radioLogEnabled);
    radioLogAutoHide = checked(w, opt.radioLogAutoHide);
    radioLogShowAnchor = checked(w, opt.radioLogShowAnchor);
    simTimeStampMessages = checked(w, opt.simTimeStampMessages);
    allowNonStandardPhraseology = checked(w, opt.allowNonStandardPhraseology);

    copyText(geminiApiKey, sizeof geminiApiKey, fieldText(w, opt.geminiApiKey));
    if (llmBackend != 0) LLM_Init();

    const bool speech = checked(w, opt.isSpeechActivated);
    if (speech != isSpeechActivated) {
        isSpeechActivated = speech;
        VoiceAudio_ApplySpeechToggle(speech);
    }
    const bool azureWasOn = azureTtsOn;
    azureTtsOn = checked(w, opt.azureTtsOn);
    nativeTtsRadioStatic = gEnableNativeTtsRadioStaticFeature && checked(w, opt.nativeTtsRadioStatic);
    if (!azureWasOn && azureTtsOn) {
        if (azureKey[0] == '\0') {
            CreateAzureKeyDialog();
        } else {
            CreateWarningAzureWarningWinControl(
                0, 0, 0, 0, "DISCLAIMER Azure integration !!!",
                "Azure TTS is not a freeware service! Please find the costs on the Azure TTS Cognition service web "
                "page.",
                "Microsoft offers a free 12 months trial, check Microsoft webpage for further details",
                "Please note that you need to have a valid key obtained from Microsoft Azure Portal.",
                "You need to specify an Azure Region and Key in the plugin configuration file, please refer to the "
                "documentation.");
        }
    }

    disableVoiceOnReadBack = checked(w, opt.disableVoiceOnReadBack);
    releaseRadioBetweenDialogs = checked(w, opt.releaseRadioBetweenDialogs);
    pointInsteadDecimal = checked(w, opt.pointInsteadDecimal);
    checkSquawkCode = checked(w, opt.checkSquawkCode);
    enableFmcProgramming = checked(w, opt.enableFmcProgramming);
    programFMSApproxILS = checked(w, opt.programFMSApproxILS);
    reduceVectorCalls = checked(w, opt.reduceVectorCalls);
    preciseHeading = checked(w, opt.preciseHeading);
    calculateWCA = checked(w, opt.calculateWCA);
    qnh = checked(w, opt.qnh);
    altimeterDecimal = checked(w, opt.altimeterDecimal);
    lowAltitudeSpeedWarning = checked(w, opt.lowAltitudeSpeedWarning);
    checkGroundElevation = checked(w, opt.checkGroundElevation);
    respectRestrictions = checked(w, opt.respectRestrictions);
    drawTaxiGuide = opt.drawTaxiGuide >= 0 ? MUI_GetCheckboxState(w, opt.drawTaxiGuide) : drawTaxiGuide;
    if (muiOpt_autoFlyAutoSkipEnabled >= 0) autoFlyAutoSkipEnabled = checked(w, muiOpt_autoFlyAutoSkipEnabled);

    for (int i = 0; i < 5; ++i)
        if (checked(w, opt.hudOutline[i])) hudOutlineMode = i;

    osdTextScalePercent = fields.osdTextScalePercent;
    copyText(simbriefPilotID, sizeof simbriefPilotID, fieldText(w, opt.simbriefPilotID));
    flightInfoOSD.textScale = static_cast<float>(osdTextScalePercent) / 100.0f;
    radioLogMaxLines = fields.radioLogMaxLines;
    radioLogAutoHideTimeout = fields.radioLogAutoHideTimeout;

    animationEnabled = checked(w, opt.animationEnabled);
    repositionPending = 1;

    const int before = uiMonitorIndex;
    if (developerDEBUG)
        LogRaw("Vorlane:Apply: muiOpt_uiMonitorAuto=%d state=%d, monCount=%d (uiMonitorIndex was %d)\n",
               muiOpt_uiMonitorAuto, muiOpt_uiMonitorAuto >= 0 ? MUI_GetCheckboxState(w, muiOpt_uiMonitorAuto) : -2,
               monCount, before);
    int choice = -1;
    if (!checked(w, muiOpt_uiMonitorAuto)) {
        for (int row = 0; row < monCount; ++row) {
            const int state = muiOpt_monitor[row] >= 0 ? MUI_GetCheckboxState(w, muiOpt_monitor[row]) : 0;
            if (developerDEBUG)
                LogRaw("Vorlane:Apply: monitor[%d] elemIdx=%d state=%d\n", row, muiOpt_monitor[row], state);
            if (!state) continue;
            int xplmIndex = -1, l = 0, t = 0, r = 0, b = 0;
            if (!MUI_GetMonitorAt(row, &xplmIndex, &l, &t, &r, &b)) xplmIndex = -1;
            choice = xplmIndex;
            break;
        }
    }
    int boundsBefore[4], boundsAfter[4];
    uiBounds(boundsBefore);
    uiMonitorIndex = choice;
    if (developerDEBUG) LogRaw("Vorlane:Apply: uiMonitorIndex set to %d\n", uiMonitorIndex);
    writeSettings();
    // Every change of the windows' monitor waits for the user's confirmation, whichever
    // button applied it: one made by Apply or Save and Close after a monitor click whose
    // own Apply was refused included.
    uiBounds(boundsAfter);
    if (uiMonitorIndex != before && std::memcmp(boundsBefore, boundsAfter, sizeof boundsBefore) != 0) {
        if (developerDEBUG)
            LogRaw("Vorlane:Monitor radio: opening ConfirmDialog (revert target=%d)\n",
                   confirmPrev >= -1 ? confirmPrev : before);
        CreateMonitorConfirmDialog(before);
    }
    return true;
}

void OptionsAITest_OnResult(const char* phrase, void*) {
    if (phrase && phrase[0]) {
        FlashOSD(phrase, 8.0f);
        OptionsAITest_Speak(phrase);
        setStatus("Test OK", kGreen);
    } else {
        FlashOSD("AI ATC failed. Check model/connection.", 5.0f);
        setStatus("Test FAILED", kRed);
    }
}

void OptionsAITest_Speak(const char* text) {
    if (!text || !text[0]) return;
    messaggio m = kEmptyMessage;
    copyText(m.text, sizeof m.text, text);
    const int length = static_cast<int>(std::strlen(m.text));
    m.busy = isSpeechActivated ? (length / 7 < 2 ? 2 : length / 7) : 3;
    m.speak = 1;
    copyText(m.src, sizeof m.src, "OptionsAITest");
    pipeline.enqueue(m);
}
