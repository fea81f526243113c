// The information windows; the shared warning window they use is the toolkit's
// (ui/WarningWindow.h).
#include "windows/InfoWindows.h"

#include <cstdio>
#include <cstring>

#include "XPLMDisplay.h"
#include "base/Log.h"
#include "base/PluginState.h"
#include "base/Settings.h"
#include "radio/Speech.h"
#include "ui/MuiPlacement.h"
#include "ui/Theme.h"

MUI_Window muiAboutWin;
MUI_Window muiFrequencySelectorWin;
MUI_Window muiAzureKeyWin;
MUI_Window muiAzureWarningWin;
MUI_Window muiLoadingWin;
// Both indices are taken anew whenever the key dialog is built, and its callback reads the typed
// text through them.
int azureKeyFieldIndex = -1;
int azureRegionFieldIndex = -1;

namespace {

// Tags only need to differ within one window, since each window has its own action callback.
constexpr int kCloseTag = 99;
constexpr int kUnderstoodTag = 100;
constexpr int kSaveTag = 1;
constexpr int kCancelTag = 2;
constexpr int kWelcomeWidth = 560;
constexpr int kAzureKeyWidth = 480;
constexpr int kAzureWarningWidth = 600;
constexpr int kLoadingWidth = 280;
constexpr float kFlashSeconds = 3.0f;
// The build the welcome window names.
constexpr int kWelcomeBuildNumber = 1858;

// The Azure speech regions, compared exactly (case included).
constexpr const char* kAzureRegions[] = {
    "australiaeast", "brazilsouth",      "canadacentral",   "centralindia",  "centralus",
    "eastasia",      "eastus",           "eastus2",         "francecentral", "germanywestcentral",
    "italynorth",    "japaneast",        "japanwest",       "jioindiawest",  "koreacentral",
    "mexicocentral", "northcentralus",   "northeurope",     "norwayeast",    "polandcentral",
    "qatarcentral",  "southafricanorth", "southcentralus",  "southeastasia", "spaincentral",
    "swedencentral", "switzerlandnorth", "switzerlandwest", "uaenorth",      "uksouth",
    "westcentralus", "westeurope",       "westus",          "westus2",       "westus3",
};

// A plain search through the table; "WestEurope" or a name with a trailing space is not found.
bool isAzureRegion(const char* region) {
    for (const char* r : kAzureRegions)
        if (std::strcmp(r, region) == 0) return true;
    return false;
}

// Tests plain character ranges, so the result does not depend on the locale; spaces, dashes and
// the bytes of accented letters fail. An empty text passes, which is why the caller tests for
// emptiness first.
bool isAsciiAlphanumeric(const char* text) {
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Cuts a text longer than size - 1 characters, ends the result with a terminator, and turns null
// into an empty text.
void copyText(char* to, std::size_t size, const char* from) { std::snprintf(to, size, "%s", from ? from : ""); }

// The user has seen the welcome once he closes it: it is not shown at the next start.
void markWelcomeSeen() {
    if (!welcomeMessage_v3) return;
    welcomeMessage_v3 = false;
    writeSettings();
}

void welcomeAction(MUI_Window* window, int, int tag) {
    if (tag != kCloseTag) return;
    welcomeMessage_v3 = false;  // written by the close below
    MUI_RequestClose(window);
    warningIsOpen = 0;
}

// Clears the flag for a close that does not come through the "Ready!" button as well.
void welcomeClosed(MUI_Window*) {
    warningIsOpen = 0;
    markWelcomeSeen();
}

// The flag is cleared here and in azureWarningClosed; setting it to 0 twice does no harm. The
// token is asked for only on "Understood", not when the window is closed another way.
void azureWarningAction(MUI_Window* window, int, int tag) {
    if (tag != kUnderstoodTag) return;
    MUI_RequestClose(window);
    warningIsOpen = 0;
    // Answered a few frames later: azureReturnCode then says whether a token came.
    Speech_RequestToken(true);
}

void azureWarningClosed(MUI_Window*) { warningIsOpen = 0; }

// Has an effect only once the window has an id, so call it after MUI_ShowWindow.
void bringToFront(MUI_Window& w) {
    if (w.windowId) XPLMBringWindowToFront(w.windowId);
}

}  // namespace

// The welcome and ordinary warnings share one window, so the callback tells them apart. The open
// test is needed too, as the callback alone says nothing about whether the window is still up.
bool WelcomeDialog_IsShown() { return muiWarningWin.isOpen && muiWarningWin.onAction == welcomeAction; }

void CreateWelcomeDialog() {
    // warningIsOpen is also raised by the Azure warning, which has its own window, so the flag
    // alone does not prove that there is something to destroy here.
    if (warningIsOpen == 1 && muiWarningWin.isOpen) MUI_DestroyWindow(&muiWarningWin);
    // Raised after the destroy: a close handler run by it, such as welcomeClosed, would set the
    // flag back to 0.
    warningIsOpen = 1;
    MUI_Window* w = &muiWarningWin;
    MUI_InitWindow(w, "Vorlane Welcome", kWelcomeWidth, MUI_LAYOUT_SINGLE);
    const MUI_Bounds ui = MUI_UIBounds();
    // Centred across the UI, with the top edge a quarter of the height down. For a UI from (0, 0)
    // to (1920, 1080) that gives left (1920 - 560) / 2 = 680 and top 1080 - 270 = 810, as y grows
    // upwards.
    w->savedLeft = ui.left + (ui.right - ui.left - kWelcomeWidth) / 2;
    w->savedTop = ui.top - (ui.top - ui.bottom) / 4;
    // Makes the window take the position computed above. It is set again on each build, so the
    // welcome does not open where an earlier warning was left.
    w->useSaved = 1;
    w->onAction = welcomeAction;
    w->onClose = welcomeClosed;

    char version[100];
    std::snprintf(version, sizeof version, "Welcome to Vorlane %s - build %i", kPluginVersion, kWelcomeBuildNumber);
    MUI_AddLabel(w, version, 0, themeAccent);
    MUI_AddSpacer(w, 0);
    MUI_AddSeparator(w, "Getting started", 0);
    MUI_AddLabel(w, "A couple of quick things to set up (you can leave this open):", 0, nullptr);
    MUI_AddSpacer(w, 0);
    MUI_AddLabel(w, "1. In X-Plane Settings > Sound, uncheck 'verbal ATC' and", 0, nullptr);
    MUI_AddLabel(w, "   'text ATC' \u2014 Vorlane replaces the built-in ATC.", 0, nullptr);
    MUI_AddSpacer(w, 0);
    // One label for each entry; the indented entries continue item 2 and rely on their leading
    // spaces for the alignment.
    for (const char* line :
         {"2. In Settings > Keyboard (or Joystick), search 'Vorlane'",
          "   and set up these key bindings:", "   - handoff: confirm readback, select options, tune radio",
          "   - handoff_switch: cycle between options in a dialog",
          "   - nav_display: route map, waypoint list, SID/STAR preview",
          "   - taxi_guide_toggle: show/hide taxi guide lights", "   - show_radio_log: show the ATC communication log",
          "   - heading_indicator: heading bar with distance and speed",
          "   - flight_informations_toggle: show/hide flight info panel",
          "   - frequency_selector_toggle: show/hide frequency selector",
          "   - atc_dialog_toggle: show/hide the ATC dialog window"})
        MUI_AddLabel(w, line, 0, nullptr);
    MUI_AddSpacer(w, 0);
    MUI_AddSeparator(w, "How it works", 0);
    MUI_AddLabel(w, "Tune a delivery, ground or tower frequency to start.", 0, nullptr);
    MUI_AddLabel(w, "ATC messages and response buttons appear in the Radio Box", 0, nullptr);
    MUI_AddLabel(w, "at the bottom of the screen. Click a button or press handoff.", 0, nullptr);
    MUI_AddSpacer(w, 0);
    MUI_AddLabel(w, "File your flight plan, get IFR clearance, request taxi,", 0, nullptr);
    MUI_AddLabel(w, "follow the taxi guide lights, take off \u2014 ATC handles the rest.", 0, nullptr);
    MUI_AddLabel(w, "Use the Frequency Selector (plugin menu) to tune radios.", 0, nullptr);
    MUI_AddSpacer(w, 0);
    MUI_AddButton(w, "Ready!", kCloseTag, 0);
    MUI_ShowWindow(w);
    // Comes after the show, as bringToFront skips a window without an id.
    bringToFront(*w);
}

// An open dialog is thrown away and built again, so text typed but not saved is replaced by the
// stored key and region.
void CreateAzureKeyDialog() {
    MUI_Window* w = &muiAzureKeyWin;
    if (w->isOpen) MUI_DestroyWindow(w);
    MUI_InitWindow(w, "Vorlane - Azure TTS Setup", kAzureKeyWidth, MUI_LAYOUT_SINGLE);
    MUI_AddWrappedLabel(w, "Enter your Azure Speech subscription key and region.", 0, nullptr);
    MUI_AddWrappedLabel(w, "Both are on the Keys and Endpoint page of your Speech resource in the Azure portal.", 0,
                        nullptr);
    MUI_AddSpacer(w, 0);
    MUI_AddLabel(w, "Subscription Key (alphanumeric):", 0, nullptr);
    // The last argument masks the typed key; the region field passes 0 and stays readable.
    azureKeyFieldIndex = MUI_AddTextField(w, "", azureKey, 0, 0, 1);
    MUI_AddLabel(w, "Region (e.g. westeurope, eastus):", 0, nullptr);
    azureRegionFieldIndex = MUI_AddTextField(w, "", azureRegion, 0, 0, 0);
    MUI_AddSpacer(w, 0);
    MUI_AddButton(w, "Save", kSaveTag, 0);
    MUI_AddButton(w, "Cancel", kCancelTag, 0);
    MUI_SetDefaultByTag(w, kSaveTag);
    w->onAction = AzureKeyDialogActionCallback;
    MUI_ShowWindow(w);
}

// Checks run key first, then region, and stop at the first failure. Each failure returns with the
// dialog still open and the stored values untouched, so the user can correct the entry. Cancel
// destroys the window without reading the fields.
void AzureKeyDialogActionCallback(MUI_Window* window, int, int tag) {
    if (tag == kCancelTag) {
        MUI_DestroyWindow(window);
        return;
    }
    if (tag != kSaveTag) return;
    const char* key = MUI_GetTextFieldValue(window, azureKeyFieldIndex);
    const char* region = MUI_GetTextFieldValue(window, azureRegionFieldIndex);
    // A null result is treated as an empty entry and gets the same message.
    if (!key) key = "";
    if (!region) region = "";
    if (!key[0]) {
        FlashOSD("Azure Key cannot be empty", kFlashSeconds);
        return;
    }
    // Must follow the empty test, because an empty key would pass this one.
    if (!isAsciiAlphanumeric(key)) {
        FlashOSD("Azure Key must be alphanumeric only", kFlashSeconds);
        return;
    }
    if (!region[0]) {
        FlashOSD("Azure Region cannot be empty", kFlashSeconds);
        return;
    }
    if (!isAzureRegion(region)) {
        // Opens as a separate window; the key dialog stays open behind it with its text.
        ShowInvalidAzureRegionWarning();
        return;
    }
    // Both pass: stored together.
    copyText(azureKey, sizeof azureKey, key);
    // key and region were obtained from the window's fields, so both are copied out before the
    // window is destroyed below.
    copyText(azureRegion, sizeof azureRegion, region);
    // Written once, after both values are in place, so the settings never receive a new key with
    // the old region from here.
    writeSettings();
    MUI_DestroyWindow(window);
    FlashOSD("Azure TTS configured successfully", kFlashSeconds);
}

// The text repeats kAzureRegions by hand: 12 names for the Americas, 12 for Europe and 11 for the
// rest make the table's 35. A region added to or removed from the table has to be changed here
// too, or the list shown and the check disagree.
void ShowInvalidAzureRegionWarning() {
    CreateWarningWinControl(
        0, 0, 0, 0, "Vorlane - Invalid Azure Region", "The region you entered is not a valid Azure Speech region.", "",
        "Available regions (Americas):", "  brazilsouth  canadacentral  centralus  eastus  eastus2  mexicocentral",
        "  northcentralus  southcentralus  westcentralus  westus  westus2  westus3", "",
        "Available regions (Europe):", "  francecentral  germanywestcentral  italynorth  northeurope  norwayeast",
        "  polandcentral  spaincentral  swedencentral  switzerlandnorth  switzerlandwest", "  uksouth  westeurope", "",
        "Available regions (Asia/Pacific/Other):",
        "  australiaeast  centralindia  eastasia  japaneast  japanwest  jioindiawest",
        "  koreacentral  qatarcentral  southafricanorth  southeastasia  uaenorth");
}

void CreateWarningAzureWarningWinControl(int, int, int, int, const char* title, const char* line1, const char* line2,
                                         const char* line3, const char* line4, const char* line5, const char* line6,
                                         const char* line7, const char* line8, const char* line9, const char* line10,
                                         const char* line11, const char* line12, const char* line13, const char* line14,
                                         const char* line15) {
    CreateAzureWarningModern(title, line1, line2, line3, line4, line5, line6, line7, line8, line9, line10, line11,
                             line12, line13, line14, line15);
}

// Builds the window afresh each time, so a second warning replaces the first instead of adding its
// lines to it.
void CreateAzureWarningModern(const char* title, const char* line1, const char* line2, const char* line3,
                              const char* line4, const char* line5, const char* line6, const char* line7,
                              const char* line8, const char* line9, const char* line10, const char* line11,
                              const char* line12, const char* line13, const char* line14, const char* line15) {
    MUI_Window* w = &muiAzureWarningWin;
    if (w->isOpen) MUI_DestroyWindow(w);
    // The same flag serves the shared warning window. It is raised after the destroy, since
    // azureWarningClosed would clear it if that call runs the handler.
    warningIsOpen = 1;
    MUI_InitWindow(w, title ? title : "", kAzureWarningWidth, MUI_LAYOUT_SINGLE);
    w->onClose = azureWarningClosed;
    w->onAction = azureWarningAction;
    // Null and empty lines are skipped and leave no gap: with text in line1 and line3 only, the
    // two labels follow each other directly. Long lines are wrapped to the window width.
    for (const char* line : {line1, line2, line3, line4, line5, line6, line7, line8, line9, line10, line11, line12,
                             line13, line14, line15})
        if (line && line[0]) MUI_AddWrappedLabel(w, line, 0, nullptr);
    MUI_AddSpacer(w, 0);
    MUI_AddSeparator(w, "", 0);
    MUI_AddButton(w, "Understood", kUnderstoodTag, 0);
    MUI_ShowWindow(w);
}

// Calling it while the window is open replaces the text, by destroying and building the window
// again. It does not touch warningIsOpen.
void ShowLoadingDialog(const char* text) {
    MUI_Window* w = &muiLoadingWin;
    if (w->isOpen) MUI_DestroyWindow(w);
    MUI_InitWindow(w, "Vorlane", kLoadingWidth, MUI_LAYOUT_SINGLE);
    const MUI_Bounds ui = MUI_UIBounds();
    // With a UI 1920 wide and 1080 high from (0, 0), left is (1920 - 280) / 2 = 820 and top is 540
    // + 40 = 580. The 40 lifts the top edge above the middle because the window extends downwards
    // from it.
    w->savedLeft = ui.left + (ui.right - ui.left - kLoadingWidth) / 2;
    w->savedTop = ui.bottom + (ui.top - ui.bottom) / 2 + 40;
    w->useSaved = 1;
    // The text is the title of a separator; null gives an untitled one.
    MUI_AddSeparator(w, text ? text : "", 0);
    MUI_ShowWindow(w);
}

// Does nothing when the window is not open, so it can be called without a matching show.
void HideLoadingDialog() {
    if (muiLoadingWin.isOpen) MUI_DestroyWindow(&muiLoadingWin);
}

// These are only defined here; muiLiveTrafficWin, for one, is filled by CreateLiveTrafficDialog.
MUI_Window muiUpdateWin;
MUI_Window muiUpdateFase2Win;
MUI_Window muiDevToolsWin;
MUI_Window muiLiveTrafficWin;
MUI_Window muiAllFrequenciesWin;
