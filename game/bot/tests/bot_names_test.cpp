// How bot_names.txt becomes the bot-name list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/bot/bot_names.h"

namespace {

// Plain strings let whole lists be compared with one EXPECT_EQ, which prints both on failure.
std::vector<std::string> Texts(const std::vector<BotName>& names) {
    std::vector<std::string> out;
    for (const BotName& n : names) out.emplace_back(n.szName);
    return out;
}

// The expected list holds every entry, including the empty last one that a text ending in a line
// end produces.
struct NameFileCase {
    const char* label;
    std::string content;
    std::vector<std::string> expected;
    bool cut = false;   // entries were left out
};

std::string Repeated(const std::string& piece, size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// An entry ends at a line end or once it holds 99 characters, and whatever follows the last break
// is an entry too, even if empty. A full piece doesn't swallow the line end after it: 99
// characters and a line end give the piece, an empty entry for that line end, and an empty rest.
std::vector<NameFileCase> NameFileCases() {
    const std::string s99(99, 'a'), s100 = s99 + "b", s198 = s99 + std::string(99, 'c');
    const std::vector<std::string> tenThousandAnns(kMaxBotNames, "Ann"), tenThousandEmpty(kMaxBotNames, "");
    // The limit met exactly: 9999 lines of "Ann" plus the empty rest make 10000 entries, so
    // nothing is cut.
    std::vector<std::string> justTenThousand(kMaxBotNames - 1, "Ann");
    justTenThousand.push_back("");
    return {
        {"two names, each with a line end", "Alpha\nBeta\n", {"Alpha", "Beta", ""}},
        {"CR LF between, no line end after", "Alpha\r\nBeta", {"Alpha", "Beta"}},
        {"empty file", "", {""}},
        {"99 characters", s99, {s99, ""}},
        {"99 characters and a line end", s99 + "\n", {s99, "", ""}},
        {"100 characters", s100, {s99, "b"}},
        {"198 characters", s198, {s99, std::string(99, 'c'), ""}},
        {"empty line between names", "Ann\n\nBea", {"Ann", "", "Bea"}},
        {"blanks and tabs stay", "  Ann \n\tBea", {"  Ann ", "\tBea"}},
        {"a lone carriage return stays", "A\rB\r\n", {"A\rB", ""}},
        {"CR LF after a full piece", s99 + "\r\nX", {s99, "", "X"}},
        {"exactly 10000 entries, the last one empty", Repeated("Ann\n", kMaxBotNames - 1), justTenThousand},
        {"10001 names", Repeated("Ann\n", kMaxBotNames + 1), tenThousandAnns, true},
        {"10 MB of empty lines", std::string(10 << 20, '\n'), tenThousandEmpty, true},
        {"one line of 2 MB", std::string(2 << 20, 'a'), std::vector<std::string>(kMaxBotNames, s99), true},
    };
}

TEST(BotNames, SplitTable) {
    for (const NameFileCase& c : NameFileCases()) {
        // Starting from the opposite of the expected value makes the check fail if the call leaves
        // the flag unwritten.
        bool cut = !c.cut;
        EXPECT_EQ(Texts(SplitBotNames(c.content, &cut)), c.expected) << c.label;
        EXPECT_EQ(cut, c.cut) << c.label;
    }
}

class NameFileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep the folders of tests running in parallel apart.
        folder_ = std::filesystem::temp_directory_path() /
                  ("trevik_names_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string Write(const std::string& name, const std::string& content) {
        const std::string path = (folder_ / name).string();
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the path is returned. Binary mode keeps CR LF as given, and opening truncates, so
        // one name can serve case after case.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::filesystem::path folder_;
};

TEST_F(NameFileFixture, ReadsFilesAsTheSplitDoes) {
    for (const NameFileCase& c : NameFileCases()) {
        std::vector<BotName> names;
        bool cut = !c.cut;
        // The cases are those of the in-memory split, so file reading and splitting can't drift
        // apart unnoticed.
        ASSERT_TRUE(ReadBotNameFile(Write("names.txt", c.content).c_str(), names, &cut)) << c.label;
        EXPECT_EQ(Texts(names), c.expected) << c.label;
        EXPECT_EQ(cut, c.cut) << c.label;
    }
}

// What is not a regular file is refused at once: a FIFO would wait for a writer for ever, a
// link to /dev/zero would be read until the memory runs out. A link to a file is read.
TEST_F(NameFileFixture, MissingFileOrFolderLeavesTheListAlone) {
    const std::filesystem::path fifo = folder_ / "fifo", zero = folder_ / "zero", linked = folder_ / "linked";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", zero);
    std::filesystem::create_symlink(Write("names.txt", "Ann\nBea"), linked);
    const struct {
        std::filesystem::path path;
        bool reads;
    } cases[] = {
        {folder_ / "absent.txt", false}, {folder_, false}, {fifo, false}, {zero, false}, {linked, true},
    };
    for (const auto& c : cases) {
        // The list starts with one known entry, which tells the outcomes apart: a refused path
        // must leave "Keep" standing, while a successful read must replace it rather than append
        // to it.
        std::vector<BotName> names = SplitBotNames("Keep");
        EXPECT_EQ(ReadBotNameFile(c.path.c_str(), names), c.reads) << c.path;
        const std::vector<std::string> expected =
            c.reads ? std::vector<std::string>{"Ann", "Bea"} : std::vector<std::string>{"Keep"};
        EXPECT_EQ(Texts(names), expected) << c.path;
    }
}

// A scripted generator: hands out the given draws in order and counts them.
std::vector<int> g_draws;
// Counts draws without wrapping, so a test can check how many were taken; only the index into the
// script wraps. Reset it to 0 before each shuffle.
size_t g_next;
int Scripted() { return g_draws[g_next++ % g_draws.size()]; }

TEST(BotNames, ShuffleDoesNSwapsOfTwoDraws) {
    std::vector<BotName> names = SplitBotNames("A\nB\nC\nD");
    // From A B C D, swapping 0 and 1 gives B A C D. The draw 7 becomes 3, and swapping 3 with 2
    // gives B A D C. The last two pairs swap a place with itself but still use up their draws.
    g_draws = {0, 1, 7, 2, 3, 3, 4, 0};   // swaps (0,1) (3,2) (3,3) (0,0), taken mod 4
    g_next = 0;
    ShuffleBotNames(names, Scripted);
    EXPECT_EQ(g_next, 8u);
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"B", "A", "D", "C"}));

    // A single name still costs two draws; both become 0 modulo 1, so it swaps with itself.
    std::vector<BotName> one = SplitBotNames("Solo");
    g_next = 0;
    ShuffleBotNames(one, Scripted);
    EXPECT_EQ(g_next, 2u);
    EXPECT_EQ(Texts(one), std::vector<std::string>{"Solo"});

    // An empty list must take no draw, as there is no size to reduce one by.
    std::vector<BotName> none;
    g_next = 0;
    ShuffleBotNames(none, Scripted);
    EXPECT_EQ(g_next, 0u);
}

}  // namespace
