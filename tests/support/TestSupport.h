// Helpers shared by the test programs: temporary folders, the sample sim root, running
// a program and reading what it printed.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

// The folders made by makeTempDir, removed with everything in them when the test program
// exits (a suite run makes thousands of them, each with a copy of the sample sim).
// VORLANE_KEEP_TEST_FILES=1 keeps them, for a look at a run's logs and pictures.
class TempDirs {
public:
    void add(const std::string& dir) {
        std::lock_guard<std::mutex> lock(mutex_);
        dirs_.push_back(dir);
    }
    ~TempDirs() {
        const char* keep = std::getenv("VORLANE_KEEP_TEST_FILES");
        if (keep && *keep && std::string(keep) != "0") return;
        for (const std::string& dir : dirs_) {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::string> dirs_;
};

inline TempDirs& tempDirs() {
    static TempDirs dirs;
    return dirs;
}

inline std::string makeTempDir(const std::string& tag) {
    TempDirs& dirs = tempDirs();  // made before the first folder, so removed after its users
    std::string base = fs::temp_directory_path().string() + "/vorlane-" + tag + "-XXXXXX";
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return "";
    dirs.add(buf.data());
    return std::string(buf.data());
}

// A private copy of data/sample-sim, so a test may write settings and logs into it.
inline std::string copySampleSim(const std::string& tag = "sim") {
    const std::string dir = makeTempDir(tag);
    fs::copy(VORLANE_SAMPLE_SIM, dir, fs::copy_options::recursive);
    return dir;
}

// An environment variable set for one scope, then put back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

inline std::string writeFile(const std::string& dir, const std::string& name, const std::string& content) {
    const std::string path = dir + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// How fast AutoFly came to the bar of runway `runway`'s crossing, from its own log
// (Vorlane.autopilot.log): the ground speeds (kt) of the status lines written while the
// aircraft was within `withinM` metres of that bar, up to the robot user's first request to
// cross the runway.
inline std::vector<int> speedsNearTheBar(const std::string& autopilotLog, const std::string& runway, int withinM) {
    std::vector<int> out;
    const std::string request = "directAction=RequestCross rwy=" + runway + " ";
    const std::string ahead = "(rwy=" + runway + ",";
    std::istringstream in(autopilotLog);
    for (std::string line; std::getline(in, line);) {
        if (line.find(request) != std::string::npos) break;
        if (line.rfind("[STATUS]", 0) != 0 || line.find(ahead) == std::string::npos) continue;
        const size_t speed = line.find(" spd="), bar = line.find("nextHS=");
        if (speed == std::string::npos || bar == std::string::npos) continue;
        const int metres = std::atoi(line.c_str() + bar + 7);
        if (metres >= 0 && metres <= withinM) out.push_back(std::atoi(line.c_str() + speed + 5));
    }
    return out;
}

inline std::string testPlugin(const std::string& name) {
    return std::string(XPSIM_TEST_PLUGIN_DIR) + "/" + name + ".xpl";
}

struct ProcessResult {
    int exitCode = -1;  // valid when !signaled
    bool signaled = false;
    int signal = 0;
    std::string output;  // stdout and stderr together
};

// Runs a program with its arguments, stdout and stderr captured together.
inline ProcessResult runProcess(const std::vector<std::string>& argv) {
    ProcessResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        result.signaled = true;
        result.signal = WTERMSIG(status);
    } else {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

}  // namespace testsupport
