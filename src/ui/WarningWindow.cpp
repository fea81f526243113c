/*
 * Shows one reusable warning window and keeps warningIsOpen in step with it. Both public functions
 * pack their fifteen lines into an array and hand it to buildWarningWindow, which fills and shows
 * muiWarningWin; CreateWarningWinControl logs the text first. The Ok button and the window's close
 * callback each set the flag back to 0.
 */
#include "ui/WarningWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "XPLMDisplay.h"
#include "base/Log.h"
#include "ui/MuiPlacement.h"

int warningIsOpen = 0;
MUI_Window muiWarningWin;

namespace {
constexpr int kWarningOkTag = 99;
constexpr int kWarningLines = 15;

void warningAction(MUI_Window* window, int, int tag) {
    if (tag != kWarningOkTag) return;
    MUI_RequestClose(window);
    warningIsOpen = 0;
}

void warningClosed(MUI_Window*) { warningIsOpen = 0; }

void buildWarningWindow(const char* title, const char* const* lines) {
    // The flag alone does not prove that this window is up, because other warning windows share
    // it, so the record's own isOpen is tested too. The flag is set after the destroy, where a
    // close callback could not leave it at 0.
    if (warningIsOpen == 1 && muiWarningWin.isOpen) MUI_DestroyWindow(&muiWarningWin);
    warningIsOpen = 1;
    std::size_t longest = 0;
    for (int i = 0; i < kWarningLines; ++i)
        if (lines[i]) longest = std::max(longest, std::strlen(lines[i]));
    // About 6.5 units per byte of the longest line plus 56 for margins, held between 400 and 800:
    // 80 bytes give 520 + 56 = 576, 50 bytes give 381 and so 400.
    const int width = std::min(800, std::max(400, static_cast<int>(static_cast<float>(longest) * 6.5f) + 56));
    MUI_InitWindow(&muiWarningWin, title ? title : "", width, MUI_LAYOUT_SINGLE);
    const MUI_Bounds ui = MUI_UIBounds();
    // Centred, then moved 150 right; the top lies a quarter of the UI height down and 100 lower.
    // These must follow MUI_InitWindow, which sets up the record.
    muiWarningWin.savedLeft = ui.left + (ui.right - ui.left - width) / 2 + 150;
    muiWarningWin.savedTop = ui.top - (ui.top - ui.bottom) / 4 - 100;
    muiWarningWin.useSaved = 1;
    muiWarningWin.onAction = warningAction;
    muiWarningWin.onClose = warningClosed;
    for (int i = 0; i < kWarningLines; ++i)
        if (lines[i] && lines[i][0]) MUI_AddLabel(&muiWarningWin, lines[i], 0, nullptr);
    MUI_AddSpacer(&muiWarningWin, 0);
    MUI_AddButton(&muiWarningWin, "Ok", kWarningOkTag, 0);
    MUI_ShowWindow(&muiWarningWin);
    if (muiWarningWin.windowId) XPLMBringWindowToFront(muiWarningWin.windowId);
}
}  // namespace

void CreateWarningWinControl(int, int, int, int, const char* title, const char* line1, const char* line2,
                             const char* line3, const char* line4, const char* line5, const char* line6,
                             const char* line7, const char* line8, const char* line9, const char* line10,
                             const char* line11, const char* line12, const char* line13, const char* line14,
                             const char* line15) {
    const char* const lines[kWarningLines] = {line1, line2,  line3,  line4,  line5,  line6,  line7, line8,
                                              line9, line10, line11, line12, line13, line14, line15};
    auto text = [](const char* t) { return t ? t : ""; };
    char logLine[1024];
    // Text beyond 1023 characters is cut from the log line only; the window gets the whole lines.
    std::snprintf(logLine, sizeof logLine, "[%s] %s | %s %s %s %s %s %s %s %s %s %s %s %s %s %s", text(title),
                  text(lines[0]), text(lines[1]), text(lines[2]), text(lines[3]), text(lines[4]), text(lines[5]),
                  text(lines[6]), text(lines[7]), text(lines[8]), text(lines[9]), text(lines[10]), text(lines[11]),
                  text(lines[12]), text(lines[13]), text(lines[14]));
    PrintInfo("Warning", logLine);
    buildWarningWindow(title, lines);
}

void CreateWarningWinModern(const char* title, const char* line1, const char* line2, const char* line3,
                            const char* line4, const char* line5, const char* line6, const char* line7,
                            const char* line8, const char* line9, const char* line10, const char* line11,
                            const char* line12, const char* line13, const char* line14, const char* line15) {
    const char* const lines[kWarningLines] = {line1, line2,  line3,  line4,  line5,  line6,  line7, line8,
                                              line9, line10, line11, line12, line13, line14, line15};
    buildWarningWindow(title, lines);
}
