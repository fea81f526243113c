// The play-out with the cloud voice, the plugin started under the simulated host at a
// Seattle-Tacoma gate and the stand-in speech service holding its answers back as long as
// a test wants: frames go on while a synthesis is on its way, the frequency stays busy
// until the sound starts, the speech window and a readback wait run from that moment, and
// the next message follows in order. A failed request leaves the message unspoken and
// the frequency free; speech switched off drops a sound still on its way.
#include "HostFixture.h"
#include "SpeechStandIn.h"
#include "TaxiExchange.h"

#include "base/FirstFrameState.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "radio/Speech.h"
#include "radio/SpeechAudio.h"
#include "radio/SpeechService.h"

#include "XPLMProcessing.h"
#include "xpsim/NetworkPace.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace file_SpeechPlayOutTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

PLUGIN_API int XPluginStart(char*, char*, char*);
PLUGIN_API void XPluginStop(void);

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGateLat = 47.44221033, kGateLon = -122.30213657;  // KSEA gate A1
constexpr const char* kKey = "playout-key";
constexpr double kFrame = 0.1;  // 10 frames a second

class SpeechPlayOutTest : public HostTest {
protected:
    void SetUp() override {
        const std::string root = testsupport::copySampleSim("speech-playout");
        testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                               "[General]\npluginAutostart=false\n[Radio]\nisSpeechActivated=true\n");
        startHost(root, 12, 1.0 / kFrame);
        ASSERT_TRUE(server_.start(testsupport::makeTempDir("standin"), &error_)) << error_;
        server_.setKey(kKey);
        setenv(kSpeechBaseUrlEnv, server_.baseUrl().c_str(), 1);
        setenv(kSpeechCaFileEnv, server_.caFile().c_str(), 1);
        pipeline.clear();
        outputDialogues.clear();
        frequencyBusyUntil = readbackOpenedAt = pilotSpeechEndTime = 0.0f;
        readbackWinIsOpen = readbackMessage = 0;
        xpsim::placeAircraft(kGateLat, kGateLon, 45.4, 0, true);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
        char name[256], sig[256], desc[256];
        ASSERT_EQ(XPluginStart(name, sig, desc), 1);
        started_ = true;
        xpsim::runFrame();
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {121700}, &error));
        xpsim::runFrame();
        ASSERT_EQ(actualFrequencyName, "GROUND");
        // The cloud voice, switched on after start-up (which found no voice list).
        isSpeechActivated = true;
        azureTtsOn = true;
        std::snprintf(azureKey, sizeof azureKey, "%s", kKey);
        std::snprintf(azureRegion, sizeof azureRegion, "%s", "westeurope");
        ASSERT_TRUE(getAzureToken());
    }
    void TearDown() override {
        server_.holdAnswers(false);
        if (started_) XPluginStop();
        server_.stop();
        unsetenv(kSpeechBaseUrlEnv);
        unsetenv(kSpeechCaFileEnv);
        azureTtsOn = false;
        azureKey[0] = azureRegion[0] = azureToken[0] = '\0';
        pipeline.clear();
        outputDialogues.clear();
        frequencyBusyUntil = readbackOpenedAt = pilotSpeechEndTime = 0.0f;
        readbackWinIsOpen = readbackMessage = 0;
        atcIsResponding = false;
        pilotObj.isRadioBusy = 0;
        HostTest::TearDown();
    }

    static int logged(const std::string& fragment) {
        int n = 0;
        for (const DialogueEntry& e : outputDialogues) n += e.text.find(fragment) != std::string::npos ? 1 : 0;
        return n;
    }
    // The texts the service was asked to speak, in order.
    std::vector<std::string> asked() const {
        std::vector<std::string> out;
        for (const auto& r : server_.requests())
            if (r.path == kSpeechSynthesisPath) {
                const size_t open = r.body.find("'> ", r.body.find("<voice")), close = r.body.find(" </voice>");
                out.push_back(r.body.substr(open + 3, close - open - 3));
            }
        return out;
    }
    // Runs frames until done() holds; the wall-clock limit only turns a hang into a failure.
    // A test that releases held answers first waits for them (Speech_WaitForAnswers): frames
    // run while an answer is still on its way would move the simulator's clock on by as much
    // as the machine is slow, past the radio's 30-second safety net on a busy one.
    static bool runUntil(const std::function<bool()>& done) {
        const auto hangGuard = Clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (Clock::now() > hangGuard) return false;
            xpsim::runFrame();
        }
        return true;
    }
    bool serviceAsked(size_t n) const {
        return runUntil([&] { return asked().size() >= n; });
    }
    static void dispatch(const char* text, int busy, bool confirm = false) {
        messaggio m = controllerMessage(text, FrequencyFilterType::GROUND, busy);
        if (confirm) {
            m.id = 321;
            m.confirm = true;
            std::snprintf(m.response, sizeof m.response, "%s", "Wilco, N738VL");
        }
        pipeline.dispatch(&pilotObj, m, "test");
    }

    standin::SpeechServer server_;
    std::string error_;
    bool started_ = false;
};

