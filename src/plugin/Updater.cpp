#include "plugin/Updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "XPLMDefs.h"
#include "XPLMUtilities.h"
#include "base/BackgroundJobs.h"
#include "base/FileUtils.h"
#include "base/HttpTransfer.h"
#include "base/HttpsSession.h"
#include "base/Log.h"
#include "base/PluginState.h"
#include "base/Settings.h"
#include "base/Sha256.h"
#include "ui/WarningWindow.h"
#include "windows/InfoWindows.h"

long updateTransferTimeLimitMs = 10000;
bool rcBuild = false;
std::string globalLatestVersion;

namespace {

constexpr const char* kCheckTag = "checkForUpdates";
constexpr const char* kUpdateTag = "updatePlugin";
constexpr const char* kBinaryTag = "updateBinary";
constexpr std::size_t kVersionChars = 15;  // of an index reply, and of the running version
constexpr std::size_t kMarkerChars = 14;   // where a release-candidate marker may stand
constexpr std::size_t kNotesMaxBytes = 1024 * 1024;
constexpr std::size_t kDigestMaxBytes = 4096;
constexpr std::size_t kNotesLines = 13;
constexpr const char* kFileName = "Vorlane.xpl";
#if defined(__APPLE__)
constexpr const char* kPlatformFolder = "mac_x64";
#else
constexpr const char* kPlatformFolder = "lin_x64";
#endif

int (*renameForNextUpdate)(const char*, const char*) = nullptr;

BackgroundWorker& updateWorker() {
    static BackgroundWorker worker("updater", 1);
    return worker;
}

// The base address of the update server: the environment's when set (https only).
bool serverBase(std::string* base) {
    *base = kUpdateDefaultBaseUrl;
    const char* fromEnvironment = std::getenv(kUpdateBaseUrlEnv);
    if (fromEnvironment && fromEnvironment[0]) {
        *base = fromEnvironment;
        if (base->compare(0, 8, "https://") != 0) {
            LogError(kCheckTag, "%s must begin with https://; no update request made", kUpdateBaseUrlEnv);
            return false;
        }
        while (!base->empty() && base->back() == '/') base->pop_back();
    }
    return true;
}

std::string trustedAuthorities() {
    const char* caFile = std::getenv(kUpdateCaFileEnv);
    return caFile ? caFile : "";
}

// The first 15 characters of a version text, trailing blanks and line breaks left off.
std::string versionText(const std::string& reply) {
    std::string text = reply.substr(0, std::min(reply.size(), kVersionChars));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

void contactFailed(const char* title) {
    CreateWarningWinControl(400, 600, 340, 100, title, "Error while contacting the update server");
}

std::string printable(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

// ---- the check's second half: the release notes and the notice -------------------------

void showNotice(const std::string& versionLine, const std::vector<std::string>& notes) {
    std::string lines[15];
    lines[0] = versionLine;
    lines[1] = " ";
    for (std::size_t i = 0; i < notes.size() && i < kNotesLines; ++i) lines[2 + i] = notes[i];
    PrintDebug(kCheckTag, "Creating releases notes dialog");
    CreateUpdateControl(0, 0, 0, 0, "Vorlanev2 - Update Available", lines[0], lines[1], lines[2], lines[3], lines[4],
                        lines[5], lines[6], lines[7], lines[8], lines[9], lines[10], lines[11], lines[12], lines[13],
                        lines[14]);
}

void fetchNotes(const std::string& base, const std::string& offered, bool candidate) {
    const std::string url = base + (candidate ? "/update/r.notes.testing" : "/update/r.notes");
    const std::string caFile = trustedAuthorities();
    const long timeLimitMs = updateTransferTimeLimitMs;
    const std::string agent = curlUserAgent;
    const bool handedOver = updateWorker().Submit([=](const std::atomic<bool>& stop) {
        auto notes = std::make_shared<std::string>();
        HttpsRequest r;
        r.url = url;
        r.userAgent = agent;
        r.caFile = caFile;
        r.timeLimitMs = timeLimitMs;
        r.maxReplyBytes = kNotesMaxBytes;
        r.replyText = notes.get();
        r.cancel = &stop;
        const HttpsReply reply = HttpsSession::ForThisThread().Get(r);
        const bool answered = reply.transport == 0 && reply.status == 200;
        auto why = std::make_shared<std::string>(answered ? "" : reply.transportText);
        const long status = reply.status;
        return BackgroundWorker::Completion([=] {
            if (!answered) {
                LogError(kCheckTag, "release notes not obtained from %s: %s (HTTP %ld)", url.c_str(), why->c_str(),
                         status);
                contactFailed("Update Failed!");
                return;
            }
            if (updateIsOpen) {
                LogInfo(kCheckTag, "Update dialog already open or updated already notified");
                return;
            }
            globalLatestVersion = offered;
            showNotice(candidate ? offered : offered + ":", Updater_NotesLines(*notes));
        });
    });
    if (!handedOver) LogError(kCheckTag, "the release notes could not be asked for");
}

// ---- the check's first half: the two indexes and the decision ----------------------------

void decide(const std::string& base, const std::string& stableReply, const std::string& candidateReply,
            bool tellWhenUpToDate) {
    rcBuild = false;
    if (stableReply.find("FAIL") != std::string::npos) {
        PrintDebug(kCheckTag, "Update failed, can't download index");
        contactFailed("Vorlane -Update Failed!");
        return;
    }
    const std::string stable = versionText(stableReply);
    LogInfo(kCheckTag, "Latest stable version available: %s", stable.c_str());
    if (candidateReply.find("FAIL") != std::string::npos) {
        PrintDebug(kCheckTag, "Update failed, can't download index.testing");
        contactFailed("Vorlane -Update Failed!");
        return;
    }
    const std::string candidate = versionText(candidateReply);
    LogInfo(kCheckTag, "Latest RC version available: %s", candidate.c_str());
    const UpdateVersion running = Updater_ParseVersion(kPluginVersion);
    LogInfo(kCheckTag, running.candidate >= 0 ? "Current version is a RC: %s" : "Current version is not a RC: %s",
            kPluginVersion);

    const UpdateDecision decision = Updater_Decide(kPluginVersion, stableReply, candidateReply);
    if (decision == UpdateDecision::Unusable) {
        LogError(kCheckTag, "Error retrieving updates: the update server's version '%s' is not a version",
                 printable(stable).c_str());
        return;
    }
    if (decision == UpdateDecision::UpToDate) {
        if (tellWhenUpToDate)
            CreateWarningWinControl(400, 600, 340, 100, "Vorlane -Up to date", "No updates available");
        LogInfo(kCheckTag, "Version %s needs no update (stable %s, RC %s)", kPluginVersion, stable.c_str(),
                candidate.c_str());
        return;
    }
    rcBuild = decision == UpdateDecision::OfferCandidate;
    const std::string offered = rcBuild ? candidate : stable;
    LogInfo(kCheckTag, "Version %s needs an update to %s", kPluginVersion, offered.c_str());
    if (updateIsOpen) {
        LogInfo(kCheckTag, "Update dialog already open or updated already notified");
        return;
    }
    if (!tellWhenUpToDate && offered == announcedLatestVersion) {
        LogInfo(kCheckTag, "Version %s is not announced again, as the user asked", offered.c_str());
        return;
    }
    fetchNotes(base, offered, rcBuild);
}

// ---- the download and swap ---------------------------------------------------------------

}  // namespace

bool Updater_ReadDigest(const std::string& reply, std::string* digest) {
    std::size_t at = 0;
    while (at < reply.size() && std::isspace(static_cast<unsigned char>(reply[at]))) ++at;
    if (reply.size() - at < 64) return false;
    std::string hex = reply.substr(at, 64);
    for (char& c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (at + 64 < reply.size() && !std::isspace(static_cast<unsigned char>(reply[at + 64]))) return false;
    *digest = hex;
    return true;
}

namespace {

// A copy of from at to, on disk before it returns; false (and no file at to) on failure.
bool copyFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY);
    if (in < 0) return false;
    struct stat info {};
    const int out =
        ::fstat(in, &info) == 0 ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 0777) : -1;
    bool ok = out >= 0;
    char chunk[64 * 1024];
    while (ok) {
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            ok = false;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, chunk + done, static_cast<std::size_t>(n - done));
            if (w <= 0)
                ok = false;
            else
                done += w;
        }
    }
    if (out >= 0) ok = ::fsync(out) == 0 && ok;
    if (out >= 0) ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) ::unlink(to.c_str());
    return ok;
}

