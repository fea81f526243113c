// ATC's heading instruction: the vector towards a heading on the Center or the arrival's
// Approach, with its readback, in one of four wordings. The heading controller
// (enroute/HeadingController.h) decides when a vector is due; the altitude instruction and
// the Center's repeat give one too. Main thread only.
#pragma once

class pilot;

// The wordings of a heading instruction.
enum HeadingPhraseVariant : int {
    HEADING_VARIANT_TURN = 0,
    HEADING_VARIANT_FLY = 1,
    HEADING_VARIANT_CONTINUE = 2,
    HEADING_VARIANT_DIRECT = 3,
};

// The wording used by the last BuildHeadingInstruction (-1 at load): not drawn twice in a row.
extern int lastHeadingVariant;

// Queues ATC's heading instruction for heading (rounded to 5 degrees unless preciseHeading)
// on the Center or the arrival's Approach, with its readback; refused outside the Enroute
// and Approach phases, with a hand-off pending or off the radar frequencies. flags unused.
void CallVectoring(pilot* flight, float heading, short flags);
// The instruction into text and the expected readback into readback (128 bytes each).
// direction "left" or "right", headingText three digits, deltaDeg the whole degrees between
// the aircraft's heading and the new one (within kHeadingTurnAboveDeg no turn is worded),
// fixName the active fix when it may be named (FlightPlanLeg_NamesAFix), else null.
void BuildHeadingInstruction(char* text, char* readback, const char* direction, const char* headingText, int deltaDeg,
                             const char* fixName);
