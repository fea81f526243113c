// The File Flight Plan form, as the main tick sees it.
//
// The form is not built yet: it never opens, so fileFlightPlanWinIsOpen stays 0, there is
// no window to release and no pending filing to run.
#pragma once

// 1 while the File Flight Plan form is open.
extern int fileFlightPlanWinIsOpen;

// Releases the form's window when one exists (its position is remembered).
void FileFlightPlan_Destroy();
// Runs a filing the form's Insert asked for, on the third check after the click.
void FileFlightPlan_CheckPending();
