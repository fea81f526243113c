// Speech output: the simulator's speech, the cloud speech service (token and synthesis,
// played through OpenAL), the speech on/off toggle and the choice of the controller's voice.
//
// The functions below are for the main thread. The cloud service's requests never run on
// it: they go to the speech worker (base/BackgroundJobs.h), at most one token request and
// one keep-alive at a time, and their results come back when the plugin's flight loop
// drains the workers. A transmission handed over keeps the frequency busy until its sound
// starts (Speech_HoldFrequency): its speech window then runs from that moment, so the next
// message, the readback buttons and the readback wait follow the sound as they would with
// an instant answer. A transmission whose request fails leaves the window it was given at
// hand-off, and its message unspoken.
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
// Hands a request for an access token to the speech worker, unless one is in flight
// already (false then). When it is answered: a token obtained is stored with its time;
// a refused key (HTTP 401) switches cloud speech off until the settings are read again;
// with setReturnCode, azureReturnCode becomes 1 (obtained) or 0.
bool Speech_RequestToken(bool setReturnCode);
// The token keep-alive of the navigation check: with cloud speech on, when more than
// kSpeechTokenKeepAliveSeconds have passed since the token was last obtained or used, a
// short synthesis without playback; a 401 then asks for a new token. One keep-alive at a
// time; after one that failed the next waits, 5 s at first and twice as long after each
// further failure, at most 320 s; a success ends the wait.
void Speech_KeepTokenAlive(float now);
constexpr float kSpeechTokenKeepAliveSeconds = 600.0f - 200.0f;

// The same requests, waiting for their answers: for tests and tools, never from a frame.
// getAzureToken: true when a token was stored. azureTTS: synthesises text in voice and,
// with play, plays it; an expired token is renewed once and the request repeated once.
// Returns the final HTTP status, 0 when no request could be made.
bool getAzureToken();
int azureTTS(const std::string& text, const std::string& voice, bool play);
// Waits until every speech request handed over has been answered and its result applied
// (tests and tools only). False when limitMs passed first.
bool Speech_FinishRequests(long limitMs = 120000);
// Waits until every speech request handed over has its answer, leaving the answers for the
// next frame to apply as the simulator's frames would (tests and tools only). False when
// limitMs passed first.
bool Speech_WaitForAnswers(long limitMs = 120000);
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
// on (azureTtsOn), hands the synthesis to the speech worker, and when it is answered
// azureReturnCode = its HTTP status and the sound plays; otherwise a non-empty text goes
// to SpeakWithRadioStatic with the transmission's length at once. The caller has checked
// isSpeechActivated and disableVoiceOnReadBack, picked the voice (kPilotCloudVoice for the
// pilot, voceRandomAttuale for a controller) and opened the speech window of seconds.
void Speech_SpeakTransmission(const std::string& text, const char* voice, float seconds);
// True while a transmission handed over has neither started its sound nor failed, and
// still holds the frequency (nothing released it meanwhile).
bool Speech_TransmissionPending();
// Once a frame, after the workers are drained: keeps the speech window of a pending
// transmission at least its length ahead of now (and the pilot's speech end with it).
void Speech_HoldFrequency();
// The sounds of transmissions handed over so far are not played when they come (a reset).
void Speech_DropPendingTransmissions();

// At plugin stop: stops the speech worker (a request in flight is abandoned), releases the
// speech and radio-static players and the OpenAL context init_sound created.
void Speech_Shutdown();
