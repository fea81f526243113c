// The writer that puts settings.ini on disk away from the simulator's thread.
//
// writeSettings formats the file on the main thread and hands the text here; one writer
// thread replaces the file through a temporary file (flushed, renamed over the old one,
// then the folder flushed), so a crash at any point leaves either the old file or the new
// one whole. Only the newest text waits: a text handed over while an older one still waits
// takes its place, and the texts are written in the order they were handed over, so the
// newest always ends on disk. The settings globals stay the truth; the file follows them.
//
// The thread calls nothing of the simulator and logs nothing: what went wrong is kept as
// text, and the main thread logs it (SettingsWriter_TakeErrors). The thread starts with the
// first write and ends at SettingsWriter_Finish, which the plugin calls when it stops or is
// disabled and the settings reader calls before it reads the file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Hands the new content of the file at path to the writer (path: the file to replace; a
// symbolic link there is written through).
void SettingsWriter_Submit(std::string path, std::string data);
// Waits until everything handed over is on disk (or failed), then ends the thread. Main
// thread; returns at once when nothing was handed over.
void SettingsWriter_Finish();
// The error lines of the writes done since the last call, oldest first.
std::vector<std::string> SettingsWriter_TakeErrors();
// Writes data over path as the writer does, on the calling thread: false with the failing
// step in errorOut when the old file was kept; folderErrorOut is set (and true returned)
// when the file was replaced but its folder could not be flushed.
bool SettingsWriter_ReplaceFile(const std::string& path, const std::string& data, std::string& errorOut,
                                std::string& folderErrorOut);

// A file replaced piece by piece, as crash-safe as SettingsWriter_ReplaceFile: the pieces
// go into a temporary file created exclusively (never through a link) beside the file
// replaced, and commit() flushes it and renames it over that file, then flushes the
// folder. Until commit() the old file stays whole; an object destroyed or abandoned
// before it removes its temporary file. Any one thread.
class FileReplacement {
public:
    // How a symbolic link at the path is treated: written through (the file the link
    // chain ends at is replaced and the link stays), or replaced itself by a regular file
    // (what the link points to is never touched).
    enum class Links { WriteThrough, Replace };

    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement() { abandon(); }

    bool begin(const std::string& path, Links links, std::string& errorOut);
    bool write(const char* data, std::size_t size, std::string& errorOut);
    // Flushes the temporary file to disk and closes it (commit does it when not done yet).
    bool flush(std::string& errorOut);
    // Before the rename, moveAsideTo (when not empty) gets the file the rename replaces,
    // renamed there (it must not exist yet): the old file kept under that name.
    bool commit(std::string& errorOut, std::string& folderErrorOut, const std::string& moveAsideTo = std::string());
    void abandon();
    bool open() const { return fd_ >= 0 || flushed_; }
    // The file the commit replaces.
    const std::string& target() const { return target_; }

private:
    int fd_ = -1;
    bool flushed_ = false;
    std::string target_, temporary_;
};
