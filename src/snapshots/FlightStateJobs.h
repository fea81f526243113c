// The work on flightstate.dat, spread over frames.
//
// Every read and rewrite of the file is a job in one queue, done in order. A frame spends
// at most kFlightStateBytesPerFrame bytes of the file's work (reading, unscrambling,
// splitting, scrambling, writing), however large the file, so that no frame stalls: a
// job on a small file ends in the call that queues it (when nothing waits before it), a
// job on a large one over the following frames, advanced by FlightState_RunFileWork, which
// the main tick calls first thing each frame (through FlightState_ProcessPendingRestore).
// A job's completion runs when its work is done, on the main thread. Main thread only.
#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>

#include "snapshots/FlightStateFile.h"

// The bytes of the file's work one frame may spend.
constexpr std::size_t kFlightStateBytesPerFrame = 256u * 1024u;

struct FlightStateJobResult {
    FlightStateFileState state = FlightStateFileState::Missing;
    std::string why;               // an unreadable file: why
    FlightStateRows rows;          // the slots the file holds once the job is done
    // A rewrite: whether the file was replaced (false: the old one stays; error says why),
    // and where a file that did not decode was kept.
    bool written = false;
    std::string error;
    std::string keptAs;
    // A removal: whether the slot was there.
    bool removed = false;
    // A slot read for a restore: found, too large, its parsed text.
    bool slotFound = false;
    bool slotTooLarge = false;
    FlightStateIni ini;
};
using FlightStateJobDone = std::function<void(FlightStateJobResult&)>;

// The rows of every slot.
void FlightState_ReadRowsLater(FlightStateJobDone done);
// One slot's parsed text.
void FlightState_ReadSlotLater(int slot, FlightStateJobDone done);
// The slot's text put into the file (its row given with it), the other slots kept. A file
// that does not decode is not lost: it is renamed aside (FlightState_KeptFilePath) and
// the new file holds the slot alone. A file that cannot be read is left alone and nothing
// is written.
void FlightState_WriteSlotLater(int slot, std::string text, FlightStateRow row, FlightStateJobDone done);
// The slot taken out of the file (nothing written when it is not there).
void FlightState_RemoveSlotLater(int slot, FlightStateJobDone done);

// Spends what is left of this frame's budget on the queued jobs.
void FlightState_RunFileWork();
// Whether a job is queued or under way.
bool FlightState_FileWorkPending();
// Ends the file work now: the rewrites queued are done to their end (their completions
// run), the reads are dropped. When the plugin stops or is disabled.
void FlightState_FinishFileWork();
// Drops every job unfinished, writing nothing more (a fresh load of the plugin).
void FlightState_DropFileWork();

// Removes the slot from the file and says so ("Slot %d cleared"); nothing when it is not
// there or the number lies outside 0..9. A rewrite that fails is logged and shown, and
// the file stays as it was. then, when given, gets the job's result.
void FlightState_ClearSlot(int slot, FlightStateJobDone then = nullptr);
