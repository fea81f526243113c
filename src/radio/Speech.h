// Speech output: the simulator's speech, the cloud speech service (token and synthesis,
// played through OpenAL), the speech on/off toggle and the choice of the controller's voice.
// Main thread only.
#pragma once

#include <string>

// ---- state ---------------------------------------------------------------------------

// HTTP status of the last synthesis, or the result of a token renewal (1 obtained, 0 not).
extern int azureReturnCode;
// The current controller voice.
extern char voceRandomAttuale[32];
// The speech-service access token (at most 2047 characters) and when it was last obtained
// or last used successfully (simulator elapsed seconds).
extern char azureToken[2048];
extern float lastAzureTokenUpdateTime;

// Voice of the pilot's own transmissions in the cloud voice.
constexpr const char* kPilotCloudVoice = "en-GB-RyanNeural";
// The synthesis reply, overwritten by every synthesis, in the plugin's folder.
constexpr const char* kSpeechTempFileName = "Vorlane_temp.wav";

// ---- entry points ----------------------------------------------------------------------

// Opens the plugin's own OpenAL device and context at start-up, unless it has them already.
// Whatever context was current before stays current (it may be the simulator's or another
// plugin's); the plugin's is made current only around its own calls.
void init_sound();
// Blocking request for an access token. True when one was stored; a refused key (HTTP 401)
// switches cloud speech off until the settings are read again.
bool getAzureToken();
// Synthesises text in voice and, with play, plays it through OpenAL. Blocks for at most
// the request time limit per attempt; an expired token is renewed once and the request
// repeated once. Returns the final HTTP status, 0 when no request could be made.
int azureTTS(const std::string& text, const std::string& voice, bool play);
// Speaks text with the simulator's speech; seconds is the transmission's length (used only
// by the radio-static bed, which is switched off in this build).
void SpeakWithRadioStatic(const char* text, float seconds);
// Sets the simulator's speech switch. Switching off also stops the plugin's speech and
// static, pulls the current speech window back to now and clears atcIsResponding.
void VoiceAudio_ApplySpeechToggle(bool on);
// Picks the controller's voice from vociRandom into voceRandomAttuale.
void CambiaVoceRandom();
// Kept for the ATC exchanges that call them; they do nothing.
void updateVoiceRegistry(const char* a, const char* b, const char* c, const char* d);
void resetVoiceToPilot();

// Speaks one radio transmission that the play-out has decided to voice: with cloud speech
// on (azureTtsOn), azureReturnCode = azureTTS(text, voice, true); otherwise a non-empty
// text goes to SpeakWithRadioStatic with the transmission's length. The caller has checked
// isSpeechActivated and disableVoiceOnReadBack and picked the voice (kPilotCloudVoice for
// the pilot, voceRandomAttuale for a controller).
void Speech_SpeakTransmission(const std::string& text, const char* voice, float seconds);

// At plugin stop: releases the speech and radio-static players and the OpenAL context
// init_sound created.
void Speech_Shutdown();
