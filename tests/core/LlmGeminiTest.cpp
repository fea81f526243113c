// The Gemini request: the body of each prompt variant against golden text, the blocks of
// the system instruction, the user message's optional members and marker list, JSON
// escaping, and the reply text found in a body by plain search.
#include "TestSupport.h"

#include "radio/LlmGemini.h"
#include "radio/LlmService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace file_LlmGeminiTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Compares the request builders' output with exact text, starting from this one filled clearance,
// which tests copy and alter to make members disappear. The system instruction is checked as a
// base plus appended blocks, the user message as JSON members in a fixed order, and the body as
// the two joined with generation settings. The reply parser is tested apart, on literal bodies.
// Changing a value here changes the golden bodies and the expected user message.
LLMContext clearanceContext() {
    LLMContext c;
    std::memset(&c, 0, sizeof c);
    std::strcpy(c.callsign, "DLH4AB");
    std::strcpy(c.airport, "EDDF");
    // The quotes and the tab make the golden bodies cover escaping inside a real member.
    std::strcpy(c.airportName, "Frankfurt \"Main\"\tIntl");
    std::strcpy(c.runway, "25C");
    std::strcpy(c.sid, "TOBAK7G");
    std::strcpy(c.destination, "LOWW");
    std::strcpy(c.destinationName, "Vienna");
    c.altitude = 70;
    c.squawk = 4621;
    c.qnh = 1013;
    c.windHeading = 250;
    c.windSpeed = 12;
    c.visibility_m = 9999;
    c.temperatureC = 14.5f;
    std::strcpy(c.messageType, "IFR_CLEARANCE");
    // Holds all four marker kinds, with @ first in the text, so the marker list's own order can be
    // told from the order of appearance.
    std::strcpy(c.templatePhrase,
                "@DLH4AB@, cleared to #LOWW# via #TOBAK7G#, runway *25C*, 'climb' flight level #70#, squawk #4621#");
    return c;
}

GeminiSetup setup(bool nonStandard) {
    GeminiSetup s;
    s.maxTokens = 150;
    s.nonStandard = nonStandard;
    return s;
}

}  // namespace

TEST(LlmGemini, EachVariantsBodyIsItsGoldenText) {
    // VORLANE_UPDATE_GOLDEN=1 rewrites the files after a deliberate change of the prompt.
    const bool update = std::getenv("VORLANE_UPDATE_GOLDEN") != nullptr;
    // Variant 2 is paired with the non-standard mode, so the golden files cover both modes without
    // a file for every combination.
    const struct {
        int variant;
        bool nonStandard;
    } cases[] = {{1, false}, {2, true}, {3, false}, {4, false}};
    for (const auto& c : cases) {
        const std::string name = "gemini-body-v" + std::to_string(c.variant) + ".json";
        const std::string body = LLM_GeminiRequestBody(clearanceContext(), c.variant, setup(c.nonStandard));
        // Written before the comparison below reads it, so an updating run compares the body with
        // itself and passes; the changed files have to be read by eye.
        if (update) testsupport::writeFile(VORLANE_SOURCE_DIR "/tests/fixtures/llm", name, body);
        EXPECT_EQ(body, testsupport::readFile(VORLANE_SOURCE_DIR "/tests/fixtures/llm/" + name)) << name;
    }
}

