// The console line editor without a terminal: key sequences decoded, lines edited, the history
// and its file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "io/line_editor.h"

namespace orvel {
namespace {

// Feeds the bytes through a decoder to an editor on a line of its own;
// returns the result of the last key.
EditResult type_into(LineEditor &editor, const History &history, const std::string &bytes) {
    // A new decoder for each call, so a key sequence cannot continue from one call to the next.
    KeyDecoder decoder;
    // This is also the result when no byte completes a key.
    EditResult result = EDIT_CONTINUE;
    // As a signed char, a UTF-8 byte such as 0xc3 would reach the decoder as a negative number.
    for (unsigned char byte : bytes) {
        int key = decode_key(decoder, byte);
        // A pending byte is only part of a sequence and must not reach the editor. KEY_IGNORED is
        // passed on like any other key.
        if (key != KEY_PENDING)
            result = edit_line(editor, history, key);
    }
    return result;
}

// Cursor keys come in two forms, ESC [ and ESC O. A number before ~ selects the key, and a
// modifier after a semicolon makes no difference: 3;5~ is still delete. An unknown sequence such
// as ESC [15~ is swallowed whole, so that its tail is not typed into the line.
TEST(KeyDecoderTest, SequencesTable) {
    struct Row {
        const char *bytes;
        int key; // the key the last byte completes
    } rows[] = {
        {"a",          'a'        },
        {"\x01",       1          },
        {"\x1b[A",     KEY_UP     },
        {"\x1b[B",     KEY_DOWN   },
        {"\x1b[C",     KEY_RIGHT  },
        {"\x1b[D",     KEY_LEFT   },
        {"\x1bOA",     KEY_UP     },
        {"\x1bOD",     KEY_LEFT   },
        {"\x1b[H",     KEY_HOME   },
        {"\x1b[F",     KEY_END    },
        {"\x1bOH",     KEY_HOME   },
        {"\x1bOF",     KEY_END    },
        {"\x1b[1~",    KEY_HOME   },
        {"\x1b[7~",    KEY_HOME   },
        {"\x1b[4~",    KEY_END    },
        {"\x1b[8~",    KEY_END    },
        {"\x1b[3~",    KEY_DELETE },
        {"\x1b[3;5~",  KEY_DELETE },
        {"\x1b[1;5C",  KEY_RIGHT  },
        {"\x1b[15~",   KEY_IGNORED},
        {"\x1b[Z",     KEY_IGNORED},
        {"\x1bx",      KEY_IGNORED},
        {"\x1bOx",     KEY_IGNORED},
        {"\x1b[1\x01", KEY_IGNORED}, // a control byte ends a sequence
    };
    for (const Row &row : rows) {
        KeyDecoder decoder;
        std::string bytes = row.bytes;
        // Comparing i + 1 with the size avoids subtracting from an unsigned size, which would wrap
        // around for an empty string.
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
            EXPECT_EQ(decode_key(decoder, static_cast<unsigned char>(bytes[i])), KEY_PENDING)
                << row.bytes;
        EXPECT_EQ(decode_key(decoder, static_cast<unsigned char>(bytes.back())), row.key)
            << row.bytes;
        // After the last byte the decoder must be back at its start, or the next key would be
        // taken as part of this one.
        EXPECT_FALSE(decoder_waiting(decoder)) << row.bytes;
    }
}

TEST(KeyDecoderTest, LoneEscapeEndsAtTimeoutAndLongParametersStayBounded) {
    KeyDecoder decoder;
    // A 27 can be the Escape key itself or the start of a sequence, so the decoder has to wait.
    EXPECT_EQ(decode_key(decoder, 27), KEY_PENDING);
    EXPECT_TRUE(decoder_waiting(decoder));
    // The timeout settles it as a lone Escape, which does nothing.
    EXPECT_EQ(decode_timeout(decoder), KEY_IGNORED);
    // If the escape were still pending, this byte would complete ESC a and be ignored.
    EXPECT_EQ(decode_key(decoder, 'a'), 'a');

    decode_key(decoder, 27);
    decode_key(decoder, '[');
    // Digits without a final byte could go on forever, so the stored parameters need a limit.
    for (int i = 0; i < 10000; ++i)
        EXPECT_EQ(decode_key(decoder, '1'), KEY_PENDING);
    EXPECT_LE(decoder.params.size(), 16u);
    // The surplus digits are dropped but the sequence is still followed to its end, and A keeps
    // its meaning.
    EXPECT_EQ(decode_key(decoder, 'A'), KEY_UP);
}

TEST(LineEditorTest, EditingTable) {
    struct Row {
        // Some literals are split because a hex escape takes in every hex digit after it: "\x01a"
        // would be the single byte 0x1a.
        const char *keys;
        const char *text;
        std::size_t cursor;
        // The result of the last key in the row only.
        EditResult result;
    } rows[] = {
        {"abc",                           "abc",        3, EDIT_CONTINUE},
        {"abc\r",                         "abc",        3, EDIT_SUBMIT  },
        {"abc\n",                         "abc",        3, EDIT_SUBMIT  },
        {"abc\x7f",                       "ab",         2, EDIT_CONTINUE},
        {"abc\b",                         "ab",         2, EDIT_CONTINUE},
        {"\x7f",                          "",           0, EDIT_CONTINUE},
        {"abc\x1b[D\x1b[DX",              "aXbc",       2, EDIT_CONTINUE},
        {"abc\x02\x02\x06X",              "abXc",       3, EDIT_CONTINUE},
        {"abc\x1b[C",                     "abc",        3, EDIT_CONTINUE},
        {"abc\x1b[D\x1b[D\x1b[D\x1b[D",   "abc",        0, EDIT_CONTINUE},
        {"bc\x01"
         "a\x05"
         "d",                    "abcd",       4, EDIT_CONTINUE},
        {"bc\x1b[Ha\x1b[Fd",              "abcd",       4, EDIT_CONTINUE},
        {"abc\x01\x1b[3~",                "bc",         0, EDIT_CONTINUE},
        {"abc\x1b[3~",                    "abc",        3, EDIT_CONTINUE},
        {"abc\x01\x04",                   "bc",         0, EDIT_CONTINUE},
        {"\x04",                          "",           0, EDIT_END     },
        {"abc\x07",                       "abc",        3, EDIT_ABORT   },
        {"abc def\x1b[D\x1b[D\x1b[D\x0b", "abc ",       4, EDIT_CONTINUE},
        {"abc def\x1b[D\x1b[D\x1b[D\x15", "def",        0, EDIT_CONTINUE},
        {"(+ 10 wrong\x17",               "(+ 10 ",     6, EDIT_CONTINUE},
        {"ab  \x17",                      "",           0, EDIT_CONTINUE},
        {"a\tb\x17",                      "a\t",        2, EDIT_CONTINUE},
        {"ab cd\x17\x19\x19",             "ab cdcd",    7, EDIT_CONTINUE},
        {"abc\x03",                       "",           0, EDIT_CONTINUE},
        {"\x03\x03x",                     "x",          1, EDIT_CONTINUE},
        {"a\x1a\x1c\x1f\x0c"
         "b",                    "ab",         2, EDIT_CONTINUE}, // other control keys do nothing
        {"\xc3\xa9t\x1b[D\x1b[D"
         "x",                    "x\xc3\xa9t", 1, EDIT_CONTINUE}, // a UTF-8 character moves as one
        {"\xc3\xa9\x7f",                  "",           0, EDIT_CONTINUE},
        {"a\xc3\xa9\x01\x1b[C\x1b[3~",    "a",          1, EDIT_CONTINUE},
 // History: "first", then "second" (the newest).
        {"\x1b[A",                        "second",     6, EDIT_CONTINUE},
        {"\x1b[A\x1b[A",                  "first",      5, EDIT_CONTINUE},
        {"\x1b[A\x1b[A\x1b[A",            "first",      5, EDIT_CONTINUE},
        {"\x10\x10\x0e",                  "second",     6, EDIT_CONTINUE},
        {"new\x1b[A\x1b[B",               "new",        3, EDIT_CONTINUE},
        {"new\x1b[B",                     "new",        3, EDIT_CONTINUE},
        {"new\x1b[A\x03\x1b[B",           "",           0, EDIT_CONTINUE},
        {"\x1b[A!\r",                     "second!",    7, EDIT_SUBMIT  },
    };
    History history;
    // The newest entry is at the back, so the first Up recalls second. Going past the oldest one
    // stays on first.
    history.entries = {"first", "second"};
    for (const Row &row : rows) {
        // A new editor for each row, so that removed text kept for \x19 and an unfinished line set
        // aside by Up do not reach the next row.
        LineEditor editor;
        start_line(editor, history);
        // type_into takes the history as const, so a submitted line such as second! is not added
        // to it here.
        EXPECT_EQ(type_into(editor, history, row.keys), row.result) << row.keys;
        EXPECT_EQ(editor.text, row.text) << row.keys;
        EXPECT_EQ(editor.cursor, row.cursor) << row.keys;
    }
    EXPECT_EQ(history.entries,
              (std::vector<std::string>{"first", "second"})); // recalled, not changed
}

TEST(LineEditorTest, TextColumnsCountCharacters) {
    EXPECT_EQ(text_columns("abc", 0, 3), 3u);
    // The range is given in bytes: these are 4 bytes but 3 characters, because the é takes two.
    // The b has its own literal, since it would otherwise be read as part of the escape.
    EXPECT_EQ(text_columns("a\xc3\xa9"
                           "b",
                           0, 4),
              3u);
    EXPECT_EQ(text_columns("a\xc3\xa9"
                           "b",
                           1, 3),
              1u);
    // An end past the text is cut to its length.
    EXPECT_EQ(text_columns("ab", 0, 10), 2u);
}

// A variable that is set wins over the home directory even when it is empty, and then there is no
// history file. The slash is added only when home does not end in one, and an empty or missing
// home gives no path.
TEST(HistoryTest, PathTable) {
    struct Row {
        const char *variable;
        const char *home;
        const char *path;
    } rows[] = {
        {nullptr,  "/home/u",  "/home/u/.orvel_history"},
        {nullptr,  "/home/u/", "/home/u/.orvel_history"},
        {nullptr,  "",         ""                      },
        {nullptr,  nullptr,    ""                      },
        {"/tmp/h", "/home/u",  "/tmp/h"                },
        {"",       "/home/u",  ""                      },
        {"rel/h",  nullptr,    "rel/h"                 },
    };
    // A null char pointer must not be streamed, so the message prints (unset) in its place.
    for (const Row &row : rows)
        EXPECT_EQ(history_path(row.variable, row.home), row.path)
            << (row.variable ? row.variable : "(unset)") << " "
            << (row.home ? row.home : "(unset)");
}

class HistoryFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvel-history-XXXXXX";
        // mkdtemp writes the final name into pattern. If it fails, the fatal check leaves SetUp
        // before the unfinished name is used, and the test body is not run.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        // Only the path is set. The file does not exist until a test writes it or adds a line.
        history.path = directory + "/history";
    }
    void TearDown() override { std::filesystem::remove_all(directory); }
    void write_file(const std::string &text) {
        std::ofstream(history.path, std::ios::binary) << text;
    }
    std::string file_text() {
        std::ifstream in(history.path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Kept apart from history.path, which some tests change or clear, so that TearDown still
    // removes the right directory.
    std::string directory;
    History history;
};

// The file is read while the history is still in use, with no call to save or close it, so each
// added line must already have been written.
TEST_F(HistoryFileTest, AddingAppendsAtOnceWithOwnerOnlyAccess) {
    load_history(history); // no file yet
    EXPECT_TRUE(history.entries.empty());
    add_history(history, "(+ 1 2)");
    add_history(history, "(+ 1 2)"); // a repeat of the newest
    add_history(history, "  \t ");   // blank
    add_history(history, "");
    add_history(history, "(car 'x)");
    EXPECT_EQ(file_text(), "(+ 1 2)\n(car 'x)\n");
    EXPECT_EQ(history.entries, (std::vector<std::string>{"(+ 1 2)", "(car 'x)"}));
    struct stat status {};
    ASSERT_EQ(stat(history.path.c_str(), &status), 0);
    // The mask leaves only the permission bits. A file created with the common mode 0666 and a
    // umask of 022 would show 0644 here.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(HistoryFileTest, LoadingKeepsUsableLines) {
    // One character over the limit, the shortest line that is too long.
    std::string long_line(HISTORY_LINE_LIMIT + 1, 'x');
    // Empty and blank lines are dropped, and so is a line with a control byte, though a tab is
    // allowed. Unusable lines are left out one by one, so three is still loaded after them.
    write_file("one\n\n   \ntwo\twith tab\nbad\x01"
               "byte\n" +
               long_line + "\nthree\n");
    load_history(history);
    EXPECT_EQ(history.entries, (std::vector<std::string>{"one", "two\twith tab", "three"}));
}

TEST_F(HistoryFileTest, UnterminatedLastLineIsKeptAndEnded) {
    write_file("one\ntwo");
    load_history(history);
    EXPECT_EQ(history.entries, (std::vector<std::string>{"one", "two"}));
    // The old last line has no line feed, so one must be written before the new entry. Otherwise
    // the file would hold twothree.
    add_history(history, "three");
    EXPECT_EQ(file_text(), "one\ntwo\nthree\n");
}

TEST_F(HistoryFileTest, LongFileIsCutToTheLimit) {
    std::string text;
    // The lines are numbered from 0 to twice the limit, and the newest ones are kept. With a limit
    // of 3 there would be 7 lines, 0 to 6, of which 4, 5 and 6 stay, so the first one kept is the
    // limit plus 1.
    for (std::size_t i = 0; i < 2 * HISTORY_LIMIT + 1; ++i)
        text += "line " + std::to_string(i) + "\n";
    write_file(text);
    load_history(history);
    ASSERT_EQ(history.entries.size(), HISTORY_LIMIT);
    EXPECT_EQ(history.entries.front(), "line " + std::to_string(HISTORY_LIMIT + 1));
    EXPECT_EQ(history.entries.back(), "line " + std::to_string(2 * HISTORY_LIMIT));
    // Loading into a second history checks that the file was shortened too and not just the
    // entries in memory.
    History again;
    again.path = history.path;
    load_history(again);
    EXPECT_EQ(again.entries, history.entries);
    std::string rewritten = file_text();
    EXPECT_EQ(std::count(rewritten.begin(), rewritten.end(), '\n'),
              static_cast<long>(HISTORY_LIMIT));
    // No file with this suffix may remain beside the history after it was rewritten.
    EXPECT_FALSE(std::filesystem::exists(history.path + ".new"));

    for (std::size_t i = 0; i < 5; ++i)
        add_history(history, "more " + std::to_string(i));
    // At the limit each new line pushes out the oldest one, so the size does not grow.
    EXPECT_EQ(history.entries.size(), HISTORY_LIMIT);
    EXPECT_EQ(history.entries.back(), "more 4");
}

TEST_F(HistoryFileTest, OnlyARegularFileIsRead) {
    history.path = directory; // a directory
    load_history(history);
    EXPECT_TRUE(history.entries.empty());
    std::string fifo = directory + "/fifo";
    // Opening a FIFO normally waits for a process at the other end. There is none here, so a
    // blocking open would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    history.path = fifo; // no writer: opening must not block
    load_history(history);
    add_history(history, "x"); // no reader: the line is kept in memory only
    // The failed write must not lose the line, and loading the FIFO must not have added anything
    // before it.
    EXPECT_EQ(history.entries, (std::vector<std::string>{"x"}));
}

TEST_F(HistoryFileTest, NoPathKeepsLinesInMemoryOnly) {
    history.path.clear();
    add_history(history, "(+ 1 2)");
    EXPECT_EQ(history.entries, (std::vector<std::string>{"(+ 1 2)"}));
    // Without a path no file may be created in the directory.
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

} // namespace
} // namespace orvel
