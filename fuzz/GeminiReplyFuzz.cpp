// A Gemini reply as any body: the text taken from it is no larger than the body.
#include <cstdint>
#include <string>

#include "radio/LlmGemini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::string why;
    const std::string text = LLM_GeminiExtractText(body, &why);
    if (text.size() > body.size()) __builtin_trap();
    return 0;
}
