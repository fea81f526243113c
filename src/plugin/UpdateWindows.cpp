// The update notice and the completion window of the updater (plugin/Updater.h).
#include <string>

#include "XPLMDefs.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "plugin/Menu.h"
#include "plugin/Reset.h"
#include "plugin/Updater.h"
#include "windows/InfoWindows.h"

PLUGIN_API void XPluginStop(void);

int updateIsOpen = 0;
int updateFase2IsOpen = 0;

namespace {

constexpr int kTagFase2Ok = 110;
constexpr int kTagOk = 120;
constexpr int kTagUpdate = 121;
constexpr int kTagDontShow = 122;
constexpr float kAmber[3] = {1.0f, 0.85f, 0.25f};

// "Don't show again for this version" ticked: the offered version is remembered, in
// settings.ini too.
void rememberWhenTicked(MUI_Window* window) {
    for (int i = 0; i < window->elementCount; ++i) {
        const MUI_Element& e = window->elements[i];
        if (e.kind == MUI_CHECKBOX && e.tag == kTagDontShow && e.checked) {
            announcedLatestVersion = globalLatestVersion;
            writeSettings();
            return;
        }
    }
}

// After an installed update only what needs no running plugin stays in the menu.
void reduceMenu() {
    for (MenuSlot slot :
         {kMenuStart, kMenuStop, kMenuReset, kMenuAtcDialog, kMenuFrequencies, kMenuSnapshots, kMenuRandomFlight})
        if (myMenu && menuIdx[slot] >= 0) XPLMEnableMenuItem(myMenu, menuIdx[slot], 0);
    for (MenuSlot slot : {kMenuOptions, kMenuDocumentation, kMenuPatreon})
        if (myMenu && menuIdx[slot] >= 0) XPLMEnableMenuItem(myMenu, menuIdx[slot], 1);
}

}  // namespace

void CreateUpdateModern(const char* title, const char* line1, const char* line2, const char* line3, const char* line4,
                        const char* line5, const char* line6, const char* line7, const char* line8, const char* line9,
                        const char* line10, const char* line11, const char* line12, const char* line13,
                        const char* line14, const char* line15) {
    if (muiUpdateWin.isOpen) MUI_DestroyWindow(&muiUpdateWin);
    updateIsOpen = 1;
    MUI_Window* w = &muiUpdateWin;
    MUI_InitWindow(w, title, 600, MUI_LAYOUT_SINGLE);
    w->onAction = UpdateModernActionCallback;
    w->onClose = UpdateModernCloseCallback;
    for (const char* line : {line1, line2, line3, line4, line5, line6, line7, line8, line9, line10, line11, line12,
                             line13, line14, line15})
        if (line && line[0]) MUI_AddLabel(w, line, 0, nullptr);
    MUI_AddSpacer(w, 0);
    MUI_AddCheckbox(w, "Don't show again for this version", 0, kTagDontShow, 0);
    MUI_AddSpacer(w, 0);
    MUI_AddLabel(w, "Warning, the sim may hang during the update process", 0, kAmber);
    MUI_AddSpacer(w, 0);
    MUI_AddButton(w, "Update", kTagUpdate, 0);
    MUI_AddButton(w, "Ok", kTagOk, 0);
    MUI_ShowWindow(w);
}

void CreateUpdateControl(int, int, int, int, const std::string& title, const std::string& line1,
                         const std::string& line2, const std::string& line3, const std::string& line4,
                         const std::string& line5, const std::string& line6, const std::string& line7,
                         const std::string& line8, const std::string& line9, const std::string& line10,
                         const std::string& line11, const std::string& line12, const std::string& line13,
                         const std::string& line14, const std::string& line15) {
    CreateUpdateModern(title.c_str(), line1.c_str(), line2.c_str(), line3.c_str(), line4.c_str(), line5.c_str(),
                       line6.c_str(), line7.c_str(), line8.c_str(), line9.c_str(), line10.c_str(), line11.c_str(),
                       line12.c_str(), line13.c_str(), line14.c_str(), line15.c_str());
}

void CreateUpdateFase2Modern(const char* title, const char* text) {
    if (muiUpdateFase2Win.isOpen) MUI_DestroyWindow(&muiUpdateFase2Win);
    updateFase2IsOpen = 1;
    MUI_Window* w = &muiUpdateFase2Win;
    MUI_InitWindow(w, title, 500, MUI_LAYOUT_SINGLE);
    w->onAction = UpdateFase2ModernActionCallback;
    w->onClose = UpdateFase2ModernCloseCallback;
    if (text && text[0]) MUI_AddLabel(w, text, 0, nullptr);
    MUI_AddLabel(w, "", 0, nullptr);
    MUI_AddLabel(w, "A backup is available in the plugin folder. Please restart X-Plane.", 0, nullptr);
    MUI_AddSpacer(w, 0);
    MUI_AddButton(w, "Ok", kTagFase2Ok, 0);
    MUI_ShowWindow(w);
}

void CreateUpdateControlFase2(int, int, int, int, const std::string& title, const std::string& line1,
                              const std::string&, const std::string&, const std::string&, const std::string&,
                              const std::string&, const std::string&, const std::string&, const std::string&,
                              const std::string&, const std::string&, const std::string&, const std::string&,
                              const std::string&, const std::string&) {
    CreateUpdateFase2Modern(title.c_str(), line1.c_str());
}

void UpdateModernActionCallback(MUI_Window* window, int, int tag) {
    if (tag == kTagUpdate) {
        updatePlugin();
    } else if (tag == kTagOk) {
        rememberWhenTicked(window);
    } else {
        return;
    }
    MUI_RequestClose(window);
    updateIsOpen = 0;
}

void UpdateModernCloseCallback(MUI_Window* window) {
    rememberWhenTicked(window);
    updateIsOpen = 0;
}

void UpdateFase2ModernActionCallback(MUI_Window* window, int, int tag) {
    if (tag != kTagFase2Ok) return;
    updateFase2IsOpen = 0;
    reduceMenu();
    // The new file takes over when the simulator loads the plugin again; until then the
    // plugin stays stopped.
    PrintInfo("updatePlugin", "stopping the plugin until the simulator is restarted");
    XPluginStop();
    MUI_RequestClose(window);
}

void UpdateFase2ModernCloseCallback(MUI_Window*) {
    updateFase2IsOpen = 0;
    reduceMenu();
    System_ResetPlugin();
}
