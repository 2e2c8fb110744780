// Tests of file loading: results, printing, long paths and errors inside a file.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "interp_fixture.h"

namespace orvel {
namespace {

class LoadTest : public InterpTest {
  protected:
    void SetUp() override {
        InterpTest::SetUp();
        char pattern[] = "/tmp/olXXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override {
        std::string command = "rm -rf " + dir;
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << command;
        InterpTest::TearDown();
    }
    // Writes name.lsp in the scratch directory; returns the name to load.
    std::string source(const std::string &name, const std::string &text) {
        std::ofstream(dir + "/" + name + ".lsp") << text;
        return dir + "/" + name;
    }
    std::string dir;
};

TEST_F(LoadTest, ResultsAndAnnouncements) {
    std::string ok = source("ok", "(setq a 1)\n'two\n");
    std::string bad = source("bad", "(setq b 1)\n(quote)\n(setq b 2)\n");
    std::string empty = source("empty", "; only a comment");
    bool result = false;
    EXPECT_EQ(report_of([&] { result = load_file(ok.c_str(), false, true); }),
              "no error: 1\ntwo\n");
    EXPECT_TRUE(result);
    EXPECT_EQ(report_of([&] { result = load_file(ok.c_str(), true, false); }),
              "no error: ; loading \"" + ok + ".lsp\"\n");
    EXPECT_TRUE(result);
    EXPECT_EQ(report_of([&] { result = load_file(empty.c_str(), false, false); }), "no error: ");
    EXPECT_TRUE(result);
    // The error is reported by the load's own context; the rest is skipped.
    EXPECT_EQ(report_of([&] { result = load_file(bad.c_str(), false, false); }),
              "no error: error: too few arguments - (quote)\n");
    EXPECT_FALSE(result);
    EXPECT_EQ(eval_text("b"), "1");
    EXPECT_EQ(report_of([&] { result = load_file((dir + "/absent").c_str(), false, false); }),
              "no error: ");
    EXPECT_FALSE(result);
    EXPECT_EQ(context_top, nullptr);
}

TEST_F(LoadTest, PathsOfAnyLengthLoad) {
    // dir is 13 characters; with "/", the name and ".lsp" the first two paths
    // are 49 and 50 characters, the last one over 600 (nested directories, as
    // no single file name may be that long).
    std::string fits = source(std::string(31, 'f'), "'loaded");
    std::string one_more = source(std::string(32, 'g'), "(setq one-more t)");
    std::string nested;
    for (int i = 0; i < 6; i++) {
        nested += "/" + std::string(100, static_cast<char>('a' + i));
        ASSERT_EQ(mkdir((dir + nested).c_str(), 0700), 0);
    }
    std::string deep = source(nested.substr(1) + "/deep", "(setq deep 'yes)");
    ASSERT_EQ(fits.size() + 4, 49u);
    ASSERT_EQ(one_more.size() + 4, 50u);
    ASSERT_GT(deep.size(), 600u);
    for (const std::string &name : {fits, one_more, deep}) {
        bool result = false;
        EXPECT_EQ(report_of([&] { result = load_file(name.c_str(), true, false); }),
                  "no error: ; loading \"" + name + ".lsp\"\n");
        EXPECT_TRUE(result) << name;
    }
    EXPECT_EQ(eval_text("(list one-more deep)"), "(t yes)");
    // The load built-in goes the same way (a string literal holds at most
    // 100 characters, so the name is the 50-character one).
    EXPECT_EQ(eval_text("(setq one-more nil)"), "nil");
    EXPECT_EQ(eval_text("(load \"" + one_more + "\" nil)"), "t");
    EXPECT_EQ(eval_text("one-more"), "t");
}

} // namespace
} // namespace orvel
