// The information windows: welcome and warnings.
#pragma once

// Opens the welcome window in the shared warning window.
void CreateWelcomeDialog();

// 1 while the shared warning or welcome window is open.
extern int warningIsOpen;
