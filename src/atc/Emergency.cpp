#include "atc/Emergency.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "airport/RunwaySelection.h"
#include "base/DeveloperMode.h"
#include "base/FixedText.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TextUtils.h"
#include "radio/ATCPipeline.h"
#include "radio/PlayOut.h"

namespace {

constexpr const char* kTag = "Emergency";
constexpr int kPilotCall = 3001, kClearance = 3002;
// The transponder code of a distress call.
constexpr int kEmergencySquawk = 7700;

// The kind of call the pilot made, in the order of the call's wordings; the controller
// answers that call.
enum class EmergencyCall { Mayday = 0, PanPan = 1, Plain = 2 };
EmergencyCall lastCall = EmergencyCall::Mayday;

// Seconds a pilot transmission keeps the frequency busy.
int talkTime(const char* text) {
    if (isSpeechActivated) return calcolaLunghezzaFrase(text) / 7;
    if (developerDEBUG) return 0;
    return 3 + Random_Draw() % 10;
}

// The selected STAR's name while STARs are known at the arrival; empty otherwise.
std::string selectedStar(const pilot* f) {
    if (f->numeroDiStarTrovate <= 0 || f->selectedSTAR < 0 || f->selectedSTAR >= static_cast<int>(f->stars.size()))
        return std::string();
    return f->stars[static_cast<size_t>(f->selectedSTAR)].name;
}

// The arrival runway the clearance names; "00" when the airport has none.
std::string clearedRunway(const pilot* f) {
    return f->RunwayArrival.name[0] != '\0' ? std::string(f->RunwayArrival.name) : std::string("00");
}

}  // namespace

void DeclareEmergency(pilot* f) {
    if (!f) return;
    const char* facility =
        static_cast<int>(f->flightPhase) < static_cast<int>(FlightPhase::Approach) ? f->nomeFreqCenter : "Approach";
    static const char* const kCalls[] = {
        "MAYDAY, MAYDAY, MAYDAY, %s, %s, declaring emergency, request immediate landing at %s",
        "PAN-PAN, PAN-PAN, PAN-PAN, %s, %s, technical problem, request priority landing at %s",
        "%s, %s, declaring emergency, request immediate descent and landing at %s",
    };
    messaggio m = kEmptyMessage;
    m.id = kPilotCall;
    m.isPilot = true;
    m.frequencyFilter = FrequencyFilterType::ALL;
    const int r = Random_Draw() % 3;
    lastCall = static_cast<EmergencyCall>(r);
    // A distress call squawks 7700; a PAN-PAN, an urgency call, keeps the code assigned.
    if (lastCall != EmergencyCall::PanPan) f->squawk = kEmergencySquawk;
    FormatMessageText(m, kCalls[r], facility, f->nomeVolo, f->arrFullName.c_str());
    m.busy = talkTime(m.text);
    m.confirm = true;
    m.onProcessed = DeclareEmergencyReadback;
    m.onSayAgain = DeclareEmergencySayAgain;
    pipeline.dispatch(f, m, "DeclareEmergency");
}

