// Speech output: OpenAL set-up, the cloud speech-service token and the ATC voice choice.
#pragma once

#include <string>

// Creates an OpenAL device and context when no context is current.
void init_sound();
// Blocking request for a speech-service access token; true when one was stored.
bool getAzureToken();
// Picks a random ATC voice other than the last one chosen.
void CambiaVoceRandom();

// Result of the last token request at start-up.
extern int azureReturnCode;

// The current controller voice.
extern char voceRandomAttuale[32];

// Speaks a text with the simulator's own speech; seconds is the transmission's length.
void SpeakWithRadioStatic(const char* text, float seconds);
// Synthesises and, with play, plays a text in a cloud voice; the HTTP status, 0 when no
// request could be made.
int azureTTS(const std::string& text, const std::string& voice, bool play);

// Sets the simulator's speech switch; switching off also silences the plugin's speech.
void VoiceAudio_ApplySpeechToggle(bool on);
// At plugin stop: releases the speech and radio-static players.
void Speech_Shutdown();
