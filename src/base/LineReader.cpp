/*
 * Walks the stream one character at a time through three states (text, a run of line ends, the
 * first character past it), keeping that last character in the stream for the next call.
 */
#include "base/LineReader.h"

#include <cerrno>

namespace {

bool isLineEnd(int c) { return c == '\r' || c == '\n'; }

int streamError() { return errno != 0 ? -errno : -EIO; }

}  // namespace

int T_fgetc(FILE* file, char* buffer, std::size_t capacity) {
    if (buffer != nullptr && capacity > 0) buffer[0] = '\0';
    if (file == nullptr || buffer == nullptr || capacity == 0) return -EINVAL;

    const std::size_t limit = capacity - 1;  // characters that fit before the terminator
    std::size_t stored = 0;
    bool readAny = false;
    bool inLineEnd = false;
    bool cut = false;

    // Cleared so that streamError cannot report a value left by an earlier, unrelated call.
    errno = 0;
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF) {
            buffer[stored] = '\0';
            if (std::ferror(file)) return streamError();
            return readAny ? 1 : 0;
        }
        if (isLineEnd(c)) {
            inLineEnd = true;
        } else if (inLineEnd) {
            std::ungetc(c, file);
            break;
        }
        readAny = true;
        // Past the cut the loop still runs, so inLineEnd keeps tracking where the line stops.
        if (cut) continue;
        if (stored < limit) {
            buffer[stored++] = static_cast<char>(c);
        } else {
            // Over-long line: keep what fits, drop the rest and its line end.
            cut = true;
        }
    }
    buffer[stored] = '\0';
    return 1;
}
