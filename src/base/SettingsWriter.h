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
