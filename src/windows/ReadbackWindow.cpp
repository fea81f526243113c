/*
 * Puts the pilot's readback answers in a window and turns each press into a call on the radio
 * pipeline. Presses come in through the window's action callback and end in ReadbackModernAction,
 * which also lowers the open flag that building the window raised. A per-frame callback lets a
 * command press the default button without the mouse, along that same path.
 */
#include "windows/ReadbackWindow.h"

#include "base/DeveloperMode.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "radio/RadioWindows.h"
#include "ui/Monitors.h"
#include "windows/RadioBox.h"

#include "XPLMProcessing.h"

bool readBackCustomCommand = false;
DialogManager dialogMgr;

namespace {

void onAction(MUI_Window* window, int, int tag) { ReadbackModernAction(window, tag); }

void onClose(MUI_Window*) {
    // The order matters: closeReadback sets readbackWinIsOpen to 0 and the rebuild sets it back to
    // 1.
    dialogMgr.closeReadback();
    CreateReadbackDialog(30, 100, 160, 80);
}

void onFrame(MUI_Window* window) {
    if (!readBackCustomCommand || !window->onAction) return;
    // Used when no button is marked as default.
    int tag = 300;
    for (int i = 0; i < window->elementCount; ++i) {
        const MUI_Element& e = window->elements[i];
        if (e.kind == MUI_BUTTON && e.isDefault) {
            tag = e.tag;
            break;
        }
    }
    // The flag is not cleared here; the 300 case clears it, which stops the press from repeating
    // on the next frame.
    window->onAction(window, -1, tag);
}

}  // namespace

void DialogManager::closeReadback() {
    readbackWinIsOpen = 0;
    pilotObj.isRadioBusy = 0;
    dialogIsOpen = 0;
    writeSettings();
}

void CreateReadbackDialogModern() {
    MUI_Window* w = &muiReadbackWin;
    SafeDestroyDialogControl();
    // The old window goes first, so that where the user left it is the position kept. A
    // window hidden by an answer is no longer open but still exists: it is released too.
    if (w->isOpen || w->windowId) MUI_DestroyWindow(w);
    // Copied before MUI_InitWindow sets the window up anew, then handed to MUI_PlaceSavedOr.
    const int savedValid = w->useSaved, savedLeft = w->savedLeft, savedTop = w->savedTop;
    readbackWinIsOpen = 1;
    readbackOpenedAt = XPLMGetElapsedTime();

    MUI_InitWindow(w, "Readback", 300, MUI_LAYOUT_SINGLE);
    int left = 0, top = 0, right = 0, bottom = 0;
    MUI_GetUIBounds(&left, &top, &right, &bottom);
    MUI_PlaceSavedOr(w, savedValid, savedLeft, savedTop, left + 30, bottom + 400);
    w->onAction = onAction;
    w->onClose = onClose;
    w->onFrame = onFrame;
    MUI_AddSeparator(w, "Response", 0);
    MUI_AddButton(w, "Readback", 300, 0);
    MUI_AddButton(w, "Say again", 301, 0);
    MUI_SetDefaultByTag(w, 300);
    // One build uses up the request, even when developerDEBUG is off and no button is added.
    if (showSkipFix == 1) {
        MUI_AddSpacer(w, 0);
        if (developerDEBUG) MUI_AddButton(w, "Skip this waypoint", 303, 0);
        showSkipFix = 0;
    }
    MUI_ShowWindow(w);
}

void CreateReadbackDialog(int, int, int, int) { CreateReadbackDialogModern(); }

void ReadbackModernAction(MUI_Window* window, int tag) {
    switch (tag) {
        case 300:
            pipeline.onUserConfirm();
            readBackCustomCommand = false;
            MUI_RequestClose(window);
            readbackWinIsOpen = 0;
            readbackAckCount = 0;
            handoffTriggeredReadback = false;
            break;
        // Unlike 300, this leaves readbackAckCount and handoffTriggeredReadback as they are.
        case 301:
            pipeline.onSayAgain();
            MUI_RequestClose(window);
            readbackWinIsOpen = 0;
            break;
        case 303:
            MUI_RequestClose(window);
            readbackWinIsOpen = 0;
            RadioBox_SkipFix();
            break;
        default:
            break;
    }
}