const char* baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

void showResult(int code) {
    switch (code) {
        case 0:
            CreateUpdateControlFase2(400, 600, 420, 120, "Vorlane -Update Complete!",
                                     "New version installed successfully!");
            break;
        case 1:
            CreateWarningWinControl(400, 600, 340, 100, "Vorlane -Update failed", "Backup failed");
            break;
        case 2:
            CreateWarningWinControl(400, 600, 340, 100, "Vorlane -Update failed", "Update failed, rollback successful");
            break;
        case 3:
            CreateWarningWinControl(400, 600, 340, 100, "Vorlane -Update failed", "Update and rollback failed!");
            break;
        case 4:
            CreateWarningWinControl(400, 600, 340, 100, "Vorlane -Update failed", "Download of required files failed!");
            break;
        default:
            break;
    }
}

}  // namespace

// ---- versions -----------------------------------------------------------------------------

UpdateVersion Updater_ParseVersion(const std::string& text) {
    UpdateVersion v;
    const std::string t = versionText(text);
    std::size_t at = 0;
    bool ok = true;
    while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at]))) {
        long long number = 0;
        std::size_t digits = 0;
        while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at]))) {
            if (++digits > 9)
                ok = false;
            else
                number = number * 10 + (t[at] - '0');
            ++at;
        }
        v.numbers.push_back(static_cast<int>(number));
        if (at < t.size() && t[at] == '.' && at + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[at + 1])))
            ++at;
        else
            break;
    }
    if (!ok) v.numbers.clear();
    if (v.numbers.empty()) return v;
    const std::size_t marker = at;
    if (marker + 1 < std::min(t.size(), kMarkerChars) && std::tolower(static_cast<unsigned char>(t[marker])) == 'r' &&
        std::tolower(static_cast<unsigned char>(t[marker + 1])) == 'c') {
        std::size_t digitsEnd = marker + 2;
        while (digitsEnd < t.size() && std::isdigit(static_cast<unsigned char>(t[digitsEnd]))) ++digitsEnd;
        const std::size_t digits = digitsEnd - (marker + 2);
        if (digits >= 1 && digits <= 3) {
            v.candidate = std::atoi(t.substr(marker + 2, digits).c_str());
            at = digitsEnd;
        }
    }
    // Exact only when nothing else came: no NUL, nothing past the first 15 characters.
    std::string whole = text;
    while (!whole.empty() && std::isspace(static_cast<unsigned char>(whole.back()))) whole.pop_back();
    v.exact = at == t.size() && whole.size() <= kVersionChars && whole.find('\0') == std::string::npos;
    return v;
}

