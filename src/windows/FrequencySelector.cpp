#include "windows/FrequencySelector.h"

#include "base/FirstFrameState.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "radio/Frequencies.h"
#include "radio/RadioState.h"
#include "ui/HudText.h"
#include "ui/Monitors.h"
#include "ui/Theme.h"
#include "windows/HandoffFocus.h"
#include "windows/MainWindow.h"

#include "XPLMGraphics.h"
#include "XPLMProcessing.h"

#include "base/OpenGL.h"

#include <cmath>
#include <cstdio>
#include <cstring>

FreqBoxButton freqBoxButtons[kFreqBoxMaxButtons] = {};
int freqBoxButtonCount = 0;
int freqBoxDefaultIndex = 0;
int freqBoxCycleCount = 0;
bool freqBoxWasOpen = false;
float freqBoxAnimStart = 0.0f;

namespace {

const Parser& currentAirport() {
    return pilotObj.flightPhase == FlightPhase::Departure ? pilotObj.departureAirport : pilotObj.arrivalAirport;
}

const char* currentAirportName() {
    const char* name =
        pilotObj.flightPhase == FlightPhase::Departure ? pilotObj.depFullName : pilotObj.arrFullName.c_str();
    return name[0] ? name : actualAptICAO;
}

// Box units to global pixels and back, for a box drawn scaled about (left, top).
struct BoxFrame {
    float left, top, scale;
    int x(float u) const { return static_cast<int>(std::lround(left + u * scale)); }
    int y(float u) const { return static_cast<int>(std::lround(top + u * scale)); }
};

void addButton(const BoxFrame& frame, float l, float b, float r, float t, int type) {
    if (freqBoxButtonCount >= kFreqBoxMaxButtons) return;
    freqBoxButtons[freqBoxButtonCount++] = {frame.x(l), frame.y(t), frame.x(r), frame.y(b), type};
}

void underline(float l, float r, float y, const float* rgb) {
    XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0);
    glColor4f(rgb[0], rgb[1], rgb[2], 1.0f);
    glBegin(GL_LINES);
    glVertex2f(l, y);
    glVertex2f(r, y);
    glEnd();
}

}  // namespace

double FrequencyBox_FrequencyOf(int type) {
    const Parser& apt = currentAirport();
    switch (type) {
        case kFreqTower:
            return apt.towerFrequency;
        case kFreqGround:
            return apt.groundFrequency;
        case kFreqDelivery:
            return apt.deliveryFrequency;
        case kFreqAtis:
            return apt.atisFrequency;
        case kFreqApproach:
            return apt.approachFrequency;
        case kFreqDeparture:
            return apt.departureFrequency;
        case kFreqCenter:
            return pilotObj.frequenzaCenter;
        default:
            return 0.0;
    }
}

void FrequencyBox_TrackOpening(float now) {
    if (!FinestraFrequenzeAperta) {
        freqBoxWasOpen = false;
    } else if (!freqBoxWasOpen) {
        freqBoxWasOpen = true;
        freqBoxAnimStart = now;
    }
}

