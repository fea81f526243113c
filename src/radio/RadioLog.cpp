#include "radio/RadioLog.h"

#include "base/CheckedNumbers.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "radio/RadioBoxMetrics.h"
#include "radio/RadioState.h"
#include "radio/RadioWindows.h"
#include "ui/Monitors.h"
#include "ui/Theme.h"

#include "XPLMGraphics.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

std::deque<DialogueEntry> outputDialogues;

namespace {

// Characters per line for the UI width in pixels.
int wrapWidth() {
    int left = 0, top = 0, right = 0, bottom = 0;
    MUI_GetUIBounds(&left, &top, &right, &bottom);
    const int width = right - left;
    if (width <= 389) return 50;
    if (width >= 2847) return 400;
    return (width - 40) / 7;
}

// "HH:MM:SS " of the simulator's local time of day, or of the computer's clock.
std::string timeStamp() {
    int h = 0, m = 0, s = 0;
    if (simTimeStampMessages) {
        const int secs = CheckedInt(DataRefs_ReadFloat(oraSimulata));
        h = secs / 3600;
        m = (secs / 60) % 60;
        s = secs % 60;
    } else {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        h = local.tm_hour;
        m = local.tm_min;
        s = local.tm_sec;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d ", h, m, s);
    return buf;
}

float textWidth(const std::string& text) {
    return XPLMMeasureString(xplmFont_Proportional, text.c_str(), static_cast<int>(text.size()));
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

DialogueEntry plainEntry(const std::string& line, float now) {
    DialogueEntry e{};
    e.r = themeAccent[0];
    e.g = themeAccent[1];
    e.b = themeAccent[2];
    e.timeAdded = now;
    e.text = line;
    return e;
}

bool keptLast(const DialogueEntry& e) { return e.isActionEntry || e.hasReadbackButtons; }

void eraseActionEntries(const char* caller) {
    const size_t before = outputDialogues.size();
    outputDialogues.erase(std::remove_if(outputDialogues.begin(), outputDialogues.end(),
                                         [](const DialogueEntry& e) { return e.isActionEntry; }),
                          outputDialogues.end());
    const int erased = static_cast<int>(before - outputDialogues.size());
    const int rectsBefore = radioBoxButtonCount;
    int kept = 0;
    for (int i = 0; i < radioBoxButtonCount; ++i)
        if (radioBoxButtons[i].tag < 400) radioBoxButtons[kept++] = radioBoxButtons[i];
    radioBoxButtonCount = kept;
    if (developerDEBUG && (erased > 0 || kept != rectsBefore)) {
        LogRaw("Vorlane:%s \u2014 erased %d entries, hitRects %d\u2192%d\n", caller, erased, rectsBefore, kept);
    }
}

}  // namespace

void AddToDialogArray(std::string text, const char* speaker) {
    const float now = XPLMGetElapsedTime();
    const std::vector<std::string> words = splitWords(text);
    const size_t width = static_cast<size_t>(wrapWidth());
    const std::string prefix = speaker && speaker[0] ? std::string(speaker) + ": " : std::string();
    const std::string stamp = timeStamp();

    // The first line always starts with the stamp, the speaker and the first word, even
    // when that word alone is wider than a line: a label is never lost to an empty line.
    // Besides the count of characters, a line is closed before its drawn text would pass
    // the radio box's room at the current text scale, so no line runs off the screen.
    const float lineRoom = RadioBox_TextRoom();
    std::vector<std::string> lines;
    std::vector<std::string> current;  // the words of the line being built
    size_t counted = 0;
    const auto render = [&](const std::vector<std::string>& lineWords, bool first) {
        std::string line = stamp + (first ? prefix : std::string());
        for (size_t i = 0; i < lineWords.size(); ++i) line += (i ? " " : "") + lineWords[i];
        return line;
    };
    for (const std::string& word : words) {
        if (lines.empty() && current.empty()) {
            current.push_back(word);
            counted = word.size() + 1;
            continue;
        }
        counted += word.size();
        std::vector<std::string> longer = current;
        longer.push_back(word);
        if (counted > width || textWidth(render(longer, lines.empty())) > lineRoom) {
            lines.push_back(render(current, lines.empty()));
            current = {word};
            counted = word.size();
        } else {
            current = std::move(longer);
            counted += 1;
        }
    }
    // The last line leaves room after it for the Readback / Say again buttons the
    // transmission may carry: its last words go to a line of their own when they would
    // push the buttons off the screen.
    if (!current.empty()) {
        std::vector<std::string> tail;
        const float answer = RadioBox_AnswerButtonsWidth();
        while (current.size() > 1 && textWidth(render(current, lines.empty())) + answer > lineRoom) {
            tail.insert(tail.begin(), current.back());
            current.pop_back();
        }
        lines.push_back(render(current, lines.empty()));
        if (!tail.empty()) lines.push_back(render(tail, false));
    }

    std::vector<DialogueEntry> added;
    for (const std::string& line : lines) added.push_back(plainEntry(line, now));
    if (!prefix.empty() && !added.empty()) added.front().prefLen = static_cast<int>(prefix.size() + stamp.size());

    std::vector<DialogueEntry> kept;
    for (auto it = outputDialogues.begin(); it != outputDialogues.end();) {
        if (keptLast(*it)) {
            kept.push_back(*it);
            it = outputDialogues.erase(it);
        } else {
            ++it;
        }
    }
    while (outputDialogues.size() + kept.size() + added.size() > kRadioLogMaxEntries && !outputDialogues.empty())
        outputDialogues.pop_front();
    const size_t room = kRadioLogMaxEntries > kept.size() + outputDialogues.size()
                            ? kRadioLogMaxEntries - kept.size() - outputDialogues.size()
                            : 0;
    const size_t drop = added.size() > room ? added.size() - room : 0;
    outputDialogues.insert(outputDialogues.end(), added.begin() + static_cast<long>(drop), added.end());
    outputDialogues.insert(outputDialogues.end(), kept.begin(), kept.end());

    radioLogAutoHideCounter = now;
    if (radioLogAnimProgress < 1.0f) {
        radioLogAnimDir = 1;
        radioLogAnimStart = now;
    }
}

void RadioBox_EraseActionEntries() { eraseActionEntries("RadioBox_EraseActionEntries"); }

void SafeDestroyDialogControl() {
    if (developerDEBUG && dialogIsOpen) {
        LogRaw("Vorlane:SafeDestroyDialogControl \u2014 muiOpen=%d dialogIsOpen=%d\n", 0, dialogIsOpen);
    }
    RadioBox_DestroyDialogControlWindow();
    eraseActionEntries("RadioBox_EraseActionEntries");
    dialogIsOpen = 0;
}

bool RadioLog_HasMessages() { return !outputDialogues.empty(); }

void RadioLog_ClearReadbackButtons(bool resetDefault) {
    for (DialogueEntry& e : outputDialogues) e.hasReadbackButtons = e.hasSkipFixButton = false;
    radioBoxButtonCount = 0;
    readbackWinIsOpen = 0;
    readbackOpenedAt = 0.0f;
    readbackMessage = 0;
    if (resetDefault) radioBoxDefaultIndex = 0;
}

void ApplyTheme(int id) {
    Theme_SetAccent(id);
    for (DialogueEntry& e : outputDialogues) {
        e.r = themeAccent[0];
        e.g = themeAccent[1];
        e.b = themeAccent[2];
    }
}
