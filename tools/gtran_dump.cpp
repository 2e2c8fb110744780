// gtran_dump: prints what the translator sees in one source, for reviews and
// tests: its tokens, the tree of each procedure, the parse-table actions.
//
//   gtran_dump [tokens] [trees] [actions] SOURCE
//
// tokens: one line per token, "line:column token", in the tests' token
// notation (scan_fixture.h); printed first, from a scan of their own.
// trees: one line per procedure that reaches its end, in the tests' tree
// notation (tree_printer.h).  actions: one line per parser action, "state
// action target": shifts (with the token), reductions (by production name,
// with the state reached), the one-symbol passes that only replace the top
// state (with their nonterminal), accept, and an error.  Trees and actions
// come from one parse: with both, a procedure's tree follows the reduction
// that completes it.  Diagnostics of the source go to standard error as the
// translator writes them; the parse stops at the first syntax error instead
// of recovering.  The procedure and global files go to temporary files.
// Exit status: 0, 1 when the source could not be read or had errors, 2 for
// a wrong command line.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "driver/diagnostics.h"
#include "driver/driver.h"
#include "lexer/lexer.h"
#include "scan_fixture.h"
#include "symtab/symtab.h"
#include "syntax/grammar_actions.h"
#include "syntax/parse_tables.h"
#include "syntax/productions.h"
#include "tree_printer.h"

namespace {

// The parser's limits (parser.cpp): the same depth ends the run the same way.
constexpr int STACK_SIZE = 500;
constexpr int NO_LOOKAHEAD = -1;

int16_t state_stack[STACK_SIZE];
uint16_t value_stack[STACK_SIZE];

// Name of the nonterminal in goto column `column`, found through the
// productions whose left side it is.
const char *nonterminal_name(int column) {
    for (int p = 0; p <= PRODUCTION_COUNT; ++p)
        if (production_left[p] == column)
            return production_table[p].left;
    return "?";
}

std::string token_name(int code, TreeRef leaf) {
    return code == TOKEN_ENDMARK ? std::string("end-marker") : describe_token(code, leaf);
}

// Runs the parse tables over the open source as parse_source does, with the
// grammar's actions, printing the tree of each complete procedure (when
// `trees`) and each action (when `actions`).  A one-symbol pass is taken one
// state at a time, which ends where the parser's run of them ends.  Returns 0
// at accept, 1 at the first syntax error, which is reported.
int trace_parse(bool trees, bool actions) {
    int top = 0;
    int state = 0;
    uint16_t value = TREE_NULL;
    int lookahead = NO_LOOKAHEAD;
    int column = 0;
    TreeRef lookahead_leaf = TREE_NULL;
    for (;;) {
        if (top == STACK_SIZE)
            fatal_error("yacc stack overflow");
        state_stack[top] = static_cast<int16_t>(state);
        value_stack[top] = value;
        ++top;
        for (;;) {
            int action;
            if (lookahead != NO_LOOKAHEAD) {
                action = parse_action[state][column];
            } else if (parse_reads[state]) {
                lookahead = next_token();
                lookahead_leaf = token_leaf;
                column = parse_column(lookahead);
                action = parse_action[state][column];
            } else {
                action = parse_default[state];
            }
            if (action > 0) {
                if (actions)
                    std::printf("%d %s shift %d\n", state,
                                token_name(lookahead, lookahead_leaf).c_str(), action - 1);
                state = action - 1;
                value = lookahead_leaf;
                lookahead = NO_LOOKAHEAD;
                break;
            }
            if (action <= -PARSE_UNIT_BASE) {
                int left = -action - PARSE_UNIT_BASE;
                int next = parse_goto[state_stack[top - 2]][left];
                if (actions)
                    std::printf("%d pass %s %d\n", state, nonterminal_name(left), next);
                state = next;
                state_stack[top - 1] = static_cast<int16_t>(state);
                continue;
            }
            if (action == PARSE_ACCEPT) {
                if (actions)
                    std::printf("%d accept\n", state);
                return 0;
            }
            if (action < 0) {
                int production = -action;
                top -= production_length[production];
                value = reduce_action(production, &value_stack[top]);
                int next = parse_goto[state_stack[top - 1]][production_left[production]];
                if (actions)
                    std::printf("%d reduce %s %d\n", state, production_table[production].name,
                                next);
                if (trees && production == PROD_PROCEDURE_DECL_SEMICOL_END)
                    std::printf("%s\n", print_tree(value).c_str());
                state = next;
                break;
            }
            if (actions)
                std::printf("%d %s error\n", state, token_name(lookahead, lookahead_leaf).c_str());
            syntax_error(lookahead, lookahead_leaf, state);
            return 1;
        }
    }
}

int dump_tokens(const char *name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "gtran_dump: cannot open %s\n", name);
        return 1;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const ScannedToken &t : scan_text(source, name))
        std::printf("%d:%d %s\n", t.line, t.column, t.text.c_str());
    return error_count > 0 ? 1 : 0;
}

int dump_parse(const char *name, bool trees, bool actions) {
    source_stream = std::fopen(name, "r");
    if (source_stream == nullptr) {
        std::fprintf(stderr, "gtran_dump: cannot open %s\n", name);
        return 1;
    }
    u1_stream = std::tmpfile();
    u2_stream = std::tmpfile();
    if (u1_stream == nullptr || u2_stream == nullptr) {
        std::fprintf(stderr, "gtran_dump: cannot create a temporary file\n");
        return 1;
    }
    silent_flag = 1; // no statistics lines
    source_line = 1;
    current_file = name;
    reset_for_file();
    int status = trace_parse(trees, actions);
    std::fclose(source_stream);
    std::fclose(u1_stream);
    std::fclose(u2_stream);
    source_stream = u1_stream = u2_stream = nullptr;
    current_file = nullptr;
    return status != 0 || error_count > 0 ? 1 : 0;
}

int usage() {
    std::fputs("usage: gtran_dump [tokens] [trees] [actions] SOURCE\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    bool tokens = false, trees = false, actions = false;
    if (argc < 3)
        return usage();
    for (int i = 1; i < argc - 1; ++i) {
        if (std::strcmp(argv[i], "tokens") == 0)
            tokens = true;
        else if (std::strcmp(argv[i], "trees") == 0)
            trees = true;
        else if (std::strcmp(argv[i], "actions") == 0)
            actions = true;
        else
            return usage();
    }
    const char *name = argv[argc - 1];
    int status = tokens ? dump_tokens(name) : 0;
    if (status == 0 && (trees || actions))
        status = dump_parse(name, trees, actions);
    return status;
}
