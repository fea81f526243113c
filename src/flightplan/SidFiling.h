// Filing the chosen SID (and STAR) into the flight plan, the transition fix, and the level a procedure fix gets from
// its altitude restriction.
#pragma once

class pilot;

// Rebuilds the flight plan as the fixes of SID selectedSID (leg order 1, each placed by
// the navaid search and given its restriction level), then the enroute entries of the plan
// before the call, then any STAR, approach, final and runway entries it held. A SID fix the
// navigation data cannot find is left out with an error line. A fix equal to the first
// route entry, to a fix already placed or to the departure airport is not repeated. Sets
// sidFiled, backs the new plan up with its SID (and STAR when it has one), programs the FMS
// when enableFmcProgramming is on and writes the plan's GeoJSON file. With no SID found
// (or selectedSID outside the list) only the GeoJSON file is written.
void fileSID11(pilot* flight);

// The level of the plan's last entry from its altitude restriction (in hundreds of feet),
// with respectRestrictions on, a restriction above 0 and no level source yet: the
// restriction rounded up to a multiple of 10; for a SID or STAR fix moved 10 or 20 above an
// at-or-above restriction or below an at-or-below one (never under FL40 for a SID, under
// the arrival airport plus the pattern or 3000 ft for a STAR), and never above the flight's
// cruise level (plannedFL, when set). Sets flSrc 1.
void Plan_ApplyRestrictionLevel(pilot* flight);

// Nothing calls these two yet. fileSTAR11 appends the fixes of STAR selectedSTAR (leg order
// 3, each searched near the plan's last entry and given its restriction level) to the plan
// rebuilt from its backup (the backup is first taken with the SID). A fix with no position,
// the plan's last entry, a fix already in the plan or the arrival airport is not added (all
// compared as whole idents); a fix the navigation data cannot find is left out with an
// error line. Sets starFiled, clears ilsPathCreated, programs the FMS when enabled and
// writes the GeoJSON file; numeroDiStarTrovate becomes 0 when no fix was added. With no
// STAR found only the GeoJSON file is written.
void fileSTAR11(pilot* flight);
// Marks the first enroute entry (else SID entry) without level source or restriction as
// the transition fix (flSrc 13) at a level between 1500 ft above the departure runway and
// 500 ft below the cruise level (plannedFL, else the current altitude, at least FL40), a
// multiple of 5; clearedFL takes that level when it is 0. A transition fix already set
// only gives clearedFL its level.
void Plan_SetTransitionFix(pilot* flight);
