// The local-model catalogue and the download of a model file into the plugin's llm/ folder.
// The download runs on its own background worker; the file is written under a temporary
// name and renamed to the model's name only when the whole announced file arrived with
// HTTP 200, so a model file is never half a file or an error page.
#include "base/BackgroundJobs.h"
#include "base/FileUtils.h"
#include "base/HttpsSession.h"
#include "base/Log.h"
#include "base/PluginState.h"
#include "base/Settings.h"
#include "radio/LlmService.h"

#include "XPLMPlugin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

const LlmModel availableModels[kLlmModelCount] = {
    {"llama3.2-3b", "Llama 3.2 3B (2.0GB)", "Llama-3.2-3B-Instruct-Q4_K_M.gguf",
     "https://huggingface.co/bartowski/Llama-3.2-3B-Instruct-GGUF/resolve/main/Llama-3.2-3B-Instruct-Q4_K_M.gguf",
     "llama3"},
    {"phi3.5-mini", "Phi-3.5 Mini (2.3GB)", "Phi-3.5-mini-instruct-Q4_K_M.gguf",
     "https://huggingface.co/bartowski/Phi-3.5-mini-instruct-GGUF/resolve/main/Phi-3.5-mini-instruct-Q4_K_M.gguf",
     "phi3"},
    {"qwen2.5-3b", "Qwen 2.5 3B (2.0GB)", "Qwen2.5-3B-Instruct-Q4_K_M.gguf",
     "https://huggingface.co/Qwen/Qwen2.5-3B-Instruct-GGUF/resolve/main/qwen2.5-3b-instruct-q4_k_m.gguf", "chatml"},
};

