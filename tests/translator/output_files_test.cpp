// Output files: a replaced file ends with exactly the bytes written, however
// the run ends, as if it had been emptied when it was opened.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/driver.h"
#include "driver/output_files.h"

namespace {

namespace fs = std::filesystem;

class OutputFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/gtran-outputs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const char *name) const { return (dir / name).string(); }

    static void write_file(const std::string &name, const std::string &text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string read_file(const std::string &name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Opens name as an output, writes text through it and finishes it.
    static bool replace(const std::string &name, const std::string &text, FILE *source = nullptr) {
        FILE *stream = open_output(name.c_str(), source, buffer, sizeof buffer);
        if (stream == nullptr)
            return false;
        std::fputs(text.c_str(), stream);
        return finish_output(stream);
    }

    fs::path dir;
    static char buffer[64];
};

char OutputFiles::buffer[64];

struct ReplaceCase {
    const char *label;
    bool exists;
    std::string old_text;
    std::string new_text;
};

class ReplacedOutputs : public OutputFiles, public ::testing::WithParamInterface<ReplaceCase> {};

// The buffer is smaller than the longer texts, so they reach the file in
// several writes before the cut.
TEST_P(ReplacedOutputs, HoldExactlyTheNewBytes) {
    const ReplaceCase &c = GetParam();
    std::string name = path("out.u1");
    if (c.exists)
        write_file(name, c.old_text);
    ASSERT_TRUE(replace(name, c.new_text));
    EXPECT_EQ(read_file(name), c.new_text);
}

INSTANTIATE_TEST_SUITE_P(
    Driver, ReplacedOutputs,
    ::testing::Values(ReplaceCase{"absent", false, "", "proc main\n\tend\n"},
                      ReplaceCase{"empty", true, "", "proc main\n\tend\n"},
                      ReplaceCase{"longer", true, std::string(300, 'x'), "proc main\n\tend\n"},
                      ReplaceCase{"shorter", true, "old", std::string(200, 'n')},
                      ReplaceCase{"same_length", true, "abcdef", "ghijkl"},
                      ReplaceCase{"nothing_written", true, "old contents", ""}),
    [](const auto &info) { return std::string(info.param.label); });

// A fatal error ends the run through exit while an output is half written.
TEST_F(OutputFiles, AreCutAtExit) {
    std::string name = path("fatal.u1");
    write_file(name, std::string(500, 'x'));
    EXPECT_EXIT(
        {
            FILE *stream = open_output(name.c_str(), nullptr, buffer, sizeof buffer);
            std::fputs("written before the end", stream);
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file(name), "written before the end");
}

// An interrupt ends the program as before, with the outputs holding what
// had reached them: here what was flushed, not what was still buffered.
TEST_F(OutputFiles, AreCutWhenASignalEndsTheRun) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        std::string name = path("interrupted.u1");
        write_file(name, std::string(500, 'x'));
        EXPECT_EXIT(
            {
                FILE *stream = open_output(name.c_str(), nullptr, buffer, sizeof buffer);
                std::fputs("flushed", stream);
                std::fflush(stream);
                std::fputs(" still buffered", stream);
                std::raise(signal_number);
                std::exit(0);
            },
            ::testing::KilledBySignal(signal_number), "")
            << signal_number;
        EXPECT_EQ(read_file(name), "flushed") << signal_number;
    }
}

// An output that is the source itself is emptied when opened, as before:
// what the source still has to give is then nothing.
TEST_F(OutputFiles, ThatAreTheSourceAreEmptiedAtOnce) {
    std::string name = path("self.u1");
    write_file(name, "source text");
    FILE *source = std::fopen(name.c_str(), "r");
    ASSERT_NE(source, nullptr);
    FILE *stream = open_output(name.c_str(), source, buffer, sizeof buffer);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::getc(source), EOF);
    std::fputs("new", stream);
    EXPECT_TRUE(finish_output(stream));
    std::fclose(source);
    EXPECT_EQ(read_file(name), "new");
}

// Two outputs that are one file (linked names) both write it from its start,
// and neither cuts it: what the second wrote beyond the first's end stays.
TEST_F(OutputFiles, ThatShareOneFileAreNotCut) {
    std::string first = path("linked.u1");
    std::string second = path("linked.u2");
    write_file(first, std::string(100, 'x'));
    ASSERT_EQ(link(first.c_str(), second.c_str()), 0);
    FILE *u1 = open_output(first.c_str(), nullptr, buffer, sizeof buffer);
    static char other_buffer[64];
    FILE *u2 = open_output(second.c_str(), nullptr, other_buffer, sizeof other_buffer);
    ASSERT_NE(u1, nullptr);
    ASSERT_NE(u2, nullptr);
    const std::string procedures = "procedures";
    const std::string globals = "globals, the longer text";
    std::fputs(globals.c_str(), u2);
    std::fflush(u2);
    std::fputs(procedures.c_str(), u1);
    EXPECT_TRUE(finish_output(u1));
    EXPECT_TRUE(finish_output(u2));
    std::string expected = globals;
    expected.replace(0, procedures.size(), procedures);
    EXPECT_EQ(read_file(first), expected);
}

// Translates fat.gex in dir with room for ten globals: the eleventh
// procedure's name is a fatal error after ten procedures were written.
[[noreturn]] void translate_until_fatal(const fs::path &dir) {
    if (chdir(dir.c_str()) != 0)
        std::exit(3);
    char program[] = "gtran";
    char silent[] = "-s";
    char globals[] = "-Sg10";
    char name[] = "fat.gex";
    char *argv[] = {program, silent, globals, name, nullptr};
    std::exit(run_translator(4, argv));
}

// The outputs of a run that a fatal error ends are the same over old,
// longer files as in a fresh directory.
TEST_F(OutputFiles, OfARunEndedByAFatalErrorMatchAFreshRun) {
    std::string source;
    for (int i = 0; i < 30; i++)
        source += "procedure p" + std::to_string(i) + "(); write(" + std::to_string(i) + "); end\n";
    fs::create_directory(dir / "fresh");
    fs::create_directory(dir / "old");
    write_file(path("fresh/fat.gex"), source);
    write_file(path("old/fat.gex"), source);
    write_file(path("old/fat.u1"), std::string(20000, 'x'));
    write_file(path("old/fat.u2"), std::string(20000, 'y'));
    for (const char *run : {"fresh", "old"})
        EXPECT_EXIT(translate_until_fatal(dir / run), ::testing::ExitedWithCode(1),
                    "out of global symbol table space")
            << run;
    std::string procedures = read_file(path("fresh/fat.u1"));
    EXPECT_NE(procedures.find("proc p9\n"), std::string::npos);
    EXPECT_EQ(read_file(path("old/fat.u1")), procedures);
    EXPECT_EQ(read_file(path("old/fat.u2")), read_file(path("fresh/fat.u2")));
}

TEST_F(OutputFiles, ThatAreNotRegularFilesAreWrittenAsBefore) {
    EXPECT_TRUE(replace("/dev/null", "discarded"));
}

TEST_F(OutputFiles, ThatCannotBeOpenedAreRefused) {
    EXPECT_FALSE(replace(path("missing-dir/out.u1"), "text"));
}

} // namespace
