// The apt.dat reader's line source: the lines of a file with the same rules as T_fgetc
// (base/LineReader.h), read through a block buffer instead of one library call per
// character, and with the byte offset of every line known without asking the stream.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

namespace aptdat {

class LineSource {
public:
    explicit LineSource(std::FILE* file);

    // Moves to a byte offset from the start of the file; false when the stream refuses.
    bool seek(long offset);
    // Byte offset of the next line.
    long offset() const { return base_ + static_cast<long>(pos_); }

    // One line into buffer (capacity bytes, terminator included): its characters up to
    // and including the run of CR and LF characters that ends it; a line longer than
    // capacity - 1 keeps its first capacity - 1 characters and the rest is skipped, *cut
    // is then true. Result as T_fgetc: 1 a line, 0 end of file (buffer empty), minus the
    // error number on a read error.
    int next(char* buffer, std::size_t capacity, bool* cut);

    // Passes over whole lines, from the next one on, while skip(characters, length) says
    // so of them (length: the line's characters before its run of CR and LF). Only lines
    // that next() would hand out uncut into a buffer of `capacity` bytes, and that lie in
    // the part of the file already read together with their line end and the character
    // after it, are looked at; the first other line is left to next(), which reads it as
    // it always does. The number of lines passed over.
    template <typename Skip>
    long skipLines(std::size_t capacity, Skip skip) {
        long skipped = 0;
        const char* const block = block_.get();
        while (pos_ < len_) {
            const std::size_t end = lineEnd();
            if (end == len_) break;  // the line may go on in the next block
            const std::size_t length = end - pos_;
            if (length >= capacity) break;
            std::size_t after = end;
            while (after < len_ && (block[after] == '\r' || block[after] == '\n')) ++after;
            if (after == len_) break;  // so may its run of line ends
            if (!skip(block + pos_, length)) break;
            pos_ = after;
            ++skipped;
        }
        return skipped;
    }

private:
    // Refills the block; false at end of file or on an error (error_ set).
    bool fill();
    // Position in block_ of the first CR or LF at or after pos_, len_ when none.
    std::size_t lineEnd();

    std::FILE* file_;
    std::unique_ptr<char[]> block_;
    std::size_t pos_ = 0;  // next character in block_
    std::size_t len_ = 0;  // characters in block_
    // Where memchr last found the next LF and CR of the block (len_: none up to its end),
    // so that each byte of a block is searched at most once per character.
    std::size_t nextLf_ = 0;
    std::size_t nextCr_ = 0;
    long base_ = 0;  // file offset of block_[0]
    int error_ = 0;
};

}  // namespace aptdat
