// The ATC comm panel: a small toolkit window that shows one controller message with a
// confirm button, a controller message with the expected readback, or a question with up
// to four answers, and tells the flow state while a readback is awaited. Nothing in the
// product opens it (the radio box and the readback window do that work); start-up
// initialises it and shutdown destroys it.
#pragma once

#include "ui/MuiWindow.h"

#include <functional>
#include <string>
#include <vector>

struct CommChoice {
    std::string label;
    int tag;
};

class ATCComm {
public:
    enum Mode { kClosed = 0, kMessage = 1, kReadback = 2, kChoice = 3 };
    static constexpr int kConfirmTag = 9900;
    static constexpr int kFirstChoiceTag = 9910;
    static constexpr int kMaxChoices = 4;

    // Once (while not initialised): closed, window record cleared.
    void Init();
    // Destroys the window when it exists; closed and uninitialised.
    void Destroy();
    void ShowMessage(const char* title, const char* text, const char* buttonLabel, int messageId,
                     std::function<void()> onConfirm);
    void ShowReadback(const char* title, const char* controllerText, const char* readbackText, int messageId,
                      std::function<void()> onConfirm);
    void ShowChoice(const char* title, const char* text, const std::vector<CommChoice>& choices,
                    std::function<void(int tag)> onChoice);
    // The window's action callback: the confirm button or one of the choices.
    void OnAction(int tag);
    // Confirms what is shown: the confirm callback, or in choice mode the default choice.
    void Confirm();
    void Close();
    // The window's close box.
    void OnClose();
    bool IsOpen() const;
    void Show();

    MUI_Window window;
    int mode;
    bool initialised;
    int messageId;
    std::function<void()> onConfirm;
    std::function<void(int)> onChoice;
    std::vector<CommChoice> choices;
    int defaultChoiceTag;

private:
    // Destroys a window still up and starts a new one, keeping its remembered position.
    void begin(const char* title, int width);
};

extern ATCComm atcComm;
