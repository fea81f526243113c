// update-standin: runs the stand-in update server until it is sent SIGINT or SIGTERM.
//   update-standin --dir DIR --offer VERSION --file FILE [--digest correct|wrong|missing]
// Offers VERSION as the latest stable version, with FILE as its plugin file and the file's
// SHA-256 beside it (or a wrong or missing digest). Writes DIR/ca.pem (the authority to
// trust) and DIR/base_url (https://127.0.0.1:<port>).
#include "UpdateStandIn.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    std::string dir, offer, file, digest = "correct";
    bool usable = argc % 2 == 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dir") == 0)
            dir = argv[i + 1];
        else if (std::strcmp(argv[i], "--offer") == 0)
            offer = argv[i + 1];
        else if (std::strcmp(argv[i], "--file") == 0)
            file = argv[i + 1];
        else if (std::strcmp(argv[i], "--digest") == 0)
            digest = argv[i + 1];
        else
            usable = false;
    }
    if (digest != "correct" && digest != "wrong" && digest != "missing") usable = false;
    if (dir.empty() || offer.empty() || file.empty() || !usable) {
        std::fprintf(stderr,
                     "usage: update-standin --dir DIR --offer VERSION --file FILE [--digest correct|wrong|missing]\n");
        return 2;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "update-standin: cannot read %s\n", file.c_str());
        return 1;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    standin::SpeechServer server;
    standin::UpdateService update;
    update.attach(server);
    update.setStable(offer);
    update.setNotes("Vorlane " + offer + "\r\nA newer build of the plugin.\r\n");
    update.setFile(bytes.str());
    update.setDigest(digest == "wrong"     ? standin::UpdateService::Digest::Wrong
                     : digest == "missing" ? standin::UpdateService::Digest::Missing
                                           : standin::UpdateService::Digest::Correct);
    std::string error;
    if (!server.start(dir, &error)) {
        std::fprintf(stderr, "update-standin: %s\n", error.c_str());
        return 1;
    }
    std::ofstream(dir + "/base_url") << server.baseUrl() << "\n";
    std::printf("update-standin: offering %s on %s\n", offer.c_str(), server.baseUrl().c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stopSignals, &sig);
    std::printf("update-standin: %zu requests served\n", server.requests().size());
    server.stop();
    return 0;
}
