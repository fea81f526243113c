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
// Draws the radio log when it holds anything; once a frame from the main tick.
void ShowDialogMessages();
