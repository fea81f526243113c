#include "radio/PlayOut.h"

#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/FixedText.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/DialogueState.h"
#include "radio/LlmService.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "radio/RadioWindows.h"
#include "radio/Speech.h"

#include "XPLMProcessing.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float kSafetyNetSeconds = 30.0f;
constexpr float kDeferSeconds = 1.0f;
constexpr size_t kSpokenTextLimit = 2039;  // an output past this stops the walk
constexpr size_t kHistoryMax = 31;

// The spoken word of a spelled character; null when it has none. Inside a runway span
// ('*') the letters C, L and R are the runway's side, and T is "true": a runway numbered by
// its true heading (the far north's "06T", said "zero six true").
const char* spelledWord(char c, bool runwaySpan) {
    static const char* const kDigits[] = {"zero", "one", "two",   "tree",  "four",
                                          "five", "six", "seven", "eight", "niner"};
    static const char* const kLetters[] = {"alfa",   "bravo",   "charlie", "delta",  "echo",   "foxtrot", "golf",
                                           "hotel",  "india",   "juliet",  "kilo",   "lima",   "mike",    "november",
                                           "oscar",  "papa",    "quebec",  "romeo",  "sierra", "tango",   "uniform",
                                           "victor", "whiskey", "x-ray",   "yankee", "zulu"};
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    if (c == '.') return pointInsteadDecimal ? "point" : "decimal";
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper < 'A' || upper > 'Z') return nullptr;
    if (runwaySpan) {
        if (upper == 'C') return "center";
        if (upper == 'L') return "left";
        if (upper == 'R') return "right";
        if (upper == 'T') return "true";
    }
    return kLetters[upper - 'A'];
}

void replaceFirstChar(std::string& s, char from) {
    const size_t at = s.find(from);
    if (at != std::string::npos) s[at] = ' ';
}

bool dialogWindowOpen() { return RunwayDialogs_AnyShown() || readbackWinIsOpen == 1 || dialogIsOpen == 1; }

// The speech window of a message that plays now.
float speechWindow(const messaggio& m) {
    if (isSpeechActivated) return static_cast<float>(m.busy);
    return developerDEBUG ? 0.0f : static_cast<float>(std::min(m.busy, 3));
}

void startSpeechWindow(const messaggio& m, float now, int animationStyles) {
    const float window = speechWindow(m);
    frequencyBusyUntil = now + window;
    if (m.isPilot) {
        atcIsResponding = true;
        pilotSpeechEndTime = frequencyBusyUntil;
        selectedAnimIndex = Random_Draw() % animationStyles;
    } else {
        atcIsResponding = false;
    }
}

bool equalNonZero(double a, double b) { return a != 0.0 && a == b; }

void speak(const messaggio& m, const std::string& speech) {
    if (!isSpeechActivated) return;
    if (disableVoiceOnReadBack && m.isPilot) return;
    const char* voice = m.ambient && m.ambientVoice[0] ? m.ambientVoice
                        : m.isPilot                    ? kPilotCloudVoice
                                                       : voceRandomAttuale;
    Speech_SpeakTransmission(speech, voice, speechWindow(m));
}

// The message is shown in the radio log and spoken.
void showAndSpeak(const messaggio& m, float now) {
    const SpokenText spoken = ExpandSpokenMarkup(m.text);
    char speaker[128];
    BuildSpeakerLabel(m, speaker);
    radioLogAutoHideCounter = now;
    startSpeechWindow(m, now, 7);
    AddToDialogArray(spoken.display, speaker);
    speak(m, spoken.speech);
    HisotryComunicazioniRadio.push_back({spoken.display});
    if (HisotryComunicazioniRadio.size() > kHistoryMax)
        HisotryComunicazioniRadio.erase(HisotryComunicazioniRadio.begin());
}

