/*
 * Keeps the radio messages waiting to be heard and decides which comes next. dispatch fills in a
 * message's playing time and source and queues it, unless the LLM service takes it over;
 * dequeueNext hands messages out one by one. A message given to enterWaitingState is held until
 * onUserConfirm, onSayAgain or handleReadbackTimeout ends the wait, and what these three add goes
 * ahead of the rest of the queue. The facility functions match wanted and tuned frequencies
 * against the departure and arrival airports in pilotObj. The radio monitor keeps a separate
 * bounded history of messages played or skipped. Times are compared against cachedElapsedTime.
 */
#include "radio/ATCPipeline.h"

#include "base/DeveloperMode.h"
#include "base/FixedText.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "radio/LlmService.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

// Stands for "no message": dequeueNext returns a copy of it and peekNext a reference to it, which
// stays valid because the object lives as long as the program.
const messaggio kEmptyMessage = {};
ATCPipeline pipeline;
// The reply text of the last confirmed message, copied here by onUserConfirm before that message's
// handler runs.
char response[512] = {};
// The cachedElapsedTime at which dispatch last marked the radio busy; ambient messages leave it
// alone.
float radioBusySince = 0.0f;

namespace {

constexpr const char* kTag = "ATCPipeline";
constexpr float kAmbientExpirySeconds = 60.0f;
constexpr size_t kMonitorMaxLines = 300;

std::deque<std::string> radioMonitor;

// Developer mode only: "PIPELINE <what>" lines. Formatted only when they are written.
void trace(const char* format, ...) VORLANE_PRINTF_FORMAT(1, 2);
void trace(const char* format, ...) {
    if (!developerDEBUG) return;
    char text[kLogFormatBufferSize];
    // The prefix is nine characters and is copied without its NUL, so the formatted text starts at
    // offset 9 and vsnprintf ends the whole string. Changing the prefix means changing all three
    // nines; text that is too long is cut.
    std::memcpy(text, "PIPELINE ", 9);
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + 9, sizeof text - 9, format, args);
    va_end(args);
    PrintDebug(kTag, text);
}

const char* sourceOf(const messaggio& m) { return m.src[0] ? m.src : "?"; }

// Speech on: one second for every seven characters of the text, markup included.
int talkSeconds(const char* text) { return static_cast<int>(std::strlen(text) / 7.0); }

}  // namespace

// ---- facilities ----------------------------------------------------------------------

FrequencyFilterType FreqFilterFromString(const std::string& name) {
    // The match is exact and in upper case. Anything else gives NONE, and so does "NONE" itself,
    // which is why it needs no entry.
    static const struct {
        const char* name;
        FrequencyFilterType filter;
    } kNames[] = {{"DELIVERY", FrequencyFilterType::DELIVERY}, {"GROUND", FrequencyFilterType::GROUND},
                  {"TOWER", FrequencyFilterType::TOWER},       {"APPROACH", FrequencyFilterType::APPROACH},
                  {"CENTER", FrequencyFilterType::CENTER},     {"DEPARTURE", FrequencyFilterType::DEPARTURE},
                  {"ATIS", FrequencyFilterType::ATIS},         {"ALL", FrequencyFilterType::ALL}};
    for (const auto& n : kNames)
        if (name == n.name) return n.filter;
    return FrequencyFilterType::NONE;
}

const char* FreqFilterToString(FrequencyFilterType filter) {
    // Indexed by the enumerator's value, so the names must stay in the order of
    // FrequencyFilterType, from ALL at 0 to NONE at 8.
    static const char* const kNames[] = {"ALL",    "DELIVERY",  "GROUND", "TOWER", "APPROACH",
                                         "CENTER", "DEPARTURE", "ATIS",   "NONE"};
    const int i = static_cast<int>(filter);
    return i >= 0 && i <= 8 ? kNames[i] : "UNKNOWN";
}

const char* FreqFilterShortName(FrequencyFilterType filter) {
    // Covers the first six enumerators; DEPARTURE, ATIS and NONE come out as "?". The order must
    // follow the enum here too.
    static const char* const kNames[] = {"ALL", "DEL", "GND", "TWR", "APP", "CTR"};
    const int i = static_cast<int>(filter);
    return i >= 0 && i <= 5 ? kNames[i] : "?";
}

