#include "airport/ParserLineReader.h"

#include <cerrno>

namespace aptdat {

namespace {
constexpr std::size_t kBlockSize = 64 * 1024;
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

LineSource::LineSource(std::FILE* file) : file_(file), block_(kBlockSize) {
    const long start = file_ ? std::ftell(file_) : -1;
    base_ = start > 0 ? start : 0;
}

bool LineSource::seek(long offset) {
    if (offset < 0 || std::fseek(file_, offset, SEEK_SET) != 0) return false;
    base_ = offset;
    pos_ = len_ = 0;
    return true;
}

bool LineSource::fill() {
    base_ += static_cast<long>(len_);
    pos_ = len_ = 0;
    errno = 0;
    len_ = std::fread(block_.data(), 1, block_.size(), file_);
    if (len_ == 0 && std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
    return len_ > 0;
}

int LineSource::next(char* buffer, std::size_t capacity, bool* cut) {
    if (cut) *cut = false;
    if (buffer == nullptr || capacity == 0 || file_ == nullptr) return -EINVAL;
    buffer[0] = '\0';
    const std::size_t limit = capacity - 1;
    std::size_t stored = 0;
    bool readAny = false;
    bool inLineEnd = false;
    for (;;) {
        if (pos_ == len_ && !fill()) {
            buffer[stored] = '\0';
            if (error_ != 0) return -error_;
            return readAny ? 1 : 0;
        }
        const char c = block_[pos_];
        if (isLineEnd(c)) {
            inLineEnd = true;
        } else if (inLineEnd) {
            break;  // the next line starts here
        }
        ++pos_;
        readAny = true;
        if (stored < limit)
            buffer[stored++] = c;
        else if (cut && !isLineEnd(c))
            *cut = true;
    }
    buffer[stored] = '\0';
    return 1;
}

}  // namespace aptdat