// The message waits for the pilot's readback: the readback buttons go on the newest line.
void holdForReadback(const messaggio& m, float now) {
    std::snprintf(response, sizeof response, "%s", m.response);
    readbackMessage = m.id;
    pipeline.enterWaitingState(m);
    for (DialogueEntry& e : outputDialogues) e.hasReadbackButtons = false;
    for (auto it = outputDialogues.rbegin(); it != outputDialogues.rend(); ++it) {
        if (it->isActionEntry) continue;
        it->hasReadbackButtons = true;
        it->hasSkipFixButton = showSkipFix == 1 || m.offersSkipFix;
        break;
    }
    readbackWinIsOpen = 1;
    readbackOpenedAt = now;
}

}  // namespace

int FormatMessageText(messaggio& message, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(message.text, sizeof message.text, format, args);
    va_end(args);
    return n;
}

SpokenText ExpandSpokenMarkup(const char* text) {
    SpokenText out;
    bool spelling = false;
    char marker = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (out.display.size() > kSpokenTextLimit || out.speech.size() > kSpokenTextLimit) break;
        const char c = *p;
        if (c == '#' || c == '*' || c == '@') {
            spelling = !spelling;
            marker = c == '@' ? '#' : c;
            continue;
        }
        if (!spelling) {
            const char shown = c == '_' || c == '-' ? ' ' : c;
            out.display += shown;
            out.speech += shown;
            continue;
        }
        out.display += c;
        if (const char* word = spelledWord(c, marker == '*')) {
            out.speech += word;
            out.speech += ' ';
        } else {
            out.speech += c;
        }
    }
    const size_t wind = out.display.find("'wind'");
    if (wind != std::string::npos) out.display.replace(wind, 6, "wind");
    for (char c : {'/', '_', '-'}) {
        replaceFirstChar(out.display, c);
        replaceFirstChar(out.speech, c);
    }
    return out;
}

void BuildSpeakerLabel(const messaggio& m, char out[128]) {
    if (m.ambient && m.ambientSpeaker[0]) {
        CopyText(out, 128, m.ambientSpeaker);
    } else if (m.isPilot) {
        CopyText(out, 128, pilotObj.nomeVolo);
    } else if (m.frequencyFilter == FrequencyFilterType::CENTER) {
        CopyText(out, 128, pilotObj.nomeFreqCenter);
    } else {
        // Named after the controller that answers on that frequency here: at an airport with
        // a tower alone, delivery's and ground's words come from "Tower".
        const FrequencyFilterType heardOn = m.frequencyFilter == FrequencyFilterType::ALL
                                                ? FreqFilterFromString(actualFrequencyName)
                                                : m.frequencyFilter;
        // In the air on a frequency of no airport (the sector just left, after a sector
        // change), the one talking is still a Center.
        const bool centerSpeaks =
            heardOn == FrequencyFilterType::CENTER ||
            (heardOn == FrequencyFilterType::NONE && pilotObj.onGround == 0 &&
             (pilotObj.flightPhase == FlightPhase::Airborne || pilotObj.flightPhase == FlightPhase::Enroute));
        if (centerSpeaks && pilotObj.nomeFreqCenter[0]) {
            CopyText(out, 128, pilotObj.nomeFreqCenter);
        } else {
            std::string facility = heardOn == FrequencyFilterType::NONE
                                       ? actualFrequencyName
                                       : FreqFilterToString(FoldFrequencyFilter(heardOn));
            for (size_t i = 0; i < facility.size(); ++i)
                facility[i] = static_cast<char>(i == 0 ? std::toupper(static_cast<unsigned char>(facility[i]))
                                                       : std::tolower(static_cast<unsigned char>(facility[i])));
            // The destination's controllers: from the approach on, the approach heard en route
            // (the landing hand-off), and its tower and ground once the flight has been handed
            // to that tower (a go-around back in the departure phase included).
            const bool arriving =
                !pilotObj.arrFullName.empty() &&
                (pilotObj.flightPhase >= FlightPhase::Approach || pilotObj.HandoffTorreComunicato ||
                 (heardOn == FrequencyFilterType::APPROACH && pilotObj.flightPhase == FlightPhase::Enroute));
            const std::string airport = arriving ? pilotObj.arrFullName : std::string(pilotObj.depFullName);
            CopyText(out, 128, (airport + " " + facility).c_str());
        }
    }
    char* w = out;
    for (const char* r = out; *r; ++r)
        if (*r != '#' && *r != '*' && *r != '@') *w++ = *r;
    *w = '\0';
}