// Replaces a facility the airport lacks by the next one that does its work: delivery falls to
// ground, ground to tower. With no delivery frequency but a ground one, DELIVERY becomes GROUND;
// with neither it becomes TOWER, whose own frequency is not checked. Other facilities come back
// unchanged.
FrequencyFilterType FoldFrequencyFilter(FrequencyFilterType wanted) {
    // The airport whose controllers work the flight on the ground: the destination once its
    // tower has the flight or it has landed there, so that at a destination without a ground
    // frequency its tower answers the taxi-in.
    const pilot& f = pilotObj;
    // The phase test relies on the enumerators being in flight order. Without a found arrival
    // airport its frequencies mean nothing, so the departure airport stays in use.
    const bool atDestination = (f.HandoffTorreComunicato || f.flightPhase >= FlightPhase::Landing) &&
                               f.arrivalAirport.airportFound == 1;
    const Parser& airport = atDestination ? f.arrivalAirport : f.departureAirport;
    if (wanted == FrequencyFilterType::DELIVERY) {
        if (airport.deliveryFrequency != 0.0) return FrequencyFilterType::DELIVERY;
        return airport.groundFrequency != 0.0 ? FrequencyFilterType::GROUND : FrequencyFilterType::TOWER;
    }
    if (wanted == FrequencyFilterType::GROUND)
        return airport.groundFrequency != 0.0 ? FrequencyFilterType::GROUND : FrequencyFilterType::TOWER;
    return wanted;
}

// True when the airport has this frequency for the facility, either as the one ATC names or among
// the others listed. The values are compared exactly, without a tolerance. CENTER, ALL and NONE
// belong to no airport here and give false.
bool AirportListsFrequency(const Parser& airport, FrequencyFilterType facility, double kHz) {
    // Zero marks a facility without a frequency, so a zero argument would otherwise match every
    // facility that has none.
    if (kHz == 0.0) return false;
    const Parser::ListedFrequencies& listed = airport.listedFrequencies;
    double named = 0.0;
    const std::vector<double>* others = nullptr;
    switch (facility) {
        case FrequencyFilterType::DELIVERY:
            named = airport.deliveryFrequency;
            others = &listed.delivery;
            break;
        case FrequencyFilterType::GROUND:
            named = airport.groundFrequency;
            others = &listed.ground;
            break;
        case FrequencyFilterType::TOWER:
            named = airport.towerFrequency;
            others = &listed.tower;
            break;
        case FrequencyFilterType::APPROACH:
            named = airport.approachFrequency;
            others = &listed.approach;
            break;
        case FrequencyFilterType::DEPARTURE:
            named = airport.departureFrequency;
            others = &listed.departure;
            break;
        case FrequencyFilterType::ATIS:
            named = airport.atisFrequency;
            others = &listed.atis;
            break;
        default:
            return false;
    }
    return named == kHz || std::find(others->begin(), others->end(), kHz) != others->end();
}

namespace {

// The order matters to TunedFacilityFrequency: when several facilities of an airport list the same
// frequency, the first one here decides. CENTER is left out because namedFrequency has none for
// it.
constexpr FrequencyFilterType kAirportFacilities[] = {FrequencyFilterType::DELIVERY,  FrequencyFilterType::GROUND,
                                                      FrequencyFilterType::TOWER,     FrequencyFilterType::APPROACH,
                                                      FrequencyFilterType::DEPARTURE, FrequencyFilterType::ATIS};

double namedFrequency(const Parser& airport, FrequencyFilterType facility) {
    switch (facility) {
        case FrequencyFilterType::DELIVERY:
            return airport.deliveryFrequency;
        case FrequencyFilterType::GROUND:
            return airport.groundFrequency;
        case FrequencyFilterType::TOWER:
            return airport.towerFrequency;
        case FrequencyFilterType::APPROACH:
            return airport.approachFrequency;
        case FrequencyFilterType::DEPARTURE:
            return airport.departureFrequency;
        case FrequencyFilterType::ATIS:
            return airport.atisFrequency;
        default:
            return 0.0;
    }
}

}  // namespace

