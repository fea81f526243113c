// The ATC comm panel.
#pragma once

class ATCComm {
public:
    // Zeroes the panel's window and mode; once at start-up.
    void Init();
    // Destroys the panel's window when one exists.
    void Destroy();
};

extern ATCComm atcComm;
