// Output writers and operator tables: the line formats of both files, line
// records, constants in octal bytes, the global file, and binop/unopa/unopb.
#include "codegen_fixture.h"

#include <climits>
#include <cstring>
#include <string>

#include "codegen/put.h"

namespace {

using Writers = CodegenTest;

// An instruction line starts with a tab, puts a tab before its operand and ends with a newline. A
// label definition is the exception: "lab L7" starts in the first column with a space before the
// label. Label 0 is printed like any other, and integers keep their sign.
TEST_F(Writers, InstructionLineFormats) {
    out_op(INSTR_ASGN);
    out_op_label(INSTR_MARK, 0);
    out_op_label(INSTR_GOTO, 12);
    out_op_int(INSTR_UNMARK, 3);
    out_op_int(INSTR_INT, -5);
    out_op_text(INSTR_FIELD, "name");
    out_label(7);
    EXPECT_EQ(u1(),
              "\tasgn\n\tmark\tL0\n\tgoto\tL12\n\tunmark\t3\n\tint\t-5\n\tfield\tname\nlab L7\n");
}

TEST_F(Writers, LineRecords) {
    // out_line compares its argument with last_line, so setting 4 here makes the first call below
    // a repeat.
    last_line = 4;
    out_line(4);  // unchanged: nothing
    out_line(5);  // written
    out_line(5);  // unchanged
    out_line(0);  // remembered but never written
    out_line(5);  // so this one is forced
    out_line(-2); // lines below 1 are not written
    out_line(-2);
    EXPECT_EQ(u1(), "\tline\t5\n\tline\t5\n");
    // A line number that is not written is still stored. That is how the 0 above made the
    // following 5 count as a change.
    EXPECT_EQ(last_line, -2);
}

// Locals are numbered from 0 in the order they were entered. The flag word is padded to six octal
// digits, so a local without flags still gets 000000 rather than an empty field.
TEST_F(Writers, LocalsWithTheirFlags) {
    enter_local(text("a"), SYM_PARAM);
    enter_local(text("b"), SYM_LOCAL);
    enter_local(text("c"), 0);
    enter_local(text("s"), SYM_STATIC);
    write_locals();
    EXPECT_EQ(u1(), "\tlocal\t0,001000,a\n\tlocal\t1,000020,b\n\tlocal\t2,000000,c\n"
                    "\tlocal\t3,000040,s\n");
}

TEST_F(Writers, ConstantsAsTextOrOctalBytes) {
    enter_constant(text("10"), LIT_INT, 0);
    enter_constant(text("2.5e3"), LIT_REAL, 0);
    // The size passed in is one more than the count written, as it includes the closing zero byte:
    // "ab" is entered with 3 and comes out as 2,141,142. The empty string below has size 1 and
    // gives a count of 0 with no bytes after it. Numbers are written as their source text instead.
    enter_constant(text("ab"), LIT_STRING, 3);
    enter_constant(text(""), LIT_STRING, 1);
    // The zero byte inside the set must appear as 000 with the b after it, so the writer has to go
    // by the stored size and not stop at the first zero.
    enter_constant(text("a\0b", 4), LIT_CSET, 4);
    // A byte above 127 must come out as the three digits 377, with no sign extension where char is
    // signed, and the newline as 012 so that it cannot break the line.
    enter_constant(text("\377\n", 3), LIT_STRING, 3);
    write_constants();
    EXPECT_EQ(u1(),
              "\tcon\t0,002000,10\n\tcon\t1,004000,2.5e3\n\tcon\t2,010000,2,141,142\n"
              "\tcon\t3,010000,0\n\tcon\t4,020000,3,141,000,142\n\tcon\t5,010000,2,377,012\n");
}

// A long string constant is written whole, however many bytes it has.
TEST_F(Writers, LongStringConstant) {
    std::string s(1000, 'z');
    enter_constant(text(s.c_str()), LIT_STRING, 1001);
    write_constants();
    std::string expected = "\tcon\t0,010000,1000";
    // 'z' is 122, which is 172 in octal, so the line holds the count 1000 followed by a thousand
    // copies of ",172".
    for (int i = 0; i < 1000; ++i)
        expected += ",172";
    EXPECT_EQ(u1(), expected + "\n");
}

// ---- global file ----

TEST_F(Writers, RecordBlock) {
    // write_record takes the fields from the local table, so they have to be entered before the
    // call. Their number goes in the heading and their flags are left out: only index and name are
    // written.
    enter_local(text("f"), SYM_PARAM);
    enter_local(text("g"), SYM_PARAM);
    write_record(text("r"));
    EXPECT_EQ(u2(), "record\tr,2\n\t0,f\n\t1,g\n");
}

// With nothing entered, the impl line and the global count are still written, while the trace and
// link lines are absent.
TEST_F(Writers, EmptySourceGivesTwoLines) {
    write_globals();
    EXPECT_EQ(u2(), "impl\tlocal\nglobal\t0\n");
}

TEST_F(Writers, ClosingSectionInOrder) {
    trace_flag = 1;
    // Zero selects "impl error" in place of the "impl local" that the test above gets without
    // setting this variable.
    implicit_scope = 0;
    add_link_name("a");
    add_link_name("b");
    // Flags are or-ed into one octal word: a global procedure gives 000005 and a global record
    // 000011. The last argument ends up as the last field of the line, here 2, after the index,
    // flags and name.
    enter_global(text("x"), SYM_GLOBAL | SYM_PROC, 2);
    enter_global(text("r"), SYM_GLOBAL | SYM_RECORD, 2);
    enter_global(text("main"), SYM_GLOBAL | SYM_PROC, 0);
    write_globals();
    EXPECT_EQ(u2(), "impl\terror\ntrace\nlink\ta.u1\nlink\tb.u1\nglobal\t3\n\t0,000005,x,2\n"
                    "\t1,000011,r,2\n\t2,000005,main,0\n");
    // Writing the link lines also empties the list, so names gathered for one output do not turn
    // up again in a later one.
    EXPECT_EQ(link_list, nullptr);
}

// ---- operator tables ----

TEST_F(Writers, BinaryOperators) {
    const std::pair<int, const char *> rows[] = {
        {TOKEN_ASSIGN,    "asgn"   },
        {TOKEN_CARET,     "power"  },
        {TOKEN_CONCAT,    "cat"    },
        {TOKEN_DIFF,      "diff"   },
        {TOKEN_EQUIV,     "eqv"    },
        {TOKEN_INTER,     "inter"  },
        {TOKEN_LBRACK,    "subsc"  },
        {TOKEN_LCONCAT,   "lconcat"},
        {TOKEN_SEQ,       "lexeq"  },
        {TOKEN_SGE,       "lexge"  },
        {TOKEN_SGT,       "lexgt"  },
        {TOKEN_SLE,       "lexle"  },
        {TOKEN_SLT,       "lexlt"  },
        {TOKEN_SNE,       "lexne"  },
        {TOKEN_MINUS,     "minus"  },
        {TOKEN_MOD,       "mod"    },
        {TOKEN_NEQUIV,    "neqv"   },
        {TOKEN_NMEQ,      "numeq"  },
        {TOKEN_NMGE,      "numge"  },
        {TOKEN_NMGT,      "numgt"  },
        {TOKEN_NMLE,      "numle"  },
        {TOKEN_NMLT,      "numlt"  },
        {TOKEN_NMNE,      "numne"  },
        {TOKEN_PLUS,      "plus"   },
        {TOKEN_REVASSIGN, "rasgn"  },
        {TOKEN_REVSWAP,   "rswap"  },
        {TOKEN_SLASH,     "div"    },
        {TOKEN_STAR,      "mult"   },
        {TOKEN_SWAP,      "swap"   },
        {TOKEN_UNION,     "unioncs"},
    };
    // An augmented operator yields the instruction of its plain form and then asgn, which the loop
    // adds to the expected text. The tokens in the table above, plain assignment and the swaps
    // included, yield a single instruction.
    const std::pair<int, const char *> augmented_rows[] = {
        {TOKEN_AUGCARET,   "power"  },
        {TOKEN_AUGCONCAT,  "cat"    },
        {TOKEN_AUGDIFF,    "diff"   },
        {TOKEN_AUGEQUIV,   "eqv"    },
        {TOKEN_AUGINTER,   "inter"  },
        {TOKEN_AUGLCONCAT, "lconcat"},
        {TOKEN_AUGSEQ,     "lexeq"  },
        {TOKEN_AUGSGE,     "lexge"  },
        {TOKEN_AUGSGT,     "lexgt"  },
        {TOKEN_AUGSLE,     "lexle"  },
        {TOKEN_AUGSLT,     "lexlt"  },
        {TOKEN_AUGSNE,     "lexne"  },
        {TOKEN_AUGMINUS,   "minus"  },
        {TOKEN_AUGMOD,     "mod"    },
        {TOKEN_AUGNEQUIV,  "neqv"   },
        {TOKEN_AUGEQ,      "numeq"  },
        {TOKEN_AUGGE,      "numge"  },
        {TOKEN_AUGGT,      "numgt"  },
        {TOKEN_AUGLE,      "numle"  },
        {TOKEN_AUGLT,      "numlt"  },
        {TOKEN_AUGNE,      "numne"  },
        {TOKEN_AUGPLUS,    "plus"   },
        {TOKEN_AUGSLASH,   "div"    },
        {TOKEN_AUGSTAR,    "mult"   },
        {TOKEN_AUGUNION,   "unioncs"},
    };
    // Each row compares the whole of u1 with its own lines, so restart has to run before every
    // call. The token number is printed on failure to show which row it was.
    for (const auto &[token, instruction] : rows) {
        restart();
        binop(token);
        EXPECT_EQ(u1(), std::string("\t") + instruction + "\n") << token;
    }
    for (const auto &[token, instruction] : augmented_rows) {
        restart();
        binop(token);
        EXPECT_EQ(u1(), std::string("\t") + instruction + "\n\tasgn\n") << token;
    }
}

// A token made of several prefix operators writes one pnull for each of them, then their
// instructions from the innermost outwards. TOKEN_NMNE, for example, gives two pnulls, then tabmat
// as for TOKEN_NMEQ and compl as for TOKEN_TILDE.
TEST_F(Writers, PrefixOperatorsAndTheirChains) {
    const std::pair<int, const char *> rows[] = {
        {TOKEN_BACKSLASH, "pnull; nonnull"                                           },
        {TOKEN_BANG,      "pnull; bang"                                              },
        {TOKEN_CARET,     "pnull; refresh"                                           },
        {TOKEN_DOT,       "pnull; value"                                             },
        {TOKEN_MINUS,     "pnull; neg"                                               },
        {TOKEN_NMEQ,      "pnull; tabmat"                                            },
        {TOKEN_PLUS,      "pnull; number"                                            },
        {TOKEN_QMARK,     "pnull; random"                                            },
        {TOKEN_SLASH,     "pnull; null"                                              },
        {TOKEN_STAR,      "pnull; size"                                              },
        {TOKEN_TILDE,     "pnull; compl"                                             },
        {TOKEN_DIFF,      "pnull; pnull; neg; neg"                                   },
        {TOKEN_SEQ,       "pnull; pnull; tabmat; tabmat"                             },
        {TOKEN_INTER,     "pnull; pnull; size; size"                                 },
        {TOKEN_UNION,     "pnull; pnull; number; number"                             },
        {TOKEN_NMNE,      "pnull; pnull; tabmat; compl"                              },
        {TOKEN_EQUIV,     "pnull; pnull; pnull; tabmat; tabmat; tabmat"              },
        {TOKEN_SNE,       "pnull; pnull; pnull; tabmat; tabmat; compl"               },
        {TOKEN_NEQUIV,    "pnull; pnull; pnull; pnull; tabmat; tabmat; tabmat; compl"},
    };
    for (const auto &[token, expected] : rows) {
        restart();
        // Both calls append to the same output, so their order is the order of the text: the
        // pnulls have to come before the operator instructions.
        unopa(token);
        unopb(token);
        EXPECT_EQ(compact(u1()), expected) << token;
    }
}

// EXPECT_EXIT runs its statement in a child process, so the u1 checks here read what the child got
// into the file before it exited. restart then clears that text before the next case.
TEST_F(Writers, UnknownOperatorsAreFatal) {
    source_line = 9;
    EXPECT_EXIT(binop(TOKEN_CONJUNC), testing::ExitedWithCode(1),
                "^t.gex, line 9: binop: undefined binary operator\n$");
    // binop writes a marker line with the token's number before it gives up, and unopb does the
    // same with ?unop. unopa leaves the file empty when it fails.
    EXPECT_EQ(u1(), "\t?binop\t319\n");
    restart();
    // This token is valid for binop, where it gives cat, but it has no prefix meaning, so the two
    // tables have to be kept apart.
    EXPECT_EXIT(unopa(TOKEN_CONCAT), testing::ExitedWithCode(1),
                "^t.gex, line 9: unopa: undefined unary operator\n$");
    EXPECT_EQ(u1(), "");
    restart();
    EXPECT_EXIT(unopb(TOKEN_LPAREN), testing::ExitedWithCode(1),
                "^t.gex, line 9: unopb: undefined unary operator\n$");
    EXPECT_EQ(u1(), "\t?unop\t336\n");
    restart();
    EXPECT_EXIT(binop(TOKEN_WHILE), testing::ExitedWithCode(1), "binop: undefined");
    EXPECT_EQ(u1(), "\t?binop\t291\n");
}

// Lines are gathered in blocks; output larger than a block, and texts longer
// than half of one, reach the file whole and in order.
TEST_F(Writers, OutputLargerThanTheLineBuffer) {
    std::string expected;
    std::string long_name(40000, 'n');
    for (int i = 0; i < 20000; ++i) {
        out_op_int(INSTR_INT, i);
        expected += "\tint\t" + std::to_string(i) + "\n";
        // This holds for i = 0, 5000, 10000 and 15000, so a long text arrives once near the start
        // and three times among many short lines. The short lines come to 208890 bytes and the
        // four long ones to 160032, and any loss or reordering between them breaks the comparison.
        if (i % 5000 == 0) {
            out_op_text(INSTR_FIELD, long_name.c_str());
            expected += "\tfield\t" + long_name + "\n";
        }
    }
    EXPECT_EQ(u1(), expected);
}

} // namespace