TEST_F(SpeechPlayOutTest, FramesGoOnWhileTheSoundComesAndTheNextMessageFollowsItsWindow) {
    server_.holdAnswers(true);
    dispatch("N738VL, hold position", 2);
    dispatch("N738VL, continue taxi", 2);
    ASSERT_TRUE(serviceAsked(1));
    EXPECT_EQ(logged("hold position"), 1) << "the text shows at once";

    // Ten seconds of frames with the answer held: far past the message's window.
    xpsim::runSeconds(10.0);
    EXPECT_TRUE(Speech_TransmissionPending());
    EXPECT_GT(frequencyBusyUntil, XPLMGetElapsedTime()) << "the frequency stays busy";
    EXPECT_EQ(logged("continue taxi"), 0);
    EXPECT_EQ(pipeline.size(), 1);
    EXPECT_FALSE(SpeechAudio_IsPlaying());
    EXPECT_EQ(asked().size(), 1u);

    server_.holdAnswers(false);
    ASSERT_TRUE(Speech_WaitForAnswers());
    ASSERT_TRUE(runUntil([] { return !Speech_TransmissionPending(); }));
    EXPECT_EQ(azureReturnCode, 200);
    // The window runs from the sound's start (at most a frame ago).
    const float now = XPLMGetElapsedTime();
    EXPECT_NEAR(frequencyBusyUntil, now + 2.0f, kFrame + 0.01);
    EXPECT_EQ(logged("continue taxi"), 0);

    ASSERT_TRUE(runUntil([] { return logged("continue taxi") == 1; }));
    EXPECT_GE(XPLMGetElapsedTime(), now + 2.0f - kFrame - 0.01) << "the next message waited for the window";
    ASSERT_TRUE(runUntil([] { return !Speech_TransmissionPending() && pipeline.isEmpty(); }));
    EXPECT_EQ(asked(), (std::vector<std::string>{"N738VL, hold position", "N738VL, continue taxi"}));
}

// Under a network pace (xpsim --network-pace) the frames run while the answer is on its way
// keep to it: at pace 1 each waits its own length of wall-clock time, as in X-Plane, so the
// simulated clock does not run ahead of the service. (A sleep is never shorter than asked:
// a slow machine only adds to the wait.)
TEST_F(SpeechPlayOutTest, UnderANetworkPaceFramesKeepToTheWallClockWhileTheAnswerIsOnItsWay) {
    server_.holdAnswers(true);
    dispatch("N738VL, hold position", 2);
    ASSERT_TRUE(serviceAsked(1));
    xpsim::setNetworkPace(1.0);
    const auto began = Clock::now();
    xpsim::runSeconds(5 * kFrame);
    const std::chrono::duration<double> waited = Clock::now() - began;
    xpsim::setNetworkPace(0.0);
    server_.holdAnswers(false);
    ASSERT_TRUE(Speech_WaitForAnswers());
    EXPECT_GE(waited.count(), 4.5 * kFrame);
}

