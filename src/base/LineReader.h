// T_fgetc: the line reader of the apt.dat, airport-index and ILS-table readers.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads one line of `file` into `buffer` (capacity bytes, terminator included):
//   - characters are stored up to and including the run of line-end characters ('\r',
//     '\n') that ends the line; the first character after that run is pushed back, so
//     empty lines are swallowed into the end of the line before them;
//   - a line whose characters, line-end run included, exceed capacity - 1 is cut: its
//     first capacity - 1 characters are kept (so its line end is missing, or only partly
//     there) and the rest of the line with its line-end run is read and dropped; the next
//     call starts at the next line;
//   - the buffer is always NUL-terminated.
// Result: 1 when a line was read (also a last line without line end), 0 at end of file
// with nothing read (buffer empty), minus the error number when the stream reports an
// error (-EIO when the library gives none). A null file or buffer, or a capacity of 0,
// gives -EINVAL without reading.
int T_fgetc(FILE* file, char* buffer, std::size_t capacity);

// The same for a character array, its size being the capacity.
template <std::size_t N>
inline int T_fgetc(FILE* file, char (&buffer)[N]) {
    return T_fgetc(file, buffer, N);
}