TEST(LlmGemini, TheSystemInstructionIsTheBaseAndItsBlocks) {
    const std::string strict1 = LLM_GeminiSystemInstruction(1, false);
    const std::string open1 = LLM_GeminiSystemInstruction(1, true);
    EXPECT_EQ(strict1, LLM_GeminiSystemInstruction(2, false)) << "variant 2 differs only in temperature";
    const size_t base = strict1.find("\n\nSTRICT PHRASEOLOGY MODE:\n");
    // Stops here if the heading is missing, since the subtractions and substr calls below need a
    // real offset.
    ASSERT_NE(base, std::string::npos);
    // Lengths in bytes: 4037 for the base plus 200 for the strict block gives 4237, and the open
    // mode gives 4037 + 453 = 4490. The golden update doesn't touch these numbers, so a change of
    // the prompt means editing them by hand.
    EXPECT_EQ(base, 4037u);
    EXPECT_EQ(strict1.size() - base, 200u);
    EXPECT_EQ(open1.substr(0, base), strict1.substr(0, base));
    EXPECT_EQ(open1.size() - base, 453u);
    EXPECT_EQ(open1.find("\n\nNON-STANDARD PHRASEOLOGY MODE:\n"), base);
    const char* closing =
        "OUTPUT: Produce ONLY the ATC transmission text. No surrounding quotes, no explanation, "
        "no markdown.";
    // rfind looks for the last start at or before base; a start exactly one closing length before
    // it means nothing stands between that line and the mode block.
    EXPECT_EQ(strict1.rfind(closing, base), base - std::strlen(closing)) << "the base ends with its closing line";

    const std::string anti = LLM_GeminiSystemInstruction(3, false);
    // The extra block is appended after the mode block, so variant 3 starts with the whole strict
    // text and its heading stands at offset 4237.
    EXPECT_EQ(anti.substr(0, strict1.size()), strict1);
    EXPECT_EQ(anti.size() - strict1.size(), 607u);
    EXPECT_EQ(anti.find("\n\nANTI-COPY DIRECTIVE (mandatory):\n"), strict1.size());
    const std::string examples = LLM_GeminiSystemInstruction(4, false);
    EXPECT_EQ(examples.size() - strict1.size(), 701u);
    EXPECT_EQ(examples.find("\n\nEXAMPLES OF VARIATION (same facts, three different phrasings):\n"), strict1.size());

    // The body: the temperature per variant and the generation settings.
    GeminiSetup s = setup(false);
    // Differs from the 150 of setup(), which shows that the limit in the body comes from the setup
    // passed in.
    s.maxTokens = 77;
    // Used as a printf format, so it may hold no percent sign besides the %s for the temperature.
    const std::string tail =
        ",\"generationConfig\": { \"maxOutputTokens\": 77, \"temperature\": %s, "
        "\"thinkingConfig\": { \"thinkingBudget\": 0 } }}";
    for (int v = 1; v <= 4; ++v) {
        char expected[256];
        std::snprintf(expected, sizeof expected, tail.c_str(), v == 2 ? "1.2" : "0.8");
        const std::string body = LLM_GeminiRequestBody(clearanceContext(), v, s);
        // Guards the subtraction below, which would wrap round for a body shorter than the tail.
        ASSERT_GT(body.size(), std::strlen(expected));
        EXPECT_EQ(body.substr(body.size() - std::strlen(expected)), expected) << v;
    }
}

