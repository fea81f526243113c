// The radio message record and the one message queue every transmission passes through.
//
// Every radio transmission, the pilot's and a controller's alike, is one messaggio: a
// plain fixed-size record filled from the all-zero template kEmptyMessage, copied by value
// and never shared. Producers hand a filled record to pipeline.dispatch(); the main tick's
// play-out takes one due message at a time with dequeueNext(), plays it on the tuned
// facility and then either runs its completion callback or, for a message that expects
// the pilot's readback, holds it (enterWaitingState) until the user answers with Readback
// (onUserConfirm) or Say again (onSayAgain), or the readback time-out fires
// (handleReadbackTimeout).
//
// Main thread only: the language-model service queues its results from its main-thread
// pump, so the queue needs no lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Parser;
class pilot;

// The radio facility a message is heard on, and the facility of the tuned frequency.
enum class FrequencyFilterType : int32_t {
    ALL = 0,  // heard on any frequency
    DELIVERY = 1,
    GROUND = 2,
    TOWER = 3,
    APPROACH = 4,
    CENTER = 5,
    DEPARTURE = 6,
    ATIS = 7,
    NONE = 8,
};

// "DELIVERY" ... "ALL" to the facility, exact and case-sensitive; any other text (the
// empty one too) is NONE.
FrequencyFilterType FreqFilterFromString(const std::string& name);
// The facility's name; "UNKNOWN" outside 0..8.
const char* FreqFilterToString(FrequencyFilterType filter);
// The short form of the queue dump: "ALL", "DEL", "GND", "TWR", "APP", "CTR", else "?".
const char* FreqFilterShortName(FrequencyFilterType filter);
// The facility a wanted one is really heard on at the airport the flight is at (the
// departure, or the destination once its tower has the flight or it has landed there):
// DELIVERY falls back to GROUND and then TOWER when the airport lacks a delivery (and
// ground) frequency, GROUND to TOWER without a ground frequency; the rest are kept. Every
// producer sets a message's facility through this.
void SetFrequencyFilter(FrequencyFilterType& filter, FrequencyFilterType wanted);
// The same fall-back as a value.
FrequencyFilterType FoldFrequencyFilter(FrequencyFilterType wanted);

// Whether the airport lists kHz for the facility (DELIVERY, GROUND, TOWER, APPROACH,
// DEPARTURE or ATIS): the frequency ATC names for it, or another one its rows list.
bool AirportListsFrequency(const Parser& airport, FrequencyFilterType facility, double kHz);
// The frequency a tuned COM1 stands for: a frequency the departure or arrival airport lists
// for a facility besides the one ATC names for it (a second delivery frequency, say)
// stands for that named one, so that it reaches the same controller; any other frequency
// stands for itself.
double TunedFacilityFrequency(double tunedKHz);
// How a call names the departure airport's controller on the tuned frequency: "Delivery",
// "Ground" or "Tower" for the one of them that lists the tuned frequency there, `wanted`'s
// fall-back (FoldFrequencyFilter) first; when none lists it, `wanted`'s own name. So at an
// airport with a tower alone the calls on its frequency say "Tower".
const char* DepartureFacilityName(FrequencyFilterType wanted);

using MessageCallback = void (*)(pilot*);

// One radio transmission. Plain record: no constructor, copied by value.
struct messaggio {
    int id;                               // exchange step; 0 for a message nothing refers to
    char text[512];                       // shown and spoken, with the spoken-text markup
    char response[512];                   // the pilot's expected readback, or empty
    FrequencyFilterType frequencyFilter;  // facility it is heard on; ALL = any
    int busy;                             // seconds the frequency counts as busy while it plays
    int speak;                            // 1: logged and spoken when played; 0: silent
    bool isPilot;                         // the pilot's own transmission
    MessageCallback onProcessed;          // after playing (no readback) or on the readback
    MessageCallback onSayAgain;           // on Say again while the message is held
    bool confirm;                         // held for the pilot's readback after playing
    bool ambient;                         // background transmission to other traffic
    char ambientVoice[32];
    char ambientSpeaker[34];
    float enqueuedAt;    // simulator seconds it entered the queue
    float deferUntil;    // not taken before this time; 0 = not deferred
    char src[64];        // name of the routine that sent it
    bool offersSkipFix;  // its readback offers Skip fix (a heading vector's), however long it waits
};

