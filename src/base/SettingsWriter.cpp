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

// Builds "step: system text" from errno, so it has to be called before anything else can change
// errno.
std::string errorText(const char* step) {
    // Copied first, because building the string below may itself set errno.
    const int code = errno;
    char buffer[128] = "";
    // The return type of strerror_r picks the errnoText overload at compile time: an int selects
    // the filled buffer, a char pointer the returned text, which need not lie in the buffer.
    return std::string(step) + ": " + errnoText(strerror_r(code, buffer, sizeof buffer), buffer);
}

// "settings.ini" gives ".", "/a.ini" gives "/", and "/x/a.ini" gives "/x".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write of path must replace: path itself, or, when path is a symbolic link,
// the file the link chain ends at (which need not exist yet), so that the link stays.
bool resolveLinks(const std::string& path, std::string& resolved, std::string& errorOut) {
    resolved = path;
    // The limit ends a loop of links that point at each other; it is reported as ELOOP below.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // A failing lstat also ends the chain, which is how a link to a file not yet created
        // resolves.
        if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(resolved.c_str(), &target[0], target.size());
        if (n < 0) {
            errorOut = errorText("read link");
            return false;
        }
        // readlink adds no terminator, so the string is cut to the length it returned.
        target.resize(static_cast<std::size_t>(n));
        // A relative target counts from the folder of its link: "/a/s.ini" pointing to
        // "../b/s.ini" becomes "/a/../b/s.ini".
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
    // The rename is an entry of the folder, which flushing the file itself does not cover.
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
            // The condition is tested before sleeping too, so a notify sent before the thread gets
            // here is not lost.
            wake.wait(lock, [this] { return hasPending || finishing; });
            // Pending text is tested ahead of finishing, so the last submitted write still reaches
            // the disk.
            if (!hasPending) return;  // finishing, and nothing is left to write
            Job job = std::move(pending);
            hasPending = false;
            // Unlocked during the disk work so that submit does not wait for it. Text submitted
            // meanwhile lands in pending and is taken on the next pass.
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
            // Replaces text the thread has not taken yet: if B and then C arrive while A is being
            // written, B is skipped and C is written.
            pending = std::move(job);
            hasPending = true;
        }
        // The thread starts with the first submit, and again with the first one after finish,
        // whose join leaves it not joinable.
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
        // Joined with the mutex released, since run needs it to see the flag and to record its
        // errors.
        thread.join();
        std::lock_guard<std::mutex> lock(mutex);
        // Reset so that a thread started by a later submit waits for work instead of ending after
        // its first write.
        finishing = false;
    }
};

Writer& writer() {
    static Writer w;
    return w;
}

}  // namespace

bool FileReplacement::begin(const std::string& path, Links links, std::string& errorOut) {
    // Drops what an earlier, uncommitted replacement left behind, so the object can be reused.
    abandon();
    flushed_ = false;
    target_ = path;
    if (links == Links::WriteThrough && !resolveLinks(path, target_, errorOut)) return false;
    // The temporary file sits beside the target because rename cannot cross file systems.
    temporary_ = target_ + ".tmp-XXXXXX";
    // mkostemp opens with O_CREAT | O_EXCL: it makes a new file and never follows a link.
    fd_ = ::mkostemp(&temporary_[0], O_CLOEXEC);
    if (fd_ < 0) {
        errorOut = errorText("create temporary file");
        temporary_.clear();
        return false;
    }
    if (::fchmod(fd_, 0600) != 0) {  // whatever the umask
        errorOut = errorText("set permissions");
        abandon();
        return false;
    }
    return true;
}

bool FileReplacement::write(const char* data, std::size_t size, std::string& errorOut) {
    if (fd_ < 0 || flushed_) {
        errorOut = "write: no temporary file";
        return false;
    }
    while (size > 0) {
        // write may accept only part of the data: if 4096 of 10000 bytes go through, the loop
        // continues with the remaining 5904.
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            errorOut = errorText("write");
            abandon();
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Ends the writing phase: afterwards the descriptor is closed and write refuses more data. A
// second call does nothing, so commit can call it whether or not the caller already has.
bool FileReplacement::flush(std::string& errorOut) {
    if (flushed_) return true;
    if (fd_ < 0) {
        errorOut = "flush: no temporary file";
        return false;
    }
    // The contents must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd_) != 0) {
        errorOut = errorText("flush");
        abandon();
        return false;
    }
    const int fd = fd_;
    // Cleared before close, so that abandon does not close the same number again when close fails.
    fd_ = -1;
    if (::close(fd) != 0) {
        errorOut = errorText("close");
        abandon();
        return false;
    }
    flushed_ = true;
    return true;
}

bool FileReplacement::commit(std::string& errorOut, std::string& folderErrorOut, const std::string& moveAsideTo) {
    folderErrorOut.clear();
    if (!flush(errorOut)) return false;
    if (!moveAsideTo.empty()) {
        struct stat st;
        // rename would silently overwrite an existing file of that name, so an earlier kept copy
        // makes the commit fail instead.
        if (::lstat(moveAsideTo.c_str(), &st) == 0) {
            errno = EEXIST;
            errorOut = errorText("keep the old file");
            abandon();
            return false;
        }
        // ENOENT is accepted: on a first write there is no old file to keep.
        if (::rename(target_.c_str(), moveAsideTo.c_str()) != 0 && errno != ENOENT) {
            errorOut = errorText("keep the old file");
            abandon();
            return false;
        }
    }
    // rename swaps the name in one step, so a reader opening the target finds either the old file
    // or the complete new one.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        errorOut = errorText("replace");
        abandon();
        return false;
    }
    // The temporary name no longer exists; clearing it keeps a later abandon from trying to delete
    // it.
    temporary_.clear();
    flushed_ = false;
    // A failure here is passed on only through folderErrorOut, because the new file is already in
    // place.
    syncFolder(folderOf(target_), folderErrorOut);
    return true;
}

void FileReplacement::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    flushed_ = false;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool SettingsWriter_ReplaceFile(const std::string& path, const std::string& data, std::string& errorOut,
                                std::string& folderErrorOut) {
    FileReplacement file;
    // The steps stop at the first failure, which leaves its reason in errorOut.
    return file.begin(path, FileReplacement::Links::WriteThrough, errorOut) &&
           file.write(data.data(), data.size(), errorOut) && file.commit(errorOut, folderErrorOut);
}

void SettingsWriter_Submit(std::string path, std::string data) {
    writer().submit(Job{std::move(path), std::move(data)});
}

void SettingsWriter_Finish() { writer().finish(); }

std::vector<std::string> SettingsWriter_TakeErrors() {
    Writer& w = writer();
    std::lock_guard<std::mutex> lock(w.mutex);
    std::vector<std::string> taken;
    // Swapping under the lock empties the list, so each message is handed out once.
    taken.swap(w.errors);
    return taken;
}
