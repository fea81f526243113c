// A stand-in for the plugin's update server, for tests and the update-standin program: a
// route of the stand-in HTTPS server (SpeechStandIn.h: 127.0.0.1, throw-away authority)
// that answers the version indexes, the release notes, the plugin file and the file's
// SHA-256 digest (computed here with OpenSSL, as sha256sum writes it), and can misbehave:
// a missing file or digest (404), a wrong digest, a file announced larger than it is, an
// HTML page in place of a version, an answer that stalls.
#pragma once

#include "SpeechStandIn.h"

#include <mutex>
#include <string>

namespace standin {

class UpdateService {
public:
    // From now on the server's requests under /update/ are answered here.
    void attach(SpeechServer& server);

    // The stable index's reply (default "1.0.2") and the release-candidate index's ("").
    void setStable(const std::string& reply);
    void setCandidate(const std::string& reply);
    // The index replies' status (200 by default).
    void setIndexStatus(int status);
    // The release notes (both paths) and their status.
    void setNotes(const std::string& text, int status = 200);
    // The plugin file served at /update/binaries[.testing]/lin_x64/Vorlane.xpl, and its status.
    void setFile(const std::string& bytes, int status = 200);
    enum class Digest { Correct, Wrong, Missing, NotHex };
    void setDigest(Digest digest);
    // The Content-Length sent with the file (-1: its own length).
    void setFileAnnouncedLength(long long length);
    // The file's answer waits this long before it is sent (0: at once; a stall under way
    // ends).
    void setFileStallMs(int ms);

    // Lower-case hex SHA-256 of bytes.
    static std::string sha256Hex(const std::string& bytes);

private:
    bool answer(const SpeechServer::Request& r, SpeechServer::Reply* reply);

    std::mutex mutex_;
    std::string stable_ = "1.0.2";
    std::string candidate_;
    int indexStatus_ = 200;
    std::string notes_ = "Release notes";
    int notesStatus_ = 200;
    std::string file_;
    int fileStatus_ = 404;
    Digest digest_ = Digest::Correct;
    long long announced_ = -1;
    int stallMs_ = 0;
};

}  // namespace standin
