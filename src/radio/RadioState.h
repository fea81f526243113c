// The radio globals shared by the play-out, the radio log and the radio box: the speech
// window, the readback wait, the tuned facility and the radio log's slide-in state.
// Main thread only.
#pragma once

// End of the current transmission's speech window (simulator seconds); 0 = free.
extern float frequencyBusyUntil;
// A pilot transmission has played and the controller's answer is awaited (typing dots).
extern bool atcIsResponding;
// End of the pilot's own speech; the typing dots start there.
extern float pilotSpeechEndTime;