// The decimal writer counts the digits before forming them in place: every
// length from one digit to the widest values, on both sides of each bound.
TEST(DecimalWriter, EveryLengthAndItsBounds) {
    // The widest rows assume a 64-bit long. LONG_MIN needs its own row because its magnitude is
    // one more than LONG_MAX, so it cannot be negated as a long without overflow.
    const struct {
        long value;
        const char *text;
    } cases[] = {
        {0,                    "0"                   },
        {9,                    "9"                   },
        {10,                   "10"                  },
        {99,                   "99"                  },
        {100,                  "100"                 },
        {999,                  "999"                 },
        {1000,                 "1000"                },
        {9999,                 "9999"                },
        {10000,                "10000"               },
        {32767,                "32767"               },
        {99999,                "99999"               },
        {100000,               "100000"              },
        {999999,               "999999"              },
        {1000000,              "1000000"             },
        {-1,                   "-1"                  },
        {-100,                 "-100"                },
        {-32768,               "-32768"              },
        {999999999,            "999999999"           },
        {1000000000,           "1000000000"          },
        {1234567890123456789L, "1234567890123456789" },
        {LONG_MAX,             "9223372036854775807" },
        {LONG_MIN,             "-9223372036854775808"},
    };
    for (const auto &c : cases) {
        // The longest result is LONG_MIN with 20 characters, which leaves filler behind every
        // number for the check on *end.
        char text[32];
        std::memset(text, 'x', sizeof text);
        // The writer adds no terminator and returns the position just past the last digit, so the
        // string is built from the two pointers.
        char *end = put::decimal(text, c.value);
        EXPECT_EQ(std::string(text, end), c.text) << c.value;
        EXPECT_EQ(*end, 'x') << "wrote past the digits of " << c.value;
    }
}

// Six-digit flag words are formed two digits per step; wider values and
// other widths take the general form.
TEST(OctalWriter, FlagWordsAndOtherWidths) {
    // The width is a minimum: short values are padded with zeros, as 05 at width 3 gives 005, but
    // longer ones are never cut. 01000000 at width 6 keeps all seven digits, and zero at width 1
    // still gives one digit.
    const struct {
        unsigned long value;
        int width;
        const char *text;
    } cases[] = {
        {0,        6, "000000" },
        {07,       6, "000007" },
        {010,      6, "000010" },
        {0123456,  6, "123456" },
        {0777777,  6, "777777" },
        {01000000, 6, "1000000"},
        {05,       3, "005"    },
        {01234,    3, "1234"   },
        {0,        1, "0"      },
    };
    for (const auto &c : cases) {
        char text[32];
        std::memset(text, 'x', sizeof text);
        // As with the decimal writer, the result is the end of the digits, and the byte there must
        // still be filler.
        char *end = put::octal(text, c.value, c.width);
        EXPECT_EQ(std::string(text, end), c.text) << c.value;
        EXPECT_EQ(*end, 'x') << "wrote past the digits of " << c.value;
    }
}