// Turns a secondary frequency into the one ATC names for the same facility, so that both count as
// the same station. If the tower is named at 118100 and also lists 119500, tuning 119500 gives
// 118100; but if 119500 is the named approach frequency of either airport, it comes back as it is.
// The departure airport is searched first, and an unknown frequency is returned unchanged.
double TunedFacilityFrequency(double tunedKHz) {
    if (tunedKHz == 0.0) return tunedKHz;
    const Parser* const airports[] = {&pilotObj.departureAirport, &pilotObj.arrivalAirport};
    // A frequency ATC names for a facility is that facility's, whatever else lists it.
    for (const Parser* airport : airports)
        for (FrequencyFilterType facility : kAirportFacilities)
            if (namedFrequency(*airport, facility) == tunedKHz) return tunedKHz;
    for (const Parser* airport : airports)
        for (FrequencyFilterType facility : kAirportFacilities) {
            const double named = namedFrequency(*airport, facility);
            // A facility may list frequencies without having a named one; returning its zero would
            // make the radio look untuned.
            if (named != 0.0 && AirportListsFrequency(*airport, facility, tunedKHz)) return named;
        }
    return tunedKHz;
}

// Names the station the pilot is really tuned to at the departure airport. The folded facility is
// preferred, then delivery, ground and tower in that order; if none lists the tuned frequency, the
// wanted facility is named unfolded. For DELIVERY at an airport with only ground and tower, the
// ground frequency gives "Ground", the tower's gives "Tower" and an unrelated one "Delivery". ALL
// and NONE give an empty string.
const char* DepartureFacilityName(FrequencyFilterType wanted) {
    const Parser& dep = pilotObj.departureAirport;
    const FrequencyFilterType folded = FoldFrequencyFilter(wanted);
    FrequencyFilterType named = wanted;
    if (AirportListsFrequency(dep, folded, actualFrequency))
        named = folded;
    else
        for (FrequencyFilterType facility :
             {FrequencyFilterType::DELIVERY, FrequencyFilterType::GROUND, FrequencyFilterType::TOWER})
            if (AirportListsFrequency(dep, facility, actualFrequency)) {
                named = facility;
                break;
            }
    switch (named) {
        case FrequencyFilterType::DELIVERY:
            return "Delivery";
        case FrequencyFilterType::GROUND:
            return "Ground";
        case FrequencyFilterType::TOWER:
            return "Tower";
        case FrequencyFilterType::APPROACH:
            return "Approach";
        case FrequencyFilterType::DEPARTURE:
            return "Departure";
        case FrequencyFilterType::CENTER:
            return "Center";
        case FrequencyFilterType::ATIS:
            return "Atis";
        default:
            return "";
    }
}

void SetFrequencyFilter(FrequencyFilterType& filter, FrequencyFilterType wanted) {
    filter = FoldFrequencyFilter(wanted);
}

// A message that went through dispatch does not count as empty even without text, because dispatch
// sets speak to 1.
bool IsEmptyMessage(const messaggio& m) {
    return m.text[0] == '\0' && m.response[0] == '\0' && !m.onProcessed && !m.onSayAgain && m.speak == 0 &&
           !m.confirm && m.id == 0;
}

// ---- the queue -----------------------------------------------------------------------

void ATCPipeline::dispatch(pilot* flight, messaggio& message, const char* source) {
    // Ambient chatter does not occupy the pilot's radio, and a null flight has no flag to set; in
    // both cases radioBusySince keeps its old value.
    if (flight && !message.ambient) {
        flight->isRadioBusy = 1;
        radioBusySince = cachedElapsedTime;
    }
    // A playing time the caller has set is kept. Otherwise, with speech on, a text of 20
    // characters gets 2 seconds, since 20 / 7 is cut to a whole number, and one under seven
    // characters gets 0. With speech off it is 3 seconds, or none in developer mode.
    if (message.busy <= 0) {
        if (isSpeechActivated)
            message.busy = talkSeconds(message.text);
        else
            message.busy = developerDEBUG ? 0 : 3;
    }
    message.speak = 1;
    if (source) CopyText(message.src, sizeof message.src, source);
    trace("dispatch msg=%d src=%s busy=%d confirm=%d", message.id, sourceOf(message), message.busy,
          message.confirm ? 1 : 0);
    // When this returns true the message is not queued here. Pilot messages and ambient chatter
    // skip that step and are queued at once.
    if (!message.isPilot && !message.ambient && LLM_DispatchEnhance(flight, message, source)) return;
    enqueue(message);
}

