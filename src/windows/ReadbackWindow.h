// The Readback window: the window form of the radio box's readback buttons, with the
// pilot's two answers to an instruction that needs a readback, "Readback" (300) and
// "Say again" (301), and in developer mode "Skip this waypoint" (303). Closing it with
// its close box reopens it at once: the pilot must answer. Main thread only.
#pragma once

#include "radio/RadioState.h"
#include "ui/MuiWindow.h"

// Press the window's default button on the next frame.
extern bool readBackCustomCommand;

// Builds and shows the window; removes the action entries and their window first and
// restarts the readback time-out.
void CreateReadbackDialogModern();
// The same; the geometry is not used.
void CreateReadbackDialog(int left, int top, int right, int bottom);
// Performs the window's button with the tag.
void ReadbackModernAction(MUI_Window* window, int tag);

class DialogManager {
public:
    // The readback window was closed: no readback prompt, radio and action entry free,
    // settings written.
    void closeReadback();
};
extern DialogManager dialogMgr;
