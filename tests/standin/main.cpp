// speech-standin: runs the stand-in speech service until it is sent SIGINT or SIGTERM.
//   speech-standin --dir DIR [--key KEY] [--delay-ms MS] [--character-ms MS]
// --delay-ms: every answer comes MS milliseconds after its request (a slow service).
// --character-ms: the length of one character's tone in the audio it answers (default 20).
// Writes DIR/ca.pem (the authority to trust) and DIR/base_url (https://127.0.0.1:<port>).
// On stopping it prints what it was asked to speak, one line per synthesis: the voice and
// the text, as the listener heard it.
#include "SpeechStandIn.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>

namespace {

// "[voice] text" of a synthesis request's SSML body; the XML escapes of the text undone.
std::string heardLine(const std::string& body) {
    static const std::regex ssml("<voice name='([^']*)'>\\s*(.*?)\\s*</voice>");
    std::smatch m;
    if (!std::regex_search(body, m, ssml)) return body;
    std::string text = m[2];
    for (const auto& [escaped, plain] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                         {"&gt;", ">"},
                                         {"&quot;", "\""},
                                         {"&apos;", "'"},
                                         {"&amp;", "&"}})
        for (size_t at = text.find(escaped); at != std::string::npos; at = text.find(escaped, at + plain.size()))
            text.replace(at, escaped.size(), plain);
    return "[" + m[1].str() + "] " + text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir, key;
    long delayMs = 0;
    long characterMs = 20;
    bool usable = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dir") == 0) {
            dir = argv[i + 1];
        } else if (std::strcmp(argv[i], "--key") == 0) {
            key = argv[i + 1];
        } else if (std::strcmp(argv[i], "--delay-ms") == 0) {
            char* end = nullptr;
            delayMs = std::strtol(argv[i + 1], &end, 10);
            usable = usable && end != argv[i + 1] && *end == '\0' && delayMs >= 0 && delayMs <= 600000;
        } else if (std::strcmp(argv[i], "--character-ms") == 0) {
            char* end = nullptr;
            characterMs = std::strtol(argv[i + 1], &end, 10);
            usable = usable && end != argv[i + 1] && *end == '\0' && characterMs >= 5 && characterMs <= 1000;
        } else {
            usable = false;
        }
    }
    if (dir.empty() || !usable || argc % 2 == 0) {
        std::fprintf(stderr,
                     "usage: speech-standin --dir DIR [--key KEY] [--delay-ms 0..600000] [--character-ms 5..1000]\n");
        return 2;
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    standin::SpeechServer server;
    if (!key.empty()) server.setKey(key);
    server.setDelayMs(static_cast<int>(delayMs));
    server.setCharacterMs(static_cast<int>(characterMs));
    std::string error;
    if (!server.start(dir, &error)) {
        std::fprintf(stderr, "speech-standin: %s\n", error.c_str());
        return 1;
    }
    std::ofstream(dir + "/base_url") << server.baseUrl() << "\n";
    std::printf("speech-standin: listening on %s\n", server.baseUrl().c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stopSignals, &sig);
    const auto requests = server.requests();
    for (const auto& r : requests)
        if (r.path == "/cognitiveservices/v1") std::printf("heard: %s\n", heardLine(r.body).c_str());
    std::printf("speech-standin: %zu requests served\n", requests.size());
    server.stop();
    return 0;
}
