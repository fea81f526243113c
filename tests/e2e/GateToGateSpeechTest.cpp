// The whole flight gate to gate (data/scenarios/fresno.scn) with the cloud speech on: the
// xpsim program runs the real plugin, whose transmissions go to the speech stand-in and
// whose sounds OpenAL plays into a file on the simulator's clock (xpsim --sound-file). Every
// message the stand-in was asked to speak is found in that file whole, each after the one
// before it has ended.
#include <gtest/gtest.h>

#include "SpeechStandIn.h"
#include "TestSupport.h"
#include "WaveSamples.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace file_GateToGateSpeechTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kFresno = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/fresno.scn";

// The token keep-alive's synthesis: asked for and never played.
constexpr const char* kKeepAliveText = "TR";

// Where text's sound begins whole in played at or after from: the first place its first
// characters' tones begin from which the whole sound follows. -1 when nowhere.
long findWholeSound(const std::vector<std::int16_t>& played, const std::vector<std::int16_t>& sound, size_t window,
                    size_t from) {
    for (long at = testsupport::findSound(played, sound, window, from); at >= 0;
         at = testsupport::findSound(played, sound, window, static_cast<size_t>(at) + 1))
        if (testsupport::soundMatch(played, sound, sound.size(), static_cast<size_t>(at)) > 0.99) return at;
    return -1;
}

}  // namespace

TEST(GateToGateSpeech, EveryMessageOfTheFlightIsHeardWholeAndInOrder) {
    // The sounds play on the simulator's clock, however fast xpsim runs the flight (they queue
    // on one source, one after the other): short tones keep them from piling up beyond the
    // run's end. The answers of the speech service take wall-clock time: while one is on its
    // way the simulator keeps to its own pace (--network-pace 1), as X-Plane does, and the
    // rest of the flight runs as fast as it can.
    constexpr int kCharacterMs = 5;
    constexpr size_t kWindow = 5 * 24 * kCharacterMs;  // the first five characters' tones
    const std::string work = testsupport::makeTempDir("gate-to-gate-speech");
    standin::SpeechServer server;
    std::string error;
    ASSERT_TRUE(server.start(work, &error)) << error;
    server.setKey("fresno-key");
    server.setCharacterMs(kCharacterMs);
    const std::string played = work + "/played.wav";
    // The flight, then two more minutes on the stand so that the last messages play out.
    const std::string scenario = testsupport::writeFile(
        work, "fresno.scn", testsupport::readFile(kFresno) + "\n# Let the last transmissions play out.\nseconds 120\n");
    const std::string root = testsupport::copySampleSim("gate-to-gate-speech");
    const std::string plugin = root + "/Resources/plugins/Vorlane";
    testsupport::writeFile(plugin, "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\nazureTtsOn=true\n"
                           "azureKey=fresno-key\nazureRegion=westus\n"
                           "[Runway & SID/STAR Selection]\nmanualRunwaySelection=true\nmanualParkingSelection=true\n");
    testsupport::writeFile(plugin, "voices.ini", "[Azure Random Voices]\nen-US-GuyNeural\nen-GB-SoniaNeural\n");
    testsupport::ProcessResult run;
    {
        const testsupport::ScopedEnv base("VORLANE_SPEECH_BASE_URL", server.baseUrl());
        const testsupport::ScopedEnv ca("VORLANE_SPEECH_CA_FILE", server.caFile());
        run = testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                       "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", scenario, "--fps",
                                       "10", "--network-pace", "1", "--sound-file", played});
    }
    server.stop();
    ASSERT_EQ(run.exitCode, 0) << run.output;

    std::vector<std::string> texts;
    for (const auto& r : server.requests()) {
        if (r.path != "/cognitiveservices/v1") continue;
        const std::string text = standin::ssmlSpokenText(r.body);
        if (text != kKeepAliveText) texts.push_back(text);
    }
    // The flight's exchanges, from the clearance to the gate: ground's instruction to it comes
    // among the last, before the crossing of 11R/29L on the way.
    ASSERT_GE(texts.size(), 40u);
    EXPECT_TRUE(std::any_of(texts.end() - 8, texts.end(),
                            [](const std::string& t) { return t.find("erminal gate") != std::string::npos; }))
        << "the last message: " << texts.back();

    const std::vector<std::int16_t> samples = testsupport::waveFileSamples(played);
    size_t from = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::vector<std::int16_t> sound = standin::speechSamples(texts[i], kCharacterMs);
        const long at = findWholeSound(samples, sound, kWindow, from);
        ASSERT_GE(at, 0) << "message " << i + 1 << " of " << texts.size()
                         << " not heard whole after the one before: " << texts[i];
        from = static_cast<size_t>(at) + sound.size();
    }
}

}  // namespace file_GateToGateSpeechTest
