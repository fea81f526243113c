#include "airport/AptDatIndex.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string_view>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "XPLMUtilities.h"
#include "airport/IlsTable.h"
#include "airport/SceneryPacks.h"
#include "base/DeveloperMode.h"
#include "base/FileUtils.h"
#include "base/HostVersions.h"
#include "base/Log.h"

std::map<std::string, VK::AptDatIndex::Entry> IcaoMap;
std::string earthNavDatVersion;
std::string earthFixDatVersion;

namespace {

constexpr const char* kLogTag = "AptDatIndex";

// A row is looked at up to this many characters, the same bound as T_fgetc with a
// 2,048-byte line buffer; the rest of an over-long row is skipped.
constexpr std::size_t kMaxLineChars = 2047;
// Bytes read from the file at a time. Rows that start near the end of a block are moved
// to the front and read again with the next block.
constexpr std::size_t kBlockBytes = 256 * 1024;
constexpr std::size_t kBufferBytes = kBlockBytes + kMaxLineChars + 1;
// Zero bytes after the data: the row scan reads 65 bytes at a time, the row-code check may
// look a few bytes past a row that ends the file and the field split reads 32 bytes from a
// row's start.
constexpr std::size_t kPadBytes = 80;

constexpr int kListingBufferBytes = 64000;

constexpr int kRowLandAirport = 1;
constexpr int kRowSeaplaneBase = 16;
constexpr int kRowHeliport = 17;
constexpr int kRowMetadata = 1302;
constexpr int kHeaderIdentField = 5;
constexpr int kMetadataFields = 3;

inline bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool endsRow(char c) { return c == '\r' || c == '\n' || c == '\0'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Two masks over the 64 bytes at p (bit i for p[i]; p[64] must be readable):
//   ends:     p[i] is '\r' or '\n';
//   mayMatch: a row starting at p[i] may have the code 1, 16, 17 or 1302: p[i] is '1' and
//             p[i + 1] is not '0', '1' or '2' (which begin the many rows 10x, 11x, 12xx),
//             or p[i] sorts before '1' (blanks, signs, '0': read the slow way).
// Rows starting with any other byte cannot have one of these codes. Both are found
// without a branch per byte or per row.
struct ChunkMasks {
    std::uint64_t ends;
    std::uint64_t mayMatch;
};

inline ChunkMasks chunkMasks(const char* p) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i one = _mm_set1_epi8('1');
    const __m128i beforeZero = _mm_set1_epi8('0' - 1);
    const __m128i afterTwo = _mm_set1_epi8('2' + 1);
    const auto masks = [&](const char* at, int shift, ChunkMasks& m) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        const __m128i end = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
        const __m128i common = _mm_and_si128(_mm_cmpgt_epi8(next, beforeZero), _mm_cmplt_epi8(next, afterTwo));
        // Signed compare: bytes from 0x80 count as low too, which only sends them the slow way.
        const __m128i may = _mm_or_si128(_mm_andnot_si128(common, _mm_cmpeq_epi8(v, one)), _mm_cmplt_epi8(v, one));
        m.ends |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(end)) & 0xFFFFu) << shift;
        m.mayMatch |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(may)) & 0xFFFFu) << shift;
    };
    ChunkMasks m{0, 0};
    masks(p, 0, m);
    masks(p + 16, 16, m);
    masks(p + 32, 32, m);
    masks(p + 48, 48, m);
    return m;
#else
    ChunkMasks m{0, 0};
    for (int i = 0; i < 64; ++i) {
        const signed char c = static_cast<signed char>(p[i]);
        const bool common = p[i + 1] >= '0' && p[i + 1] <= '2';
        m.ends |= static_cast<std::uint64_t>(isLineEnd(p[i])) << i;
        m.mayMatch |= static_cast<std::uint64_t>((c == '1' && !common) || c < '1') << i;
    }
    return m;
#endif
}

inline int lowestBit(std::uint64_t v) {
#if defined(__GNUC__)
    return __builtin_ctzll(v);
#else
    int n = 0;
    while (!(v & 1)) {
        v >>= 1;
        ++n;
    }
    return n;
#endif
}