namespace {

// Where the selector's items go, in box units. The title comes first, then each facility
// button 15 units after the item before it, then the close mark near the right edge. A
// button that would reach the close mark starts a new row 20 units lower, and a title
// wider than a whole row is shortened with "..", so at a large text scale or on a narrow
// monitor no label runs under the close mark or off the screen. Where everything fits,
// it is the one line of before.
constexpr float kItemGap = 15.0f;
constexpr float kRowStep = 20.0f;
constexpr float kBandUnits = 30.0f;
constexpr float kCloseFromRight = 22.0f;
constexpr float kCloseClearance = 15.0f;  // from the last label's end to the close mark
constexpr int kFacilities = 6;

struct SelectorButton {
    char text[96];
    int type;
    double khz;
    float x, width;
    int row;
};

struct SelectorLayout {
    char title[320];
    float x0, titleWidth, closeX;
    SelectorButton buttons[kFacilities];
    int count, rows;
};

float measure(const char* text) {
    return XPLMMeasureString(xplmFont_Proportional, text, static_cast<int>(std::strlen(text)));
}

void layoutSelector(float scale, int widthPixels, SelectorLayout* out) {
    SelectorLayout& l = *out;
    l.x0 = static_cast<float>(static_cast<int>(5.0f / scale));
    l.closeX = static_cast<float>(widthPixels) / scale - kCloseFromRight;
    const float limit = l.closeX - kCloseClearance;
    std::snprintf(l.title, sizeof l.title, "Frequencies %s:", currentAirportName());
    const std::string title = HudText_FitWidth(l.title, limit - l.x0);
    std::snprintf(l.title, sizeof l.title, "%s", title.c_str());
    l.titleWidth = measure(l.title);

    const Parser& apt = currentAirport();
    struct Facility {
        const char* name;
        double khz;
        int type;
    };
    const Facility facilities[kFacilities] = {
        {"Delivery", apt.deliveryFrequency, kFreqDelivery},
        {"Ground", apt.groundFrequency, kFreqGround},
        {"Tower", apt.towerFrequency, kFreqTower},
        {"ATIS", apt.atisFrequency, kFreqAtis},
        {"Approach", apt.approachFrequency, kFreqApproach},
        {pilotObj.nomeFreqCenter[0] ? pilotObj.nomeFreqCenter : "Center", pilotObj.frequenzaCenter, kFreqCenter}};
    l.count = 0;
    l.rows = 1;
    float x = l.x0 + l.titleWidth;
    bool rowEmpty = false;
    for (const Facility& f : facilities) {
        if (f.khz == 0.0) continue;
        SelectorButton& b = l.buttons[l.count++];
        std::snprintf(b.text, sizeof b.text, "%s %s", f.name, printFrequenciesDecimals(f.khz).c_str());
        b.type = f.type;
        b.khz = f.khz;
        b.width = measure(b.text);
        if (!rowEmpty && x + kItemGap + b.width > limit) {
            ++l.rows;
            x = l.x0;
            rowEmpty = true;
        }
        b.x = rowEmpty ? x : x + kItemGap;
        b.row = l.rows - 1;
        x = b.x + b.width;
        rowEmpty = false;
    }
}

float selectorScale() {
    const float s = static_cast<float>(osdTextScalePercent) / 100.0f;
    return s > 0.0f ? s : 1.0f;
}

}  // namespace

float FrequencyBox_BandUnits() {
    if (!FinestraFrequenzeAperta) return 0.0f;
    int left = 0, top = 0, right = 0, bottom = 0;
    MUI_GetUIBounds(&left, &top, &right, &bottom);
    SelectorLayout layout;
    layoutSelector(selectorScale(), right - left, &layout);
    return kBandUnits + kRowStep * static_cast<float>(layout.rows - 1);
}

void ShowFrequencyBox(float scale, int left, int top, int shift, int uiLeftEdge) {
    FrequencyBox_TrackOpening(XPLMGetElapsedTime());
    if (!FinestraFrequenzeAperta) return;
    if (scale <= 0.0f) scale = 1.0f;
    const BoxFrame frame{static_cast<float>(left), static_cast<float>(top - shift), scale};
    freqBoxButtonCount = 0;
    SelectorLayout layout;
    layoutSelector(scale, uiRight - uiLeftEdge, &layout);

    glPushMatrix();
    glTranslatef(frame.left, frame.top, 0.0f);
    glScalef(scale, scale, 1.0f);

    const float accent[4] = {themeAccent[0], themeAccent[1], themeAccent[2], 1.0f};
    const float firstBaseline = -static_cast<float>(static_cast<int>(4.0f / scale) + 13);
    DrawStringHUD(accent, static_cast<int>(layout.x0), static_cast<int>(firstBaseline), layout.title, 1.0f);

    const bool focused = ResolveHandoffFocus() == 1;
    const long tuned = static_cast<long>(actualFrequency);
    static const float kGrey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    for (int i = 0; i < layout.count; ++i) {
        const SelectorButton& b = layout.buttons[i];
        const float baseline = firstBaseline - kRowStep * static_cast<float>(b.row);
        const bool isDefault = focused && i == freqBoxDefaultIndex;
        const float* colour = isDefault || static_cast<long>(b.khz) == tuned ? accent : kGrey;
        DrawStringHUD(colour, static_cast<int>(b.x), static_cast<int>(baseline), b.text, 1.0f);
        if (isDefault) underline(b.x, b.x + b.width, baseline - 2.0f, accent);
        addButton(frame, b.x - 5.0f, baseline - 2.0f, b.x + b.width + 5.0f, baseline + 15.0f, b.type);
    }
    freqBoxCycleCount = layout.count;

    // The close mark near the UI's right edge, on the first row.
    static const float kLightGrey[4] = {0.85f, 0.85f, 0.85f, 1.0f};
    DrawStringHUD(kLightGrey, static_cast<int>(layout.closeX), static_cast<int>(firstBaseline), "X", 1.0f);
    const float closeWidth = measure("X");
    addButton(frame, layout.closeX - 5.0f, firstBaseline - 2.0f, layout.closeX + closeWidth + 5.0f,
              firstBaseline + 15.0f, kFreqClose);

    glPopMatrix();
}
