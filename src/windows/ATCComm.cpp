/*
 * Runs a single panel that shows a controller message, a readback or a question. Each Show method
 * for these starts a fresh window through begin, adds its elements, stores the mode and the
 * caller's callback, and shows the window. A button press comes back through actionCallback to
 * OnAction, which runs the stored callback and then Close. Messages and readbacks also start a
 * readback in atcFlow, which Close and OnClose reset; a question starts none.
 */
#include "windows/ATCComm.h"

#include "atc/ATCFlowState.h"
#include "base/Log.h"

#include <algorithm>
#include <cstring>

ATCComm atcComm;

namespace {

void actionCallback(MUI_Window*, int, int tag) { atcComm.OnAction(tag); }
void closeCallback(MUI_Window*) { atcComm.OnClose(); }

const char* orEmpty(const char* text) { return text ? text : ""; }

}  // namespace

void ATCComm::Init() {
    // A second call changes nothing, so an open panel's window record is not wiped; Destroy clears
    // the flag and lets Init run again.
    if (initialised) return;
    initialised = true;
    mode = kClosed;
    std::memset(static_cast<void*>(&window), 0, sizeof window);
    LogRaw("Vorlane [ATCComm] Initialized\n");
}

void ATCComm::Destroy() {
    if (window.windowId) MUI_DestroyWindow(&window);
    initialised = false;
    mode = kClosed;
    LogRaw("Vorlane [ATCComm] Destroyed\n");
}

void ATCComm::begin(const char* title, int width) {
    if (window.windowId) MUI_DestroyWindow(&window);
    // The remembered position is read before MUI_InitWindow sets up the record anew and is written
    // back afterwards, so the next message appears where the user left the panel.
    const int useSaved = window.useSaved, left = window.savedLeft, top = window.savedTop;
    MUI_InitWindow(&window, orEmpty(title), width, MUI_LAYOUT_SINGLE);
    window.useSaved = useSaved;
    window.savedLeft = left;
    window.savedTop = top;
    window.onAction = actionCallback;
    window.onClose = closeCallback;
}

void ATCComm::ShowMessage(const char* title, const char* text, const char* buttonLabel, int id,
                          std::function<void()> confirm) {
    begin(title, 420);
    MUI_AddSeparator(&window, "ATC", 0);
    MUI_AddLabel(&window, orEmpty(text), 0, nullptr);
    MUI_AddSpacer(&window, 0);
    MUI_AddButton(&window, orEmpty(buttonLabel), kConfirmTag, 0);
    // The mode and callbacks are stored after begin, so that a close callback run while the old
    // window is destroyed could not reset the new message's state.
    mode = kMessage;
    messageId = id;
    onConfirm = std::move(confirm);
    onChoice = nullptr;
    choices.clear();
    atcFlow.StartReadback(id);
    LogRaw("Vorlane [ATCComm] ShowMessage: '%s' msg=%d\n", orEmpty(title), id);
    Show();
}

void ATCComm::ShowReadback(const char* title, const char* controllerText, const char* readbackText, int id,
                           std::function<void()> confirm) {
    begin(title, 500);
    MUI_AddSeparator(&window, "ATC", 0);
    MUI_AddLabel(&window, orEmpty(controllerText), 0, nullptr);
    MUI_AddSpacer(&window, 0);
    MUI_AddSeparator(&window, "Readback", 0);
    MUI_AddLabel(&window, orEmpty(readbackText), 0, nullptr);
    MUI_AddSpacer(&window, 0);
    MUI_AddButton(&window, "Confirm Readback", kConfirmTag, 0);
    mode = kReadback;
    messageId = id;
    onConfirm = std::move(confirm);
    onChoice = nullptr;
    choices.clear();
    atcFlow.StartReadback(id);
    LogRaw("Vorlane [ATCComm] ShowReadback: '%s' msg=%d\n", orEmpty(title), id);
    Show();
}

void ATCComm::ShowChoice(const char* title, const char* text, const std::vector<CommChoice>& offered,
                         std::function<void(int)> choose) {
    begin(title, 420);
    MUI_AddSeparator(&window, "ATC", 0);
    MUI_AddLabel(&window, orEmpty(text), 0, nullptr);
    MUI_AddSpacer(&window, 0);
    // Answers beyond the fourth are dropped: of six offered, the first four get the tags 9910 to
    // 9913.
    choices.assign(offered.begin(), offered.begin() + std::min<size_t>(offered.size(), kMaxChoices));
    for (size_t i = 0; i < choices.size(); ++i)
        MUI_AddButton(&window, choices[i].label.c_str(), kFirstChoiceTag + static_cast<int>(i), 0);
    mode = kChoice;
    onChoice = std::move(choose);
    onConfirm = nullptr;
    LogRaw("Vorlane [ATCComm] ShowChoice: '%s' (%d options)\n", orEmpty(title), static_cast<int>(choices.size()));
    Show();
}

void ATCComm::OnAction(int tag) {
    if (tag == kConfirmTag) {
        Confirm();
        return;
    }
    const int index = tag - kFirstChoiceTag;
    // With two answers on show, tag 9912 gives index 2 and is ignored, as is a tag outside the
    // range of four.
    if (index < 0 || index >= kMaxChoices || static_cast<size_t>(index) >= choices.size()) return;
    // The caller gets the answer's own tag, not its position.
    const int chosen = choices[static_cast<size_t>(index)].tag;
    LogRaw("Vorlane [ATCComm] Choice selected: idx=%d tag=%d\n", index, chosen);
    // Close clears the callback: keep it for the call.
    const std::function<void(int)> choose = onChoice;
    if (choose) choose(chosen);
    Close();
}

void ATCComm::Confirm() {
    // Once the panel is closed a late confirmation does nothing, so the callback is not run for
    // it.
    if (mode == kClosed) return;
    LogRaw("Vorlane [ATCComm] Confirm: mode=%d msg=%d\n", mode, messageId);
    if (mode == kChoice) {
        const std::function<void(int)> choose = onChoice;
        if (choose) choose(defaultChoiceTag);
    } else {
        const std::function<void()> confirm = onConfirm;
        if (confirm) confirm();
    }
    Close();
}

void ATCComm::Close() {
    if (window.windowId) MUI_RequestClose(&window);
    mode = kClosed;
    messageId = 0;
    onConfirm = nullptr;
    onChoice = nullptr;
    choices.clear();
    atcFlow.ResetReadback();
}

void ATCComm::OnClose() {
    mode = kClosed;
    messageId = 0;
    atcFlow.ResetReadback();
}

// Both must hold: the mode tells that a message is active, isOpen that its window is still up.
bool ATCComm::IsOpen() const { return mode != kClosed && window.isOpen; }

void ATCComm::Show() { MUI_ShowWindow(&window); }
