#include "snapshots/FlightStateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "base/DeveloperMode.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "base/SettingsWriter.h"
#include "snapshots/FlightStateText.h"

namespace {

constexpr const char* kTag = "FlightState";
constexpr const char kCommentStart[] = "; FlightState checkpoints";
// The bytes of a line kept for parsing: a key and a value of the longest text, with room.
constexpr std::size_t kLineHeadBytes = 2 * kFlightStateMaxTextBytes + 64;
// The bytes read at a time.
constexpr std::size_t kChunkBytes = 64 * 1024;
// The size of the pieces a slot's text is kept in.
constexpr std::size_t kPieceBytes = 64 * 1024;
// What flushing the new file, and renaming it, each count for in a step's budget.
constexpr std::size_t kCommitBytes = 64 * 1024;
// A file from this size on is flushed and renamed in steps of their own.
constexpr uint64_t kLargeFileBytes = 1024 * 1024;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool keyFromText(const char* keyText, const char* counterText, FlightStateKey& out) {
    if (std::strlen(keyText) != 16 || std::strlen(counterText) != 8) return false;
    for (int i = 0; i < 16; ++i)
        if (keyText[i] < 0x20 || keyText[i] > 0x7E) return false;
    for (int i = 0; i < 8; ++i)
        if (!isHexDigit(counterText[i])) return false;
    for (int w = 0; w < 4; ++w) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b)
            word |= static_cast<uint32_t>(static_cast<unsigned char>(keyText[w * 4 + b])) << (8 * b);
        out.k[w] = word;
    }
    out.counter = static_cast<uint32_t>(std::strtoul(counterText, nullptr, 16));
    return true;
}

std::string errnoText(const char* step) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%s: %s", step, std::strerror(errno));
    return buffer;
}

// "===SLOT_<n>" at the start of the line, n a decimal number with an optional sign; what
// follows the number is not looked at. A number past the int range is no marker.
bool parseMarker(const std::string& line, int& slot) {
    static const char kMarker[] = "===SLOT_";
    constexpr std::size_t kLen = sizeof kMarker - 1;
    if (line.compare(0, kLen, kMarker) != 0) return false;
    std::size_t i = kLen;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    if (i >= line.size() || line[i] < '0' || line[i] > '9') return false;
    long long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + (line[i] - '0');
        if (value > std::numeric_limits<int>::max()) return false;
    }
    slot = static_cast<int>(negative ? -value : value);
    return true;
}

const std::string* findValue(const FlightStateIni& ini, const char* section, const char* key) {
    const auto s = ini.find(section);
    if (s == ini.end()) return nullptr;
    const auto k = s->second.find(key);
    if (k == s->second.end()) return nullptr;
    return &k->second;
}

void writeLine(std::ostream& out, const char* key, const char* value) { out << key << '=' << value << '\n'; }

}  // namespace

std::string FlightState_FilePath() { return PluginFolderFilePath(kFlightStateFileName); }

FlightStateKey FlightState_DefaultKey() {
    FlightStateKey key{};
    keyFromText(kFlightStateDefaultKey, kFlightStateDefaultCounter, key);
    return key;
}

FlightStateKey FlightState_ActiveKey() {
    // A value that does not fit is reported once while it stays, never with the key itself.
    static std::string reported;
    FlightStateKey key{};
    if (keyFromText(flightStateScrambleKey, flightStateScrambleCounter, key)) {
        reported.clear();
        return key;
    }
    const std::string now = std::string(flightStateScrambleKey) + '\n' + flightStateScrambleCounter;
    if (now != reported) {
        reported = now;
        PrintError(kTag,
                   "[Flight Snapshots] scrambleKey must be 16 printable characters and scrambleCounter 8 "
                   "hexadecimal digits; the built-in values are used");
    }
    return FlightState_DefaultKey();
}

void FlightState_XteaEncipher(uint32_t block[2], const uint32_t key[4]) {
    constexpr uint32_t kDelta = 0x9E3779B9u;
    uint32_t v0 = block[0], v1 = block[1], sum = 0;
    for (int cycle = 0; cycle < 32; ++cycle) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += kDelta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
    block[0] = v0;
    block[1] = v1;
}

std::string FlightState_Scramble(const std::string& text) {
    return FlightState_Scramble(text, FlightState_ActiveKey());
}

std::string FlightState_Scramble(const std::string& text, const FlightStateKey& key) {
    std::string out(text);
    if (!out.empty()) FlightState_ScrambleAt(&out[0], out.size(), 0, key);
    return out;
}

