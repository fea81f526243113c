// T_fgetc: line ends, empty lines, last line without line end, over-long lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/LineReader.h"

namespace file_LineReaderTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

struct ReadResult {
    int rc;
    std::string text;
};

class LineReaderTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = testsupport::makeTempDir("linereader"); }

    // Reads the whole file with the given buffer capacity; the last entry is the call that
    // returned 0 (or an error).
    std::vector<ReadResult> readAll(const std::string& content, std::size_t capacity) {
        const std::string path = testsupport::writeFile(dir_, "f" + std::to_string(n_++) + ".txt", content);
        FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        std::vector<ReadResult> out;
        std::vector<char> buf(capacity + 1, '#');  // one guard byte past the capacity
        for (int i = 0; i < 100; ++i) {
            const int rc = T_fgetc(f, buf.data(), capacity);
            EXPECT_EQ(buf[capacity], '#') << "wrote past the capacity";
            out.push_back({rc, std::string(buf.data())});
            if (rc <= 0) break;
        }
        std::fclose(f);
        return out;
    }

    std::string dir_;
    int n_ = 0;
};

TEST_F(LineReaderTest, LineEndRunsBelongToTheLineBeforeThem) {
    const auto r = readAll("A\r\n\r\nB", 64);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].rc, 1);
    EXPECT_EQ(r[0].text, "A\r\n\r\n");
    EXPECT_EQ(r[1].rc, 1);
    EXPECT_EQ(r[1].text, "B");
    EXPECT_EQ(r[2].rc, 0);
    EXPECT_EQ(r[2].text, "");
}

TEST_F(LineReaderTest, LfLinesAndTrailingNewline) {
    const auto r = readAll("1 LIRF\n100 x\n\n\n99\n", 64);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].text, "1 LIRF\n");
    EXPECT_EQ(r[1].text, "100 x\n\n\n");
    EXPECT_EQ(r[2].text, "99\n");
    EXPECT_EQ(r[2].rc, 1);
    EXPECT_EQ(r[3].rc, 0);
}

TEST_F(LineReaderTest, EmptyFileGivesZeroAndAnEmptyBuffer) {
    const auto r = readAll("", 16);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].rc, 0);
    EXPECT_EQ(r[0].text, "");
}

TEST_F(LineReaderTest, OverLongLineIsCutAndTheNextLineIsReadWhole) {
    const std::string longLine(100, 'x');
    const auto r = readAll(longLine + "\r\n" + "next\n" + longLine, 8);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].rc, 1);
    EXPECT_EQ(r[0].text, std::string(7, 'x'));
    EXPECT_EQ(r[1].rc, 1);
    EXPECT_EQ(r[1].text, "next\n");
    EXPECT_EQ(r[2].rc, 1);  // cut last line without a line end
    EXPECT_EQ(r[2].text, std::string(7, 'x'));
    EXPECT_EQ(r[3].rc, 0);
}

TEST_F(LineReaderTest, LineFillingTheBufferExactlyIsNotCut) {
    // 6 characters and the line end fit a capacity of 8 with the terminator.
    const auto r = readAll("abcdef\nabcdefg\nz", 8);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].text, "abcdef\n");
    EXPECT_EQ(r[1].text, "abcdefg");  // its line end did not fit
    EXPECT_EQ(r[2].text, "z");
    EXPECT_EQ(r[3].rc, 0);
}

TEST_F(LineReaderTest, BadArgumentsReadNothing) {
    char buf[4] = "abc";
    EXPECT_LT(T_fgetc(nullptr, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    const std::string path = testsupport::writeFile(dir_, "g.txt", "A\n");
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_LT(T_fgetc(f, buf, 0), 0);
    EXPECT_EQ(T_fgetc(f, buf), 1);  // nothing was consumed by the refused call
    EXPECT_STREQ(buf, "A\n");
    std::fclose(f);
}

TEST_F(LineReaderTest, StreamErrorGivesANegativeResult) {
    const std::string path = testsupport::writeFile(dir_, "w.txt", "data\n");
    FILE* f = std::fopen(path.c_str(), "wb");  // write-only: reading fails
    ASSERT_NE(f, nullptr);
    char buf[16];
    EXPECT_LT(T_fgetc(f, buf), 0);
    EXPECT_STREQ(buf, "");
    std::fclose(f);
}

}  // namespace

}  // namespace file_LineReaderTest
