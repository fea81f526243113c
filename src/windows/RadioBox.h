// The radio box: the strip at the bottom of the main window that shows the radio log,
// the Readback / Say again buttons of a reply awaiting readback, the request buttons of
// the action entry, the typing dots while the controller is about to answer and the
// triangle that expands the log to a scrollable view. Also the main window's click and
// wheel handlers, which serve the radio box and the frequency selector above it.
//
// Drawing works in box units: the box is drawn scaled by s = osdTextScalePercent / 100
// about its top-left corner, so one unit is s pixels. Every rectangle kept for the click
// handler is in global screen pixels (y up). Main thread only.
#pragma once

#include "XPLMDisplay.h"
#include "radio/RadioBoxMetrics.h"

// The radio log is expanded to 5/8 of the monitor height.
extern bool radioBoxExpanded;
// How far the expanded log's lines are raised, in box units; 0 = oldest entry on top.
extern float radioBoxScrollY;
// Vertical drop of the radio box and of the frequency band during the slide (pixels);
// the radio box's is 9999 while hidden.
extern float radioBoxDropY;
extern float freqBoxDropY;
// Start of the focus pulse on the radio box and on the frequency band (elapsed seconds).
extern float radioBoxPulseStart;
extern float freqBoxPulseStart;
// The radio box's and the frequency band's rectangles as last drawn; left = right = 0
// while not shown.
extern int gRadioBoxRectL, gRadioBoxRectT, gRadioBoxRectR, gRadioBoxRectB;
extern int gFreqBoxRectL, gFreqBoxRectT, gFreqBoxRectR, gFreqBoxRectB;
// The expand triangle's rectangle as last drawn.
extern int radioBoxExpandBtnLeft, radioBoxExpandBtnRight, radioBoxExpandBtnTop, radioBoxExpandBtnBottom;

int MyHandleMouseClickCallback(XPLMWindowID window, int x, int y, XPLMMouseStatus status, void* refcon);
int MainWindowWheelCallback(XPLMWindowID window, int x, int y, int wheel, int clicks, void* refcon);

// Draws the radio log's lines and buttons inside the radio box and rebuilds the buttons'
// hit rectangles.
void RadioLog_Draw();
// Draws the radio log when it holds anything; once a frame from the main tick.
void ShowDialogMessages();
// The largest scroll the expanded log allows (0 while collapsed or empty); pulls
// radioBoxScrollY into 0..that.
float RadioBox_ClampScroll();
// The user's Skip fix: offered to the automated flight first; when it does not take it,
// the navigation check moves on to the next fix and the pilot's radio is free.
void RadioBox_SkipFix();
