// The radio box's metrics, which the radio log wraps its lines to (radio/RadioLog.h) and the
// radio box draws with (windows/RadioBox.h): the text scale, the font, the answer buttons'
// labels and widths, and the room for a line's text. The box is drawn in box units, scaled
// by s = osdTextScalePercent / 100. Main thread only.
#pragma once

// The answer buttons after a line that awaits a readback.
struct RadioBoxAnswer {
    const char* text;
    int tag;
};
// "Readback" (300), "Say again" (301), "Skip fix" (303, developer mode).
extern const RadioBoxAnswer kRadioBoxAnswers[3];

constexpr float kRadioBoxTriangleGap = 8.0f;      // between a line's text and the expand triangle
constexpr float kRadioBoxAnswerAfterText = 6.0f;  // from a line's text to its first answer button
constexpr float kRadioBoxAnswerSpacing = 12.0f;   // between two answer buttons

// The text scale s: osdTextScalePercent / 100, or 1 when that is not above 0.
float RadioBox_Scale();
// The proportional font's dimensions: the widths kept from earlier frames hold while they
// stay the same.
int RadioBox_FontKey();

// The widths of the fixed labels, measured once per font.
struct RadioBoxLabelWidths {
    bool valid = false;
    int fontKey = 0;
    float answers[3] = {};
    float separator = 0.0f, space = 0.0f;  // "/ " and " " between the request buttons
};
const RadioBoxLabelWidths& RadioBox_LabelWidths(int font);

// The room for a line's text in a box `widthPixels` wide drawn at scale s: from where the
// lines start to a gap before the expand triangle at the right.
float RadioBox_TextRoomFor(float widthPixels, float s);
// The answer buttons a line shows: 3 with Skip fix, else 2.
int RadioBox_AnswerCount(bool skipFix);
// What the answer buttons take after a line's text, the gap before the first included.
float RadioBox_AnswerWidth(int count, const float* labelWidth);

// The room for a line's text in box units at the current text scale on the UI monitor:
// from where the lines start to a gap before the expand triangle.
float RadioBox_TextRoom();
// The box units the Readback / Say again buttons (and Skip fix in developer mode) take
// after a line's text.
float RadioBox_AnswerButtonsWidth();

// The height the collapsed radio box can take at the bottom of the UI monitor with its most
// lines (radioLogMaxLines) at the current text scale: the floating panels and windows keep
// their bottom edge above it, so the box and its buttons stay free.
int RadioBox_ReservedHeight();
