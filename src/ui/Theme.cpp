#include "ui/Theme.h"

#include "base/Settings.h"

float themeAccent[3] = {1.0f, 0.85f, 0.25f};

void Theme_SetAccent(int id) {
    static constexpr float kAccents[4][3] = {
        {1.0f, 0.85f, 0.25f},   // yellow
        {0.35f, 0.75f, 0.95f},  // blue
        {0.4f, 0.85f, 0.45f},   // green
        {0.3f, 0.9f, 0.9f},     // cyan
    };
    themeId = id;
    const float* accent = kAccents[id >= 0 && id < 4 ? id : 0];
    for (int i = 0; i < 3; ++i) themeAccent[i] = accent[i];
}
