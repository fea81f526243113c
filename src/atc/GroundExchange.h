// What the ground exchanges (start-up, push-back, taxi) share: the phrase variant draw,
// phrases filled from a table, the pilot's talk time and the messages on the ground
// facility.
#pragma once

#include <string>

#include "radio/ATCPipeline.h"

class pilot;

// A phrase of a table: "%s" marks each argument; `order` names them, one letter per "%s",
// in the order they appear (for example "cvr": callsign, via, runway).
struct GroundPhrase {
    const char* text;
    const char* order;
};

// The arguments a phrase's letters stand for; a letter not set here is taken as empty.
struct GroundPhraseArgs {
    const char* airport = "";    // 'a'
    const char* callsign = "";   // 'c'
    const char* dayTime = "";    // 'd'
    const char* frequency = "";  // 'f'
    const char* runway = "";     // 'r'
    const char* via = "";        // 'v'
};

// The phrase with each "%s" replaced by its argument, in order.
std::string FillGroundPhrase(const GroundPhrase& phrase, const GroundPhraseArgs& args);

// A variant drawn uniformly: 0 .. standard - 1, or 0 .. withNonStandard - 1 when the
// non-standard phraseology setting is on.
int DrawPhraseVariant(int standard, int withNonStandard);

// "morning", "afternoon" or "evening" from the simulator's local time of day.
std::string GroundGreetingDayTime();

// Seconds a pilot request keeps the frequency busy: its length / 7 with speech on, else 3
// to 12 seconds drawn at random.
int PilotRequestTalkSeconds(const std::string& text);

// One ground message. `busy` 0 leaves the talk time to dispatch; `readback` is the
// expected readback, or empty.
struct GroundMessage {
    int id = 0;
    bool isPilot = false;
    std::string text;
    std::string readback;
    int busy = 0;
    bool confirm = false;
    MessageCallback onProcessed = nullptr;
    MessageCallback onSayAgain = nullptr;
};

// Fills a message from the all-zero template, on the ground facility (with its fall-back
// to tower at an airport without ground), and dispatches it with the sender's name.
void SendGroundMessage(pilot* flight, const GroundMessage& message, const char* source);

// The pilot's request in the given phrasing, with the airport, callsign, day-time word and
// departure runway filled in and the request's talk time; `answer` is ground's reply.
void SendGroundRequest(pilot* flight, int id, const GroundPhrase& phrase, MessageCallback answer, const char* source);

// A phrase whose only argument is the callsign ('c'): a controller's approval held for the
// readback (`confirm`), or the pilot's fixed readback.
struct CallsignPhraseMessage {
    int id = 0;
    bool isPilot = false;
    const char* text = "";
    bool confirm = false;
    MessageCallback onProcessed = nullptr;
    MessageCallback onSayAgain = nullptr;
};
void SendCallsignPhrase(pilot* flight, const CallsignPhraseMessage& message, const char* source);

// The pilot's say-again of a ground instruction, with the step that answers it.
void SendGroundSayAgain(pilot* flight, int id, MessageCallback answer, const char* source);
