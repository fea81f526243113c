// Speech output against the stand-in speech service on 127.0.0.1, played through OpenAL's
// wave-file backend, with the plugin's code under the simulated host: alone, and beside the
// simulator's own OpenAL context (X-Plane 11) and another add-on that plays through OpenAL.
#include "HostFixture.h"
#include "OpenAlPluginState.h"
#include "OpenAlWaveOutput.h"
#include "SpeechStandIn.h"
#include "StartedPlugin.h"

#include "base/DeveloperMode.h"
#include "base/PluginState.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "radio/RadioState.h"
#include "radio/Speech.h"
#include "radio/SpeechAudio.h"
#include "radio/SpeechService.h"
#include "radio/WaveFile.h"

#include "XPLMDataAccess.h"
#include "XPLMProcessing.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <dlfcn.h>

#include <algorithm>
#include <vector>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace file_SpeechTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kKey = "standin-key-5d1e";
constexpr long kTimeLimitMs = 1000;

void setText(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text); }

// Waits until the speech has been heard out: the wave device plays it in real time, however
// busy the machine. The limit only turns a sound that never ends into a failure.
bool waitUntilSilent(const std::function<void()>& meanwhile = [] {}) {
    const auto hangGuard = Clock::now() + std::chrono::seconds(60);
    while (SpeechAudio_IsPlaying()) {
        if (Clock::now() > hangGuard) return false;
        meanwhile();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Makes the plugin's own context current for a look inside it, and puts back the one before.
class InsidePluginContext {
public:
    InsidePluginContext() : previous_(alcGetCurrentContext()) { alcMakeContextCurrent(SpeechAudio_Context()); }
    ~InsidePluginContext() { alcMakeContextCurrent(previous_); }

private:
    ALCcontext* previous_;
};

// Best normalised correlation of the first part of expected within played, over the
// offsets up to 0.1 s before the first sound played: the wave device records silence (and
// the dither of its output, a unit or two) from the moment it opens, however long the
// requests before the sound took; the device may cut the end.
double bestCorrelation(const std::vector<std::int16_t>& played, const std::vector<std::int16_t>& expected) {
    const size_t n = expected.size() * 3 / 4;
    size_t firstSound = 0;
    while (firstSound < played.size() && std::abs(played[firstSound]) < 100) ++firstSound;
    double best = 0.0;
    for (size_t off = firstSound > 2400 ? firstSound - 2400 : 0; off <= firstSound && off + n <= played.size(); ++off) {
        double num = 0, a = 0, b = 0;
        for (size_t i = 0; i < n; ++i) {
            num += double(played[off + i]) * expected[i];
            a += double(played[off + i]) * played[off + i];
            b += double(expected[i]) * expected[i];
        }
        if (a > 0 && b > 0) best = std::max(best, num / std::sqrt(a * b));
    }
    return best;
}

class SpeechTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        pluginDir_ = xpsim::simRoot() + "Resources/plugins/Vorlane";
        std::filesystem::create_directories(pluginDir_);
        ASSERT_TRUE(server_.start(testsupport::makeTempDir("standin"), &error_)) << error_;
        server_.setKey(kKey);
        setenv(kSpeechBaseUrlEnv, server_.baseUrl().c_str(), 1);
        setenv(kSpeechCaFileEnv, server_.caFile().c_str(), 1);
        savedDeveloper_ = developerDEBUG;
        developerDEBUG = true;
        azureTtsOn = true;
        setText(azureKey, sizeof azureKey, kKey);
        setText(azureRegion, sizeof azureRegion, "westeurope");
        azureToken[0] = '\0';
        speechRequestTimeLimitMs = kTimeLimitMs;
        init_sound();
    }
    void TearDown() override {
        Speech_Shutdown();
        unsetenv(kSpeechBaseUrlEnv);
        unsetenv(kSpeechCaFileEnv);
        server_.stop();
        developerDEBUG = savedDeveloper_;
        azureTtsOn = false;
        azureKey[0] = azureRegion[0] = azureToken[0] = '\0';
        speechRequestTimeLimitMs = 10000;
        frequencyBusyUntil = pilotSpeechEndTime = 0.0f;
        atcIsResponding = false;
        HostTest::TearDown();
    }

    int requestsTo(const std::string& path) const {
        int n = 0;
        for (const auto& r : server_.requests()) n += r.path == path ? 1 : 0;
        return n;
    }
    bool logMentions(const std::string& text) const {
        for (const std::string& l : xpsim::logLines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    standin::SpeechServer server_;
    std::string pluginDir_, error_;
    bool savedDeveloper_ = false;
};

TEST_F(SpeechTest, TokenAndSynthesisPlayTheServiceWaveThroughOpenAl) {
    // No time limit here: the requests are answered however busy the machine is.
    speechRequestTimeLimitMs = 0;
    ASSERT_TRUE(getAzureToken());
    EXPECT_STREQ(azureToken, "standin-token-1");
    const auto token = server_.requests().at(0);
    EXPECT_EQ(token.path, kSpeechTokenPath);
    EXPECT_EQ(token.headers.at("ocp-apim-subscription-key"), kKey);
    EXPECT_EQ(token.headers.at("user-agent"), curlUserAgent);
    EXPECT_TRUE(token.body.empty());

    const std::string text = "Delta 12, runway two seven left, cleared for take-off & good day";
    EXPECT_EQ(azureTTS(text, "en-US-GuyNeural", true), 200);
    const auto synthesis = server_.requests().at(1);
    EXPECT_EQ(synthesis.path, kSpeechSynthesisPath);
    EXPECT_EQ(synthesis.headers.at("authorization"), "Bearer standin-token-1");
    EXPECT_EQ(synthesis.headers.at("x-microsoft-outputformat"), "riff-24khz-16bit-mono-pcm");
    EXPECT_EQ(synthesis.body,
              "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis' xml:lang='en-US'> "
              "<voice name='en-US-GuyNeural'> Delta 12, runway two seven left, cleared for take-off "
              "&amp; good day </voice> </speak>");
    const std::vector<std::int16_t> expected = standin::speechSamples(text);
    EXPECT_EQ(testsupport::readFile(pluginDir_ + "/" + kSpeechTempFileName), standin::makeWave(expected, 24000, 1));

    // Queued on the speech source; whether it still plays depends on how long this took.
    EXPECT_EQ(SpeechAudio_Holdings().sources, 1);
    EXPECT_EQ(SpeechAudio_Holdings().buffers, 1);
    ASSERT_TRUE(waitUntilSilent());
    // Closing the device completes the wave backend's file.
    Speech_Shutdown();
    const std::vector<std::int16_t> played = testsupport::waveFileSamples(testsupport::openAlWaveOutputPath());
    ASSERT_GE(played.size(), expected.size() * 3 / 4);
    EXPECT_GT(bestCorrelation(played, expected), 0.99);
}

TEST_F(SpeechTest, ExpiredTokenIsRenewedOnceAndARefusedRenewalLeavesTheMessageUnspoken) {
    ASSERT_TRUE(getAzureToken());
    server_.expireTokens();
    EXPECT_EQ(azureTTS("Contact ground", "en-US-GuyNeural", true), 200);
    EXPECT_EQ(server_.tokensIssued(), 2);
    EXPECT_EQ(requestsTo(kSpeechSynthesisPath), 2);
    EXPECT_EQ(azureReturnCode, 1);
    EXPECT_TRUE(logMentions("Azure TTS Token denied with error 401, renewing token"));
    EXPECT_TRUE(logMentions("Azure file request successfully"));
    EXPECT_TRUE(waitUntilSilent());

    // The key is refused now: one renewal attempt, one repeat, then the 401 is returned.
    server_.setKey("another-key");
    server_.expireTokens();
    EXPECT_EQ(azureTTS("Contact tower", "en-US-GuyNeural", true), 401);
    EXPECT_EQ(requestsTo(kSpeechSynthesisPath), 4);
    EXPECT_EQ(requestsTo(kSpeechTokenPath), 3);
    EXPECT_EQ(azureReturnCode, 0);
    EXPECT_FALSE(azureTtsOn);
    EXPECT_TRUE(logMentions("Key or region may be invalid. Deactivating AzureTTS."));
    EXPECT_TRUE(logMentions("Request failed beside the token renewing"));
    EXPECT_FALSE(SpeechAudio_IsPlaying());

    // Neither the key nor any token reaches the log.
    for (const std::string& line : xpsim::logLines()) {
        EXPECT_EQ(line.find(kKey), std::string::npos) << line;
        EXPECT_EQ(line.find("standin-token"), std::string::npos) << line;
    }
}

TEST_F(SpeechTest, FailedSynthesisIsLoggedAndNotPlayedWithinTheTimeLimit) {
    struct Case {
        const char* name;
        int status;        // forced HTTP status, 0 none
        const char* body;  // forced reply body, "" the WAV, null an empty body
        int delayMs;       // before the answer
        int expected;      // azureTTS result
        const char* logLines[2];
    };
    const Case cases[] = {
        {"server error", 500, "", 0, 500, {"Azure TTS download failed with error code: 500", nullptr}},
        {"not a WAV",
         0,
         "<html>busy</html>",
         0,
         200,
         {"Could not find RIFF chunk in wave file.", "Azure TTS reply is not a playable PCM WAV"}},
        {"empty reply", 0, nullptr, 0, 200, {"Azure TTS reply held no sound; the message stays unspoken", nullptr}},
        {"time-out",
         0,
         "",
         3000,
         0,
         {"Azure TTS download failed with error code: 0", "Azure TTS request did not complete: Timeout"}},
    };
    ASSERT_TRUE(getAzureToken());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.setSynthesisStatus(c.status);
        server_.setSynthesisBody(c.body ? c.body : "");
        server_.setSynthesisEmpty(c.body == nullptr);
        server_.setDelayMs(c.delayMs);
        // A reply held back three times the limit ends in "Timeout": the limit holds, shown
        // without timing the call by the wall clock, which a busy machine stretches.
        EXPECT_EQ(azureTTS("Squawk seven seven zero zero", "en-US-GuyNeural", true), c.expected);
        for (const char* line : c.logLines)
            if (line) {
                EXPECT_TRUE(logMentions(line)) << line;
            }
        EXPECT_FALSE(SpeechAudio_IsPlaying());
        EXPECT_EQ(SpeechAudio_Holdings().buffers, 0);
        EXPECT_TRUE(azureTtsOn);
    }
    server_.setDelayMs(0);
}

TEST_F(SpeechTest, SynthesisWithoutAWritableTempFileSendsNothing) {
    ASSERT_TRUE(getAzureToken());
    std::filesystem::remove_all(pluginDir_);
    EXPECT_EQ(azureTTS("Hold short", "en-US-GuyNeural", true), 0);
    EXPECT_EQ(requestsTo(kSpeechSynthesisPath), 0);
    EXPECT_TRUE(logMentions("can't write file"));
}

// A WAV of silence whose sound is the given number of bytes (100 MB: 17 minutes).
std::string silentWave(size_t dataBytes) {
    std::string w = standin::makeWave({}, 24000, 1);
    const auto put32 = [&w](size_t at, size_t v) {
        for (int i = 0; i < 4; ++i) w[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    put32(4, 36 + dataBytes);
    put32(40, dataBytes);
    w.append(dataBytes, '\0');
    return w;
}

// A reply far larger than any real one, announced by its length or not, is refused as a
// failed request with one log line, and the next transmission is heard at once.
TEST_F(SpeechTest, OversizedRepliesAreRefusedAndTheNextTransmissionPlays) {
    speechRequestTimeLimitMs = 10000;  // the refusal, not the time limit, ends the transfer
    const std::string huge = silentWave(100u << 20);
    struct Case {
        const char* name;
        bool token;
        bool omitLength;
        const char* logLine;
    };
    const Case cases[] = {
        {"synthesis with its length", false, false,
         "Azure TTS request did not complete: the reply is larger than the limit of 8388608 bytes"},
        {"synthesis without a length", false, true,
         "Azure TTS request did not complete: the reply is larger than the limit of 8388608 bytes"},
        {"token with its length", true, false,
         "Token request failed with error code: the reply is larger than the limit of 8192 bytes"},
        {"token without a length", true, true,
         "Token request failed with error code: the reply is larger than the limit of 8192 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        speechRequestTimeLimitMs = 10000;
        server_.setOmitLength(c.omitLength);
        if (c.token) {
            server_.setTokenBody(huge);
            EXPECT_FALSE(getAzureToken());
            EXPECT_STREQ(azureToken, "");
            EXPECT_TRUE(azureTtsOn);
            server_.setTokenBody("");
        } else {
            ASSERT_TRUE(getAzureToken());
            server_.setSynthesisBody(huge);
            EXPECT_EQ(azureTTS("Climb and maintain flight level one two zero", "en-US-GuyNeural", true), 0);
            EXPECT_FALSE(SpeechAudio_IsPlaying());
            EXPECT_EQ(SpeechAudio_Holdings().buffers, 0);
            server_.setSynthesisBody("");
        }
        EXPECT_EQ(std::count_if(xpsim::logLines().begin(), xpsim::logLines().end(),
                                [&](const std::string& l) { return l.find(c.logLine) != std::string::npos; }),
                  1)
            << c.logLine;

        // The next transmission is requested, played and over in its own length.
        if (c.token) {
            ASSERT_TRUE(getAzureToken());
        }
        EXPECT_EQ(azureTTS("Roger", "en-US-GuyNeural", true), 200);
        EXPECT_TRUE(SpeechAudio_IsPlaying());
        EXPECT_TRUE(waitUntilSilent());
    }
}

// The reply file is made anew: a link put where it lies is replaced, never written through.
TEST_F(SpeechTest, TheReplyFileNeverWritesThroughALink) {
    const std::string userFile = pluginDir_ + "/notes.txt";
    testsupport::writeFile(pluginDir_, "notes.txt", "the user's own notes");
    const std::string replyPath = pluginDir_ + "/" + kSpeechTempFileName;
    std::filesystem::create_symlink(userFile, replyPath);
    ASSERT_TRUE(getAzureToken());
    EXPECT_EQ(azureTTS("Wind calm", "en-US-GuyNeural", true), 200);
    EXPECT_EQ(testsupport::readFile(userFile), "the user's own notes");
    EXPECT_FALSE(std::filesystem::is_symlink(replyPath));
    EXPECT_EQ(testsupport::readFile(replyPath), standin::makeWave(standin::speechSamples("Wind calm"), 24000, 1));
    EXPECT_TRUE(SpeechAudio_IsPlaying());
    // Nothing else is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(pluginDir_)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
}

TEST_F(SpeechTest, TokenRequestFailures) {
    struct Case {
        const char* name;
        std::function<void(standin::SpeechServer&)> arrange;
        bool ttsStaysOn;
        bool reachesServer;
        const char* logLine;
    };
    const Case cases[] = {
        {"refused key", [](standin::SpeechServer& s) { s.setKey("not-ours"); }, false, true,
         "Token request failed with error code: No error (HTTP 401)"},
        {"time-out", [](standin::SpeechServer& s) { s.setDelayMs(3000); }, true, true,
         "Token request failed with error code: Timeout"},
        // The stand-in's authority is not in the system's store: verification refuses it.
        {"untrusted certificate", [](standin::SpeechServer&) { unsetenv(kSpeechCaFileEnv); }, true, false,
         "Token request failed with error code: SSL peer certificate"},
        {"plain HTTP base address",
         [](standin::SpeechServer& s) {
             const std::string plain = "http://127.0.0.1:" + std::to_string(s.port());
             setenv(kSpeechBaseUrlEnv, plain.c_str(), 1);
         },
         true, false, "Token request not sent: VORLANE_SPEECH_BASE_URL must begin with https://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.arrange(server_);
        // As with synthesis: the held-back reply's "Timeout" shows the limit, not the wall clock.
        EXPECT_FALSE(getAzureToken());
        EXPECT_STREQ(azureToken, "");
        EXPECT_EQ(azureTtsOn, c.ttsStaysOn);
        EXPECT_EQ(requestsTo(kSpeechTokenPath), c.reachesServer ? 1 : 0);
        EXPECT_TRUE(logMentions(c.logLine)) << c.logLine;
    }
}

TEST_F(SpeechTest, ATransmissionIsSpokenByTheEngineTheSettingsChoose) {
    azureTtsOn = false;
    Speech_SpeakTransmission("Taxi to holding point alfa one", "en-US-GuyNeural", 3.0f);
    Speech_SpeakTransmission("", "en-US-GuyNeural", 3.0f);
    ASSERT_EQ(xpsim::speechLines().size(), 1u);
    EXPECT_EQ(xpsim::speechLines()[0].text, "Taxi to holding point alfa one");
    EXPECT_TRUE(server_.requests().empty());

    azureTtsOn = true;
    ASSERT_TRUE(getAzureToken());
    azureReturnCode = 0;
    Speech_SpeakTransmission("Wilco", kPilotCloudVoice, 1.0f);
    ASSERT_TRUE(Speech_FinishRequests());
    EXPECT_EQ(azureReturnCode, 200);
    EXPECT_NE(server_.requests().back().body.find("<voice name='en-GB-RyanNeural'> Wilco </voice>"), std::string::npos);
    EXPECT_EQ(xpsim::speechLines().size(), 1u);
    EXPECT_TRUE(SpeechAudio_IsPlaying());
}

// Waits until the service has been asked n times in all; the limit only turns a hang into
// a failure.
bool serviceAskedTimes(const standin::SpeechServer& server, size_t n) {
    const auto hangGuard = Clock::now() + std::chrono::seconds(60);
    while (server.requests().size() < n) {
        if (Clock::now() > hangGuard) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST_F(SpeechTest, OneTokenRequestAndOneKeepAliveAtATimeHoweverOftenTheyAreAskedFor) {
    server_.holdAnswers(true);
    EXPECT_TRUE(Speech_RequestToken(false));
    EXPECT_FALSE(Speech_RequestToken(false)) << "one is in flight";
    // The keep-alive is due; the navigation check asks every 0.2 s for a minute.
    lastAzureTokenUpdateTime = XPLMGetElapsedTime() - 1000.0f;
    for (int i = 0; i < 300; ++i) {
        Speech_KeepTokenAlive(XPLMGetElapsedTime());
        xpsim::runSeconds(0.2);
    }
    ASSERT_TRUE(serviceAskedTimes(server_, 1));
    server_.holdAnswers(false);
    ASSERT_TRUE(Speech_FinishRequests());
    EXPECT_EQ(requestsTo(kSpeechTokenPath), 1);
    EXPECT_EQ(requestsTo(kSpeechSynthesisPath), 1);
    EXPECT_STREQ(azureToken, "standin-token-1");
    // The keep-alive handed over before the token came used it: no 401, no renewal.
    EXPECT_FALSE(logMentions("renewing token"));
    EXPECT_TRUE(logMentions("Azure authentication granted with curl code 200"));
    EXPECT_NEAR(lastAzureTokenUpdateTime, XPLMGetElapsedTime(), 0.01);
}

TEST_F(SpeechTest, AFailingKeepAliveWaitsTwiceAsLongAfterEachFailureAndASuccessEndsTheWait) {
    ASSERT_TRUE(getAzureToken());
    server_.setSynthesisStatus(500);
    lastAzureTokenUpdateTime = XPLMGetElapsedTime() - 1000.0f;
    const float start = XPLMGetElapsedTime();
    std::vector<int> sentAt;  // tenths of a second after start
    // Two minutes of the navigation check's calls, every answer at once (the worst case for a
    // retry storm); the service recovers after one minute.
    for (int step = 0; step <= 600; ++step) {
        if (step == 300) server_.setSynthesisStatus(0);
        const int before = requestsTo(kSpeechSynthesisPath);
        Speech_KeepTokenAlive(XPLMGetElapsedTime());
        ASSERT_TRUE(Speech_FinishRequests());
        if (requestsTo(kSpeechSynthesisPath) > before)
            sentAt.push_back(static_cast<int>(std::lround((XPLMGetElapsedTime() - start) * 10.0f)));
        xpsim::runSeconds(0.2);
    }
    // Waits of 5, 10, 20 and 40 s; the fifth keep-alive succeeds and the token is fresh.
    // (A send may fall on the call after the one due, as the simulated clock rounds.)
    const std::vector<int> waits = {50, 100, 200, 400};
    ASSERT_EQ(sentAt.size(), waits.size() + 1);
    EXPECT_EQ(sentAt[0], 0);
    for (size_t i = 0; i < waits.size(); ++i) EXPECT_NEAR(sentAt[i + 1] - sentAt[i], waits[i], 2) << i;
    EXPECT_TRUE(azureTtsOn);

    // After a success the next failure waits 5 s again, not 80.
    server_.setSynthesisStatus(500);
    lastAzureTokenUpdateTime = XPLMGetElapsedTime() - 1000.0f;
    sentAt.clear();
    const float again = XPLMGetElapsedTime();
    for (int step = 0; step <= 50; ++step) {
        const int before = requestsTo(kSpeechSynthesisPath);
        Speech_KeepTokenAlive(XPLMGetElapsedTime());
        ASSERT_TRUE(Speech_FinishRequests());
        if (requestsTo(kSpeechSynthesisPath) > before)
            sentAt.push_back(static_cast<int>(std::lround((XPLMGetElapsedTime() - again) * 10.0f)));
        xpsim::runSeconds(0.2);
    }
    ASSERT_EQ(sentAt.size(), 2u);
    EXPECT_NEAR(sentAt[1], 50, 2);
}

TEST(SpeechEndpoints, RegionFormsTheHostOnlyAsLowerCaseLettersAndDigits) {
    unsetenv(kSpeechBaseUrlEnv);
    std::string why;
    EXPECT_EQ(SpeechEndpointUrl("westeurope", true, kSpeechTokenPath, &why),
              "https://westeurope.api.cognitive.microsoft.com/sts/v1.0/issuetoken");
    EXPECT_EQ(SpeechEndpointUrl("eastus2", false, kSpeechSynthesisPath, &why),
              "https://eastus2.tts.speech.microsoft.com/cognitiveservices/v1");
    for (const char* bad : {"", "West", "west europe", "evil.example.com/x?", "east-us", "eu\r\nX: y"}) {
        why.clear();
        EXPECT_EQ(SpeechEndpointUrl(bad, true, kSpeechTokenPath, &why), "") << bad;
        EXPECT_EQ(why, "the region setting must be lower-case letters and digits");
    }
    setenv(kSpeechBaseUrlEnv, "https://127.0.0.1:8443/", 1);
    EXPECT_EQ(SpeechEndpointUrl("", false, kSpeechSynthesisPath, &why), "https://127.0.0.1:8443/cognitiveservices/v1");
    unsetenv(kSpeechBaseUrlEnv);
}

TEST(SpeechSsml, TextAndVoiceAreEscapedAndALongTextIsCutAtAWholeCharacter) {
    const std::string body = BuildSsml("Runway <27L> & \"09R\"\n'now'", "a'b");
    EXPECT_EQ(body,
              "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis' xml:lang='en-US'> "
              "<voice name='a&apos;b'> Runway &lt;27L&gt; &amp; &quot;09R&quot; &apos;now&apos; </voice> "
              "</speak>");

    // Three-byte characters and entities near the limit: the document stays whole.
    std::string longText;
    for (int i = 0; i < 1000; ++i) longText += i % 2 ? "\xE2\x82\xAC" : "&";
    const std::string cut = BuildSsml(longText, "en-US-GuyNeural");
    EXPECT_LE(cut.size(), kSsmlMaxChars);
    EXPECT_GT(cut.size(), kSsmlMaxChars - 6);
    const std::string tail = " </voice> </speak>";
    ASSERT_EQ(cut.compare(cut.size() - tail.size(), tail.size(), tail), 0);
    const std::string inner = cut.substr(0, cut.size() - tail.size());
    EXPECT_TRUE(inner.size() >= 5 && (inner.compare(inner.size() - 5, 5, "&amp;") == 0 ||
                                      inner.compare(inner.size() - 3, 3, "\xE2\x82\xAC") == 0));
}

TEST_F(SpeechTest, SpeechOffStopsTheAudioReleasesTheFrequencyAndSetsTheSimulatorSwitch) {
    ASSERT_TRUE(getAzureToken());
    ASSERT_EQ(azureTTS(std::string(120, 'x'), "en-US-GuyNeural", true), 200);  // 2.4 s of sound
    ASSERT_TRUE(SpeechAudio_IsPlaying());
    const float now = XPLMGetElapsedTime();
    frequencyBusyUntil = now + 12.0f;
    pilotSpeechEndTime = now + 4.0f;
    atcIsResponding = true;
    XPLMDataRef speechOn = XPLMFindDataRef("sim/operation/sound/speech_on");
    ASSERT_NE(speechOn, nullptr);

    VoiceAudio_ApplySpeechToggle(false);
    EXPECT_EQ(XPLMGetDatai(speechOn), 0);
    EXPECT_FALSE(SpeechAudio_IsPlaying());
    EXPECT_EQ(SpeechAudio_Holdings().buffers, 0);
    EXPECT_FLOAT_EQ(frequencyBusyUntil, now);
    EXPECT_FLOAT_EQ(pilotSpeechEndTime, now);
    EXPECT_FALSE(atcIsResponding);
    EXPECT_TRUE(logMentions("TTS disabled: stopped plugin audio/static and collapsed current speech wait"));

    frequencyBusyUntil = now + 5.0f;
    VoiceAudio_ApplySpeechToggle(true);
    EXPECT_EQ(XPLMGetDatai(speechOn), 1);
    EXPECT_FLOAT_EQ(frequencyBusyUntil, now + 5.0f);
}

TEST_F(SpeechTest, FiveHundredMessagesLeaveNoSourceOrBufferBehind) {
    // A 2 ms reply keeps the run short; messages come in bursts of ten, each burst heard out.
    server_.setSynthesisBody(standin::makeWave(std::vector<std::int16_t>(48, 1000), 24000, 1));
    ASSERT_TRUE(getAzureToken());
    int mostBuffers = 0;
    for (int burst = 0; burst < 50; ++burst) {
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(azureTTS("Roger", "en-US-GuyNeural", true), 200);
            mostBuffers = std::max(mostBuffers, SpeechAudio_Holdings().buffers);
            EXPECT_LE(SpeechAudio_Holdings().sources, 1);
        }
        ASSERT_TRUE(waitUntilSilent());
    }
    EXPECT_LE(mostBuffers, 11);
    // OpenAL hands out the lowest free name: a fresh buffer and source get low names only
    // when the earlier ones were really deleted.
    {
        const InsidePluginContext inside;
        ALuint probe[2] = {};
        alGenBuffers(1, &probe[0]);
        alGenSources(1, &probe[1]);
        EXPECT_LE(probe[0], 12u);
        EXPECT_LE(probe[1], 2u);
        alDeleteBuffers(1, &probe[0]);
        alDeleteSources(1, &probe[1]);
    }

    VoiceAudio_ApplySpeechToggle(false);
    EXPECT_EQ(SpeechAudio_Holdings().buffers, 0);
    // At stop the source goes, and so do the context and device init_sound made.
    Speech_Shutdown();
    EXPECT_EQ(SpeechAudio_Holdings().sources, 0);
    EXPECT_EQ(SpeechAudio_Context(), nullptr);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

// The plugin started under the simulated X-Plane, with cloud speech on, beside another
// add-on that plays a looping tone through OpenAL and shares whatever context it finds
// current at its start (tests/plugins/openal_plugin.cpp).
class SpeechBesideOtherSoundTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        ASSERT_TRUE(server_.start(testsupport::makeTempDir("standin"), &error_)) << error_;
        server_.setKey(kKey);
        setenv(kSpeechBaseUrlEnv, server_.baseUrl().c_str(), 1);
        setenv(kSpeechCaFileEnv, server_.caFile().c_str(), 1);
    }
    void TearDown() override {
        unsetenv(kSpeechBaseUrlEnv);
        unsetenv(kSpeechCaFileEnv);
        server_.stop();
        azureTtsOn = false;
        azureKey[0] = azureRegion[0] = azureToken[0] = '\0';
        StartedPluginTest::TearDown();
    }

    void startWithCloudSpeech(int xpMajor) {
        startPlugin("", false, xpMajor);
        std::filesystem::create_directories(root_ + kSettingsDir);
        azureTtsOn = true;
        setText(azureKey, sizeof azureKey, kKey);
        setText(azureRegion, sizeof azureRegion, "westeurope");
        ASSERT_TRUE(getAzureToken());
    }

    OpenAlPluginState* loadOtherSoundPlugin() {
        std::string error;
        const std::string path = testsupport::testPlugin("openal_plugin");
        EXPECT_GE(xpsim::loadPlugin(path, &error), 0) << error;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle) return nullptr;
        auto fn = reinterpret_cast<OpenAlPluginState* (*)()>(dlsym(handle, "xpsim_test_openal_state"));
        dlclose(handle);  // the host still holds its own reference
        return fn ? fn() : nullptr;
    }

    standin::SpeechServer server_;
    std::string error_;
};

TEST_F(SpeechBesideOtherSoundTest, OnXPlane11SpeechIsHeardBesideTheSimulatorsContextAndLeavesItCurrent) {
    startWithCloudSpeech(11);
    auto* const simulators = static_cast<ALCcontext*>(xpsim::simulatorSoundContext());
    ASSERT_NE(simulators, nullptr);
    EXPECT_EQ(alcGetCurrentContext(), simulators) << "after the plugin's start";
    OpenAlPluginState* other = loadOtherSoundPlugin();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->context, simulators);  // it shares the simulator's context

    const std::string text = "Delta 12, contact departure one two five decimal one";
    Speech_SpeakTransmission(text, "en-US-GuyNeural", 3.0f);
    ASSERT_TRUE(Speech_FinishRequests());
    EXPECT_EQ(azureReturnCode, 200);
    EXPECT_EQ(alcGetCurrentContext(), simulators) << "after the transmission";
    bool kept = true;
    ASSERT_TRUE(waitUntilSilent([&] {
        xpsim::runFrame();
        kept = kept && alcGetCurrentContext() == simulators;
    })) << "the speech never ended: it plays on no device that is heard";
    EXPECT_TRUE(kept) << "a frame left another context current";
    EXPECT_TRUE(other->intact());

    // Closing the plugin's device completes the wave output.
    stopPlugin();
    EXPECT_EQ(alcGetCurrentContext(), simulators) << "after the plugin's stop";
    EXPECT_TRUE(other->intact());
    const std::vector<std::int16_t> expected = standin::speechSamples(text);
    const std::vector<std::int16_t> played = testsupport::waveFileSamples(testsupport::openAlWaveOutputPath());
    ASSERT_GE(played.size(), expected.size() * 3 / 4);
    EXPECT_GT(bestCorrelation(played, expected), 0.99);
}

TEST_F(SpeechBesideOtherSoundTest, AnotherAddOnsSoundSurvivesTheSpeechStopAndThePluginsStop) {
    startWithCloudSpeech(12);
    EXPECT_EQ(alcGetCurrentContext(), nullptr) << "the plugin's start left its context current";
    OpenAlPluginState* other = loadOtherSoundPlugin();
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->adopted) << "the other add-on found the plugin's context current and shares it";
    auto* const others = static_cast<ALCcontext*>(other->context);
    ASSERT_NE(others, nullptr);
    EXPECT_EQ(alcGetCurrentContext(), others);

    Speech_SpeakTransmission(std::string(120, 'x'), "en-US-GuyNeural", 3.0f);  // 2.4 s of sound
    ASSERT_TRUE(Speech_FinishRequests());
    EXPECT_EQ(azureReturnCode, 200);
    EXPECT_EQ(alcGetCurrentContext(), others) << "after the transmission";
    xpsim::runFrames(3);
    EXPECT_EQ(alcGetCurrentContext(), others) << "after the frames";

    VoiceAudio_ApplySpeechToggle(false);
    EXPECT_FALSE(SpeechAudio_IsPlaying());
    EXPECT_EQ(alcGetCurrentContext(), others) << "after the speech stop";
    EXPECT_TRUE(other->intact()) << "the speech stop took the other add-on's sound";

    stopPlugin();
    EXPECT_EQ(alcGetCurrentContext(), others) << "after the plugin's stop";
    EXPECT_TRUE(other->intact()) << "the plugin's stop took the other add-on's sound";
}

TEST(SpeechVoices, OneAndTwoVoicePoolsWorkAndLargerPoolsNeverRepeatTheHighestUsedVoice) {
    auto pool = [](std::initializer_list<const char*> names) {
        vociRandom.clear();
        for (const char* n : names) {
            voceRandom v{};
            std::snprintf(v.name, sizeof v.name, "%s", n);
            vociRandom.push_back(v);
        }
        voceRandomAttuale[0] = '\0';
    };

    pool({});
    CambiaVoceRandom();
    EXPECT_STREQ(voceRandomAttuale, "");

    pool({"en-IE-ConnorNeural"});
    for (int i = 0; i < 3; ++i) {
        CambiaVoceRandom();
        EXPECT_STREQ(voceRandomAttuale, "en-IE-ConnorNeural");
    }

    pool({"A", "B"});
    std::string sequence;
    for (int i = 0; i < 4; ++i) {
        CambiaVoceRandom();
        sequence += voceRandomAttuale;
    }
    EXPECT_EQ(sequence, "ABAB");

    Random_Seed(7);
    pool({"A", "B", "C", "D"});
    bool lastChosen = false;
    for (int i = 0; i < 200; ++i) {
        int highest = -1;
        for (int v = 0; v < 4; ++v)
            if (vociRandom[v].used) highest = v;
        CambiaVoceRandom();
        if (highest > 0) {
            EXPECT_STRNE(voceRandomAttuale, vociRandom[highest].name);
        }
        if (lastChosen) {
            EXPECT_STRNE(voceRandomAttuale, "D");
        }
        lastChosen = lastChosen || std::strcmp(voceRandomAttuale, "D") == 0;
    }
    EXPECT_TRUE(lastChosen);
    vociRandom.clear();
    voceRandomAttuale[0] = '\0';
}

}  // namespace

}  // namespace file_SpeechTest
