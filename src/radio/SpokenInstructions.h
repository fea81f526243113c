// The instructions a controller transmission holds, read in their order: each number, name,
// runway or frequency bound to the words it is said with ("expect", "climb", "contact
// tower", "hold short", "via"...), and the instructions said without one ("cleared for
// takeoff", "report ready"). Two wordings give the same controller instruction only when
// they read the same; politeness, the callsign and filler words are left out.
//
// Every word is accounted for: a filler word is dropped, a known instruction word becomes
// its canonical form (synonyms share one), and any other word stays as it is written, so a
// word the reader does not know must appear in the other wording at the same place.
#pragma once

#include <string>
#include <vector>

struct SpokenInstruction {
    std::vector<std::string> words;  // canonical, sorted: known ones in capitals, others as written
    std::string value;               // the number, name, runway or frequency; empty: none
};

// The instructions of text, the callsign (when not empty) and its '@' markers left out.
std::vector<SpokenInstruction> ReadSpokenInstructions(const std::string& text, const std::string& callsign);

// Why phrase does not give controller's instructions, in the same order with the same values
// bound to them; empty when it does. A level may be said "maintain" where the controller said
// "climb and maintain" (or "descend and maintain"), and "climb" or "maintain" where the
// controller gave the initial altitude; nothing else may change.
std::string SpokenInstructionsDiffer(const std::string& controller, const std::string& phrase,
                                     const std::string& callsign);

// One instruction as a short text for the log: its words, then its value.
std::string DescribeSpokenInstruction(const SpokenInstruction& instruction);
