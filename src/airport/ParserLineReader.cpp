#include "airport/ParserLineReader.h"

#include <cerrno>
#include <cstring>

namespace aptdat {

namespace {
constexpr std::size_t kBlockSize = 64 * 1024;
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

LineSource::LineSource(std::FILE* file) : file_(file), block_(new char[kBlockSize]) {
    const long start = file_ ? std::ftell(file_) : -1;
    base_ = start > 0 ? start : 0;
}

bool LineSource::seek(long offset) {
    if (offset < 0 || std::fseek(file_, offset, SEEK_SET) != 0) return false;
    base_ = offset;
    pos_ = len_ = nextLf_ = nextCr_ = 0;
    return true;
}

bool LineSource::fill() {
    base_ += static_cast<long>(len_);
    pos_ = len_ = nextLf_ = nextCr_ = 0;
    errno = 0;
    len_ = std::fread(block_.get(), 1, kBlockSize, file_);
    if (len_ == 0 && std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
    return len_ > 0;
}

std::size_t LineSource::lineEnd() {
    const char* const block = block_.get();
    const auto find = [&](std::size_t& cached, char c) {
        if (cached < pos_ || cached == 0) {
            const void* at = std::memchr(block + pos_, c, len_ - pos_);
            cached = at ? static_cast<std::size_t>(static_cast<const char*>(at) - block) : len_;
        }
        return cached;
    };
    // LF files have no CR to find: its search runs once to the end of the block.
    const std::size_t lf = find(nextLf_, '\n');
    const std::size_t cr = find(nextCr_, '\r');
    return lf < cr ? lf : cr;
}

int LineSource::next(char* buffer, std::size_t capacity, bool* cut) {
    if (cut) *cut = false;
    if (buffer == nullptr || capacity == 0 || file_ == nullptr) return -EINVAL;
    buffer[0] = '\0';
    const std::size_t limit = capacity - 1;
    std::size_t stored = 0;
    bool readAny = false;
    bool inLineEnd = false;
    // Copies block_[from, to) into what is left of the buffer.
    const auto keep = [&](std::size_t from, std::size_t to, bool lineEndRun) {
        const std::size_t n = to - from;
        const std::size_t room = limit - stored;
        const std::size_t take = n < room ? n : room;
        std::memcpy(buffer + stored, block_.get() + from, take);
        stored += take;
        if (take < n && !lineEndRun && cut) *cut = true;
        if (n > 0) readAny = true;
    };
    for (;;) {
        if (pos_ == len_ && !fill()) {
            buffer[stored] = '\0';
            if (error_ != 0) return -error_;
            return readAny ? 1 : 0;
        }
        if (!inLineEnd) {
            const std::size_t end = lineEnd();
            keep(pos_, end, false);
            pos_ = end;
            if (end == len_) continue;  // the line goes on in the next block
            inLineEnd = true;
        }
        std::size_t end = pos_;
        while (end < len_ && isLineEnd(block_[end])) ++end;
        keep(pos_, end, true);
        pos_ = end;
        if (end < len_) break;  // the next line starts here
    }
    buffer[stored] = '\0';
    return 1;
}

}  // namespace aptdat