void FlightState_ScrambleAt(char* data, std::size_t size, uint64_t offset, const FlightStateKey& key) {
    // Eight counter blocks at a time: the lanes share the key schedule, so the compiler
    // runs them side by side.
    constexpr uint64_t kLanes = 8;
    constexpr uint32_t kDelta = 0x9E3779B9u;
    const uint64_t end = offset + size;
    for (uint64_t first = offset / 8; first * 8 < end; first += kLanes) {
        uint32_t v0[kLanes], v1[kLanes];
        for (uint64_t l = 0; l < kLanes; ++l) {
            v0[l] = static_cast<uint32_t>(first + l);
            v1[l] = key.counter;
        }
        uint32_t sum = 0;
        for (int cycle = 0; cycle < 32; ++cycle) {
            const uint32_t k0 = sum + key.k[sum & 3];
            for (uint64_t l = 0; l < kLanes; ++l) v0[l] += (((v1[l] << 4) ^ (v1[l] >> 5)) + v1[l]) ^ k0;
            sum += kDelta;
            const uint32_t k1 = sum + key.k[(sum >> 11) & 3];
            for (uint64_t l = 0; l < kLanes; ++l) v1[l] += (((v0[l] << 4) ^ (v0[l] >> 5)) + v0[l]) ^ k1;
        }
        for (uint64_t l = 0; l < kLanes; ++l) {
            const uint64_t at = (first + l) * 8;
            if (at >= end) break;
            if (at >= offset && at + 8 <= end) {
                // A whole block: its eight keystream bytes at once.
                unsigned char* c = reinterpret_cast<unsigned char*>(data + (at - offset));
                for (int j = 0; j < 4; ++j) {
                    c[j] ^= static_cast<unsigned char>(v0[l] >> (8 * j));
                    c[4 + j] ^= static_cast<unsigned char>(v1[l] >> (8 * j));
                }
                continue;
            }
            for (uint64_t j = 0; j < 8; ++j) {
                const uint64_t pos = at + j;
                if (pos < offset) continue;
                if (pos >= end) break;
                const uint32_t word = j < 4 ? v0[l] : v1[l];
                const unsigned char stream = static_cast<unsigned char>(word >> (8 * (j % 4)));
                char& c = data[pos - offset];
                c = static_cast<char>(static_cast<unsigned char>(c) ^ stream);
            }
        }
    }
}

// ---- reading ----------------------------------------------------------------------------

FlightStateReader::FlightStateReader(Keep keep, int slot) : keep_(keep), wanted_(slot) {}

FlightStateReader::~FlightStateReader() {
    if (fd_ >= 0) ::close(fd_);
}

void FlightStateReader::start() {
    const std::string path = FlightState_FilePath();
    key_ = FlightState_ActiveKey();
    phase_ = Phase::Done;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            state_ = FlightStateFileState::Missing;
            return;
        }
        why_ = errnoText("inspect");
        state_ = FlightStateFileState::Unreadable;
        return;
    }
    state_ = FlightStateFileState::Unreadable;
    if (!S_ISREG(st.st_mode)) {
        why_ = "not a regular file";
        return;
    }
    if (static_cast<unsigned long long>(st.st_size) > kFlightStateMaxFileBytes) {
        why_ = "larger than 64 MB";
        return;
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        why_ = errnoText("open");
        return;
    }
    state_ = FlightStateFileState::Read;
    phase_ = Phase::Read;
}