void LogRadioQueueEntry(const messaggio& m, FrequencyFilterType filterAfterFallback, FrequencyFilterType tuned,
                        FrequencyFilterType tunedAfterFallback, const char* reason) {
    if (!developerDEBUG) return;
    char speaker[128];
    BuildSpeakerLabel(m, speaker);
    std::string text;
    for (const char* p = m.text[0] ? m.text : m.response; *p && text.size() < 511; ++p) {
        if (*p == '#' || *p == '*' || *p == '@') continue;
        text += *p == '\t' || *p == '\n' || *p == '\r' || *p == '-' ? ' ' : *p;
    }
    char line[1024];
    std::snprintf(line, sizeof line, "[%s %s>%s tuned %s>%s src=%s] %s: %s", reason,
                  FreqFilterToString(m.frequencyFilter), FreqFilterToString(filterAfterFallback),
                  FreqFilterToString(tuned), FreqFilterToString(tunedAfterFallback), m.src[0] ? m.src : "?", speaker,
                  text.c_str());
    AddToDialogArray(line, "DEBUG Radio Queue");
}

float ReadbackAllowance(int timeoutsIssued) { return 90.0f * static_cast<float>(1 << std::min(timeoutsIssued, 3)); }

void Radio_UpdateTunedFacility(pilot& flight) {
    const double f = actualFrequency;
    const double fc = flight.frequenzaCenter;
    const double target = flight.frequenzaObiettivoHandoffOnly;
    const Parser& dep = flight.departureAirport;
    const Parser& arr = flight.arrivalAirport;
    const bool handoff = flight.HandoffTorreComunicato;
    const bool arrivalTowerCounts = flight.todReached == 1 || flight.flightPhase >= FlightPhase::Approach ||
                                    flight.cicloMissed == 1 || flight.targetAirportTowerInitialCallDone == 1 ||
                                    flight.clearedToLand == 1 || handoff;
    const bool centerTuned = fc != 0.0 && fc == f;
    const bool centerBeforeAtis =
        centerTuned && (flight.flightPhase >= FlightPhase::Airborne || flight.clearedToTakeOff == 1 || fc == target ||
                        firstCallToThisCenter);

    // A frequency an airport gives to more than one of delivery, ground and tower stands for
    // the one the flow expects there. At the departure: delivery until the clearance is read
    // back; then ground, where delivery's frequency also stands for ground at an airport
    // without one (delivery told the pilot to call it again for start-up); and the tower from
    // the holding point on, or once the flight is handed to it. At the destination the tower
    // keeps a frequency it shares with ground until the runway is vacated.
    const double del = dep.deliveryFrequency, gnd = dep.groundFrequency, twr = dep.towerFrequency;
    const bool clearanceDue = flight.isIFRCleared == 0;
    const bool towerDue = flight.isOnHoldingPoint == 1 || flight.clearedToTakeOff == 1 || flight.lineUpAndWaitActive ||
                          flight.flightPhase != FlightPhase::Departure || (target != 0.0 && target == twr);
    const bool arrivalGroundDue =
        flight.targetRunwayVacated == 1 || !(arrivalTowerCounts && equalNonZero(arr.towerFrequency, f));

    // A frequency of 0 means none, but still equals a COM1 of 0.
    const char* name = "NONE";
    const bool deliveryAlone = f != gnd && f != twr && gnd != 0.0;
    if (!handoff && (clearanceDue || deliveryAlone) &&
        (f == del || (f == gnd && del == 0.0) || (f == twr && del == 0.0 && gnd == 0.0)))
        name = "DELIVERY";
    else if ((!(towerDue && f == twr) && (f == gnd || (f == twr && gnd == 0.0) || (f == del && gnd == 0.0))) ||
             (handoff && f == arr.groundFrequency && arrivalGroundDue))
        name = "GROUND";
    else if (f == dep.towerFrequency || (arrivalTowerCounts && equalNonZero(arr.towerFrequency, f)))
        name = "TOWER";
    else if (f == dep.approachFrequency || f == arr.approachFrequency)
        name = "APPROACH";
    else if (centerBeforeAtis)
        name = "CENTER";
    else if (f == dep.atisFrequency || f == arr.atisFrequency)
        name = "ATIS";
    else if (centerTuned)
        name = "CENTER";
    else if (f == dep.departureFrequency || f == arr.departureFrequency)
        name = "DEPARTURE";
    if (actualFrequencyName != name) actualFrequencyName = name;
    if (flight.actualFrequencyName != name) flight.actualFrequencyName = name;

    if (target == 0.0) {
        flight.nextFrequencyName.clear();
        return;
    }
    const char* next = nullptr;
    if (target == dep.deliveryFrequency || target == arr.deliveryFrequency)
        next = "DELIVERY";
    else if (target == dep.groundFrequency || target == arr.groundFrequency)
        next = "GROUND";
    else if (target == dep.towerFrequency || target == arr.towerFrequency)
        next = "TOWER";
    else if (target == dep.approachFrequency || target == arr.approachFrequency)
        next = "APPROACH";
    else if (target == fc)
        next = "CENTER";
    else if (target == dep.atisFrequency || target == arr.atisFrequency)
        next = "ATIS";
    else if (target == dep.departureFrequency || target == arr.departureFrequency)
        next = "DEPARTURE";
    if (next) flight.nextFrequencyName = next;
}

