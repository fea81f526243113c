// The frequency selector: a band above the radio box, in the main window, that lists the
// current airport's frequencies as buttons, on one line where they fit and on further
// rows where they do not (a narrow monitor, a large text scale); a click tunes COM1 (the
// main window's click handler does it). Its shown flag (FinestraFrequenzeAperta) is in
// radio/RadioState.h, the frequency services the exchanges use in radio/Frequencies.h.
// Main thread only.
#pragma once

// Button types of the selector.
constexpr int kFreqTower = 800;
constexpr int kFreqGround = 801;
constexpr int kFreqDelivery = 802;
constexpr int kFreqAtis = 803;
constexpr int kFreqApproach = 804;
constexpr int kFreqDeparture = 805;  // understood by the click handler, never drawn
constexpr int kFreqCenter = 806;
constexpr int kFreqClose = 820;

// Hit rectangles of the selector's buttons drawn in the last frame (global pixels, y up).
struct FreqBoxButton {
    int left, top, right, bottom;
    int type;
};
constexpr int kFreqBoxMaxButtons = 20;
extern FreqBoxButton freqBoxButtons[kFreqBoxMaxButtons];
extern int freqBoxButtonCount;
// The highlighted button the hand-off key presses, and the number of facility buttons
// (the close mark not counted) the hand-off switch cycles through.
extern int freqBoxDefaultIndex;
extern int freqBoxCycleCount;
// The selector was open on the last frame, and when its slide began (elapsed seconds).
extern bool freqBoxWasOpen;
extern float freqBoxAnimStart;

// The height of the selector's band in box units at the current text scale and UI width:
// 30 for one row, 20 more for each further row; 0 while the selector is closed.
float FrequencyBox_BandUnits();

// Draws the selector's title and buttons scaled by `scale` about (left, top), shifted
// down by `shift` pixels, and rebuilds freqBoxButtons; `uiLeftEdge` is the UI's left
// edge. Only clears freqBoxWasOpen while the selector is closed.
void ShowFrequencyBox(float scale, int left, int top, int shift, int uiLeftEdge);

// Once a frame before the strip is drawn: the selector's slide starts on the frame it is
// found open, and a closed selector forgets that it was open, so every opening slides.
void FrequencyBox_TrackOpening(float now);

// The frequency of the selector's button type at the current airport (the departure
// airport in the Departure phase, else the arrival airport; the Center for 806); 0 when
// it has none.
double FrequencyBox_FrequencyOf(int type);
