// The target of the hand-off key: which of the frequency selector, the radio box and the
// open dialog window the key acts on.
#pragma once

// 0 none, 1 frequency selector, 2 radio box, 3 dialog window.
extern int gHandoffFocus;

// The target the hand-off key acts on now, from gHandoffFocus and what is open: the
// radio box only while it offers readback or request buttons, the frequency selector
// while it is shown, a dialog window (departure runway, arrival runway, choose runway,
// File Flight Plan) while one is open.
int ResolveHandoffFocus();
// The hand-off key now acts on the dialog window (a toolkit window was shown or clicked).
void SetHandoffFocusToMuiDialog();
// True when the hand-off key's resolved target is the open dialog window.
bool ShouldShowHandoffOnMuiDialog();
// A toolkit window closed: the hand-off key leaves the dialog, and the focus pulse
// restarts on what it acts on next.
void NotifyMuiDialogClosed();
