// The Options window: every setting shown in a three-column window, built afresh from the
// settings each time it opens. A few clicks act at once (text outline, theme, the language
// model's backend and local models); "Apply" and "Save and Close" read every control back
// through the element indices remembered while building, check the numeric fields and
// write settings.ini; "Test AI ATC" sends a fixed clearance through the language model.
#pragma once

#include "ui/MuiWindow.h"

// The Options window's record.
extern MUI_Window muiOptionsWin;

// 1 while the Options window is open.
extern int optionsWinIsOpen;
// Element index of the language-model status label, negative when there is none.
extern int muiOpt_llmStatus;

// The UI monitor rows: the "Auto / Primary" box, the monitor boxes (the first monCount
// are built) and how many there are.
constexpr int kOptionsMaxMonitorRows = 8;
extern int muiOpt_uiMonitorAuto;
extern int muiOpt_monitor[kOptionsMaxMonitorRows];
extern int monCount;
// Element index of the developer-only "AutoFly enroute automatic skips" box; -1 when it
// was not built.
extern int muiOpt_autoFlyAutoSkipEnabled;

// Set by "Save and Close" once Apply succeeded; the window closes on the next frame
// (MUI_ProcessDeferredClose, windows/WindowPositions.h).
extern int optionsCloseRequested;
// Set when every open toolkit window is to be placed again on the next frame.
extern int repositionPending;

// Sets the language-model status label's text and colour.
void Options_SetLlmStatus(const char* text, const float rgb[3]);
// Highlights the local-model row with the given tag (101 upwards).
void Options_HighlightModelRow(int tag);

// Opens the Options window; the geometry arguments are not used.
void CreateOptionsWinControl(int left, int top, int right, int bottom);
void CreateOptionsWinModern();
void OptionsWinModernActionCallback(MUI_Window* window, int elementIndex, int tag);
void OptionsWinModernCloseCallback(MUI_Window* window);

// Reads every control back, checks the numeric fields and stores the settings, writing
// settings.ini. False, after a warning naming the field, when a field is refused: the
// fields are checked before any setting changes, so no setting changes and nothing is
// written.
bool OptionsWinModernApply(MUI_Window* window);
// Closes the Options window when "Save and Close" asked for it (once per request); run on
// the frame after the click by the window's own frame and by the main tick.
void Options_ServeCloseRequest();

// The language-model test's answer (null: failed), and the radio message it speaks.
void OptionsAITest_OnResult(const char* phrase, void* user);
void OptionsAITest_Speak(const char* text);

// The UI monitor's confirmation: the index a pending change returns to (-2: none pending; -1
// is Auto), whether the confirmation runs, and the simulator time it reverts at.
extern int confirmPrev;
extern int confirmOpen;
extern float confirmDeadline;
extern MUI_Window muiMonitorConfirmWin;
// Opens "Confirm UI Monitor" on the new UI monitor: "Keep" keeps the choice, "Revert", the
// close box or 10 s without an answer put previousIndex back (a change while one is
// pending keeps the first change's previous index).
void CreateMonitorConfirmDialog(int previousIndex);
void MonitorConfirmDialog_OnAction(MUI_Window* window, int elementIndex, int tag);
void MonitorConfirmDialog_OnClose(MUI_Window* window);
void MonitorConfirmDialog_OnFrame(MUI_Window* window);
void MonitorConfirmDialog_Revert();