// Row starts that may have a code of interest, in the `chunks` 64-byte chunks at p. Only
// the chunks holding one are listed, in order: chunkOf[k] is such a chunk c and masks[k]
// its starts (bit i for p[64 * c + i]); returns how many. Most chunks hold none, and the
// list is written without a branch per chunk. A row starts at a byte that is not a line
// end and follows one; afterEnd is 1 when the byte before p ends a line. Reads
// p[64 * chunks].
std::size_t candidatesSse2(const char* p, std::size_t chunks, std::uint64_t afterEnd, std::uint64_t* masks,
                           std::uint32_t* chunkOf) {
    std::size_t found = 0;
    for (std::size_t c = 0; c < chunks; ++c, p += 64) {
        const ChunkMasks m = chunkMasks(p);
        masks[found] = ~m.ends & ((m.ends << 1) | afterEnd) & m.mayMatch;
        chunkOf[found] = static_cast<std::uint32_t>(c);
        found += masks[found] != 0;
        afterEnd = m.ends >> 63;
    }
    return found;
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same with 32 bytes a compare, on processors that have AVX2: the line ends and the
// possible matches (as in chunkMasks) of the 32 bytes at p.
__attribute__((target("avx2"))) inline void masksAvx2(const char* p, std::uint32_t& ends, std::uint32_t& mayMatch) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    const __m256i one = _mm256_set1_epi8('1');
    const __m256i end =
        _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')));
    const __m256i common = _mm256_and_si256(_mm256_cmpgt_epi8(next, _mm256_set1_epi8('0' - 1)),
                                            _mm256_cmpgt_epi8(_mm256_set1_epi8('2' + 1), next));
    const __m256i may =
        _mm256_or_si256(_mm256_andnot_si256(common, _mm256_cmpeq_epi8(v, one)), _mm256_cmpgt_epi8(one, v));
    ends = static_cast<std::uint32_t>(_mm256_movemask_epi8(end));
    mayMatch = static_cast<std::uint32_t>(_mm256_movemask_epi8(may));
}

__attribute__((target("avx2"))) std::size_t candidatesAvx2(const char* p, std::size_t chunks, std::uint64_t afterEnd,
                                                           std::uint64_t* masks, std::uint32_t* chunkOf) {
    std::size_t found = 0;
    for (std::size_t c = 0; c < chunks; ++c, p += 64) {
        std::uint32_t endsLow, endsHigh, mayLow, mayHigh;
        masksAvx2(p, endsLow, mayLow);
        masksAvx2(p + 32, endsHigh, mayHigh);
        const std::uint64_t ends = endsLow | static_cast<std::uint64_t>(endsHigh) << 32;
        const std::uint64_t mayMatch = mayLow | static_cast<std::uint64_t>(mayHigh) << 32;
        masks[found] = ~ends & ((ends << 1) | afterEnd) & mayMatch;
        chunkOf[found] = static_cast<std::uint32_t>(c);
        found += masks[found] != 0;
        afterEnd = ends >> 63;
    }
    return found;
}
#endif

using CandidateScan = std::size_t (*)(const char*, std::size_t, std::uint64_t, std::uint64_t*, std::uint32_t*);

CandidateScan widestScan() {
#if defined(__GNUC__) && defined(__x86_64__)
    __builtin_cpu_init();  // the processor's features, even before the library's constructors ran
    if (__builtin_cpu_supports("avx2")) return candidatesAvx2;
#endif
    return candidatesSse2;
}

CandidateScan& candidateScan() {
    static CandidateScan scan = widestScan();
    return scan;
}

// The first field of a row read as a decimal integer (as atoi would), or 0 when the row
// has no field. Values beyond any row code are cut short; they match no code. The bytes
// after a row that ends the data are zero, so the digits of a short row end there.
int rowCode(const char* row, std::size_t length) {
    // Nearly every row begins with its code: decide the common cases from the first digits.
    const char c0 = row[0];
    if (c0 >= '2' && c0 <= '9') return -1;  // no code of interest starts with these
    if (c0 == '1') {
        if (!isDigit(row[1])) return 1;
        if (!isDigit(row[2])) return 10 + (row[1] - '0');
        if (row[1] == '3' && row[2] == '0' && row[3] == '2' && !isDigit(row[4])) return kRowMetadata;
        return -1;
    }
    std::size_t i = 0;
    while (i < length && isBlank(row[i])) ++i;
    if (i == length || endsRow(row[i])) return 0;
    bool negative = false;
    if (row[i] == '+' || row[i] == '-') {
        negative = row[i] == '-';
        ++i;
    }
    int value = 0;
    while (i < length && isDigit(row[i]) && value < 100000) value = value * 10 + (row[i++] - '0');
    return negative ? -value : value;
}

