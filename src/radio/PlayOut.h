// Playing queued radio messages on the tuned frequency, and the spoken-text markup.
//
// Once a frame the main tick runs the radio steps: the radio release with its 30 s safety
// net and the readback watch (Radio_ReleaseAndWatchReadback), then the tuned facility
// (Radio_UpdateTunedFacility) and the play-out of at most one due message
// (Radio_PlayNextMessage). A message heard on the tuned facility is written to the radio
// log, spoken, and then either held for the pilot's readback or completed at once; a
// message for a facility that is not tuned goes back to the end of the queue for a second.
//
// The markup: text between two '#' (or two '@') and between two '*' is spelled out
// (digits, "decimal", the ICAO alphabet); inside '*' the letters L, R and C read left,
// right and center; outside a span '_' and '-' are blanks. Main thread only.
#pragma once

#include "base/Log.h"
#include "radio/ATCPipeline.h"

#include <string>

class pilot;

// printf-style into message.text, at most 511 characters and the NUL; returns what
// vsnprintf returns (the length the whole text would have had).
int FormatMessageText(messaggio& message, const char* format, ...) VORLANE_PRINTF_FORMAT(2, 3);

// The display text and the speech text of a marked-up text, the final fixes applied.
struct SpokenText {
    std::string display;
    std::string speech;
};
SpokenText ExpandSpokenMarkup(const char* text);

// The label in front of a logged transmission: the ambient speaker, the callsign for the
// pilot, the Center's name for a CENTER message, else "<airport> <Facility>"; at most 127
// characters, without markup characters.
void BuildSpeakerLabel(const messaggio& message, char out[128]);

// Developer mode: a radio-log line on a message that waits for its facility or is dropped.
void LogRadioQueueEntry(const messaggio& message, FrequencyFilterType filterAfterFallback, FrequencyFilterType tuned,
                        FrequencyFilterType tunedAfterFallback, const char* reason);

// The facility of the tuned COM1 frequency into actualFrequencyName and the flight
// object, and the name of the hand-off target into nextFrequencyName.
void Radio_UpdateTunedFacility(pilot& flight);
// Frees the radio when a transmission is over (or 30 s after it was marked busy with
// nothing open), and reminds the pilot of a readback not given in time.
void Radio_ReleaseAndWatchReadback(pilot& flight);
// Whether a message for `facility` is heard on the tuned facility (actualFrequencyName):
// both the same after the fall-back of FoldFrequencyFilter, a message for ALL, a CENTER
// message with the Center's frequency tuned, or on the way out a GROUND or TOWER message on
// the one frequency the departure's ground and tower share.
bool Radio_HeardOnTunedFacility(FrequencyFilterType facility, const pilot& flight);
// Takes and plays at most one due message.
void Radio_PlayNextMessage(pilot& flight);

// Seconds the readback may wait after n time-outs: 90, 180, 360, then 720.
float ReadbackAllowance(int timeoutsIssued);
