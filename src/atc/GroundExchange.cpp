/*
 * Turns table phrases into ground radio messages and hands them to the pipeline. A sender collects
 * the arguments from the flight, fills the phrase and passes a GroundMessage to SendGroundMessage,
 * which copies it into the pipeline's own message type and dispatches it. The say-again skips that
 * step and builds its message itself. The callbacks stored in a message carry the exchange on to
 * its next step.
 */
#include "atc/GroundExchange.h"

#include <cstdlib>
#include <cstring>

#include "base/DataRefs.h"
#include "base/FixedText.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TextUtils.h"
#include "radio/PlayOut.h"

namespace {

// An unknown letter or a null argument gives an empty string, so the result can be appended
// without a check.
const char* argumentFor(char letter, const GroundPhraseArgs& a) {
    const char* value = nullptr;
    switch (letter) {
        case 'a':
            value = a.airport;
            break;
        case 'c':
            value = a.callsign;
            break;
        case 'd':
            value = a.dayTime;
            break;
        case 'f':
            value = a.frequency;
            break;
        case 'r':
            value = a.runway;
            break;
        case 'v':
            value = a.via;
            break;
        default:
            break;
    }
    return value ? value : "";
}

}  // namespace

// Each "%s" uses up one letter of order: "%s, taxi via %s" with "cv" takes the callsign, then via.
// Once the letters run out, further marks become empty text; a '%' not followed by 's' is copied
// as it stands.
std::string FillGroundPhrase(const GroundPhrase& phrase, const GroundPhraseArgs& args) {
    std::string out;
    const char* order = phrase.order ? phrase.order : "";
    for (const char* p = phrase.text; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += *order ? argumentFor(*order++, args) : "";
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

int DrawPhraseVariant(int standard, int withNonStandard) {
    const int count = allowNonStandardPhraseology ? withNonStandard : standard;
    // A count of zero or less gives variant 0 and keeps the modulo from dividing by zero.
    return count > 0 ? Random_Draw() % count : 0;
}

std::string GroundGreetingDayTime() { return Utils_GetDayTime(DataRefs_ReadFloat(oraSimulata)); }

int PilotRequestTalkSeconds(const std::string& text) {
    return isSpeechActivated ? static_cast<int>(text.size()) / 7 : 3 + Random_Draw() % 10;
}

void SendGroundMessage(pilot* flight, const GroundMessage& g, const char* source) {
    messaggio m = kEmptyMessage;
    m.id = g.id;
    m.isPilot = g.isPilot;
    CopyText(m.text, sizeof m.text, g.text.c_str());
    CopyText(m.response, sizeof m.response, g.readback.c_str());
    SetFrequencyFilter(m.frequencyFilter, FrequencyFilterType::GROUND);
    m.busy = g.busy;
    m.confirm = g.confirm;
    m.onProcessed = g.onProcessed;
    m.onSayAgain = g.onSayAgain;
    pipeline.dispatch(flight, m, source);
}

void SendGroundRequest(pilot* flight, int id, const GroundPhrase& phrase, MessageCallback answer, const char* source) {
    if (flight == nullptr) return;
    // args keeps bare pointers, so this string has to live until the phrase is filled.
    const std::string dayTime = GroundGreetingDayTime();
    GroundPhraseArgs args;
    args.airport = flight->depFullName;
    args.callsign = flight->nomeVolo;
    args.dayTime = dayTime.c_str();
    args.runway = flight->departureRunway;
    GroundMessage m;
    m.id = id;
    m.isPilot = true;
    m.text = FillGroundPhrase(phrase, args);
    // The call names the controller the tuned frequency belongs to: "Tower" at an airport
    // whose tower also gives start-up, push-back and taxi.
    const std::string called = std::string(flight->depFullName) + " Ground,";
    const char* facility = DepartureFacilityName(FrequencyFilterType::GROUND);
    // Seven characters back from the end of the matched opening is the G of "Ground,", and
    // replacing six leaves the comma: "Portland Ground," has 16, so "Ground" at 9 becomes "Tower".
    // A phrase that opens differently keeps its wording.
    if (m.text.compare(0, called.size(), called) == 0 && std::strcmp(facility, "Ground") != 0)
        m.text.replace(called.size() - 7, 6, facility);
    m.busy = PilotRequestTalkSeconds(m.text);
    m.onProcessed = answer;
    SendGroundMessage(flight, m, source);
}

void SendCallsignPhrase(pilot* flight, const CallsignPhraseMessage& c, const char* source) {
    if (flight == nullptr) return;
    GroundPhraseArgs args;
    args.callsign = flight->nomeVolo;
    GroundMessage m;
    m.id = c.id;
    m.isPilot = c.isPilot;
    m.text = FillGroundPhrase({c.text, "c"}, args);
    m.confirm = c.confirm;
    m.onProcessed = c.onProcessed;
    m.onSayAgain = c.onSayAgain;
    SendGroundMessage(flight, m, source);
}

void SendGroundSayAgain(pilot* flight, int id, MessageCallback answer, const char* source) {
    messaggio m = kEmptyMessage;
    m.id = id;
    m.isPilot = true;
    // A null flight gives an empty callsign here, and the message is still dispatched.
    FormatPilotSayAgain(m, flight ? flight->nomeVolo : "");
    SetFrequencyFilter(m.frequencyFilter, FrequencyFilterType::GROUND);
    m.onProcessed = answer;
    pipeline.dispatch(flight, m, source);
}
