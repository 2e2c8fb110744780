// Driver: output names.
#include <gtest/gtest.h>

#include "driver/driver.h"

namespace {

struct NameCase {
    const char *source;
    const char *ext;
    const char *output;
};

class OutputNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputNames, AreBuiltFromTheBaseName) {
    const NameCase &c = GetParam();
    // The destination starts with old text, which must not show up in the returned name.
    std::string dest = "left over";
    EXPECT_EQ(make_output_name(dest, c.source, c.ext), c.output);
}

// Only a slash ends the directory part that is dropped; a backslash or colon stays in the name.
// The extension starts at the last dot, so x.y.gex gives x.y.u1, and a dot in a directory name
// does not count. A bare trailing dot is replaced, not doubled.
INSTANTIATE_TEST_SUITE_P(
    Driver, OutputNames,
    ::testing::Values(
        NameCase{"prog.gex", ".u1", "prog.u1"}, NameCase{"src/prog.gex", ".u2", "prog.u2"},
        NameCase{"src\\prog.gex", ".u1", "src\\prog.u1"},
        NameCase{"a:prog.gex", ".u1", "a:prog.u1"}, NameCase{"stdin", ".u1", "stdin.u1"},
        NameCase{"x.y.gex", ".u1", "x.y.u1"}, NameCase{"dir.d/prog", ".u1", "prog.u1"},
        NameCase{"prog.", ".u2", "prog.u2"},
        // A name of any length is used whole.
        NameCase{"/very/long/path/"
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.gex",
                 ".u1",
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.u1"}));

} // namespace