void Radio_ReleaseAndWatchReadback(pilot& flight) {
    const float now = XPLMGetElapsedTime();
    // A message the language model still rewords is as good as queued: the radio stays
    // busy, and the safety net counts from when the service lets it go.
    if (flight.isRadioBusy == 1 && LLM_HoldsMessages()) radioBusySince = now;
    if (flight.isRadioBusy == 1 && !dialogWindowOpen() && !LLM_HoldsMessages()) {
        if (frequencyBusyUntil != 0.0f && now >= frequencyBusyUntil && !Speech_TransmissionPending() &&
            pipeline.isEmpty() && !pipeline.isWaitingForConfirm()) {
            frequencyBusyUntil = 0.0f;
            flight.isRadioBusy = 0;
            radioBusySince = now;
        }
        if (flight.isRadioBusy == 1 && now - radioBusySince > kSafetyNetSeconds) {
            flight.isRadioBusy = 0;
            if (dialogIsOpen == 1)
                SafeDestroyDialogControl();
            else
                dialogIsOpen = 0;
            // A form the user is filling in stays: only a leftover window is released.
            if (fileFlightPlanWinIsOpen == 0) FileFlightPlan_Destroy();
            if (readbackWinIsOpen) ReadbackWindow_Destroy();
            readbackWinIsOpen = 0;
            if (developerDEBUG)
                LogDebug("RadioPlayOut",
                         "SAFETY_NET fired: isRadioBusy 1\u21920 forced after 30s (qSize=%d waitConfirm=%d freq=%.0f "
                         "freqName=%s)",
                         pipeline.size(), pipeline.isWaitingForConfirm() ? 1 : 0, actualFrequency,
                         actualFrequencyName.c_str());
        }
    }

    if (dialogIsOpen == 1 || fileFlightPlanWinIsOpen == 1 || RunwayDialogs_ChooseRunwayShown()) {
        // The user is busy with another window: the readback wait does not count.
        if (readbackWinIsOpen == 1 && readbackOpenedAt > 0.0f) readbackOpenedAt = now;
        return;
    }
    if (readbackWinIsOpen != 1 || readbackOpenedAt <= 0.0f || readbackMessage == 0) return;
    if (now - readbackOpenedAt <= ReadbackAllowance(readbackAckCount)) return;
    ++readbackAckCount;
    for (DialogueEntry& e : outputDialogues) e.hasReadbackButtons = e.hasSkipFixButton = false;
    radioBoxButtonCount = 0;
    ReadbackWindow_Destroy();
    readbackWinIsOpen = 0;
    radioBusySince = cachedElapsedTime;
    dialogIsOpen = 0;
    pipeline.handleReadbackTimeout();
    readbackOpenedAt = 0.0f;
}

