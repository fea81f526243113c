// The two hand-off keys: "Vorlane/handoff" presses the obvious next step (the highlighted
// choice of the dialog that waits, the frequency selector's highlighted button, or tuning
// COM1 to where ATC sent the flight), "Vorlane/handoff_switch" moves the highlight to the
// next choice. Both act once per press (the command handlers apply the rule) and do
// nothing while the simulator is paused. Main thread only.
#pragma once

// One accepted hand-off press.
void Handoff_Press();
// One hand-off switch press.
void Handoff_Switch();

// Presses closer than this to the last accepted one are ignored (seconds).
constexpr float kHandoffDebounceSeconds = 0.5f;
// Forgets the last accepted press (a new load of the plugin starts with none).
void Handoff_ResetDebounce();