// Queues a copy at the back and stamps the time on that copy, which dequeueNext uses to expire
// ambient messages. Playing time and speak are taken as they are; dispatch is what fills them in.
void ATCPipeline::enqueue(const messaggio& message) {
    queue_.push_back(message);
    queue_.back().enqueuedAt = cachedElapsedTime;
    trace("enqueue msg=%d src=%s onProc=%d confirm=%d busy=%.1f speak=%d ambient=%d qSize=%d", message.id,
          sourceOf(message), message.onProcessed ? 1 : 0, message.confirm ? 1 : 0, static_cast<double>(message.busy),
          message.speak, message.ambient ? 1 : 0, size());
}

// Hands out the first non-ambient message that is due, so a due message overtakes a deferred one
// ahead of it. Ambient chatter gets its turn only when no non-ambient message is queued at all:
// with one deferred until 50 and some chatter behind it, the result at 40 is the empty message.
// waitingConfirm_ is not consulted here.
messaggio ATCPipeline::dequeueNext() {
    const float now = cachedElapsedTime;
    // Stale chatter goes first, before any iterator is taken, since erasing would invalidate it. A
    // message queued at 100 is still kept at 160 and dropped after that; non-ambient messages do
    // not expire.
    queue_.erase(
        std::remove_if(queue_.begin(), queue_.end(),
                       [now](const messaggio& m) { return m.ambient && now - m.enqueuedAt > kAmbientExpirySeconds; }),
        queue_.end());

    auto due = [now](const messaggio& m) { return now >= m.deferUntil; };
    auto taken = queue_.end();
    bool nonAmbientQueued = false;
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->ambient) continue;
        nonAmbientQueued = true;
        if (due(*it)) {
            taken = it;
            break;
        }
    }
    if (taken == queue_.end() && !nonAmbientQueued)
        taken = std::find_if(queue_.begin(), queue_.end(), [&](const messaggio& m) { return m.ambient && due(m); });
    if (taken == queue_.end()) return kEmptyMessage;

    // Copied before the erase, which destroys the queued element.
    messaggio m = *taken;
    queue_.erase(taken);
    m.deferUntil = 0.0f;
    trace("dequeue msg=%d src=%s qSize=%d", m.id, sourceOf(m), size());
    return m;
}

// Keeps its own copy, because the message has already left the queue. held_ has room for one
// message, so a second call replaces the first.
void ATCPipeline::enterWaitingState(const messaggio& message) {
    held_ = message;
    waitingConfirm_ = true;
    trace("waiting msg=%d src=%s", message.id, sourceOf(message));
}

void ATCPipeline::onUserConfirm() {
    if (!waitingConfirm_) {
        trace("onUserConfirm IGNORED (not waiting)");
        return;
    }
    // Cleared before the handler runs, so that a handler which starts a new wait is not undone
    // afterwards, and a second confirmation finds nothing to confirm.
    waitingConfirm_ = false;
    CopyText(response, sizeof response, held_.response);
    trace("onUserConfirm msg=%d src=%s", held_.id, sourceOf(held_));
    // Everything past this index was added by the handler. With A and B waiting and X and Y added,
    // the count goes from 2 to 4 and the rotation gives X, Y, A, B, keeping the order within both
    // groups.
    const size_t older = queue_.size();
    if (held_.onProcessed) held_.onProcessed(&pilotObj);
    // What the readback handler queued plays before the messages that were waiting.
    if (queue_.size() > older) std::rotate(queue_.begin(), queue_.begin() + static_cast<long>(older), queue_.end());
}

// Ends the wait as onUserConfirm does but runs the other handler and leaves the response text
// alone. Without a held message it does nothing.
void ATCPipeline::onSayAgain() {
    if (!waitingConfirm_) return;
    waitingConfirm_ = false;
    trace("onSayAgain msg=%d src=%s", held_.id, sourceOf(held_));
    const size_t older = queue_.size();
    if (held_.onSayAgain) held_.onSayAgain(&pilotObj);
    // The exchange goes on as after a readback: the pilot's "say again" (and the repeat its
    // handler queues) plays before a call that came in while the message was held.
    if (queue_.size() > older) std::rotate(queue_.begin(), queue_.begin() + static_cast<long>(older), queue_.end());
}