#if defined(__SSE2__)
// splitFields for a row whose first `maxFields` fields, or its end, lie within its first
// 32 characters (nearly every header and alias row), found from masks of its blanks and
// ends; -1 for any other row. Reads row[0, 32).
int splitFieldsShort(const char* row, std::size_t length, std::string_view* fields, int maxFields) {
    const auto masks = [](const char* p, std::uint32_t& blanks, std::uint32_t& ends) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i blank =
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
        const __m128i end =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                         _mm_cmpeq_epi8(v, _mm_setzero_si128()));
        blanks = static_cast<std::uint32_t>(_mm_movemask_epi8(blank));
        ends = static_cast<std::uint32_t>(_mm_movemask_epi8(end));
    };
    std::uint32_t blanksLow, endsLow, blanksHigh, endsHigh;
    masks(row, blanksLow, endsLow);
    masks(row + 16, blanksHigh, endsHigh);
    const std::uint32_t blanks = blanksLow | blanksHigh << 16;
    std::uint32_t ends = endsLow | endsHigh << 16;
    if (length < 32) ends |= ~std::uint32_t{0} << length;
    // The row's characters in the window, and the places just after the last character of
    // each field.
    std::uint32_t chars = ~blanks & (ends != 0 ? (std::uint32_t{1} << lowestBit(ends)) - 1 : ~std::uint32_t{0});
    const std::uint32_t after = (chars << 1) & ~chars;
    for (int count = 0; count < maxFields; ++count) {
        if (chars == 0) return ends != 0 ? count : -1;
        const int start = lowestBit(chars);
        const std::uint32_t stops = after & (~std::uint32_t{0} << start);
        if (stops == 0) return -1;  // the field may go on past the window
        const int stop = lowestBit(stops);
        fields[count] = std::string_view(row + start, static_cast<std::size_t>(stop - start));
        chars &= ~std::uint32_t{0} << stop;
    }
    return maxFields;
}
#endif

// Splits a row at blanks, tabs and line ends into at most `maxFields` fields; returns how
// many there are, counting no further than maxFields. The row must be readable for 32
// characters (the data is followed by zero bytes).
int splitFields(const char* row, std::size_t length, std::string_view* fields, int maxFields) {
#if defined(__SSE2__)
    const int found = splitFieldsShort(row, length, fields, maxFields);
    if (found >= 0) return found;
#endif
    int count = 0;
    std::size_t i = 0;
    while (i < length && count < maxFields) {
        while (i < length && isBlank(row[i])) ++i;
        if (i == length || endsRow(row[i])) break;
        const std::size_t start = i;
        while (i < length && !isBlank(row[i]) && !endsRow(row[i])) ++i;
        fields[count++] = std::string_view(row + start, i - start);
    }
    return count;
}

void logShortRow(int code, int fieldCount, const std::string& path) {
    LogDebugThrottled("AptDatIndex.shortRow", kLogTag, "row %d with %d fields skipped in %s", code, fieldCount,
                      path.c_str());
}

// One apt.dat being indexed.
class FileIndexer {
public:
    FileIndexer(const std::string& path, std::map<std::string, VK::AptDatIndex::Entry>& index, long fileBytes)
        : path_(path), index_(index) {
        // About one airport per 3 kB in the global file, most with an alias; packs hold
        // one or a few.
        writes_.reserve(static_cast<std::size_t>(fileBytes / 1536) + 8);
    }

    void row(const char* text, std::size_t length, long offset) {
        const int code = rowCode(text, length);
        if (code == kRowLandAirport || code == kRowSeaplaneBase || code == kRowHeliport) {
            std::string_view fields[kHeaderIdentField];
            const int n = splitFields(text, length, fields, kHeaderIdentField);
            if (n < kHeaderIdentField) {
                logShortRow(code, n, path_);
                return;
            }
            add(fields[kHeaderIdentField - 1], offset);
            lastOffset_ = offset;
            haveAirport_ = true;
        } else if (code == kRowMetadata) {
            std::string_view fields[kMetadataFields];
            const int n = splitFields(text, length, fields, kMetadataFields);
            if (n < kMetadataFields) {
                logShortRow(code, n, path_);
                return;
            }
            if (!haveAirport_ || fields[1] != "icao_code") return;
            add(fields[2], lastOffset_);
        }
    }

