#include "autofly/AutoFlyCommands.h"

#include "autofly/AutoFlyCore.h"
#include "autofly/ChecklistDialog.h"
#include "base/AircraftProfile.h"
#include "base/AutoFlyLink.h"
#include "base/AutoFlyLog.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "display/Overlay.h"

#include <cstdio>

void AutoFly_CommandToggle() {
    if (!AutoFly_IsActive() && headlessRandomPlanOnly) {
        headlessRandomPlanOnly = false;
        PrintInfo("AutoFly", "headlessRandomPlanOnly -> false (AutoFly activation)");
    }
    AutoFly_Toggle();
    const bool on = AutoFly_IsActive();
    char text[64];
    std::snprintf(text, sizeof text, "AUTOFLY %s \xE2\x80\x94 %.1fx", on ? "ON" : "OFF",
                  static_cast<double>(AutoFly_GetSpeed()));
    OSD_HUD_FlashColor(&hudOSD, text, 3.0f, on ? 0.4f : 1.0f, on ? 1.0f : 0.7f, 0.4f, false, true, 0);
    if (!on) return;
    const int category = pilotObj.category;
    const AircraftCategoryProfile* p = DescentController_GetProfile(category);
    AutoFly_Log(
        "AIRCRAFT_LOADED cat=%s Vr=%.0fkt cruise=%.0fkt approach=%.0fkt pattern=%.0fkt climb=%.0ffpm "
        "descent=%.0ffpm",
        DescentController_CategoryName(category), p->vrKt, p->cruiseSpeedKt, p->approachSpeedKt, p->patternSpeedKt,
        p->climbRateFpm, p->descentRateFpm);
    ChecklistDialog_Reset();
}

float AutoFly_NextSpeedMultiplier(float m) {
    if (m < 0.75f) return 1.0f;
    if (m < 1.25f) return 1.5f;
    if (m < 1.75f) return 2.0f;
    if (m < 3.0f) return 5.0f;
    return 0.5f;
}

void AutoFly_CommandSpeedCycle() {
    const float before = AutoFly_GetSpeed();
    AutoFly_SetSpeed(AutoFly_NextSpeedMultiplier(before));
    const float after = AutoFly_GetSpeed();
    char text[64];
    std::snprintf(text, sizeof text, "AUTOFLY SPEED %.1fx", static_cast<double>(after));
    OSD_HUD_FlashColor(&hudOSD, text, 2.0f, 0.4f, 1.0f, 0.4f, false, true, 0);
    AutoFly_Log("SPEED_MULT %.1fx\xE2\x86\x92%.1fx (user)", static_cast<double>(before), static_cast<double>(after));
}