// Ends the wait and puts two messages at the front: a spoken reminder, then the held message again
// without sound. The wait begins anew only when the repeat has been taken out and passed to
// enterWaitingState.
void ATCPipeline::handleReadbackTimeout() {
    if (!waitingConfirm_) return;
    waitingConfirm_ = false;

    static const char* const kReminders[] = {
        "%s, please confirm",      "%s, please acknowledge my last transmission",
        "%s, how do you read?",    "%s, read back my last instruction",
        "%s, acknowledge receipt", "%s, confirm my last instructions",
        "%s, did you copy?",       "%s, still with me?",
    };
    messaggio reminder = kEmptyMessage;
    // The first five phrases are the standard ones; the last three are drawn only when
    // non-standard phraseology is allowed.
    const int draw = Random_Draw() % (allowNonStandardPhraseology ? 8 : 5);
    std::snprintf(reminder.text, sizeof reminder.text, kReminders[draw], pilotObj.nomeVolo);
    reminder.frequencyFilter = FrequencyFilterType::ALL;
    reminder.speak = 1;
    reminder.busy = isSpeechActivated ? static_cast<int>(std::strlen(reminder.text)) / 7 : 3;
    CopyText(reminder.src, sizeof reminder.src, "handleReadbackTimeout");
    reminder.enqueuedAt = cachedElapsedTime;

    // The held message again, silently: it is held once more and the buttons come back.
    messaggio repeat = held_;
    repeat.frequencyFilter = FrequencyFilterType::ALL;
    repeat.busy = 0;
    repeat.speak = 0;
    repeat.deferUntil = 0.0f;
    repeat.enqueuedAt = cachedElapsedTime;
    CopyText(repeat.src, sizeof repeat.src, "handleReadbackTimeout_requeue");

    // Inserted directly, not through dispatch, which would set speak and a playing time on the
    // silent repeat; that is why the queue times are stamped by hand above.
    queue_.insert(queue_.begin(), {reminder, repeat});
    trace("handleReadbackTimeout msg=%d qSize=%d", held_.id, size());
}

// held_ keeps its old content, but with waitingConfirm_ false a late confirmation, say again or
// timeout is ignored.
void ATCPipeline::clear() {
    queue_.clear();
    waitingConfirm_ = false;
    trace("clear");
}

// Counts deferred messages too, but not the held one, which is no longer in the queue.
bool ATCPipeline::hasNonAmbientPending() const {
    return std::any_of(queue_.begin(), queue_.end(), [](const messaggio& m) { return !m.ambient; });
}

// A held message blocks, and so does a queued non-ambient one without a deferral. What counts is
// that a deferral was set, not whether it has run out: with deferUntil at 50 the message still
// does not block at 60.
bool ATCPipeline::hasBlockingNonAmbientPending() const {
    if (waitingConfirm_) return true;
    return std::any_of(queue_.begin(), queue_.end(),
                       [](const messaggio& m) { return !m.ambient && !(m.deferUntil > 0.0f); });
}

// Matches the filter exactly, so messages set to ALL survive a purge of TOWER. Ambient messages
// are removed as well, the held message is not, and the number removed is returned.
int ATCPipeline::purgeByFrequency(FrequencyFilterType filter) {
    const size_t before = queue_.size();
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [filter](const messaggio& m) { return m.frequencyFilter == filter; }),
                 queue_.end());
    return static_cast<int>(before - queue_.size());
}

int ATCPipeline::purgeByMessageIds(const int* ids, int count, FrequencyFilterType facility) {
    // A null or empty list removes nothing. Below, NONE as the facility means the id alone
    // decides.
    if (!ids || count <= 0) return 0;
    const size_t before = queue_.size();
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [ids, count, facility](const messaggio& m) {
                                    return std::find(ids, ids + count, m.id) != ids + count &&
                                           (facility == FrequencyFilterType::NONE || m.frequencyFilter == facility);
                                }),
                 queue_.end());
    return static_cast<int>(before - queue_.size());
}

int ATCPipeline::purgeByMessageId(int id) { return purgeByMessageIds(&id, 1); }

