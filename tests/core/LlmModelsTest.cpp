// The model catalogue and the download of a model file from the stand-in file host on
// 127.0.0.1: a whole file ends ready under its name; an error page, a short body and a
// missing host leave no file; a second start while one runs starts nothing; a finished
// download leaves the user's backend as it was.
#include "HostFixture.h"
#include "ServiceStandIns.h"

#include "base/BackgroundJobs.h"
#include "base/Settings.h"
#include "plugin/FlightLoops.h"
#include "radio/LlmService.h"
#include "windows/OptionsWindow.h"

#include <filesystem>
#include <memory>
#include <string>

namespace file_LlmModelsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr long kWaitMs = 60000;  // only turns a hang into a failure

}  // namespace

class LlmModelsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        LLM_ForgetPluginFolder();
        selectedModelIndex = 1;
        host_->put(availableModels[1].fileName, model_);
        server_.setRoute(standin::fileHostRoute(host_));
        ASSERT_TRUE(server_.start(testsupport::makeTempDir("file-host"), &error_)) << error_;
        host_->baseUrl = server_.baseUrl();
        setenv(kModelCaFileEnv, server_.caFile().c_str(), 1);
        folder_ = xpsim::simRoot() + "Resources/plugins/Vorlane/";
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        server_.holdAnswers(false);
        LLM_WaitDownloadIdle(kWaitMs);
        server_.stop();
        unsetenv(kModelBaseUrlEnv);
        unsetenv(kModelCaFileEnv);
        selectedModelIndex = 0;
        LLM_SetModelStatus(kLlmModelIdle);
        LLM_ForgetPluginFolder();
        HostTest::TearDown();
    }
    void from(const std::string& kind) { setenv(kModelBaseUrlEnv, (server_.baseUrl() + kind).c_str(), 1); }
    std::string modelPath() const { return folder_ + "llm/" + availableModels[1].fileName; }
    bool exists(const std::string& path) const { return std::filesystem::exists(path); }

    standin::SpeechServer server_;
    std::shared_ptr<standin::FileHostState> host_ = std::make_shared<standin::FileHostState>();
    const std::string model_ = std::string(200000, 'g') + "GGUF-end";
    std::string folder_, error_;
};

TEST_F(LlmModelsTest, TheCatalogueAndItsFiles) {
    EXPECT_EQ(LLM_PluginFolder(), folder_);
    EXPECT_STREQ(LLM_GetSelectedModel().id, "phi3.5-mini");
    selectedModelIndex = 7;
    EXPECT_STREQ(LLM_GetSelectedModel().id, "llama3.2-3b");
    EXPECT_EQ(selectedModelIndex, 0);
    EXPECT_STREQ(availableModels[2].fileName, "Qwen2.5-3B-Instruct-Q4_K_M.gguf");
    for (const LlmModel& m : availableModels) EXPECT_EQ(std::string(m.url).compare(0, 8, "https://"), 0) << m.id;

    EXPECT_FALSE(LLM_IsModelIndexDownloaded(3));
    EXPECT_FALSE(LLM_IsModelIndexDownloaded(-1));
    std::filesystem::create_directories(folder_ + "llm/" + availableModels[0].fileName);
    EXPECT_FALSE(LLM_IsModelIndexDownloaded(0)) << "a folder with the model's name is no model";
    testsupport::writeFile(folder_ + "llm", availableModels[2].fileName, "x");
    EXPECT_TRUE(LLM_IsModelIndexDownloaded(2));
    EXPECT_FALSE(LLM_IsSelectedModelDownloaded());
}

TEST_F(LlmModelsTest, AWholeFileEndsReadyAndAnythingElseLeavesNoFile) {
    struct Case {
        const char* name;
        const char* kind;
        bool ready;
    };
    const Case cases[] = {
        {"the file", "/files", true},
        {"through a redirect", "/redirect", true},
        {"an error page", "/missing", false},
        {"a short body", "/short", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder_ + "llm");
        from(c.kind);
        LLM_StartModelDownload();
        EXPECT_EQ(LLM_GetModelStatus(), kLlmModelDownloading);
        ASSERT_TRUE(LLM_WaitDownloadIdle(kWaitMs));
        EXPECT_EQ(LLM_GetModelStatus(), c.ready ? kLlmModelReady : kLlmModelFailed);
        EXPECT_FLOAT_EQ(LLM_GetDownloadProgress(), c.ready ? 1.0f : -1.0f);
        EXPECT_EQ(exists(modelPath()), c.ready);
        EXPECT_FALSE(exists(modelPath() + ".tmp"));
        if (c.ready) {
            EXPECT_EQ(testsupport::readFile(modelPath()), model_);
            EXPECT_TRUE(LLM_IsModelDownloaded());
        }
    }
    EXPECT_TRUE(logHas("model download of " + modelPath() + " failed: the server answered HTTP 404"));
    EXPECT_TRUE(logHas("failed: transfer failed"));

    // An older model stays when a new download fails.
    from("/files");
    LLM_StartModelDownload();
    ASSERT_TRUE(LLM_WaitDownloadIdle(kWaitMs));
    from("/short");
    LLM_StartModelDownload();
    ASSERT_TRUE(LLM_WaitDownloadIdle(kWaitMs));
    EXPECT_EQ(LLM_GetModelStatus(), kLlmModelFailed);
    EXPECT_EQ(testsupport::readFile(modelPath()), model_);
}