    // Puts this file's entries into the index, in key order so that the index fills from
    // one end without a search per row. Of several writes to one key the last one read
    // wins, the same as writing each row to the index as it is read.
    void commit() {
        // Sorted by ident and, for one ident, in file order. A short ident is its prefix,
        // so only longer ones sharing the same first eight bytes are compared in full.
        sortByPrefix();
        for (std::size_t k = 0; k < writes_.size();) {
            std::size_t end = k + 1;
            bool anyLong = writes_[k].longIdent != 0;
            for (; end < writes_.size() && writes_[end].prefix == writes_[k].prefix; ++end)
                anyLong = anyLong || writes_[end].longIdent != 0;
            if (anyLong)
                std::stable_sort(writes_.begin() + static_cast<std::ptrdiff_t>(k),
                                 writes_.begin() + static_cast<std::ptrdiff_t>(end),
                                 [this](const Write& a, const Write& b) { return identOf(a) < identOf(b); });
            k = end;
        }
        const VK::AptDatIndex::FilePath file(path_);
        auto hint = index_.begin();
        for (std::size_t k = 0; k < writes_.size(); ++k) {
            const Write& w = writes_[k];
            if (k + 1 < writes_.size() && sameIdent(w, writes_[k + 1])) continue;
            const auto at = index_.insert_or_assign(hint, identOf(w), VK::AptDatIndex::Entry{file, w.offset});
            // The next key goes after this one. An entry at the end is followed by end(),
            // known without walking up the tree from the last leaf.
            hint = at == std::prev(index_.end()) ? index_.end() : std::next(at);
        }
        writes_.clear();
        longIdents_.clear();
    }

    // Sorts the writes by prefix, keeping the file order of equal ones: a counting sort
    // on each byte of the prefix, the last byte first, skipping the bytes all of them share.
    void sortByPrefix() {
        const std::size_t n = writes_.size();
        if (n < 2) return;
        std::uint32_t counts[8][256] = {};
        for (const Write& w : writes_)
            for (int b = 0; b < 8; ++b) ++counts[b][(w.prefix >> (8 * b)) & 0xFF];
        sorted_.resize(n);
        for (int b = 0; b < 8; ++b) {
            std::uint32_t* const count = counts[b];
            if (count[(writes_[0].prefix >> (8 * b)) & 0xFF] == n) continue;
            std::uint32_t before = 0;
            for (int v = 0; v < 256; ++v) {
                const std::uint32_t here = count[v];
                count[v] = before;
                before += here;
            }
            for (const Write& w : writes_) sorted_[count[(w.prefix >> (8 * b)) & 0xFF]++] = w;
            writes_.swap(sorted_);
        }
    }

private:
    // One ident read, with the offset it points at. Idents are held by their first eight
    // bytes as one number (big-endian, zero-padded): an ident of at most eight bytes (nearly
    // all of them) is that number and sorts by it; a longer one is kept whole beside.
    struct Write {
        std::uint64_t prefix;
        long offset;
        std::uint32_t longIdent;  // 0: at most eight bytes, else 1 + its place in longIdents_
    };

    void add(std::string_view ident, long offset) {
        std::uint64_t prefix = 0;
        for (std::size_t b = 0; b < 8 && b < ident.size(); ++b)
            prefix |= static_cast<std::uint64_t>(static_cast<unsigned char>(ident[b])) << (56 - 8 * b);
        std::uint32_t longIdent = 0;
        if (ident.size() > 8) {
            longIdents_.emplace_back(ident);
            longIdent = static_cast<std::uint32_t>(longIdents_.size());
        }
        writes_.push_back({prefix, offset, longIdent});
    }

    std::string identOf(const Write& w) const {
        if (w.longIdent != 0) return longIdents_[w.longIdent - 1];
        // Fields hold no NUL byte, so the ident ends at the first zero byte of the prefix.
        const std::size_t length = 8 - static_cast<std::size_t>(lowestBit(w.prefix) / 8);
        char text[8];
        for (std::size_t b = 0; b < length; ++b) text[b] = static_cast<char>(w.prefix >> (56 - 8 * b));
        return std::string(text, length);
    }

