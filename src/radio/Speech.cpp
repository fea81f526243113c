// Speech output is not built yet: the set-up entry points do nothing and report failure,
// and every transmission is spoken with the simulator's own speech.
#include "radio/Speech.h"

#include "XPLMUtilities.h"

int azureReturnCode = 0;
char voceRandomAttuale[32] = {};

void init_sound() {}

bool getAzureToken() { return false; }

void CambiaVoceRandom() {}

void SpeakWithRadioStatic(const char* text, float) {
    if (text && text[0]) XPLMSpeakString(text);
}

// No cloud request is made: the simulator speaks the text, and no HTTP status is reported.
int azureTTS(const std::string& text, const std::string&, bool play) {
    if (play) SpeakWithRadioStatic(text.c_str(), 0.0f);
    return 0;
}

// No player of our own exists yet: nothing to switch or release.
void VoiceAudio_ApplySpeechToggle(bool) {}
void Speech_Shutdown() {}