// A link planted at the temporary name (to a file of the user's) is never written through,
// whether the download comes whole or not; a file an earlier download left there is
// replaced.
TEST_F(LlmModelsTest, TheTemporaryFileNeverFollowsALink) {
    const std::string userFile =
        testsupport::writeFile(testsupport::makeTempDir("user-files"), "notes.txt", "the user's notes");
    for (const char* kind : {"/files", "/missing"}) {
        SCOPED_TRACE(kind);
        std::filesystem::remove_all(folder_ + "llm");
        std::filesystem::create_directories(folder_ + "llm");
        std::filesystem::create_symlink(userFile, modelPath() + ".tmp");
        from(kind);
        LLM_StartModelDownload();
        ASSERT_TRUE(LLM_WaitDownloadIdle(kWaitMs));
        EXPECT_EQ(testsupport::readFile(userFile), "the user's notes");
        EXPECT_FALSE(std::filesystem::is_symlink(modelPath() + ".tmp"));
        const bool whole = std::string(kind) == "/files";
        EXPECT_EQ(LLM_GetModelStatus(), whole ? kLlmModelReady : kLlmModelFailed);
        if (whole) {
            EXPECT_FALSE(std::filesystem::is_symlink(modelPath()));
            EXPECT_EQ(testsupport::readFile(modelPath()), model_);
        }
    }

    std::filesystem::remove_all(folder_ + "llm");
    testsupport::writeFile(folder_ + "llm", std::string(availableModels[1].fileName) + ".tmp", "half a model");
    from("/files");
    LLM_StartModelDownload();
    ASSERT_TRUE(LLM_WaitDownloadIdle(kWaitMs));
    EXPECT_EQ(LLM_GetModelStatus(), kLlmModelReady);
    EXPECT_EQ(testsupport::readFile(modelPath()), model_);
}

TEST_F(LlmModelsTest, ASecondStartWhileOneRunsStartsNothing) {
    from("/files");
    server_.holdAnswers(true);
    LLM_StartModelDownload();
    LLM_StartModelDownload();
    EXPECT_EQ(LLM_GetModelStatus(), kLlmModelDownloading);
    EXPECT_FLOAT_EQ(LLM_GetDownloadProgress(), 0.0f);
    server_.holdAnswers(false);
    ASSERT_TRUE(LLM_WaitDownloadIdle(kWaitMs));
    EXPECT_EQ(LLM_GetModelStatus(), kLlmModelReady);
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(LlmModelsTest, AStoppedDownloadFailsAndLeavesNoFile) {
    from("/files");
    server_.holdAnswers(true);
    LLM_StartModelDownload();
    // Plugin stop or disable: the workers stop and their threads are joined.
    BackgroundJobs_StopAll();
    EXPECT_EQ(LLM_GetModelStatus(), kLlmModelFailed);
    EXPECT_FLOAT_EQ(LLM_GetDownloadProgress(), -1.0f);
    EXPECT_FALSE(exists(modelPath()));
    EXPECT_FALSE(exists(modelPath() + ".tmp"));
    server_.holdAnswers(false);
}

// The status loop that reports a download in the Options window: once the file is in, the
// rephrasing keeps the backend the user chose (this build runs no local model, so switching
// to it would turn the rephrasing off), and the loop says the download is complete.
TEST_F(LlmModelsTest, AFinishedDownloadKeepsTheUsersBackend) {
    optionsWinIsOpen = 1;
    muiOpt_llmStatus = 0;
    for (int backend : {0, 1}) {
        SCOPED_TRACE(backend);
        llmBackend = backend;
        from("/files");
        server_.holdAnswers(true);
        LLM_StartModelDownload();
        LlmDownloadStatus();  // sees the download running
        server_.holdAnswers(false);
        ASSERT_TRUE(LLM_WaitDownloadIdle(kWaitMs));
        ASSERT_EQ(LLM_GetModelStatus(), kLlmModelReady);
        LlmDownloadStatus();
        EXPECT_EQ(llmBackend, backend);
        LLM_Init();
        EXPECT_EQ(llmBackend, backend) << "the next start keeps it too";
    }
    optionsWinIsOpen = 0;
    muiOpt_llmStatus = -1;
    llmBackend = 0;
}

}  // namespace file_LlmModelsTest
