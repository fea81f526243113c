#include "core/MainWindow.h"

void MainWindow_Update(XPLMWindowID) {}
