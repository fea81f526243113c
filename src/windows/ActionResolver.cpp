/*
 * Finds a runway dialog that waits for its confirmation and confirms it on request.
 * ActionResolver_GetNext only looks; ActionResolver_Execute repeats that look, so it acts on the
 * dialogs' present state, and then calls the matching dialog's confirm function.
 */
#include "windows/ActionResolver.h"

#include "base/FixedText.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "flightplan/FlightPlanWindows.h"
#include "ui/MuiWindow.h"
#include "windows/RunwayDialogs.h"

const char* ActionResolver_TypeName(NextActionType type) {
    switch (type) {
        case NextActionType::None:
            return "None";
        case NextActionType::DepartureRunwayConfirm:
            return "DepartureRunwayConfirm";
        case NextActionType::ArrivalRunwayConfirm:
            return "ArrivalRunwayConfirm";
    }
    return "Unknown";
}

bool ActionResolver_GetNext(pilot* flight, ActionActor, NextAction* action) {
    // Cleared before the early returns, so a false result leaves an empty action and no stale
    // label. The actor has no influence on the result.
    if (action) *action = NextAction{};
    if (!flight || simulatorPause) return false;
    struct Waiting {
        MUI_Window* window;
        int confirmTag;
        NextActionType type;
        const char* label;
        const char* reason;
    };
    // The order is the priority: with both dialogs waiting, departure is reported first.
    const Waiting dialogs[] = {
        {&muiDepRunwayWin, kDepRwyTagConfirm, NextActionType::DepartureRunwayConfirm, "Confirm departure runway",
         "departure runway dialog is waiting for confirmation"},
        {&muiArrRunwayWin, kArrRwyTagConfirm, NextActionType::ArrivalRunwayConfirm, "Confirm arrival runway",
         "arrival runway dialog is waiting for confirmation"},
    };
    for (const Waiting& d : dialogs) {
        const int confirm = d.window->isOpen ? MUI_FindDefaultButton(d.window, d.confirmTag, d.confirmTag + 1) : -1;
        // A dialog whose confirm button is missing or disabled is passed over, and the next one is
        // tried.
        if (confirm < 0 || !d.window->elements[confirm].enabled) continue;
        if (action) {
            action->type = d.type;
            CopyText(action->label, d.label);
            CopyText(action->reason, d.reason);
        }
        return true;
    }
    return false;
}

bool ActionResolver_Execute(pilot* flight, ActionActor actor, NextAction* action) {
    // A local result lets the caller pass null, and leaves the caller's action untouched unless
    // the confirmation succeeds.
    NextAction found;
    if (!ActionResolver_GetNext(flight, actor, &found)) return false;
    const bool done = found.type == NextActionType::DepartureRunwayConfirm ? Dialogs_ConfirmDepartureRunwaySelection()
                                                                           : Dialogs_ConfirmArrivalRunwaySelection();
    if (done && action) *action = found;
    return done;
}
