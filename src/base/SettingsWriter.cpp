// The settings writer thread and the crash-safe replace of a file.
#include "base/SettingsWriter.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// strerror_r comes in two forms (GNU: returns the text; XSI: fills the buffer); both are
// safe on any thread, unlike strerror.
[[maybe_unused]] const char* errnoText(int, const char* buffer) { return buffer; }
[[maybe_unused]] const char* errnoText(const char* text, const char*) { return text; }

std::string errorText(const char* step) {
    const int code = errno;
    char buffer[128] = "";
    return std::string(step) + ": " + errnoText(strerror_r(code, buffer, sizeof buffer), buffer);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write of path must replace: path itself, or, when path is a symbolic link,
// the file the link chain ends at (which need not exist yet), so that the link stays.
bool resolveLinks(const std::string& path, std::string& resolved, std::string& errorOut) {
    resolved = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(resolved.c_str(), &target[0], target.size());
        if (n < 0) {
            errorOut = errorText("read link");
            return false;
        }
        target.resize(static_cast<std::size_t>(n));
        resolved = (!target.empty() && target[0] == '/') ? target : folderOf(resolved) + "/" + target;
    }
    errno = ELOOP;
    errorOut = errorText("read link");
    return false;
}

// Flushes a folder's entries (a rename in it) to disk.
bool syncFolder(const std::string& folder, std::string& errorOut) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        errorOut = errorText("open folder");
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok) errorOut = errorText("flush folder");
    ::close(fd);
    return ok;
}

// ---- the thread ----------------------------------------------------------------------------

struct Job {
    std::string path;
    std::string data;
};

// Everything below `mutex` is guarded by it; `thread` is touched by the main thread only.
struct Writer {
    std::mutex mutex;
    std::condition_variable wake;
    bool hasPending = false;
    Job pending;  // the newest text not yet taken by the thread
    bool finishing = false;
    std::vector<std::string> errors;
    std::thread thread;

    // A thread still running when the library goes finishes its write first.
    ~Writer() { finish(); }

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return hasPending || finishing; });
            if (!hasPending) return;  // finishing, and nothing is left to write
            Job job = std::move(pending);
            hasPending = false;
            lock.unlock();
            std::string error, folderError;
            const bool replaced = SettingsWriter_ReplaceFile(job.path, job.data, error, folderError);
            lock.lock();
            if (!replaced)
                errors.push_back("settings.ini not written (" + error + "); the previous file is unchanged");
            else if (!folderError.empty())
                errors.push_back("settings.ini replaced, but its folder could not be flushed (" + folderError + ")");
        }
    }

    void submit(Job job) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            pending = std::move(job);
            hasPending = true;
        }
        if (!thread.joinable()) {
            try {
                thread = std::thread([this] { run(); });
            } catch (const std::system_error& e) {
                // No thread to be had: the write is done here, late rather than never.
                std::lock_guard<std::mutex> lock(mutex);
                errors.push_back(std::string("settings writer thread not started (") + e.what() +
                                 "); written on the calling thread");
                Job now = std::move(pending);
                hasPending = false;
                std::string error, folderError;
                if (!SettingsWriter_ReplaceFile(now.path, now.data, error, folderError))
                    errors.push_back("settings.ini not written (" + error + "); the previous file is unchanged");
                return;
            }
        }
        wake.notify_one();
    }

    void finish() {
        if (!thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            finishing = true;
        }
        wake.notify_one();
        thread.join();
        std::lock_guard<std::mutex> lock(mutex);
        finishing = false;
    }
};

Writer& writer() {
    static Writer w;
    return w;
}

}  // namespace

bool SettingsWriter_ReplaceFile(const std::string& path, const std::string& data, std::string& errorOut,
                                std::string& folderErrorOut) {
    folderErrorOut.clear();
    std::string target;
    if (!resolveLinks(path, target, errorOut)) return false;
    std::string tmp = target + ".tmp-XXXXXX";
    const int fd = ::mkostemp(&tmp[0], O_CLOEXEC);
    if (fd < 0) {
        errorOut = errorText("create temporary file");
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0;  // whatever the umask
    if (!ok) errorOut = errorText("set permissions");
    const char* p = data.data();
    std::size_t left = data.size();
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            errorOut = errorText("write");
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) {
        errorOut = errorText("flush");
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        errorOut = errorText("close");
        ok = false;
    }
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
        errorOut = errorText("replace");
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    syncFolder(folderOf(target), folderErrorOut);
    return true;
}

void SettingsWriter_Submit(std::string path, std::string data) {
    writer().submit(Job{std::move(path), std::move(data)});
}

void SettingsWriter_Finish() { writer().finish(); }

std::vector<std::string> SettingsWriter_TakeErrors() {
    Writer& w = writer();
    std::lock_guard<std::mutex> lock(w.mutex);
    std::vector<std::string> taken;
    taken.swap(w.errors);
    return taken;
}
