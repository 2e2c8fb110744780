// Refused requests to the system allocator: the table area at the first source and a link name,
// each a fatal end of the run with its own message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "allocation_failure.h"
#include "driver/driver.h"

namespace {

// A scratch directory under the test's working directory with the source
// x.gex.  The death tests run in a fresh process (the table area is
// obtained once per process), which makes the same directory again.
class AllocationFailure : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        scratch = std::string("alloc_failure_") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        remove_scratch();
        ASSERT_EQ(mkdir(scratch.c_str(), 0777), 0);
        std::ofstream(scratch + "/x.gex") << "link a, \"b c\"\nprocedure main()\nend\n";
    }
    void TearDown() override { remove_scratch(); }
    void remove_scratch() {
        std::string command = "rm -rf " + scratch;
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << command;
    }
    // Translates x.gex in the scratch directory with requests refused from
    // the n-th on; ends the process with the translator's status.
    [[noreturn]] void translate_failing_from(long n) {
        if (chdir(scratch.c_str()) != 0)
            std::exit(99);
        char program[] = "gtran";
        char source[] = "x";
        char *argv[] = {program, source, nullptr};
        fail_allocations_from(n);
        std::exit(run_translator(2, argv));
    }
    off_t size_of(const char *name) {
        struct stat info;
        return stat((scratch + "/" + name).c_str(), &info) == 0 ? info.st_size : -1;
    }
    std::string scratch;
};

// The table area cannot be had: the message, status 1, no summary; the
// first source's output files were created and stay empty.
TEST_F(AllocationFailure, TableAreaRefused) {
    EXPECT_EXIT(translate_failing_from(1), ::testing::ExitedWithCode(1),
                "^x.gex:\nCan't get enough memory\n$");
    EXPECT_EQ(size_of("x.u1"), 0);
    EXPECT_EQ(size_of("x.u2"), 0);
}

// The table area is granted, the first link name is refused: a fatal error
// at the line read last, status 1, no summary.
TEST_F(AllocationFailure, LinkNameRefused) {
    EXPECT_EXIT(translate_failing_from(2), ::testing::ExitedWithCode(1),
                "^x.gex:\nx.gex, line 1: not enough memory for file list\n$");
}

} // namespace