// An answer is not in hand when its transfer ends: the thread that made it still reads it
// (here it keeps running until told) before the plugin hears of it. Until that thread sleeps
// again the frames keep to the pace; else on a busy machine the simulated clock would race
// ahead by many seconds while it waits for a processor.
TEST_F(SpeechPlayOutTest, UnderANetworkPaceFramesKeepToTheWallClockWhileTheTransferringThreadIsAwake) {
    std::atomic<bool> transferred{false}, release{false};
    std::thread reader([&] {
        CURLM* multi = curl_multi_init();
        CURL* easy = curl_easy_init();
        curl_multi_add_handle(multi, easy);
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        transferred = true;
        while (!release) {
        }
    });
    while (!transferred) std::this_thread::yield();
    xpsim::setNetworkPace(1.0);
    const auto began = Clock::now();
    xpsim::runSeconds(5 * kFrame);
    const std::chrono::duration<double> waited = Clock::now() - began;
    xpsim::setNetworkPace(0.0);
    release = true;
    reader.join();
    EXPECT_GE(waited.count(), 4.5 * kFrame);
}

TEST_F(SpeechPlayOutTest, AReadbackWaitStartsWithTheSound) {
    server_.holdAnswers(true);
    dispatch("N738VL, hold short of runway *16L*", 2, true);
    ASSERT_TRUE(serviceAsked(1));
    ASSERT_EQ(readbackWinIsOpen, 1);
    const float openedAtHandOff = readbackOpenedAt;
    xpsim::runSeconds(10.0);
    server_.holdAnswers(false);
    ASSERT_TRUE(Speech_WaitForAnswers());
    ASSERT_TRUE(runUntil([] { return !Speech_TransmissionPending(); }));
    EXPECT_GE(readbackOpenedAt, openedAtHandOff + 10.0f);
    EXPECT_NEAR(readbackOpenedAt, XPLMGetElapsedTime(), kFrame + 0.01);
    EXPECT_FLOAT_EQ(frequencyBusyUntil, readbackOpenedAt + 2.0f);
}

TEST_F(SpeechPlayOutTest, AFailedRequestLeavesTheMessageUnspokenAndFreesTheFrequency) {
    server_.setSynthesisStatus(500);
    server_.holdAnswers(true);
    dispatch("N738VL, give way to the company A320", 2);
    dispatch("N738VL, monitor tower", 2);
    ASSERT_TRUE(serviceAsked(1));
    xpsim::runSeconds(5.0);
    EXPECT_EQ(logged("monitor tower"), 0);
    server_.holdAnswers(false);
    ASSERT_TRUE(Speech_WaitForAnswers());
    // The frame that takes the failure frees the frequency: the next message goes in it
    // (its own answer is drained a frame later at the soonest).
    ASSERT_TRUE(runUntil([] { return logged("monitor tower") == 1; }));
    EXPECT_EQ(azureReturnCode, 500);
    EXPECT_FALSE(SpeechAudio_IsPlaying());
    EXPECT_EQ(logged("give way"), 1) << "the text stays in the radio log";
    ASSERT_TRUE(Speech_FinishRequests());
    EXPECT_EQ(asked().size(), 2u);
}

TEST_F(SpeechPlayOutTest, SpeechOffDropsASoundStillOnItsWayAndReleasesTheFrequency) {
    server_.holdAnswers(true);
    dispatch("N738VL, expect runway *16L*", 3);
    ASSERT_TRUE(serviceAsked(1));
    VoiceAudio_ApplySpeechToggle(false);
    EXPECT_FALSE(Speech_TransmissionPending());
    EXPECT_LE(frequencyBusyUntil, XPLMGetElapsedTime());
    server_.holdAnswers(false);
    ASSERT_TRUE(Speech_FinishRequests());
    EXPECT_EQ(azureReturnCode, 200);
    EXPECT_FALSE(SpeechAudio_IsPlaying());
    EXPECT_EQ(SpeechAudio_Holdings().buffers, 0);
}

TEST_F(SpeechPlayOutTest, StoppingThePluginAbandonsARequestTheServiceHolds) {
    server_.holdAnswers(true);
    dispatch("N738VL, stand by", 2);
    ASSERT_TRUE(serviceAsked(1));
    XPluginStop();  // returns although the service never answers
    started_ = false;
    EXPECT_FALSE(Speech_TransmissionPending());
    EXPECT_EQ(SpeechAudio_Context(), nullptr);
}

}  // namespace

}  // namespace file_SpeechPlayOutTest
