// Small pieces the runway exchanges (crossing, take-off, tower hand-off, the rebukes'
// answers) share: the phrase draw, the talk time, the facility of a ground call and the
// pilot's and the controller's message records.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/FixedText.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "radio/ATCPipeline.h"

namespace runwayradio {

// A phrase variant: random(standard), or random(nonStandard) with non-standard phraseology.
inline int Draw(int standard, int nonStandard) {
    return Random_Draw() % (allowNonStandardPhraseology ? nonStandard : standard);
}

// A phrase variant that names two things (callsign and runway, callsign and frequency):
// the format takes them in the order given, or the other way round when swapped.
struct Phrase2 {
    const char* format;
    bool swapped;
};
// Writes one variant drawn with Draw(standard, nonStandard) from the table.
template <std::size_t N>
void WordPhrase(char (&out)[N], const Phrase2* table, int standard, int nonStandard, const char* first,
                const char* second) {
    const Phrase2& p = table[Draw(standard, nonStandard)];
    std::snprintf(out, N, p.format, p.swapped ? second : first, p.swapped ? first : second);
}

// Busy seconds of a text: its length / 7 with speech on, else the given seconds.
inline int TalkSeconds(const char* text, int withoutSpeech) {
    return isSpeechActivated ? static_cast<int>(std::strlen(text)) / 7 : withoutSpeech;
}

// Whether COM1, on a tower's frequency, stands for ground there: ground shares the tower's
// frequency and the flight is at a step where ground works it (taxiing out, or off the
// runway after landing).
inline bool TunedTowerStandsForGround(const pilot* flight) {
    const double tuned = flight->actualFrequency;
    return flight->actualFrequencyName == "GROUND" && tuned != 0.0 &&
           (tuned == flight->departureAirport.groundFrequency || tuned == flight->arrivalAirport.groundFrequency);
}

// TOWER when COM1 is on the departure airport's tower frequency and the tower works the
// flight there, else GROUND.
inline FrequencyFilterType GroundOrTower(const pilot* flight) {
    const double tower = flight->departureAirport.towerFrequency;
    return tower > 0.0 && flight->actualFrequency == tower && !TunedTowerStandsForGround(flight)
               ? FrequencyFilterType::TOWER
               : FrequencyFilterType::GROUND;
}

// A message record on a facility with its text (cut to fit).
inline messaggio Message(int id, const char* text, FrequencyFilterType facility, bool isPilot) {
    messaggio m = kEmptyMessage;
    m.id = id;
    CopyText(m.text, text);
    SetFrequencyFilter(m.frequencyFilter, facility);
    m.isPilot = isPilot;
    return m;
}

// A controller message held for the pilot's readback.
inline messaggio HeldMessage(int id, const char* text, const char* readback, FrequencyFilterType facility,
                             MessageCallback onReadback, MessageCallback onSayAgain) {
    messaggio m = Message(id, text, facility, false);
    if (readback) CopyText(m.response, readback);
    m.confirm = true;
    m.onProcessed = onReadback;
    m.onSayAgain = onSayAgain;
    return m;
}

// The pilot reads back what the user confirmed (the global response).
inline messaggio ReadbackMessage(int id, FrequencyFilterType facility, int withoutSpeech) {
    messaggio m = Message(id, response, facility, true);
    m.busy = TalkSeconds(m.text, withoutSpeech);
    return m;
}

// The airport name a ground call starts with: the arrival's once the landing hand-off
// was given, else the departure's.
inline const char* GroundAirportName(const pilot* flight) {
    return flight->HandoffTorreComunicato ? flight->arrFullName.c_str() : flight->depFullName;
}

}  // namespace runwayradio