    bool sameIdent(const Write& a, const Write& b) const {
        if (a.prefix != b.prefix) return false;
        if ((a.longIdent | b.longIdent) == 0) return true;
        return a.longIdent != 0 && b.longIdent != 0 && longIdents_[a.longIdent - 1] == longIdents_[b.longIdent - 1];
    }

    const std::string& path_;
    std::map<std::string, VK::AptDatIndex::Entry>& index_;
    std::vector<Write> writes_;
    std::vector<Write> sorted_;  // the other half of each pass of sortByPrefix
    std::vector<std::string> longIdents_;
    long lastOffset_ = 0;
    bool haveAirport_ = false;
};

// Every path a FilePath stands for, under its number (0: the empty path). It lives until
// the library is unloaded (index entries may be read until then) and is freed with it, so
// a plugin reload leaves nothing behind; destroying an entry never reads it.
struct PathTable {
    std::mutex lock;
    std::deque<std::string> paths{std::string()};  // references stay valid as it grows
    std::unordered_map<std::string, std::uint32_t> numbers{{std::string(), 0}};
};

PathTable& pathTable() {
    static PathTable table;
    return table;
}

std::string readVersion(const std::string& path, const char* name) {
    FILE* probe = OpenRegularFile(path, kAptDatMaxBytes);
    if (!probe) {
        LogInfo(kLogTag, "%s not found: %s", name, path.c_str());
        return std::string();
    }
    std::fclose(probe);
    std::string version = ottieniVersioneAiracFile(path);
    LogInfo(kLogTag, "%s version: %s", name, version.c_str());
    return version;
}

}  // namespace

