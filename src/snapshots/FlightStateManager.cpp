#include "snapshots/FlightStateManager.h"

#include <cstdio>

#include "base/Log.h"
#include "snapshots/FlightStateFile.h"
#include "snapshots/FlightStateJobs.h"
#include "snapshots/FlightStateRestore.h"
#include "snapshots/FlightStateSave.h"
#include "snapshots/FlightStateText.h"

MUI_Window muiFlightSnapshotsWin;
int snapshotNameField = -1;
int snapshotSlotLabels[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {
constexpr int kWidth = 420;
constexpr std::size_t kLongestRowName = 50;
constexpr std::size_t kCutRowName = 47;

// What the rows show: the slots of the file as the window's last read of it found them
// (only their names and summaries are kept), and whether that read has ended.
struct WindowRows {
    FlightStateRows rows;
    bool known = false;
};
WindowRows& windowRows() {
    static WindowRows r;
    return r;
}

// The rows of a job that read or rewrote the file, on screen.
void showRows(FlightStateJobResult& r) {
    windowRows().rows = std::move(r.rows);
    windowRows().known = true;
    FlightState_RefreshSlotLabels();
}
}  // namespace

std::string FlightState_SlotName(int slot) {
    if (slot < 0 || slot >= kFlightStateSlotCount) return std::string();
    const FlightStateRows& rows = windowRows().rows;
    const auto it = rows.find(slot);
    if (it == rows.end()) return std::string();
    return it->second.customName.empty() ? it->second.summary : it->second.customName;
}

std::string FlightState_RowText(int slot) {
    char row[256];
    if (!windowRows().known) {
        std::snprintf(row, sizeof row, "%d: reading...", slot + 1);
        return row;
    }
    std::string name = FlightState_SlotName(slot);
    if (name.empty()) {
        std::snprintf(row, sizeof row, "%d: <empty>", slot + 1);
        return row;
    }
    if (name.size() > kLongestRowName) name = FlightState_CutUtf8(name, kCutRowName) + "...";
    std::snprintf(row, sizeof row, "%d: %s", slot + 1, name.c_str());
    return row;
}

void FlightState_RefreshSlotLabels() {
    for (int n = 0; n < kFlightStateSlotCount; ++n)
        if (snapshotSlotLabels[n] >= 0)
            MUI_SetLabel(&muiFlightSnapshotsWin, snapshotSlotLabels[n], FlightState_RowText(n).c_str());
}

void FlightState_ManagerAction(MUI_Window* window, int, int tag) {
    if (tag >= kSnapshotSaveTag && tag < kSnapshotSaveTag + kFlightStateSlotCount) {
        const char* name = snapshotNameField >= 0 ? MUI_GetTextFieldValue(window, snapshotNameField) : "";
        FlightState_Save(tag - kSnapshotSaveTag, name, showRows);
    } else if (tag >= kSnapshotLoadTag && tag < kSnapshotLoadTag + kFlightStateSlotCount) {
        const int slot = tag - kSnapshotLoadTag;
        // A row the window found empty is said so; otherwise the restore reads the file.
        if (windowRows().known && windowRows().rows.count(slot) == 0)
            FlashOSD("Slot is empty", 3.0f);
        else
            FlightState_Restore(slot);
    } else if (tag >= kSnapshotClearTag && tag < kSnapshotClearTag + kFlightStateSlotCount) {
        FlightState_ClearSlot(tag - kSnapshotClearTag, showRows);
    } else if (tag == kSnapshotCloseTag) {
        MUI_RequestClose(window);
    }
}

void FlightState_OpenManagerDialog() {
    MUI_Window* w = &muiFlightSnapshotsWin;
    if (w->isOpen) MUI_DestroyWindow(w);
    // The position the user left the window at stays through the rebuild.
    const int savedLeft = w->savedLeft, savedTop = w->savedTop, useSaved = w->useSaved;
    MUI_InitWindow(w, "Flight Snapshots", kWidth, MUI_LAYOUT_SINGLE);
    w->savedLeft = savedLeft;
    w->savedTop = savedTop;
    w->useSaved = useSaved;

    MUI_AddLabel(w, "Save current state or restore from a slot.", 0, nullptr);
    MUI_AddSpacer(w, 0);
    snapshotNameField = MUI_AddTextField(w, "Name (optional):", "", kSnapshotNameTag, 0, 0);
    MUI_SetTooltip(w, snapshotNameField, "Custom name for the save. Leave empty to use auto-summary.");
    MUI_AddSpacer(w, 0);
    MUI_AddSeparator(w, "Slots", 0);
    windowRows() = WindowRows();
    for (int n = 0; n < kFlightStateSlotCount; ++n) {
        snapshotSlotLabels[n] = MUI_AddLabel(w, FlightState_RowText(n).c_str(), 0, nullptr);
        MUI_AddButton(w, "Save", kSnapshotSaveTag + n, 0);
        MUI_SetElementInline(w, MUI_AddButton(w, "Load", kSnapshotLoadTag + n, 0));
        MUI_SetElementInline(w, MUI_AddButton(w, "Clear", kSnapshotClearTag + n, 0));
        if (n < kFlightStateSlotCount - 1) MUI_AddSpacer(w, 0);
    }
    MUI_AddSpacer(w, 0);
    MUI_AddButton(w, "Close", kSnapshotCloseTag, 0);
    w->onAction = FlightState_ManagerAction;
    MUI_ShowWindow(w);
    // The rows as the file holds them: at once for a small file, else once it is read.
    FlightState_ReadRowsLater(showRows);
}
