#include "radio/RadioBoxMetrics.h"

#include <algorithm>
#include <cstring>

#include "XPLMGraphics.h"
#include "base/DeveloperMode.h"
#include "base/Settings.h"
#include "ui/Monitors.h"

const RadioBoxAnswer kRadioBoxAnswers[3] = {{"Readback", 300}, {"Say again", 301}, {"Skip fix", 303}};

namespace {

float textWidth(const char* text, size_t n) {
    return XPLMMeasureString(xplmFont_Proportional, text, static_cast<int>(n));
}

RadioBoxLabelWidths labelWidths;

}  // namespace

float RadioBox_Scale() {
    const float s = static_cast<float>(osdTextScalePercent) / 100.0f;
    return s > 0.0f ? s : 1.0f;
}

int RadioBox_FontKey() {
    int width = 0, height = 0;
    XPLMGetFontDimensions(xplmFont_Proportional, &width, &height, nullptr);
    return width * 4096 + height;
}

const RadioBoxLabelWidths& RadioBox_LabelWidths(int font) {
    RadioBoxLabelWidths& w = labelWidths;
    if (w.valid && w.fontKey == font) return w;
    w.valid = true;
    w.fontKey = font;
    for (int i = 0; i < 3; ++i)
        w.answers[i] = textWidth(kRadioBoxAnswers[i].text, std::strlen(kRadioBoxAnswers[i].text));
    w.separator = textWidth("/ ", 2);
    w.space = textWidth(" ", 1);
    return w;
}

float RadioBox_TextRoomFor(float widthPixels, float s) {
    const float x0 = static_cast<float>(static_cast<int>(5.0f / s));
    const float triangleLeft = widthPixels / s - 10.0f / s - 20.0f;
    return triangleLeft - kRadioBoxTriangleGap - x0;
}

int RadioBox_AnswerCount(bool skipFix) { return skipFix ? 3 : 2; }

float RadioBox_AnswerWidth(int count, const float* labelWidth) {
    float w = kRadioBoxAnswerAfterText;
    for (int i = 0; i < count; ++i) {
        if (i > 0) w += kRadioBoxAnswerSpacing;
        w += labelWidth[i];
    }
    return w;
}

float RadioBox_TextRoom() {
    int left = 0, top = 0, right = 0, bottom = 0;
    MUI_GetUIBounds(&left, &top, &right, &bottom);
    return RadioBox_TextRoomFor(static_cast<float>(right - left), RadioBox_Scale());
}

float RadioBox_AnswerButtonsWidth() {
    return RadioBox_AnswerWidth(RadioBox_AnswerCount(developerDEBUG), RadioBox_LabelWidths(RadioBox_FontKey()).answers);
}

int RadioBox_ReservedHeight() {
    const int lines = std::clamp(radioLogMaxLines, 1, 8);
    return std::max(static_cast<int>(static_cast<float>(lines * 17 + 8) * RadioBox_Scale()) + 4, 38);
}
