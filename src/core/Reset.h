// Ending the current flight so that the next frame sets up a new one.
#pragma once

void System_ResetPlugin();