bool Radio_HeardOnTunedFacility(FrequencyFilterType facility, const pilot& flight) {
    const FrequencyFilterType filter = FoldFrequencyFilter(facility);
    const FrequencyFilterType tuned = FoldFrequencyFilter(FreqFilterFromString(actualFrequencyName));
    // Where the departure's ground and tower work one frequency, the pilot tuned to it hears
    // them both while he is theirs: a crossing asked of the tower on the way out, ground's
    // answer to a report given at the holding point.
    const Parser& dep = flight.departureAirport;
    const auto groundOrTower = [](FrequencyFilterType t) {
        return t == FrequencyFilterType::GROUND || t == FrequencyFilterType::TOWER;
    };
    const bool sharedGroundTower = flight.flightPhase == FlightPhase::Departure && !flight.HandoffTorreComunicato &&
                                   equalNonZero(dep.groundFrequency, actualFrequency) &&
                                   dep.towerFrequency == dep.groundFrequency;
    return filter == tuned || facility == FrequencyFilterType::ALL ||
           (filter == FrequencyFilterType::CENTER && equalNonZero(flight.frequenzaCenter, actualFrequency)) ||
           (sharedGroundTower && groundOrTower(filter) && groundOrTower(tuned));
}

void Radio_PlayNextMessage(pilot& flight) {
    const float now = XPLMGetElapsedTime();
    if (frequencyBusyUntil != 0.0f && now < frequencyBusyUntil) return;
    // A transmission whose sound is still on its way keeps the frequency.
    if (Speech_TransmissionPending()) return;
    simulatorPause = DataRefs_ReadInt(simulatorPauseDataRef, simulatorPause);
    if (pipeline.isEmpty() || simulatorPause != 0 || pipeline.isWaitingForConfirm()) return;
    messaggio m = pipeline.dequeueNext();
    if (IsEmptyMessage(m)) return;

    const FrequencyFilterType filter = FoldFrequencyFilter(m.frequencyFilter);
    const FrequencyFilterType tuned = FreqFilterFromString(actualFrequencyName);
    const FrequencyFilterType tunedFolded = FoldFrequencyFilter(tuned);
    const bool heard = Radio_HeardOnTunedFacility(m.frequencyFilter, flight);
    RadioMonitor_RecordDispatch(m, filter, tuned, tunedFolded, heard);

    if (!heard) {
        if (m.ambient) {
            LogRadioQueueEntry(m, filter, tuned, tunedFolded, "skip");
            return;
        }
        m.deferUntil = now + kDeferSeconds;
        pipeline.enqueue(m);
        LogRadioQueueEntry(m, filter, tuned, tunedFolded, "wait");
        if (flight.isRadioBusy) {
            // The user may act while the message waits for its frequency.
            flight.isRadioBusy = 0;
            radioBusySince = now;
        }
        return;
    }

    startSpeechWindow(m, now, 8);
    if (m.speak == 1) showAndSpeak(m, now);
    if (m.confirm)
        holdForReadback(m, now);
    else if (m.onProcessed)
        m.onProcessed(&pilotObj);
}
