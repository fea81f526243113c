// Stand-ins for the language-model service (Gemini's generateContent) and for a host of
// model files, as routes of the stand-in HTTPS server (SpeechStandIn.h): same throw-away
// authority, same 127.0.0.1 listener, same delay and hold.
#pragma once

#include "SpeechStandIn.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>

namespace standin {

constexpr const char* kGeminiPath = "/v1beta/models/gemini-2.5-flash:generateContent";

// What the Gemini stand-in answers; change it at any time.
struct GeminiState {
    std::mutex mutex;
    std::string key = "gemini-standin-key";  // expected in x-goog-api-key
    int status = 200;                        // other than 200: an error body with it
    std::string text;                        // the first candidate's text, as the model wrote it
    std::string rawBody;                     // when set: answered as it stands (malformed replies)
    std::string echoSuffix;                  // when set: the text is the request's template and this
    // When set: the text is the request's template as this rewrites it (another wording).
    std::function<std::string(const std::string&)> rewrite;

    void answer(const std::string& t) {
        std::lock_guard<std::mutex> lock(mutex);
        text = t;
        echoSuffix.clear();
        rewrite = nullptr;
        rawBody.clear();
        status = 200;
    }
    void fail(int s, const std::string& body) {
        std::lock_guard<std::mutex> lock(mutex);
        status = s;
        rawBody = body;
    }
    void raw(const std::string& body) {
        std::lock_guard<std::mutex> lock(mutex);
        status = 200;
        rawBody = body;
    }
};

// The text JSON-escaped as the service writes it.
inline std::string jsonEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out;
}

// The templatePhrase of a request body (its user message is a JSON text inside the body's
// JSON, so escaped twice); empty when it has none.
inline std::string requestTemplate(const std::string& body) {
    const std::string open = "\\\"templatePhrase\\\":\\\"";
    const size_t start = body.find(open);
    if (start == std::string::npos) return "";
    const size_t from = start + open.size();
    const size_t end = body.find("\\\"", from);
    if (end == std::string::npos) return "";
    std::string t;
    for (size_t i = from; i < end; ++i) {
        if (body[i] == '\\' && i + 1 < end && body[i + 1] == '\\') ++i;
        t += body[i];
    }
    return t;
}

// The text with its first two levels ("flight level #80#", "6000 feet") swapped: a model's
// answer that keeps every number and word but binds the levels the other way round. The
// text unchanged when it holds fewer than two.
inline std::string swappedLevels(const std::string& text) {
    static const std::regex level(R"(flight level #[0-9]+#|[0-9]+ feet)");
    auto it = std::sregex_iterator(text.begin(), text.end(), level);
    if (it == std::sregex_iterator()) return text;
    const std::smatch first = *it;
    if (++it == std::sregex_iterator()) return text;
    const std::smatch second = *it;
    const size_t a = static_cast<size_t>(first.position()), b = static_cast<size_t>(second.position());
    return text.substr(0, a) + second.str() + text.substr(a + first.str().size(), b - a - first.str().size()) +
           first.str() + text.substr(b + second.str().size());
}

// A generateContent reply with one candidate.
inline std::string candidatesBody(const std::string& text) {
    return "{\n  \"candidates\": [\n    {\n      \"content\": {\n        \"parts\": [\n          {\n"
           "            \"text\": \"" +
           jsonEscaped(text) +
           "\"\n          }\n        ],\n        \"role\": \"model\"\n      },\n      \"finishReason\": \"STOP\",\n"
           "      \"index\": 0\n    }\n  ],\n  \"modelVersion\": \"gemini-2.5-flash\"\n}\n";
}

inline SpeechServer::Route geminiRoute(std::shared_ptr<GeminiState> state) {
    return [state](const SpeechServer::Request& r, SpeechServer::Reply* reply) {
        if (r.path.compare(0, std::char_traits<char>::length(kGeminiPath), kGeminiPath) != 0) return false;
        std::lock_guard<std::mutex> lock(state->mutex);
        const auto key = r.headers.find("x-goog-api-key");
        reply->headers = {"X-Stand-In: gemini"};
        if (r.method != "POST" || r.path != kGeminiPath) {
            reply->status = 404;
            reply->body = "{\"error\": {\"code\": 404, \"status\": \"NOT_FOUND\"}}";
        } else if (key == r.headers.end() || key->second != state->key) {
            reply->status = 403;
            reply->body = "{\"error\": {\"code\": 403, \"message\": \"API key not valid.\"}}";
        } else if (state->status != 200) {
            reply->status = state->status;
            reply->body = state->rawBody;
        } else {
            reply->status = 200;
            const std::string text = state->rewrite              ? state->rewrite(requestTemplate(r.body))
                                     : state->echoSuffix.empty() ? state->text
                                                                 : requestTemplate(r.body) + state->echoSuffix;
            reply->body = state->rawBody.empty() ? candidatesBody(text) : state->rawBody;
        }
        return true;
    };
}

// A host of files: /files/<name> the file, /redirect/<name> a redirect to it,
// /short/<name> the file announced twice as long as it is; anything else an error page.
struct FileHostState {
    std::mutex mutex;
    std::map<std::string, std::string> files;
    std::string baseUrl;  // of the server, for the redirects

    void put(const std::string& name, const std::string& bytes) {
        std::lock_guard<std::mutex> lock(mutex);
        files[name] = bytes;
    }
};

inline SpeechServer::Route fileHostRoute(std::shared_ptr<FileHostState> state) {
    return [state](const SpeechServer::Request& r, SpeechServer::Reply* reply) {
        if (r.method != "GET") return false;
        std::lock_guard<std::mutex> lock(state->mutex);
        const size_t slash = r.path.find('/', 1);
        const std::string kind = slash == std::string::npos ? r.path : r.path.substr(0, slash);
        const std::string name = slash == std::string::npos ? "" : r.path.substr(slash + 1);
        const auto file = state->files.find(name);
        if (file == state->files.end() || (kind != "/files" && kind != "/redirect" && kind != "/short")) {
            reply->status = 404;
            reply->body = "<html><body><h1>404 Not Found</h1></body></html>";
        } else if (kind == "/redirect") {
            reply->status = 302;
            reply->headers = {"Location: " + state->baseUrl + "/files/" + name};
        } else {
            reply->status = 200;
            reply->body = file->second;
            if (kind == "/short") reply->announcedLength = static_cast<long long>(file->second.size()) * 2;
        }
        return true;
    };
}

}  // namespace standin