int Updater_CompareNumbers(const UpdateVersion& a, const UpdateVersion& b) {
    const std::size_t n = std::max(a.numbers.size(), b.numbers.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = i < a.numbers.size() ? a.numbers[i] : 0;
        const int y = i < b.numbers.size() ? b.numbers[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

UpdateDecision Updater_Decide(const std::string& running, const std::string& stableReply,
                              const std::string& candidateReply) {
    const UpdateVersion v = Updater_ParseVersion(running);
    const UpdateVersion s = Updater_ParseVersion(stableReply);
    // The server's answers are read only when they are versions and nothing else: a page
    // of HTML or an error text is no version.
    if (!s.exact || s.candidate >= 0) return UpdateDecision::Unusable;
    if (Updater_CompareNumbers(s, v) > 0) return UpdateDecision::OfferStable;
    if (v.candidate < 0) return UpdateDecision::UpToDate;
    const UpdateVersion r = Updater_ParseVersion(candidateReply);
    if (!r.exact || r.candidate < 0) return UpdateDecision::UpToDate;
    const int byNumbers = Updater_CompareNumbers(r, v);
    if (byNumbers > 0 || (byNumbers == 0 && r.candidate > v.candidate)) return UpdateDecision::OfferCandidate;
    return UpdateDecision::UpToDate;
}

std::vector<std::string> Updater_NotesLines(const std::string& notes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < notes.size() && lines.size() < kNotesLines) {
        const std::size_t end = notes.find_first_of("\r\n", at);
        const std::string line = notes.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty()) lines.push_back(printable(line));
        if (end == std::string::npos) break;
        at = notes.find_first_not_of("\r\n", end);
        if (at == std::string::npos) break;
    }
    return lines;
}

// ---- the check ------------------------------------------------------------------------------

bool Updater_Busy() { return updateWorker().Outstanding() > 0; }

bool Updater_WaitIdle(long limitMs) { return updateWorker().WaitIdle(limitMs); }

void Updater_SetRenameForTests(int (*renameFile)(const char*, const char*)) { renameForNextUpdate = renameFile; }

bool checkForUpdates(bool tellWhenUpToDate) {
    PrintDebug(kCheckTag, "Entering function");
    if (updateIsOpen) {
        LogInfo(kCheckTag, "Update dialog already open or updated already notified");
        return true;
    }
    if (Updater_Busy()) {
        LogInfo(kCheckTag, "an update request is already under way");
        return false;
    }
    std::string base;
    if (!serverBase(&base)) return false;
    const std::string stableUrl = base + "/update/index?versionNumber=" + kPluginVersion;
    const std::string candidateUrl = base + "/update/index.testing?versionNumber=" + kPluginVersion;
    const std::string caFile = trustedAuthorities();
    HttpsSession_GlobalInit();
    const bool handedOver = updateWorker().Submit([=](const std::atomic<bool>& stop) {
        auto log = std::make_shared<DeferredLog>();
        // The replies as they came: a version is read from the whole reply, so one cut at a
        // NUL or past 15 characters is no version.
        auto stable = std::make_shared<std::string>();
        if (curlReturnShortString(stableUrl, *log, caFile, &stop, stable.get()) == "FAIL") *stable = "FAIL";
        auto candidate = std::make_shared<std::string>("FAIL");
        if (stable->find("FAIL") == std::string::npos &&
            curlReturnShortString(candidateUrl, *log, caFile, &stop, candidate.get()) == "FAIL")
            *candidate = "FAIL";
        return BackgroundWorker::Completion([=] {
            log->Flush();
            decide(base, *stable, *candidate, tellWhenUpToDate);
        });
    });
    if (!handedOver) LogError(kCheckTag, "the update check could not be started");
    return handedOver;
}

// ---- the update -------------------------------------------------------------------------------

std::string Updater_InstalledPath() {
    char root[2048] = {0};
    XPLMGetSystemPath(root);
    const std::string sep = XPLMGetDirectorySeparator();
    return std::string(root) + "Resources" + sep + "plugins" + sep + "Vorlane" + sep + kPlatformFolder + sep +
           kFileName;
}

int updateBinary(const UpdateTarget& target, DeferredLog& log, const std::atomic<bool>* stop) {
    const std::string& installed = target.installedPath;
    const std::string latest = installed + ".latest";
    const std::string backup = installed + ".backup";
    const char* name = baseName(installed);
    int (*renameFile)(const char*, const char*) = target.renameFile ? target.renameFile : std::rename;
    log.Add(DeferredLog::Level::Debug, kBinaryTag, "Entering function, file %s", installed.c_str());

    auto failedDownload = [&](long status, const char* why) {
        log.Add(DeferredLog::Level::Error, kBinaryTag, "Download of file %s failed with http code %li: %s",
                target.fileUrl.c_str(), status, why);
        ::unlink(latest.c_str());  // a partial or unchecked file is never left to be moved in
        return 4;
    };

    // The digest first: without it nothing is downloaded.
    HttpsRequest r;
    r.userAgent = target.userAgent;
    r.caFile = target.caFile;
    r.timeLimitMs = target.timeLimitMs;
    r.cancel = stop;
    std::string digestReply;
    r.url = target.fileUrl + ".sha256";
    r.maxReplyBytes = kDigestMaxBytes;
    r.replyText = &digestReply;
    HttpsReply reply = HttpsSession::ForThisThread().Get(r);
    if (reply.transport != 0 || reply.status != 200) {
        const std::string why = "its digest could not be fetched (" +
                                (reply.transport != 0 ? reply.transportText : "HTTP " + std::to_string(reply.status)) +
                                ")";
        return failedDownload(reply.status, why.c_str());
    }
    std::string expected;
    if (!Updater_ReadDigest(digestReply, &expected)) return failedDownload(reply.status, "its digest is not a SHA-256 digest");

    // Made anew, exclusively and without following a link: a link planted at the name is
    // removed, never written through.
    std::FILE* file = CreateFileNoFollow(latest);
    if (!file) {
        const std::string why = "cannot create " + latest + ": " + std::strerror(errno);
        return failedDownload(0, why.c_str());
    }
    log.Add(DeferredLog::Level::Info, kBinaryTag, "Starting download of file %s", target.fileUrl.c_str());
    r.url = target.fileUrl;
    r.maxReplyBytes = static_cast<std::size_t>(target.maxBytes);
    r.replyText = nullptr;
    r.replyFile = file;
    reply = HttpsSession::ForThisThread().Get(r);
    bool written = std::fflush(file) == 0;
    written = ::fsync(::fileno(file)) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (reply.transport != 0 || reply.status != 200)
        return failedDownload(reply.status, reply.transport != 0 ? reply.transportText.c_str() : "HTTP status");
    if (!written) return failedDownload(reply.status, "the file could not be written whole");
    const std::string got = Sha256_OfFile(latest);
    if (got != expected) {
        const std::string why = "its SHA-256 " + (got.empty() ? std::string("could not be read") : got) +
                                " does not match the published " + expected;
        return failedDownload(reply.status, why.c_str());
    }

    // The swap: the previous file kept as the backup (a second name for it, or a copy),
    // then the new file renamed over the installed one in one step, so the installed
    // name always holds a whole plugin.
    if (::unlink(backup.c_str()) != 0 && errno != ENOENT) {
        log.Add(DeferredLog::Level::Error, kBinaryTag, "can't archive %s: the old backup stays (%s)", name,
                std::strerror(errno));
        ::unlink(latest.c_str());
        return 1;
    }
    if (::link(installed.c_str(), backup.c_str()) != 0 && !copyFile(installed, backup)) {
        log.Add(DeferredLog::Level::Error, kBinaryTag, "can't archive %s", name);
        ::unlink(latest.c_str());
        return 1;
    }
    log.Add(DeferredLog::Level::Info, kBinaryTag, "%s successfully archived", name);
    if (renameFile(latest.c_str(), installed.c_str()) == 0) {
        log.Add(DeferredLog::Level::Info, kBinaryTag, "%s successfully updated", name);
        return 0;
    }
    log.Add(DeferredLog::Level::Error, kBinaryTag, "error while updating %s, rolling back", name);
    ::unlink(latest.c_str());
    if (Sha256_OfFile(installed) == Sha256_OfFile(backup) && !Sha256_OfFile(installed).empty()) {
        log.Add(DeferredLog::Level::Info, kBinaryTag, "%s successfully roll back", name);
        return 2;
    }
    if (renameFile(backup.c_str(), installed.c_str()) == 0) {
        log.Add(DeferredLog::Level::Info, kBinaryTag, "%s successfully roll back", name);
        return 2;
    }
    log.Add(DeferredLog::Level::Error, kBinaryTag, "can't rollback %s", name);
    return 3;
}

void updatePlugin() {
    PrintDebug(kUpdateTag, "Entering function");
    if (Updater_Busy()) {
        LogInfo(kUpdateTag, "an update request is already under way");
        return;
    }
    std::string base;
    if (!serverBase(&base)) return;
    UpdateTarget target;
    target.installedPath = Updater_InstalledPath();
    target.fileUrl =
        base + (rcBuild ? "/update/binaries.testing/" : "/update/binaries/") + kPlatformFolder + "/" + kFileName;
    target.caFile = trustedAuthorities();
    target.userAgent = curlUserAgent;
    target.timeLimitMs = updateTransferTimeLimitMs;
    target.renameFile = renameForNextUpdate;
    HttpsSession_GlobalInit();
    const bool handedOver = updateWorker().Submit([target](const std::atomic<bool>& stop) {
        auto log = std::make_shared<DeferredLog>();
        const int code = updateBinary(target, *log, &stop);
        return BackgroundWorker::Completion([log, code] {
            log->Flush();
            showResult(code);
        });
    });
    if (!handedOver) LogError(kUpdateTag, "the update could not be started");
}