namespace VK {
namespace AptDatIndex {

FilePath::FilePath(const std::string& path) {
    PathTable& table = pathTable();
    const std::lock_guard<std::mutex> hold(table.lock);
    const auto [at, added] = table.numbers.emplace(path, static_cast<std::uint32_t>(table.paths.size()));
    if (added) table.paths.push_back(path);
    id_ = at->second;
}

const std::string& FilePath::str() const {
    PathTable& table = pathTable();
    const std::lock_guard<std::mutex> hold(table.lock);
    return table.paths[id_];
}

std::ostream& operator<<(std::ostream& out, const FilePath& path) { return out << path.str(); }

void UseBaselineScan(bool baseline) { candidateScan() = baseline ? candidatesSse2 : widestScan(); }

// Rows are found with 64-byte masks: a row starts at every byte that is not a line end
// and follows one (so a run of CR and LF bytes, blank lines included, is one line end),
// and right after the file's first byte. Only rows whose first bytes may give one of the
// codes of interest are looked at, each up to its first kMaxLineChars characters.
void IndexSingle(const std::string& path, std::map<std::string, Entry>& index) {
    FILE* file = OpenRegularFile(path, kAptDatMaxBytes);
    const int openError = errno;
    LogStdout("parsing %s\n", path.c_str());
    if (!file) {
        LogStdout("Error opening %s, %s%d\n", path.c_str(), std::strerror(openError), openError);
        return;
    }

    // Blocks are read straight into the buffer: through the stream's own small buffer,
    // every block would cost a second read call and a copy for its last bytes.
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::unique_ptr<char[]> buffer(new char[kBufferBytes + kPadBytes]);
    char* const data = buffer.get();
    std::size_t length = 0;  // bytes of data in the buffer
    long base = 0;           // file offset of data[0]
    bool atEnd = false;

    auto fill = [&]() -> bool {
        const std::size_t wanted = kBufferBytes - length;
        const std::size_t got = std::fread(data + length, 1, wanted, file);
        length += got;
        std::memset(data + length, 0, kPadBytes);
        if (got < wanted) {
            if (std::ferror(file)) {
                LogStdout("no file %s\n", path.c_str());
                return false;
            }
            atEnd = true;
        }
        return true;
    };

    if (!fill()) {
        std::fclose(file);
        return;
    }
    if (length == 0 || (data[0] != 'I' && data[0] != 'A')) {
        LogRaw("invalid start\n");
        LogRaw("AptDatIndex::IndexSingle invalid apt.dat in %s\n", path.c_str());
        std::fclose(file);
        return;
    }

    std::error_code sizeError;
    const auto fileBytes = std::filesystem::file_size(path, sizeError);
    FileIndexer indexer(path, index, sizeError ? 0 : static_cast<long>(fileBytes));
    // The candidate rows of all the data read, found in one pass before any is looked at.
    const CandidateScan scan = candidateScan();
    std::unique_ptr<std::uint64_t[]> masks(new std::uint64_t[kBufferBytes / 64 + 1]);
    std::unique_ptr<std::uint32_t[]> chunkOf(new std::uint32_t[kBufferBytes / 64 + 1]);
    std::size_t pos = 1;         // next byte to scan
    std::uint64_t afterEnd = 1;  // 1 when data[pos] would start a row (the rest of line one does)
    for (;;) {
        bool refill = false;
        if (pos < length) {
            const std::size_t avail = length - pos;
            const std::size_t chunks = (avail + 63) / 64;
            const std::size_t found = scan(data + pos, chunks, afterEnd, masks.get(), chunkOf.get());
            // The last chunk may reach past the data.
            if (avail % 64 != 0 && found > 0 && chunkOf[found - 1] == chunks - 1)
                masks[found - 1] &= (std::uint64_t{1} << (avail % 64)) - 1;
            afterEnd = isLineEnd(data[length - 1]) ? 1 : 0;
            for (std::size_t k = 0; k < found && !refill; ++k) {
                for (std::uint64_t starts = masks[k]; starts; starts &= starts - 1) {
                    const std::size_t at =
                        pos + 64 * std::size_t{chunkOf[k]} + static_cast<std::size_t>(lowestBit(starts));
                    const std::size_t left = length - at;
                    if (!atEnd && left <= kMaxLineChars) {
                        // The row may go on past the data read so far: keep it for the next block.
                        std::memmove(data, data + at, left);
                        base += static_cast<long>(at);
                        length = left;
                        afterEnd = 1;
                        refill = true;
                        break;
                    }
                    indexer.row(data + at, left < kMaxLineChars ? left : kMaxLineChars, base + static_cast<long>(at));
                }
            }
            pos = 0;
        }
        if (atEnd) break;
        if (!refill) {
            base += static_cast<long>(length);
            length = 0;
            pos = 0;
        }
        if (!fill()) break;
    }
    indexer.commit();
    std::fclose(file);
}

bool HardSurface(int surface) {
    return surface == 1 || surface == 2 || surface == 15 || (surface >= 20 && surface <= 38) ||
           (surface >= 50 && surface <= 57);
}

bool ReadAirportRunways(const Entry& entry, AirportRunways& out) {
    out = AirportRunways();
    if (entry.path.empty()) return false;
    FILE* file = OpenRegularFile(entry.path, kAptDatMaxBytes);
    if (!file) return false;
    if (std::fseek(file, entry.offset, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    constexpr double kRad = 3.141592653589793 / 180.0;
    constexpr double kEarthRadiusM = 6371000.0;
    constexpr int kMaxFields = 24;
    char line[2048];
    bool header = true;
    while (std::fgets(line, sizeof line, file)) {
        const std::size_t length = std::strcspn(line, "\r\n");
        line[length] = '\0';
        const char* fields[kMaxFields] = {};
        int count = 0;
        for (char* p = line; *p && count < kMaxFields;) {
            while (isBlank(*p)) ++p;
            if (!*p) break;
            fields[count++] = p;
            while (*p && !isBlank(*p)) ++p;
            if (*p) *p++ = '\0';
        }
        if (count == 0) continue;
        const int code = std::atoi(fields[0]);
        const bool airportHeader = code == 1 || code == 16 || code == 17;
        if (header) {
            // The offset must point at the airport's own header row.
            if (!airportHeader) break;
            out.kind = code;
            header = false;
            continue;
        }
        if (airportHeader || code == 99) break;
        if (code != 100 || count < 20) continue;
        LandRunway r;
        r.surface = std::atoi(fields[2]);
        const double lat1 = std::atof(fields[9]) * kRad;
        const double lon1 = std::atof(fields[10]) * kRad;
        const double lat2 = std::atof(fields[18]) * kRad;
        const double lon2 = std::atof(fields[19]) * kRad;
        const double s1 = std::sin((lat2 - lat1) / 2.0), s2 = std::sin((lon2 - lon1) / 2.0);
        const double a = std::min(1.0, s1 * s1 + std::cos(lat1) * std::cos(lat2) * s2 * s2);
        r.lengthM = 2.0 * std::atan2(std::sqrt(a), std::sqrt(1.0 - a)) * kEarthRadiusM;
        if (std::isfinite(r.lengthM)) out.runways.push_back(r);
    }
    std::fclose(file);
    return out.kind != 0;
}

}  // namespace AptDatIndex
}  // namespace VK

void parseSingleAptDat(std::string path) {
    LogInfo(kLogTag, "Entering %s, file passed %s", __func__, path.c_str());
    VK::AptDatIndex::IndexSingle(path, IcaoMap);
}

std::vector<std::string> getDirContent(std::string folder) {
    WriteLogLine(folder.c_str());
    LogStdout("querying: %s\n", folder.c_str());

    std::vector<std::string> names;
    std::unique_ptr<char[]> buffer(new char[kListingBufferBytes]);
    int first = 0;
    for (;;) {
        int total = 0;
        int returned = 0;
        buffer[0] = '\0';
        const int complete = XPLMGetDirectoryContents(folder.c_str(), first, buffer.get(), kListingBufferBytes, nullptr,
                                                      0, &total, &returned);
        // `returned` names one after another, each NUL-ended; an empty name ends the page.
        int got = 0;
        const char* at = buffer.get();
        const char* const end = buffer.get() + kListingBufferBytes;
        while (got < returned && at < end && *at != '\0') {
            const void* nul = std::memchr(at, '\0', static_cast<std::size_t>(end - at));
            if (!nul) break;
            const char* stop = static_cast<const char*>(nul);
            names.emplace_back(at, stop);
            ++got;
            at = stop + 1;
        }
        // A page that lists nothing (missing folder, or a name that never fits) ends it.
        if (complete || got == 0) break;
        first += got;
        if (total > 0 && first >= total) break;
    }
    return names;
}

void Utils_readAllAptDat() {
    char root[2048] = {0};
    XPLMGetSystemPath(root);
    const std::string sep = XPLMGetDirectorySeparator();
    const std::string rootPath = root;

    std::string global;
    if (fDV_XPlaneVersion >= 12000) {
        global = rootPath + "Global Scenery" + sep + "Global Airports" + sep + "Earth nav data" + sep + "apt.dat";
        LogInfo(kLogTag, "Utils_readAllAptDat using XP12 path: %i %s", fDV_XPlaneVersion, global.c_str());
    } else {
        global = rootPath + "Resources" + sep + "default scenery" + sep + "default apt dat" + sep + "Earth nav data" +
                 sep + "apt.dat";
        LogInfo(kLogTag, "Utils_readAllAptDat using XP11 path: %i %s", fDV_XPlaneVersion, global.c_str());
    }
    global = convertiPathOSX(global);

    LogDebug(kLogTag, "indexing the global apt.dat");
    parseSingleAptDat(global);

    LogDebug(kLogTag, "indexing the custom scenery packs");
    const std::string customFolder = rootPath + "Custom Scenery";
    const std::string packsIni = customFolder + sep + "scenery_packs.ini";
    for (const std::string& name : SceneryPacks_IndexOrder(getDirContent(customFolder), packsIni)) {
        LogStdout("%s\n", name.c_str());
        // An entry that is no folder, or a pack without an apt.dat, ends in the open
        // failure line of the indexer.
        parseSingleAptDat(customFolder + sep + name + sep + "Earth nav data" + sep + "apt.dat");
    }
    LogInfo(kLogTag, "%zu airports indexed", IcaoMap.size());

    const std::string navdata = rootPath + "Resources" + sep + "plugins" + sep + "Vorlane" + sep + "navdata" + sep;
    LogDebug(kLogTag, "loading the navigation data");
    const std::string navPath = convertiPathOSX(navdata + "earth_nav.dat");
    earthNavDatVersion = readVersion(navPath, "earth_nav.dat");
    parseSingleNavDat(navPath);

    const std::string fixPath = convertiPathOSX(navdata + "earth_fix.dat");
    earthFixDatVersion = readVersion(fixPath, "earth_fix.dat");
}