// The all-zero template every producer starts from.
extern const messaggio kEmptyMessage;

// True for the all-zero record dequeueNext returns when nothing is due.
bool IsEmptyMessage(const messaggio& m);

class ATCPipeline {
public:
    // The normal send path: marks the flight's radio busy (not for ambient messages),
    // fills a busy time of 0 or less (text length / 7 with speech on, 3 without, 0 in
    // developer mode), sets speak, stamps the source name (cut to 63 characters), offers a
    // controller message to the language-model service and otherwise queues it.
    void dispatch(pilot* flight, messaggio& message, const char* source);
    // Appends an unchanged copy stamped with the time.
    void enqueue(const messaggio& message);
    // The next due message, removed from the queue with deferUntil 0; the all-zero
    // record when nothing is due. Ambient messages older than 60 s are dropped first and
    // are taken only while no other message is queued.
    messaggio dequeueNext();
    // Holds a played message for the pilot's readback.
    void enterWaitingState(const messaggio& message);
    bool isWaitingForConfirm() const { return waitingConfirm_; }
    // The user's readback: ends the wait, copies the held message's readback text into
    // response and runs its completion callback; what the callback queues plays before
    // the messages already waiting. Nothing when not waiting.
    void onUserConfirm();
    // The user's Say again: ends the wait and runs the held message's say-again callback.
    void onSayAgain();
    // No readback came in time: ends the wait and puts the controller's reminder and a
    // silent repeat of the held message at the front of the queue.
    void handleReadbackTimeout();
    // Empties the queue and ends any wait.
    void clear();

    bool isEmpty() const { return queue_.empty(); }
    int size() const { return static_cast<int>(queue_.size()); }
    bool hasNonAmbientPending() const;
    // Waiting for a readback, or a queued non-ambient message that was never deferred.
    bool hasBlockingNonAmbientPending() const;

    int purgeByFrequency(FrequencyFilterType filter);
    // The queued messages with one of the ids; with `facility`, only those heard on it.
    int purgeByMessageIds(const int* ids, int count, FrequencyFilterType facility = FrequencyFilterType::NONE);
    int purgeByMessageId(int id);
    // The queued messages sent by `source` and heard on `facility` are heard on any frequency
    // from now on, at once; returns how many.
    int hearAnywhere(const char* source, FrequencyFilterType facility);

    // The first queued message (the all-zero record when empty) and the held message.
    const messaggio& peekNext() const;
    const messaggio& currentMessage() const { return held_; }

    // Developer mode: the first 8 queued messages on the debug overlay.
    void debugDump() const;

private:
    std::vector<messaggio> queue_;
    messaggio held_ = kEmptyMessage;
    bool waitingConfirm_ = false;
};

// The one message queue, from load to unload.
extern ATCPipeline pipeline;

// The readback text the user last confirmed; the readback steps send it as the pilot's
// transmission. As large as a message's readback field, so a whole readback fits.
extern char response[512];
// Cached simulator time at which the pilot radio was last marked busy or released.
extern float radioBusySince;

// Pilot's say-again phrase with the callsign, drawn at random, into message.text.
void FormatPilotSayAgain(messaggio& message, const char* callsign);

// The radio monitor: one line for every message the play-out took from the queue, played
// or skipped; at most 300 lines, oldest first.
void RadioMonitor_RecordDispatch(const messaggio& message, FrequencyFilterType filterAfterFallback,
                                 FrequencyFilterType tuned, FrequencyFilterType tunedAfterFallback, bool played);
std::vector<std::string> RadioMonitor_GetSnapshot();
void RadioMonitor_Clear();