// Frees queued messages of one source and facility from their frequency and their deferral, so
// they are due at once while keeping their place in the queue. Returns how many were changed.
int ATCPipeline::hearAnywhere(const char* source, FrequencyFilterType facility) {
    if (source == nullptr) return 0;
    int changed = 0;
    for (messaggio& m : queue_) {
        if (m.frequencyFilter != facility || std::strncmp(m.src, source, sizeof m.src) != 0) continue;
        m.frequencyFilter = FrequencyFilterType::ALL;
        m.deferUntil = 0.0f;
        ++changed;
    }
    return changed;
}

// Shows the front element even if it is deferred or ambient, so dequeueNext may hand out a
// different one. The reference must not be kept across a change of the queue.
const messaggio& ATCPipeline::peekNext() const { return queue_.empty() ? kEmptyMessage : queue_.front(); }

void ATCPipeline::debugDump() const {
    if (!developerDEBUG) return;
    // The first eight entries are enough to follow the queue; the total size is printed with each.
    const int n = std::min(size(), 8);
    for (int i = 0; i < n; ++i) {
        const messaggio& m = queue_[static_cast<size_t>(i)];
        const float left = m.deferUntil > cachedElapsedTime ? m.deferUntil - cachedElapsedTime : 0.0f;
        char line[256];
        std::snprintf(line, sizeof line, "Q[%d/%d] msg=%d %s %s busy=%.1f defer=%.1f src=%s | %.80s", i, size(), m.id,
                      FreqFilterShortName(m.frequencyFilter), m.isPilot ? "PILOT" : "ATC", static_cast<double>(m.busy),
                      static_cast<double>(left), sourceOf(m), m.text);
        StampaDebug(line);
    }
}

// ---- say again -----------------------------------------------------------------------

void FormatPilotSayAgain(messaggio& message, const char* callsign) {
    static const char* const kPhrases[] = {
        "Say again, %s",    "Say again last transmission, %s", "Repeat last, %s", "Missed that, say again, %s",
        "Say again for %s",
    };
    // Only the first three phrases are used unless non-standard phraseology is allowed. A null
    // callsign leaves its place blank.
    const int draw = Random_Draw() % (allowNonStandardPhraseology ? 5 : 3);
    std::snprintf(message.text, sizeof message.text, kPhrases[draw], callsign ? callsign : "");
}

// ---- radio monitor -------------------------------------------------------------------

void RadioMonitor_RecordDispatch(const messaggio& m, FrequencyFilterType filterAfterFallback, FrequencyFilterType tuned,
                                 FrequencyFilterType tunedAfterFallback, bool played) {
    // A message without text is recorded by its response; with neither there is nothing to show
    // and no line is added.
    const char* source = m.text[0] ? m.text : m.response;
    if (!source[0]) return;
    char excerpt[360];
    CopyText(excerpt, sizeof excerpt, source);
    // Tabs and line breaks become blanks so that each entry stays on one line.
    for (char* c = excerpt; *c; ++c)
        if (*c == '\t' || *c == '\n' || *c == '\r') *c = ' ';
    char line[768];
    // Each pair joined by ">" shows a filter before and after the facility fallback, first the
    // message's and then the tuned one, which tells why a message was skipped.
    std::snprintf(line, sizeof line, "%7.1fs %-4s %-5s msg=%d %s>%s cur=%s>%s src=%s%s | %s",
                  static_cast<double>(cachedElapsedTime), played ? "PLAY" : "SKIP", m.isPilot ? "PILOT" : "ATC", m.id,
                  FreqFilterToString(m.frequencyFilter), FreqFilterToString(filterAfterFallback),
                  FreqFilterToString(tuned), FreqFilterToString(tunedAfterFallback), sourceOf(m),
                  m.ambient ? " ambient" : "", excerpt);
    radioMonitor.emplace_back(line);
    while (radioMonitor.size() > kMonitorMaxLines) radioMonitor.pop_front();
}

// Returns copies, so the caller's list is unaffected by lines recorded or cleared later.
std::vector<std::string> RadioMonitor_GetSnapshot() { return {radioMonitor.begin(), radioMonitor.end()}; }

void RadioMonitor_Clear() { radioMonitor.clear(); }