TEST(LlmGemini, TheUserMessageSendsOnlyWhatIsGiven) {
    LLMContext c = clearanceContext();
    std::string u = LLM_GeminiUserMessage(c, false);
    // rfind with position 0 can match only at the start, so this tests a prefix and fixes the
    // order of the first members.
    EXPECT_EQ(u.rfind("{\"callsign\":\"DLH4AB\",\"generationMode\":\"rephrase_template_closed_world\","
                      "\"doNotAddFactsNotInTemplate\""
                      ":true,\"airport\":\"EDDF\"",
                      0),
              0u);
    EXPECT_NE(u.find(",\"windHeading\":250,\"windSpeed\":12,\"visibility_m\":9999,"), std::string::npos);
    // Grouped by kind, not by place in the phrase: the # spans in text order, then *, ' and @.
    // "@DLH4AB@" opens the template yet comes last, and "*25C*" follows "#4621#", which stands
    // after it in the phrase.
    EXPECT_NE(u.find(",\"requiredTTSMarkers\":[\"#LOWW#\",\"#TOBAK7G#\",\"#70#\",\"#4621#\",\"*25C*\",\"'climb'\","
                     "\"@DLH4AB@\"]}"),
              std::string::npos)
        << u;
    // The context carries 14.5 degrees, yet the message leaves it out.
    EXPECT_EQ(u.find("temperature"), std::string::npos);

    // No wind: neither member. No marker span: no marker list. One runway: one element.
    c.windSpeed = 0;
    std::strcpy(c.templatePhrase, "DLH4AB, hold position");
    u = LLM_GeminiUserMessage(c, true);
    EXPECT_EQ(u.find("windHeading"), std::string::npos);
    EXPECT_EQ(u.find("windSpeed"), std::string::npos);
    EXPECT_EQ(u.find("requiredTTSMarkers"), std::string::npos);
    // With no marker list the template is the last member; the closing brace in the expected text
    // proves that nothing follows it.
    EXPECT_NE(u.find(",\"allowNonStandardPhraseology\":true,\"templatePhrase\":\"DLH4AB, hold position\"}"),
              std::string::npos)
        << u;
    std::strcpy(c.templatePhrase, "DLH4AB, line up runway *07L*");
    u = LLM_GeminiUserMessage(c, false);
    EXPECT_NE(u.find("\"templatePhrase\":\"DLH4AB, line up runway *07L*\",\"requiredTTSMarkers\":[\"*07L*\"]}"),
              std::string::npos)
        << u;

    // Empty optional texts and zero numbers are left out; the template too when empty.
    LLMContext bare;
    std::memset(&bare, 0, sizeof bare);
    std::strcpy(bare.messageType, "ATC_GENERAL");
    // Compared whole, which also shows what is sent even when empty: callsign, airport and
    // airportName stay as empty strings.
    EXPECT_EQ(LLM_GeminiUserMessage(bare, false),
              "{\"callsign\":\"\",\"generationMode\":\"rephrase_template_closed_world\",\"doNotAddFactsNotInTemplate\":"
              "true,\"airport\":\"\",\"airportName\":\"\",\"messageType\":\"ATC_GENERAL\","
              "\"allowNonStandardPhraseology\":false}");
}

TEST(LlmGemini, JsonEscapingAndTheReplyText) {
    // Quotes, backslashes and the usual control characters become two-character escapes, while the
    // two UTF-8 bytes of an accented letter pass through unchanged.
    EXPECT_EQ(LLM_JsonEscape("a\"b\\c\b\t\n\f\rd\x01\xc3\xa9"), "a\\\"b\\\\c\\b\\t\\n\\f\\rd\x01\xc3\xa9");

    struct Case {
        const char* name;
        std::string body;
        const char* text;
    };
    // An empty result stands for a missing candidate, part or text, for a cut-off string and for a
    // text that really is empty, so a caller can't tell these apart. The cut-off body gives
    // nothing rather than "cut off". The first body has spaces after its colons and the others
    // have none, so the search must accept both forms.
    const Case cases[] = {
        {"plain", "{\"candidates\": [{\"content\": {\"parts\": [{\"text\": \"DLH4AB, taxi via A\"}]}}]}",
         "DLH4AB, taxi via A"},
        {"escaped quote ends at the next plain one",
         "{\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"say \\\"again\\\" now\"}]}}]}", "say \"again\" now"},
        {"backslash-n becomes a line, backslash-t stays",
         "{\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"one\\ntwo\\tthree\"}]}}]}", "one\ntwo\\tthree"},
        {"no candidates", "{\"error\":{\"code\":429}}", ""},
        {"no parts", "{\"candidates\":[{\"content\":{\"role\":\"model\"}}]}", ""},
        {"no text", "{\"candidates\":[{\"content\":{\"parts\":[{\"inlineData\":{}}]}}]}", ""},
        {"unterminated", "{\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"cut off", ""},
        {"empty text", "{\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"\"}]}}]}", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LLM_GeminiExtractText(c.body), c.text) << c.name;
}

}  // namespace file_LlmGeminiTest
