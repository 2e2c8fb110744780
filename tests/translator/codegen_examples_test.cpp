// The example programs of examples/gtran translate without a message, and each
// gives a procedure file with its main procedure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"

namespace {

namespace fs = std::filesystem;

const fs::path examples_dir = fs::path(__FILE__).parent_path() / "../../examples/gtran";

// Translates one source silently inside dir and ends the process with the
// translator's exit status.
[[noreturn]] void translate_in(const char* dir, std::string name) {
    if (chdir(dir) != 0) std::exit(3);
    char program[] = "gtran";
    char silent[] = "-s";
    char* argv[] = {program, silent, name.data(), nullptr};
    std::exit(run_translator(3, argv));
}

TEST(Examples, TranslateWithoutMessages) {
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(examples_dir))
        if (entry.path().extension() == ".gex") sources.push_back(fs::canonical(entry.path()));
    ASSERT_GE(sources.size(), 4u);

    char scratch[] = "/tmp/gtran-examples-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    for (const fs::path& source : sources) {
        // In a child process: the translator's counters and tables are run-wide.
        EXPECT_EXIT(translate_in(scratch, source.string()), testing::ExitedWithCode(0), "^$")
            << source;
        std::ifstream u1(fs::path(scratch) / (source.stem().string() + ".u1"));
        std::stringstream text;
        text << u1.rdbuf();
        EXPECT_NE(text.str().find("proc main\n"), std::string::npos) << source;
    }
    fs::remove_all(scratch);
}

}  // namespace
