// One rephrasing request to Gemini, Google's hosted language model (generateContent):
// the prompt built from an LLMContext, the request, and the reply's text. Runs on the
// language-model worker: everything it needs of the settings and the environment comes in
// a GeminiSetup, copied on the main thread when the request is handed over.
#pragma once

#include <atomic>
#include <string>
#include <vector>

struct LLMContext;
class HttpsSession;

// Where the Gemini service is and what the request carries; copied on the main thread.
struct GeminiSetup {
    std::string apiKey;        // sent in the x-goog-api-key header, never in the address
    int maxTokens = 150;       // maxOutputTokens
    bool nonStandard = false;  // allowNonStandardPhraseology
    std::string url;           // the whole generateContent address; empty: see urlProblem
    std::string urlProblem;    // why no address could be made
    std::string caFile;        // PEM file of the trusted authorities; empty: the system's
    std::string userAgent;
    long timeLimitMs = 8000;  // the whole request
};

// The service's address, its path and the environment that replaces its host (tests, demo).
constexpr const char* kGeminiHost = "https://generativelanguage.googleapis.com";
constexpr const char* kGeminiPath = "/v1beta/models/gemini-2.5-flash:generateContent";
constexpr const char* kGeminiBaseUrlEnv = "VORLANE_GEMINI_BASE_URL";
constexpr const char* kGeminiCaFileEnv = "VORLANE_GEMINI_CA_FILE";

// Time limit of one request, in ms (8000; tests make it shorter).
extern long llmRequestTimeLimitMs;

// Main thread: the setup from the settings and the environment as they are now.
GeminiSetup GeminiSetup_Now();

// JSON string escaping: \b \t \n \f \r, \" and \\; every other byte as it is.
std::string LLM_JsonEscape(const std::string& text);
// Appends ,"requiredTTSMarkers":[...] with the template's marker spans ('#', '*', '\'',
// '@'); nothing when it has none.
void LLM_WriteRequiredMarkers(std::string& out, const char* templatePhrase);
// The system instruction of a prompt variant (1-4).
std::string LLM_GeminiSystemInstruction(int variant, bool nonStandard);
// The user message: the context's facts as one JSON object.
std::string LLM_GeminiUserMessage(const LLMContext& context, bool nonStandard);
// The whole request body of a variant.
std::string LLM_GeminiRequestBody(const LLMContext& context, int variant, const GeminiSetup& setup);
// The first candidate's text in a reply body, with \" and \n undone; empty when the body
// holds none. why (when given) says what was missing.
std::string LLM_GeminiExtractText(const std::string& body, std::string* why = nullptr);

// Asks Gemini for a rephrasing (worker thread). The text, or empty on any failure; the
// failure's developer lines go to log. stop ends a request in flight.
std::string LLM_GeminiGenerate(const LLMContext& context, int variant, const GeminiSetup& setup, HttpsSession& session,
                               const std::atomic<bool>* stop, std::vector<std::string>* log);
