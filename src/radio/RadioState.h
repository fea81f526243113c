// The radio globals shared by the play-out, the radio log and the radio box: the speech
// window, the readback wait, the tuned facility and the radio log's slide-in state.
// Main thread only.
#pragma once

#include <string>
#include <vector>

// End of the current transmission's speech window (simulator seconds); 0 = free.
extern float frequencyBusyUntil;
// 1 while a readback is awaited (the readback buttons are shown).
extern int readbackWinIsOpen;
// Start of the readback wait; 0 = timer stopped.
extern float readbackOpenedAt;
// Readback time-outs already issued for the held message.
extern int readbackAckCount;
// id of the message awaiting readback; 0 = none.
extern int readbackMessage;
// 1 while the radio box's action entry is shown.
extern int dialogIsOpen;
// 1 while the frequency selector (windows/FrequencySelector.h) is shown.
extern int FinestraFrequenzeAperta;
// The last readback came from the hand-off key (shown on the developer overlay only).
extern bool handoffTriggeredReadback;
// A pilot transmission has played and the controller's answer is awaited (typing dots).
extern bool atcIsResponding;
// End of the pilot's own speech; the typing dots start there.
extern float pilotSpeechEndTime;
// Style of the typing-dots animation.
extern int selectedAnimIndex;
// 1 when the readback buttons carry the Skip fix button too (set by vectoring calls).
extern int showSkipFix;
// Facility of the tuned COM1 frequency: "DELIVERY", "GROUND", "TOWER", "APPROACH",
// "CENTER", "ATIS", "DEPARTURE" or "NONE".
extern std::string actualFrequencyName;

// The display texts of the last 31 spoken transmissions, oldest first.
struct ComunicazioniRadio {
    std::string text;
};
extern std::vector<ComunicazioniRadio> HisotryComunicazioniRadio;

// Hit rectangles of the radio box's buttons drawn in the last frame.
struct RadioBoxButton {
    int left, top, right, bottom;
    int tag;
};
constexpr int kRadioBoxMaxButtons = 12;
extern RadioBoxButton radioBoxButtons[kRadioBoxMaxButtons];
extern int radioBoxButtonCount;
extern int radioBoxDefaultIndex;

// Slide-in state of the radio log: last activity (auto-hide clock), 0 hidden .. 1 shown,
// direction (1 in, -1 out, 0 at rest), start and length of the slide.
extern float radioLogAutoHideCounter;
extern float radioLogAnimProgress;
extern int radioLogAnimDir;
extern float radioLogAnimStart;
extern float radioLogAnimDuration;
