#include "radio/RadioState.h"

float frequencyBusyUntil = 0.0f;
int readbackWinIsOpen = 0;
float readbackOpenedAt = 0.0f;
int readbackAckCount = 0;
int readbackMessage = 0;
int dialogIsOpen = 0;
int FinestraFrequenzeAperta = 0;
bool handoffTriggeredReadback = false;
bool atcIsResponding = false;
float pilotSpeechEndTime = 0.0f;
int selectedAnimIndex = 0;
int showSkipFix = 0;
std::string actualFrequencyName;
std::vector<ComunicazioniRadio> HisotryComunicazioniRadio;

RadioBoxButton radioBoxButtons[kRadioBoxMaxButtons] = {};
int radioBoxButtonCount = 0;
int radioBoxDefaultIndex = 0;

float radioLogAutoHideCounter = 0.0f;
float radioLogAnimProgress = 1.0f;
int radioLogAnimDir = 0;
float radioLogAnimStart = 0.0f;
float radioLogAnimDuration = 1.3f;
