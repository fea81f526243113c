#include "snapshots/FlightStateJobs.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <utility>

#include "XPLMProcessing.h"
#include "base/Log.h"

namespace {

constexpr const char* kTag = "FlightState";

struct Job {
    enum class Kind { Rows, Slot, Write, Remove };
    Kind kind = Kind::Rows;
    int slot = -1;
    std::string text;
    FlightStateRow row;
    FlightStateJobDone done;
    std::unique_ptr<FlightStateReader> reader;
    std::unique_ptr<FlightStateWriter> writer;
    FlightStateJobResult result;

    bool writes() const { return kind == Kind::Write || kind == Kind::Remove; }

    FlightStateReader::Keep keep() const {
        if (kind == Kind::Rows) return FlightStateReader::Keep::Rows;
        return kind == Kind::Slot ? FlightStateReader::Keep::Slot : FlightStateReader::Keep::All;
    }

    // Does up to budget bytes of the job's work; true when it is done.
    bool step(std::size_t& budget) {
        if (!reader) reader = std::make_unique<FlightStateReader>(keep(), slot);
        if (!reader->done()) {
            if (!reader->step(budget)) return false;
            afterRead();
        }
        if (writer) {
            if (!writer->step(budget)) return false;
            afterWrite();
        }
        return true;
    }

    void afterRead() {
        result.state = reader->state();
        result.why = reader->why();
        result.rows = reader->rows();
        if (result.state == FlightStateFileState::Unreadable) {
            LogError(kTag, "%s cannot be read (%s); it is left as it is", FlightState_FilePath().c_str(),
                     result.why.c_str());
            if (kind == Kind::Write) result.error = "the snapshot file cannot be read";
            return;
        }
        const std::time_t now = std::time(nullptr);
        switch (kind) {
            case Kind::Rows:
                break;
            case Kind::Slot:
                result.slotFound = reader->slotFound();
                result.slotTooLarge = reader->slotTooLarge();
                result.ini = std::move(reader->slotIni());
                break;
            case Kind::Write: {
                FlightStateSlotPieces slots = std::move(reader->slotPieces());
                if (!reader->decoded()) {
                    // Written under another key, or damaged: its slots cannot be had, and
                    // the new file must not take its place unseen.
                    result.keptAs = FlightState_KeptFilePath(now);
                    slots.clear();
                    result.rows.clear();
                }
                FlightStateTextPieces pieces;
                pieces.push_back(std::move(text));
                slots[slot] = std::move(pieces);
                result.rows[slot] = row;
                writer = std::make_unique<FlightStateWriter>(std::move(slots), static_cast<int64_t>(now),
                                                             result.keptAs);
                break;
            }
            case Kind::Remove: {
                FlightStateSlotPieces slots = std::move(reader->slotPieces());
                result.removed = slots.erase(slot) > 0;
                if (!result.removed) break;
                result.rows.erase(slot);
                writer = std::make_unique<FlightStateWriter>(std::move(slots), static_cast<int64_t>(now));
                break;
            }
        }
    }

    void afterWrite() {
        result.written = writer->written();
        result.error = writer->error();
        writer.reset();
        if (!result.written) {
            result.rows = reader->rows();  // the old file stays
            result.keptAs.clear();
            return;
        }
        if (!result.keptAs.empty())
            LogError(kTag,
                     "%s could not be decoded with the scramble key in use (written under another key, or "
                     "damaged); it is kept as %s, and a new file holds the slot saved",
                     FlightState_FilePath().c_str(), result.keptAs.c_str());
    }
};

struct Queue {
    std::deque<std::unique_ptr<Job>> jobs;
    bool running = false;
    int frame = -1;
    std::size_t left = 0;
};

Queue& queue() {
    static Queue q;
    return q;
}

// What is left of this frame's budget.
std::size_t& frameBudget() {
    Queue& q = queue();
    const int frame = XPLMGetCycleNumber();
    if (frame != q.frame) {
        q.frame = frame;
        q.left = kFlightStateBytesPerFrame;
    }
    return q.left;
}

// A job starts at once when nothing waits before it.
void enqueue(std::unique_ptr<Job> job) {
    Queue& q = queue();
    const bool idle = q.jobs.empty();
    q.jobs.push_back(std::move(job));
    if (idle) FlightState_RunFileWork();
}

std::unique_ptr<Job> makeJob(Job::Kind kind, int slot, FlightStateJobDone done) {
    auto job = std::make_unique<Job>();
    job->kind = kind;
    job->slot = slot;
    job->done = std::move(done);
    return job;
}

}  // namespace

void FlightState_ReadRowsLater(FlightStateJobDone done) { enqueue(makeJob(Job::Kind::Rows, -1, std::move(done))); }

void FlightState_ReadSlotLater(int slot, FlightStateJobDone done) {
    enqueue(makeJob(Job::Kind::Slot, slot, std::move(done)));
}

void FlightState_WriteSlotLater(int slot, std::string text, FlightStateRow row, FlightStateJobDone done) {
    auto job = makeJob(Job::Kind::Write, slot, std::move(done));
    job->text = std::move(text);
    job->row = std::move(row);
    enqueue(std::move(job));
}

void FlightState_RemoveSlotLater(int slot, FlightStateJobDone done) {
    enqueue(makeJob(Job::Kind::Remove, slot, std::move(done)));
}

void FlightState_RunFileWork() {
    Queue& q = queue();
    if (q.running) return;  // a completion that queues a job: the loop below takes it
    q.running = true;
    std::size_t& budget = frameBudget();
    while (!q.jobs.empty()) {
        if (!q.jobs.front()->step(budget)) break;
        std::unique_ptr<Job> finished = std::move(q.jobs.front());
        q.jobs.pop_front();
        if (finished->done) finished->done(finished->result);
    }
    q.running = false;
}

bool FlightState_FileWorkPending() { return !queue().jobs.empty(); }

void FlightState_FinishFileWork() {
    Queue& q = queue();
    std::deque<std::unique_ptr<Job>> jobs;
    jobs.swap(q.jobs);
    q.running = true;
    for (std::unique_ptr<Job>& job : jobs) {
        if (!job->writes()) continue;
        std::size_t budget = static_cast<std::size_t>(-1);
        while (!job->step(budget)) budget = static_cast<std::size_t>(-1);
        if (job->done) job->done(job->result);
    }
    q.running = false;
}

void FlightState_DropFileWork() {
    Queue& q = queue();
    q.jobs.clear();
    q.running = false;
    q.frame = -1;
}

void FlightState_ClearSlot(int slot, FlightStateJobDone then) {
    if (slot < 0 || slot >= kFlightStateSlotCount) return;
    FlightState_RemoveSlotLater(slot, [slot, then](FlightStateJobResult& r) {
        char message[256];
        if (r.removed && !r.written) {
            std::snprintf(message, sizeof message, "Clear failed: %s", r.error.c_str());
            FlashOSD(message, 5.0f);
        } else if (r.removed) {
            std::snprintf(message, sizeof message, "Slot %d cleared", slot);
            PrintDebug(kTag, message);
            FlashOSD(message, 3.0f);
        }
        if (then) then(r);
    });
}
