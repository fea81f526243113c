// What the navigation posts for the nav display's banners (display/NavDisplay.h), which
// draws them and lets the status notices expire. Main thread only.
#pragma once

struct NavDisplayStatusNotice {
    char text[128];  // at most 127 characters
    float time;      // elapsed simulator seconds when posted
    bool styleFlag;  // the weather's notices (drawn in their own colour)
};
constexpr int kNavMaxNotices = 4;
extern NavDisplayStatusNotice navDisplayStatus[kNavMaxNotices];  // oldest first
extern int navDisplayStatusCount;                                // 0..4
extern char navDisplayCountdownLabel[128];                       // empty: no countdown
extern float navDisplayCountdownEnd;                             // elapsed seconds it ends at
extern char navDisplayFixPassedName[32];                         // empty: none
extern float navDisplayFixPassedTime;

// A status notice (at most four kept, the oldest dropped; flag 1 marks the weather's), a
// countdown label ending that many seconds from now, and the fix just passed. Texts are
// cut to 127 characters (31 for a fix name).
void NavDisplay_PostStatus(const char* text, int flag);
void NavDisplay_NotifyFixPassed(const char* fixName);
void NavDisplay_SetCountdown(const char* label, int seconds);
void NavDisplay_ClearCountdown();
// No notice, no countdown, no fix passed: the state at load.
void NavDisplay_ResetNotices();
