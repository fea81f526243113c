// The developer's pilot checklist panel: while the automated flight flies the aircraft, a
// window at the top right of the screen lists a fixed checklist of 60 items and ticks off
// those whose condition it reads from the simulator and the flight object. It never acts
// on the aircraft; clicks into it do nothing. Main thread only.
#pragma once

#include <string>

constexpr int kChecklistRows = 60;

struct ChecklistRow {
    const char* label;
    bool autopilot;    // true: an "[AP]" row, false: a "[REAL]" one
    int state;         // 0 pending, 1 passed
    std::string note;  // what showed the row passed; empty while pending
};

// At plugin start: creates the window hidden (480 x 700, 20 px from the right and 100 px
// below the top of the screen; on a screen too low for that, down to 10 px above its foot,
// the wheel scrolling the rows) and registers its loop, first called after 2 s and then
// every 0.5 s, which shows and updates the window while the automated flight is on and
// hides it otherwise.
void ChecklistDialog_Init();
// Every row pending with an empty note; the automated flight's toggle calls it when it
// engages.
void ChecklistDialog_Reset();
// At plugin stop: destroys the window and unregisters the loop.
void ChecklistDialog_Shutdown();

// The loop's work once: show or hide the window and, while the automated flight is on,
// evaluate the rows. Returns the delay to the next call.
float ChecklistDialog_Update();
// Runs the checks once against the simulator and the flight object.
void ChecklistDialog_Evaluate();
const ChecklistRow& ChecklistDialog_Row(int index);
// The window's rectangle; false while there is none.
bool ChecklistDialog_Window(int* left, int* top, int* right, int* bottom);
bool ChecklistDialog_IsVisible();