namespace {

constexpr const char* kTag = "LLM";
// The host redirects to its content store; a few hops at most.
constexpr int kMaxRedirects = 5;
constexpr long kConnectLimitMs = 15000;
// A transfer below 1 kB/s for a minute has stalled.
constexpr long kLowSpeedBytes = 1024;
constexpr long kLowSpeedSeconds = 60;
// Larger than any model of the catalogue.
constexpr std::size_t kMaxModelBytes = std::size_t{16} << 30;

std::atomic<int> modelStatus{kLlmModelIdle};
std::atomic<float> downloadProgress{-1.0f};
std::string pluginFolder;  // main thread only

// Bytes of the download in progress, written by its worker, read by the main thread.
struct DownloadCounts {
    std::atomic<long long> received{0};
    std::atomic<long long> announced{0};
};
std::shared_ptr<DownloadCounts> current;  // main thread only

BackgroundWorker& downloadWorker() {
    static BackgroundWorker worker("model download", 1);
    return worker;
}

// What a download needs, copied on the main thread.
struct DownloadJob {
    std::string url, target, temporary, caFile, userAgent;
    std::shared_ptr<DownloadCounts> counts;
};

void countBytes(void* user, long long received, long long announced) {
    auto* counts = static_cast<DownloadCounts*>(user);
    counts->received = received;
    counts->announced = announced;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Runs on the download worker: "" when the model file is in place, else why not.
std::string download(const DownloadJob& job, const std::atomic<bool>& stop) {
    // The temporary file, made anew: whatever lies at its name (a file an earlier download
    // left, or a link planted there) is taken away first and never written through.
    std::FILE* file = CreateFileNoFollow(job.temporary);
    if (!file) return "cannot open " + job.temporary + ": " + std::strerror(errno);
    HttpsRequest r;
    r.url = job.url;
    r.userAgent = job.userAgent;
    r.caFile = job.caFile;
    r.timeLimitMs = 0;  // a model takes as long as it takes; the low-speed limit ends a stall
    r.connectLimitMs = kConnectLimitMs;
    r.lowSpeedBytesPerSecond = kLowSpeedBytes;
    r.lowSpeedSeconds = kLowSpeedSeconds;
    r.maxRedirects = kMaxRedirects;
    r.maxReplyBytes = kMaxModelBytes;
    r.replyFile = file;
    r.cancel = &stop;
    r.onProgress = countBytes;
    r.progressUser = job.counts.get();
    const HttpsReply reply = HttpsSession::ForThisThread().Get(r);
    const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
    const bool closed = std::fclose(file) == 0;
    std::string why;
    if (reply.transport != 0)
        why = "transfer failed: " + reply.transportText;
    else if (reply.status != 200)
        why = "the server answered HTTP " + std::to_string(reply.status);
    else if (reply.announcedBytes >= 0 && reply.receivedBytes != reply.announcedBytes)
        why = "only " + std::to_string(reply.receivedBytes) + " of " + std::to_string(reply.announcedBytes) +
              " bytes arrived";
    else if (reply.receivedBytes == 0)
        why = "the server sent no bytes";
    else if (!written || !closed)
        why = "the file could not be written";
    if (why.empty() && std::rename(job.temporary.c_str(), job.target.c_str()) != 0)
        why = "cannot rename " + job.temporary + ": " + std::strerror(errno);
    if (!why.empty()) std::remove(job.temporary.c_str());
    return why;
}

}  // namespace

void LLM_SetModelStatus(int status) { modelStatus = status; }

int LLM_GetModelStatus() {
    // A download whose worker was stopped (plugin disabled) never reports back.
    if (modelStatus == kLlmModelDownloading && current && downloadWorker().Outstanding() == 0) {
        current.reset();
        modelStatus = kLlmModelFailed;
        downloadProgress = -1.0f;
    }
    return modelStatus;
}

float LLM_GetDownloadProgress() {
    downloadWorker().Drain();
    if (modelStatus == kLlmModelDownloading && current) {
        const long long announced = current->announced, received = current->received;
        if (announced > 0) downloadProgress = static_cast<float>(received) / static_cast<float>(announced);
    }
    return downloadProgress;
}

const LlmModel& LLM_GetSelectedModel() {
    if (selectedModelIndex < 0 || selectedModelIndex >= kLlmModelCount) selectedModelIndex = 0;
    return availableModels[selectedModelIndex];
}

const std::string& LLM_PluginFolder() {
    if (!pluginFolder.empty()) return pluginFolder;
    char path[1024] = "";
    XPLMGetPluginInfo(XPLMGetMyID(), nullptr, path, nullptr, nullptr);
    path[sizeof path - 1] = '\0';
    const std::string p(path);
    const size_t last = p.find_last_of("/\\");
    const size_t cut = last == std::string::npos || last == 0 ? std::string::npos : p.find_last_of("/\\", last - 1);
    if (cut != std::string::npos) {
        pluginFolder = p.substr(0, cut + 1);
    } else {
        // No plugin file path from the simulator: the plugin's installed folder.
        pluginFolder = PluginFolderFilePath("");
    }
    if (pluginFolder.size() > 511) pluginFolder.clear();
    return pluginFolder;
}

void LLM_ForgetPluginFolder() { pluginFolder.clear(); }

std::string LLM_PluginFilePath(const char* relativeName) {
    return LLM_PluginFolder() + (relativeName ? relativeName : "");
}

bool LLM_IsModelIndexDownloaded(int index) {
    if (index < 0 || index >= kLlmModelCount) return false;
    return isRegularFile(LLM_PluginFilePath((std::string("llm/") + availableModels[index].fileName).c_str()));
}

bool LLM_IsSelectedModelDownloaded() {
    LLM_GetSelectedModel();
    return LLM_IsModelIndexDownloaded(selectedModelIndex);
}

bool LLM_IsModelDownloaded() { return LLM_IsSelectedModelDownloaded(); }

void LLM_CancelModelDownload() {}

void LLM_StartModelDownload() {
    if (LLM_GetModelStatus() == kLlmModelDownloading) return;
    const LlmModel& model = LLM_GetSelectedModel();
    const std::string folder = LLM_PluginFolder();
    if (folder.empty()) {
        LogError(kTag, "model download: the plugin's folder is unknown");
        modelStatus = kLlmModelFailed;
        downloadProgress = -1.0f;
        return;
    }
    modelStatus = kLlmModelDownloading;
    downloadProgress = 0.0f;
    const std::string dir = folder + "llm";
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
        LogError(kTag, "model download: cannot make %s: %s", dir.c_str(), std::strerror(errno));

    DownloadJob job;
    const char* base = std::getenv(kModelBaseUrlEnv);
    if (base && base[0]) {
        std::string b(base);
        while (!b.empty() && b.back() == '/') b.pop_back();
        job.url = b + "/" + model.fileName;
    } else {
        job.url = model.url;
    }
    const char* caFile = std::getenv(kModelCaFileEnv);
    if (caFile) job.caFile = caFile;
    job.userAgent = curlUserAgent;
    job.target = dir + "/" + model.fileName;
    job.temporary = job.target + ".tmp";
    job.counts = std::make_shared<DownloadCounts>();
    current = job.counts;
    const bool started = downloadWorker().Submit([job](const std::atomic<bool>& stop) -> BackgroundWorker::Completion {
        const std::string why = download(job, stop);
        const std::string name = job.target;
        return [why, name] {
            current.reset();
            if (why.empty()) {
                modelStatus = kLlmModelReady;
                downloadProgress = 1.0f;
                LogInfo(kTag, "model download: %s is ready", name.c_str());
            } else {
                modelStatus = kLlmModelFailed;
                downloadProgress = -1.0f;
                LogError(kTag, "model download of %s failed: %s", name.c_str(), why.c_str());
            }
        };
    });
    if (!started) {
        current.reset();
        modelStatus = kLlmModelFailed;
        downloadProgress = -1.0f;
    }
}

bool LLM_WaitDownloadIdle(long limitMs) { return downloadWorker().WaitIdle(limitMs); }
