// The radio log: the lines the radio box shows. Every transmission played on the tuned
// frequency is word-wrapped to the box width, stamped with the time and appended; the
// entries that carry buttons (the action entry with the pilot's requests, the line with
// the Readback / Say again buttons) always stand after the plain lines. At most 200
// entries are kept. Main thread only.
#pragma once

#include <deque>
#include <string>

struct DialogueButton {
    char label[64];
    int tag;
};

// How the radio box last laid a line out (windows/RadioBox.cpp): its text as it fits, the
// label part and the widths, kept while the line's text, its label length, its room and
// the font stay the same, so a frame draws the line without measuring or copying it.
struct DialogueLineLayout {
    bool valid = false;
    std::string text;   // the entry's text it was made for
    int prefLen = 0;    // the entry's label length then
    float room = 0.0f;  // the room the line had
    int fontKey = 0;    // the proportional font's dimensions then
    std::string shown;  // the text as drawn: whole, or shortened with ".."
    std::string head;   // its label part (time stamp and speaker), drawn in the entry's colour
    float headWidth = 0.0f, restWidth = 0.0f;
};

// One radio-log line or action entry. Plain record: writers zero-fill what they do not set.
struct DialogueEntry {
    float r, g, b;     // text colour, the theme accent when added
    int prefLen;       // leading characters of text forming the time stamp and speaker label
    float timeAdded;   // simulator elapsed seconds
    std::string text;  // one wrapped line
    bool hasReadbackButtons;
    bool hasSkipFixButton;
    bool isActionEntry;
    DialogueButton buttons[8];
    int buttonCount;
    mutable DialogueLineLayout layout;  // the radio box's cache; no writer sets it
};

constexpr size_t kRadioLogMaxEntries = 200;

// The radio log, oldest first.
extern std::deque<DialogueEntry> outputDialogues;

// Appends one transmission: split into words at blanks, wrapped to the UI width (by a
// count of characters, and before the drawn text would pass the radio box's room at the
// current text scale; the last line keeps room for the Readback / Say again buttons),
// each line stamped with the time, the first carrying "<speaker>: " when a speaker is given.
// Button entries stay last; the oldest plain lines go when the log would exceed 200.
// Restarts the auto-hide clock and slides a hidden log back in.
void AddToDialogArray(std::string text, const char* speaker);

// Erases every action entry and drops the hit rectangles of the action buttons (tags 400
// and above), keeping the others in their order.
void RadioBox_EraseActionEntries();
// Closes the ATC request dialog: its window, its action entries and dialogIsOpen.
void SafeDestroyDialogControl();
bool RadioLog_HasMessages();
// Takes the readback and skip-fix buttons off every entry and ends the readback wait.
void RadioLog_ClearReadbackButtons(bool resetDefault);
// The colour theme applied everywhere: the accent colour (Theme_SetAccent, ui/Theme.h) and
// every radio-log entry, which takes the new colour.
void ApplyTheme(int themeId);