void DeclareEmergencyReadback(pilot* f) {
    if (!f) return;
    if (f->arrivalAirport.runways.empty() && !f->arrICAO.empty()) {
        const auto entry = IcaoMap.find(f->arrICAO);
        if (entry != IcaoMap.end() && !entry->second.path.empty()) {
            // An oversized airport is read off the frame; the readback goes on once it is.
            if (!AptDat_ReadOrWait(f->arrivalAirport, f->arrICAO, entry->second.path, entry->second.offset,
                                   f->magneticVariation, "DeclareEmergencyReadback",
                                   [f] { DeclareEmergencyReadback(f); }))
                return;
        } else
            LogError(kTag, "emergency airport %s is not in the airport index", f->arrICAO.c_str());
    }
    pilot::runwayInfo& rwy = f->RunwayArrival;
    if (rwy.name[0] == '\0') SetMatchingRunway(f, 0);
    if (rwy.name[0] == '\0' && !f->arrivalAirport.runways.empty()) {
        const Parser::runway& first = f->arrivalAirport.runways.front();
        CopyText(rwy.name, sizeof rwy.name, first.name);
        rwy.id = first.number;
        rwy.lat = first.lat;
        rwy.lon = first.lon;
        rwy.heading = first.heading;
    }
    const std::string runway = clearedRunway(f);
    const std::string star = selectedStar(f);
    const char* cs = f->nomeVolo;
    const char* airport = f->arrFullName.c_str();

    messaggio m = kEmptyMessage;
    m.id = kClearance;
    m.frequencyFilter = FrequencyFilterType::ALL;
    // A MAYDAY may be answered with any of the three; a PAN-PAN is an urgency call, not
    // distress, and gets its own answer; a plain emergency call was no MAYDAY.
    int r = 0;
    switch (lastCall) {
        case EmergencyCall::Mayday:
            r = Random_Draw() % 3;
            break;
        case EmergencyCall::PanPan:
            r = 3;
            break;
        case EmergencyCall::Plain:
            r = 1 + Random_Draw() % 2;
            break;
    }
    if (!star.empty()) {
        static const char* const kWithStar[] = {
            "Roger MAYDAY, %s. squawk #%i#. Cleared for immediate approach to %s, expect #%s#, runway *%s*",
            ("%s, roger emergency. squawk #%i#. All other aircraft stand by. Cleared direct to %s via #%s#, runway "
             "*%s*"),
            "%s, copy distress. squawk #%i#. Priority landing approved at %s, expect #%s#, runway in use *%s*",
            "Roger PAN-PAN, %s. squawk #%i#. Priority landing approved at %s, expect #%s#, runway *%s*",
        };
        FormatMessageText(m, kWithStar[r], cs, f->squawk, airport, star.c_str(), runway.c_str());
        std::snprintf(m.response, sizeof m.response,
                      "Roger emergency, squawk #%i#, cleared to %s via #%s#, runway *%s*, %s.", f->squawk, airport,
                      star.c_str(), runway.c_str(), cs);
    } else {
        static const char* const kWithoutStar[] = {
            "Roger MAYDAY, %s. squawk #%i#. Cleared for immediate landing at %s, runway *%s*",
            "%s, roger emergency. squawk #%i#. All other aircraft stand by. Cleared direct to %s, runway *%s*",
            "%s, copy distress. squawk #%i#. Priority landing approved at %s, runway *%s*",
            "Roger PAN-PAN, %s. squawk #%i#. Priority landing approved at %s, runway *%s*",
        };
        FormatMessageText(m, kWithoutStar[r], cs, f->squawk, airport, runway.c_str());
        std::snprintf(m.response, sizeof m.response, "Roger emergency, squawk #%i#, cleared to %s, runway *%s*, %s.",
                      f->squawk, airport, runway.c_str(), cs);
    }
    m.confirm = true;
    m.onProcessed = DeclareEmergencyReadbackCorrect;
    m.onSayAgain = DeclareEmergencySayAgain;
    pipeline.dispatch(f, m, "DeclareEmergencyReadback");
}

void DeclareEmergencyReadbackCorrect(pilot* f) {
    if (!f) return;
    const std::string runway = clearedRunway(f);
    const std::string star = selectedStar(f);
    const char* cs = f->nomeVolo;
    const char* airport = f->arrFullName.c_str();
    // A call queued while the clearance was held (a heading) still has to be heard: the radio
    // is released only when nothing waits behind this readback; otherwise the main tick
    // releases it once the queue has played out.
    const bool queuedBehind = pipeline.hasBlockingNonAmbientPending();
    messaggio m = kEmptyMessage;
    m.isPilot = true;
    m.frequencyFilter = FrequencyFilterType::ALL;
    const bool onTheBox = (Random_Draw() & 1) == 0 && f->squawk == kEmergencySquawk;
    if (!star.empty()) {
        if (onTheBox)
            FormatMessageText(m, "7700 on the box, cleared to %s via #%s#, runway *%s*, %s", airport, star.c_str(),
                              runway.c_str(), cs);
        else
            FormatMessageText(m, "Roger, squawking #%i#, cleared to %s via #%s#, runway *%s*, %s", f->squawk, airport,
                              star.c_str(), runway.c_str(), cs);
    } else {
        if (onTheBox)
            FormatMessageText(m, "7700 on the box, cleared to %s, runway *%s*, %s", airport, runway.c_str(), cs);
        else
            FormatMessageText(m, "Roger, squawking #%i#, cleared to %s, runway *%s*, %s", f->squawk, airport,
                              runway.c_str(), cs);
    }
    pipeline.dispatch(f, m, "DeclareEmergencyReadbackCorrect");
    if (!queuedBehind) f->isRadioBusy = 0;
}

void DeclareEmergencySayAgain(pilot* f) {
    if (!f) return;
    messaggio m = kEmptyMessage;
    m.id = kPilotCall;
    m.isPilot = true;
    m.frequencyFilter = FrequencyFilterType::ALL;
    FormatPilotSayAgain(m, f->nomeVolo);
    m.confirm = true;
    m.onProcessed = DeclareEmergencyReadback;
    m.onSayAgain = DeclareEmergencySayAgain;
    pipeline.dispatch(f, m, "DeclareEmergencySayAgain");
}
