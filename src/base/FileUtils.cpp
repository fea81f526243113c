#include "base/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/LineReader.h"
#include "base/Log.h"

#if APL
#include <CoreFoundation/CoreFoundation.h>
#endif

namespace {

constexpr const char* kLogTag = "AIRAC";
constexpr std::size_t kHeaderLineBufferSize = 2048;
constexpr int kHeaderLinesLooked = 3;
// Characters 5 to 35 (counted from 1) of the version text hold the cycle.
constexpr std::size_t kCycleFirstChar = 4;
constexpr std::size_t kCycleEndChar = 35;

}  // namespace

std::string convertiPathOSX(std::string path) {
    if (path.empty() || path[0] == '/') return path;  // already POSIX (native paths)
#if APL
    CFStringRef hfs = CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
    if (!hfs) return path;
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, hfs, kCFURLHFSPathStyle, false);
    CFRelease(hfs);
    if (!url) return path;
    CFStringRef posix = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    CFRelease(url);
    if (!posix) return path;
    char buffer[1024];
    const bool ok = CFStringGetCString(posix, buffer, sizeof buffer, kCFStringEncodingUTF8);
    CFRelease(posix);
    return ok ? std::string(buffer) : path;
#else
    return path;
#endif
}

std::string ottieniVersioneAiracFile(std::string path) {
    FILE* file = OpenRegularFile(path, kAptDatMaxBytes);
    if (!file) {
        LogInfo(kLogTag, "unable to parse %s", path.c_str());
        return std::string();
    }
    LogInfo(kLogTag, "checking %s version", path.c_str());

    std::string version;
    char line[kHeaderLineBufferSize];
    for (int n = 0; n < kHeaderLinesLooked && T_fgetc(file, line) > 0; ++n) {
        if (!std::strstr(line, "Version")) continue;
        const char* comma = std::strchr(line, ',');
        if (!comma) continue;  // no cycle text on this line; a later one may have it
        const std::size_t headLength = static_cast<std::size_t>(comma - line);
        const std::size_t end = headLength < kCycleEndChar ? headLength : kCycleEndChar;
        for (std::size_t i = kCycleFirstChar; i < end; ++i)
            if (line[i] >= '0' && line[i] <= '9') version.push_back(line[i]);
        break;
    }
    std::fclose(file);
    return version;
}

std::FILE* OpenRegularFile(const std::string& path, long long maxBytes, std::string* why) {
    auto refuse = [&](const std::string& text, int error) -> std::FILE* {
        if (why) *why = text;
        errno = error;
        return nullptr;
    };
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return refuse(std::strerror(error), error);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse("not a regular file", EINVAL);
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return refuse("larger than " + std::to_string(maxBytes) + " bytes", EFBIG);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        return refuse(std::strerror(error), error);
    }
    return file;
}

bool ReadRegularFile(const std::string& path, long long maxBytes, std::string* text, std::string* why) {
    text->clear();
    std::FILE* file = OpenRegularFile(path, maxBytes, why);
    if (!file) return false;
    char chunk[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (static_cast<long long>(text->size() + n) > maxBytes) break;  // it grew while read
        text->append(chunk, n);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        if (why) *why = "read error";
        text->clear();
        return false;
    }
    return true;
}

std::FILE* CreateFileNoFollow(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return nullptr;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int saved = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = saved;
    }
    return file;
}

std::FILE* AppendFileNoFollow(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // a FIFO or device there is not written to
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "ab");
    if (!file) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return file;
}