bool FlightStateReader::step(std::size_t& budget) {
    if (phase_ == Phase::Start) start();
    char buffer[kChunkBytes];
    while (phase_ == Phase::Read && budget > 0) {
        const ssize_t n = ::read(fd_, buffer, std::min(budget, sizeof buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || offset_ + static_cast<uint64_t>(n) > kFlightStateMaxFileBytes) {
            why_ = n < 0 ? errnoText("read") : "larger than 64 MB";
            state_ = FlightStateFileState::Unreadable;
            rows_.clear();
            slots_.clear();
            currentText_ = nullptr;
            ini_.clear();
            slotFound_ = false;
            phase_ = Phase::Done;
            break;
        }
        if (n == 0) {
            // The end: a text shorter than the header is plain text; a last line without
            // its line feed still counts.
            if (!pending_.empty()) feed(pending_.data(), pending_.size());
            pending_.clear();
            if (decided_ || !head_.empty()) endLine();
            phase_ = Phase::Done;
            break;
        }
        offset_ += static_cast<uint64_t>(n);
        budget -= std::min(budget, static_cast<std::size_t>(n));
        const char* data = buffer;
        std::size_t size = static_cast<std::size_t>(n);
        if (offset_ - static_cast<uint64_t>(n) < kFlightStateHeaderSize) {
            // The header is told from the first nine bytes.
            pending_.append(data, size);
            if (pending_.size() < kFlightStateHeaderSize) continue;
            scrambled_ = pending_.compare(0, kFlightStateHeaderSize, kFlightStateHeader) == 0;
            std::string first = scrambled_ ? pending_.substr(kFlightStateHeaderSize) : pending_;
            pending_.clear();
            if (scrambled_ && !first.empty()) FlightState_ScrambleAt(&first[0], first.size(), 0, key_);
            feed(first.data(), first.size());
            continue;
        }
        if (scrambled_) FlightState_ScrambleAt(buffer, size, offset_ - static_cast<uint64_t>(n) - kFlightStateHeaderSize, key_);
        feed(data, size);
    }
    if (phase_ == Phase::Done && fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    return phase_ == Phase::Done;
}

bool FlightStateReader::decoded() const {
    return state_ != FlightStateFileState::Read || !sawText_ || sawComment_ || sawMarker_;
}

// Keep::All: the bytes go to the slot's last piece, a new piece once it would pass its size.
void FlightStateReader::keepText(const char* data, std::size_t size) {
    if (!currentText_) return;
    if (currentText_->empty() || currentText_->back().size() + size > kPieceBytes) {
        currentText_->emplace_back();
        currentText_->back().reserve(std::max(size, kPieceBytes));
    }
    currentText_->back().append(data, size);
}

FlightStateSlots FlightStateReader::slots() const {
    FlightStateSlots joined;
    for (const auto& slot : slots_) {
        std::string& text = joined[slot.first];
        for (const std::string& piece : slot.second) text += piece;
    }
    return joined;
}

void FlightStateReader::feed(const char* data, std::size_t size) {
    if (size > 0) sawText_ = true;
    while (size > 0) {
        const void* found = std::memchr(data, '\n', size);
        const std::size_t segment = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
        addToLine(data, segment);
        data += segment;
        size -= segment;
        if (found) {
            endLine();
            ++data;
            --size;
        }
    }
}

// The first bytes of a line are kept until it can be told whether it is a marker; the rest
// of a long line goes straight to the slot's text.
void FlightStateReader::addToLine(const char* data, std::size_t size) {
    if (!decided_) {
        const std::size_t take = std::min(size, kLineHeadBytes - head_.size());
        head_.append(data, take);
        data += take;
        size -= take;
        if (head_.size() < kLineHeadBytes) return;
        decideLine();
    }
    if (marker_ || current_ < 0 || size == 0) return;
    slotBytes_ += size;
    keepText(data, size);
}

void FlightStateReader::decideLine() {
    decided_ = true;
    marker_ = parseMarker(head_, markerSlot_);
    if (firstLine_ && head_.compare(0, sizeof kCommentStart - 1, kCommentStart) == 0) sawComment_ = true;
    if (marker_ || current_ < 0) return;
    slotBytes_ += head_.size();
    keepText(head_.data(), head_.size());
}

void FlightStateReader::endLine() {
    if (!decided_) decideLine();
    firstLine_ = false;
    if (marker_) {
        startSlot(markerSlot_);
    } else if (current_ >= 0) {
        ++slotBytes_;
        keepText("\n", 1);
        const bool wanted = keep_ == Keep::Slot && current_ == wanted_;
        if (wanted && slotBytes_ > kFlightStateMaxSlotBytes && !slotTooLarge_) {
            slotTooLarge_ = true;
            ini_.clear();
        }
        std::string key, value;
        if (FlightState_ParseIniLine(head_, section_, key, value)) {
            if (section_ == "Meta" && key == "customName") rows_[current_].customName = value;
            if (section_ == "Meta" && key == "summary") rows_[current_].summary = value;
            if (wanted && !slotTooLarge_) ini_[section_][key] = std::move(value);
        }
    }
    head_.clear();
    decided_ = marker_ = false;
}

void FlightStateReader::startSlot(int slot) {
    sawMarker_ = true;
    current_ = slot;
    section_.clear();
    slotBytes_ = 0;
    currentText_ = nullptr;
    if (slot < 0) return;
    rows_[slot] = FlightStateRow();
    if (keep_ == Keep::All) {
        currentText_ = &slots_[slot];
        currentText_->clear();
    }
    if (keep_ == Keep::Slot && slot == wanted_) {
        slotFound_ = true;
        slotTooLarge_ = false;
        ini_.clear();
    }
}

FlightStateSlots FlightState_ReadSlotsChecked(FlightStateFileState& state) {
    FlightStateReader reader(FlightStateReader::Keep::All);
    std::size_t budget = static_cast<std::size_t>(-1);
    reader.step(budget);
    state = reader.state();
    if (state == FlightStateFileState::Unreadable)
        LogError(kTag, "%s cannot be read (%s); it is left as it is", FlightState_FilePath().c_str(),
                 reader.why().c_str());
    return reader.slots();
}

FlightStateSlots FlightState_ReadSlots() {
    FlightStateFileState state;
    return FlightState_ReadSlotsChecked(state);
}

bool FlightState_SlotExists(int slot) {
    if (slot < 0 || slot >= kFlightStateSlotCount) return false;
    FlightStateReader reader(FlightStateReader::Keep::Rows);
    std::size_t budget = static_cast<std::size_t>(-1);
    reader.step(budget);
    return reader.rows().count(slot) > 0;
}

// ---- writing ----------------------------------------------------------------------------

// The file text of the slots, handed out bit by bit: the comment line, then for each slot
// with a text its marker line, the text and a line feed when the text lacks one. Each piece
// of a slot's text is let go once handed out.
class FlightStateTextStream {
public:
    FlightStateTextStream(FlightStateSlotPieces& slots, int64_t generatedAt)
        : slots_(slots), slot_(slots.begin()),
          comment_("; FlightState checkpoints \xE2\x80\x94 generated " + std::to_string(generatedAt) + "\n") {}

    // Up to room bytes of the text into out; 0 at its end.
    std::size_t read(char* out, std::size_t room) {
        std::size_t filled = 0;
        while (filled < room) {
            const std::string* bit = current();
            if (!bit) break;
            const std::size_t n = std::min(room - filled, bit->size() - offset_);
            std::memcpy(out + filled, bit->data() + offset_, n);
            filled += n;
            offset_ += n;
            if (offset_ == bit->size()) advance();
        }
        return filled;
    }

private:
    enum Part { Comment, Marker, Text, LineFeed, End };

    // Whether the slot has a text, and whether that text ends its last line.
    static bool hasText(const FlightStateTextPieces& pieces, bool* endsLine) {
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
            if (!it->empty()) {
                *endsLine = it->back() == '\n';
                return true;
            }
        return false;
    }

    // What the stream stands in, skipping slots without a text; null at the end.
    const std::string* current() {
        for (;;) {
            switch (part_) {
                case Comment:
                    return &comment_;
                case Marker: {
                    if (slot_ == slots_.end()) {
                        part_ = End;
                        continue;
                    }
                    if (!hasText(slot_->second, &endsLine_)) {
                        ++slot_;
                        continue;
                    }
                    if (marker_.empty()) {
                        char text[32];
                        std::snprintf(text, sizeof text, "===SLOT_%d===\n", slot_->first);
                        marker_ = text;
                    }
                    return &marker_;
                }
                case Text:
                    if (piece_ >= slot_->second.size()) {
                        part_ = LineFeed;
                        continue;
                    }
                    return &slot_->second[piece_];
                case LineFeed:
                    if (endsLine_) {
                        advance();
                        continue;
                    }
                    return &kLineFeed;
                case End:
                    return nullptr;
            }
        }
    }

    void advance() {
        offset_ = 0;
        switch (part_) {
            case Comment:
                part_ = Marker;
                break;
            case Marker:
                part_ = Text;
                piece_ = 0;
                break;
            case Text:
                std::string().swap(slot_->second[piece_]);  // written: let it go
                ++piece_;
                break;
            case LineFeed:
                ++slot_;
                marker_.clear();
                part_ = Marker;
                break;
            case End:
                break;
        }
    }

    static const std::string kLineFeed;
    FlightStateSlotPieces& slots_;
    FlightStateSlotPieces::iterator slot_;
    std::string comment_, marker_;
    Part part_ = Comment;
    std::size_t piece_ = 0, offset_ = 0;
    bool endsLine_ = true;
};

const std::string FlightStateTextStream::kLineFeed = "\n";

static FlightStateSlotPieces piecesOf(const FlightStateSlots& slots) {
    FlightStateSlotPieces pieces;
    for (const auto& slot : slots) pieces[slot.first].push_back(slot.second);
    return pieces;
}

std::string FlightState_FileText(const FlightStateSlots& slots, int64_t generatedAt) {
    FlightStateSlotPieces pieces = piecesOf(slots);
    FlightStateTextStream stream(pieces, generatedAt);
    std::string text;
    char buffer[kChunkBytes];
    for (std::size_t n; (n = stream.read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
}

FlightStateWriter::FlightStateWriter(FlightStateSlotPieces slots, int64_t generatedAt, std::string keepOldAs)
    : slots_(std::move(slots)), generatedAt_(generatedAt), keepOldAs_(std::move(keepOldAs)) {}

FlightStateWriter::~FlightStateWriter() = default;

bool FlightStateWriter::begin() {
    key_ = FlightState_ActiveKey();
    text_ = std::make_unique<FlightStateTextStream>(slots_, generatedAt_);
    const std::string path = FlightState_FilePath();
    if (!file_.begin(path, FileReplacement::Links::Replace, error_) ||
        !file_.write(kFlightStateHeader, kFlightStateHeaderSize, error_)) {
        LogError(kTag, "%s not written (%s); the old file is kept", path.c_str(), error_.c_str());
        return false;
    }
    if (developerDEBUG) {
        const std::string plainPath = PluginFolderFilePath(kFlightStateDebugFileName);
        std::string error;
        if (!plain_.begin(plainPath, FileReplacement::Links::Replace, error))
            LogError(kTag, "%s not written (%s)", plainPath.c_str(), error.c_str());
    }
    return true;
}

bool FlightStateWriter::step(std::size_t& budget) {
    if (finished_) return true;
    if (!started_) {
        started_ = true;
        if (!begin()) {
            finished_ = true;
            return true;
        }
    }
    char buffer[kChunkBytes];
    while (budget > 0 && !textWritten_) {
        const std::size_t n = text_->read(buffer, std::min(budget, sizeof buffer));
        if (n == 0) {
            textWritten_ = true;
            break;
        }
        budget -= n;
        std::string error;
        if (plain_.open() && !plain_.write(buffer, n, error))
            LogError(kTag, "%s not written (%s)", PluginFolderFilePath(kFlightStateDebugFileName).c_str(),
                     error.c_str());
        FlightState_ScrambleAt(buffer, n, bodyOffset_, key_);
        bodyOffset_ += n;
        if (!file_.write(buffer, n, error_)) {
            LogError(kTag, "%s not written (%s); the old file is kept", FlightState_FilePath().c_str(),
                     error_.c_str());
            finished_ = true;
            return true;
        }
    }
    // The flush, then the rename, each counting as kCommitBytes of the budget: with less
    // left, they wait for the next step; after a large file's flush the rename (which lets
    // the old file's blocks go) waits for a step of its own.
    if (!textWritten_ || budget < kCommitBytes) return false;
    budget -= kCommitBytes;
    if (!flushed_) {
        flushed_ = true;
        if (!file_.flush(error_)) {
            LogError(kTag, "%s not written (%s); the old file is kept", FlightState_FilePath().c_str(),
                     error_.c_str());
            finished_ = true;
            return true;
        }
        if (bodyOffset_ >= kLargeFileBytes || budget < kCommitBytes) return false;
        budget -= kCommitBytes;
    }
    finish();
    return true;
}

void FlightStateWriter::finish() {
    finished_ = true;
    std::string folderError;
    written_ = file_.commit(error_, folderError, keepOldAs_);
    const std::string path = FlightState_FilePath();
    if (!written_)
        LogError(kTag, "%s not written (%s); the old file is kept", path.c_str(), error_.c_str());
    else if (!folderError.empty())
        LogError(kTag, "%s written, but its folder was not flushed (%s)", path.c_str(), folderError.c_str());
    if (plain_.open()) {
        std::string error;
        if (!plain_.commit(error, folderError))
            LogError(kTag, "%s not written (%s)", PluginFolderFilePath(kFlightStateDebugFileName).c_str(),
                     error.c_str());
    }
}

bool FlightState_WriteSlots(const FlightStateSlots& slots, std::string* errorOut) {
    FlightStateWriter writer(piecesOf(slots), static_cast<int64_t>(std::time(nullptr)));
    std::size_t budget = static_cast<std::size_t>(-1);
    while (!writer.step(budget)) {
    }
    if (!writer.written() && errorOut) *errorOut = writer.error();
    return writer.written();
}

std::string FlightState_KeptFilePath(std::time_t when) {
    char stamp[32] = "";
    struct tm local;
    if (localtime_r(&when, &local) == nullptr || std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0)
        std::snprintf(stamp, sizeof stamp, "%lld", static_cast<long long>(when));
    for (int n = 1;; ++n) {
        char name[96];
        if (n == 1)
            std::snprintf(name, sizeof name, "flightstate.unreadable-%s.dat", stamp);
        else
            std::snprintf(name, sizeof name, "flightstate.unreadable-%s-%d.dat", stamp, n);
        const std::string path = PluginFolderFilePath(name);
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || n >= 1000) return path;
    }
}

std::string FlightState_Trim(const std::string& text) {
    static const char kBlanks[] = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

bool FlightState_ParseIniLine(const std::string& rawLine, std::string& section, std::string& key, std::string& value) {
    const std::string line = FlightState_Trim(rawLine);
    if (line.empty() || line[0] == '#' || line[0] == ';') return false;
    if (line[0] == '[') {
        const std::size_t close = line.find(']');
        if (close != std::string::npos) section = FlightState_CutUtf8(line.substr(1, close - 1), kFlightStateMaxTextBytes);
        return false;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = FlightState_CutUtf8(FlightState_Trim(line.substr(0, eq)), kFlightStateMaxTextBytes);
    if (key.empty()) return false;
    value = FlightState_CutUtf8(FlightState_Trim(line.substr(eq + 1)), kFlightStateMaxTextBytes);
    return true;
}

FlightStateIni FlightState_ParseIni(const std::string& text) {
    FlightStateIni ini;
    std::string section, key, value;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // The same first bytes of a line that the reader keeps.
        const std::size_t length = std::min(end - start, kLineHeadBytes);
        if (FlightState_ParseIniLine(text.substr(start, length), section, key, value)) ini[section][key] = value;
        start = end + 1;
    }
    return ini;
}

std::string FlightState_OneLine(const std::string& text) {
    std::string out(text);
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    return out;
}

void FlightState_WriteInt(std::ostream& out, const char* key, int value) {
    writeLine(out, key, std::to_string(value).c_str());
}

void FlightState_WriteBool(std::ostream& out, const char* key, bool value) {
    writeLine(out, key, value ? "true" : "false");
}

void FlightState_WriteFloat(std::ostream& out, const char* key, float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(value));
    writeLine(out, key, buffer);
}

void FlightState_WriteDouble(std::ostream& out, const char* key, double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10f", value);
    writeLine(out, key, buffer);
}

void FlightState_WriteText(std::ostream& out, const char* key, const std::string& value) {
    writeLine(out, key, FlightState_OneLine(value).c_str());
}

const std::string* FlightState_Find(const FlightStateIni& ini, const char* section, const char* key) {
    return findValue(ini, section, key);
}

int FlightState_IntOf(const std::string& value) {
    const long long n = std::strtoll(value.c_str(), nullptr, 10);
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(n);
}

float FlightState_FloatOf(const std::string& value, float fallback) {
    const double d = std::strtod(value.c_str(), nullptr);
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return fallback;
    return static_cast<float>(d);
}

double FlightState_DoubleOf(const std::string& value) {
    const double d = std::strtod(value.c_str(), nullptr);
    return std::isfinite(d) ? d : 0.0;
}

int FlightState_GetInt(const FlightStateIni& ini, const char* section, const char* key, int fallback) {
    const std::string* v = findValue(ini, section, key);
    return v ? FlightState_IntOf(*v) : fallback;
}

float FlightState_GetFloat(const FlightStateIni& ini, const char* section, const char* key, float fallback) {
    const std::string* v = findValue(ini, section, key);
    return v ? FlightState_FloatOf(*v, fallback) : fallback;
}

double FlightState_GetDouble(const FlightStateIni& ini, const char* section, const char* key) {
    const std::string* v = findValue(ini, section, key);
    return v ? FlightState_DoubleOf(*v) : 0.0;
}

bool FlightState_GetBool(const FlightStateIni& ini, const char* section, const char* key, bool fallback) {
    const std::string* v = findValue(ini, section, key);
    if (!v) return fallback;
    if (*v == "true" || *v == "1") return true;
    if (*v == "false" || *v == "0") return false;
    return fallback;
}

std::string FlightState_GetString(const FlightStateIni& ini, const char* section, const char* key) {
    const std::string* v = findValue(ini, section, key);
    return v ? *v : std::string();
}

