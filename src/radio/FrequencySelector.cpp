#include "radio/FrequencySelector.h"

#include "base/DeveloperMode.h"
#include "base/FirstFrameState.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "display/HudText.h"
#include "flightplan/FileFlightPlanForm.h"
#include "flightplan/RunwayDialogs.h"
#include "radio/HandoffFocus.h"
#include "radio/MainWindow.h"
#include "radio/RadioState.h"
#include "radio/Theme.h"

#include "XPLMGraphics.h"
#include "XPLMProcessing.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

int FinestraFrequenzeAperta = 0;
FreqBoxButton freqBoxButtons[kFreqBoxMaxButtons] = {};
int freqBoxButtonCount = 0;
int freqBoxDefaultIndex = 0;
int freqBoxCycleCount = 0;
bool freqBoxWasOpen = false;
float freqBoxAnimStart = 0.0f;

namespace {

constexpr float kBlockedLogSeconds = 5.0f;
float lastBlockedLog = -100.0f;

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

std::string printFrequenciesDecimals(double kHz) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", kHz / 1000.0);
    return text;
}

bool IsFrequencyAvailable() {
    const pilot& f = pilotObj;
    const bool dialog =
        dialogIsOpen != 0 || readbackWinIsOpen != 0 || fileFlightPlanWinIsOpen != 0 || RunwayDialogs_AnyShown();
    const bool available = !dialog && f.frequenzaObiettivoHandoffOnly == 0.0 && f.isRadioBusy == 0;
    if (!available && developerDEBUG) {
        const float now = XPLMGetElapsedTime();
        if (now - lastBlockedLog >= kBlockedLogSeconds) {
            lastBlockedLog = now;
            char line[192];
            std::snprintf(line, sizeof line, "BLOCKED dialog=%d handoff=%d(%.0f) copiing=%d\n", dialog ? 1 : 0,
                          f.frequenzaObiettivoHandoffOnly != 0.0 ? 1 : 0, f.frequenzaObiettivoHandoffOnly,
                          f.isRadioBusy);
            PrintDebug("IsFrequencyAvailable", line);
        }
    }
    return available;
}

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

void ShowFrequencyBox(float scale, int left, int top, int shift, int uiLeftEdge) {
    FrequencyBox_TrackOpening(XPLMGetElapsedTime());
    if (!FinestraFrequenzeAperta) return;
    if (scale <= 0.0f) scale = 1.0f;
    const BoxFrame frame{static_cast<float>(left), static_cast<float>(top - shift), scale};
    freqBoxButtonCount = 0;

    glPushMatrix();
    glTranslatef(frame.left, frame.top, 0.0f);
    glScalef(scale, scale, 1.0f);

    const float accent[4] = {themeAccent[0], themeAccent[1], themeAccent[2], 1.0f};
    const float baseline = -static_cast<float>(static_cast<int>(4.0f / scale) + 13);
    float x = static_cast<float>(static_cast<int>(5.0f / scale));
    char text[320];
    std::snprintf(text, sizeof text, "Frequencies %s:", currentAirportName());
    DrawStringHUD(accent, static_cast<int>(x), static_cast<int>(baseline), text, 1.0f);
    x += XPLMMeasureString(xplmFont_Proportional, text, static_cast<int>(std::strlen(text)));

    struct Facility {
        const char* name;
        int type;
    };
    const Facility facilities[] = {{"Delivery", kFreqDelivery},
                                   {"Ground", kFreqGround},
                                   {"Tower", kFreqTower},
                                   {"ATIS", kFreqAtis},
                                   {"Approach", kFreqApproach}};
    const bool focused = ResolveHandoffFocus() == 1;
    const long tuned = static_cast<long>(actualFrequency);
    int facilityCount = 0;
    auto button = [&](const char* name, double khz, int type) {
        if (khz == 0.0) return;
        x += 15.0f;
        const std::string mhz = printFrequenciesDecimals(khz);
        std::snprintf(text, sizeof text, "%s %s", name, mhz.c_str());
        const float width = XPLMMeasureString(xplmFont_Proportional, text, static_cast<int>(std::strlen(text)));
        const bool isDefault = focused && facilityCount == freqBoxDefaultIndex;
        static const float kGrey[4] = {0.8f, 0.8f, 0.8f, 1.0f};
        const float* colour = isDefault || static_cast<long>(khz) == tuned ? accent : kGrey;
        DrawStringHUD(colour, static_cast<int>(x), static_cast<int>(baseline), text, 1.0f);
        if (isDefault) underline(x, x + width, baseline - 2.0f, accent);
        addButton(frame, x - 5.0f, baseline - 2.0f, x + width + 5.0f, baseline + 15.0f, type);
        ++facilityCount;
        x += width;
    };
    const Parser& apt = currentAirport();
    const double byType[] = {apt.deliveryFrequency, apt.groundFrequency, apt.towerFrequency, apt.atisFrequency,
                             apt.approachFrequency};
    for (size_t i = 0; i < sizeof facilities / sizeof facilities[0]; ++i)
        button(facilities[i].name, byType[i], facilities[i].type);
    button(pilotObj.nomeFreqCenter[0] ? pilotObj.nomeFreqCenter : "Center", pilotObj.frequenzaCenter, kFreqCenter);
    freqBoxCycleCount = facilityCount;

    // The close mark near the UI's right edge.
    static const float kLightGrey[4] = {0.85f, 0.85f, 0.85f, 1.0f};
    const float closeX = static_cast<float>(uiRight - uiLeftEdge) / scale - 22.0f;
    DrawStringHUD(kLightGrey, static_cast<int>(closeX), static_cast<int>(baseline), "X", 1.0f);
    const float closeWidth = XPLMMeasureString(xplmFont_Proportional, "X", 1);
    addButton(frame, closeX - 5.0f, baseline - 2.0f, closeX + closeWidth + 5.0f, baseline + 15.0f, kFreqClose);

    glPopMatrix();
}
