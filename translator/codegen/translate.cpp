// Tree translation: one walk over a procedure's syntax tree that writes each
// node's instruction pattern around the code of its operands.
#include "codegen/codegen.h"
#include "codegen/contexts.h"

#include <cstdio>

#include "driver/diagnostics.h"
#include "driver/driver.h"
#include "lexer/tokens.h"
#include "symtab/symtab.h"

namespace {

int16_t label_counter = 1; // next free label of the procedure

// Reserves n consecutive labels; returns the first.  A construct reserves its
// whole block before any of its operands takes labels of its own.
int16_t new_labels(int n) {
    int16_t first = label_counter;
    label_counter = static_cast<int16_t>(label_counter + n);
    return first;
}

inline TreeRef child(TreeRef n, int i) {
    return tree_child(n, i);
}
inline int value(TreeRef n, int i) {
    return tree_operand(n, i);
}
inline bool is_empty(TreeRef n) {
    return tree_kind(n) == NK_EMPTY;
}
// Token code held by an operator or reserved-word leaf operand.
inline int leaf_token(TreeRef n, int i) {
    return tree_operand(child(n, i), 1);
}

inline void line_of(TreeRef n) {
    out_line(tree_line(n));
}
// A line record even when the line has not changed.
inline void forced_line(TreeRef n) {
    out_line(0);
    out_line(tree_line(n));
}

// The operand translated under a counted mark: one more mark is in force.
inline void counted(TreeRef operand) {
    ++top_loop().mark_depth;
    traverse(operand);
    --top_loop().mark_depth;
}

void translate_loop(TreeRef n) {
    TreeRef control = child(n, 2);
    TreeRef body = child(n, 3);
    switch (leaf_token(n, 1)) {
    case TOKEN_EVERY: {
        int16_t l = new_labels(2);
        push_loop(LoopContext{l, static_cast<int16_t>(l + 1), 1, LOOP_EVERY_CONTROL});
        out_op_label(INSTR_MARK, 0);
        traverse(control);
        out_op(INSTR_POP);
        if (!is_empty(body)) {
            out_op_label(INSTR_MARK, 0);
            top_loop().kind = LOOP_BODY;
            counted(body);
            out_op_int(INSTR_UNMARK, 1);
        }
        out_label(l);
        out_op(INSTR_EFAIL);
        out_label(l + 1);
        break;
    }
    case TOKEN_WHILE: {
        int16_t l = new_labels(3);
        push_loop(
            LoopContext{static_cast<int16_t>(l + 1), static_cast<int16_t>(l + 2), 1, LOOP_BODY});
        out_label(l);
        forced_line(n);
        out_op_label(INSTR_MARK, 0);
        traverse(control);
        if (!is_empty(body)) {
            out_op_int(INSTR_UNMARK, 1);
            out_op_label(INSTR_MARK, l);
            traverse(body);
        }
        out_label(l + 1);
        out_op_int(INSTR_UNMARK, 1);
        out_op_label(INSTR_GOTO, l);
        out_label(l + 2);
        break;
    }
    case TOKEN_UNTIL: {
        int16_t l = new_labels(4);
        push_loop(
            LoopContext{static_cast<int16_t>(l + 2), static_cast<int16_t>(l + 3), 1, LOOP_BODY});
        out_label(l);
        forced_line(n);
        out_op_label(INSTR_MARK, l + 1);
        traverse(control);
        out_op_int(INSTR_UNMARK, 1);
        out_op(INSTR_EFAIL);
        out_label(l + 1);
        out_op_label(INSTR_MARK, l);
        traverse(body);
        out_label(l + 2);
        out_op_int(INSTR_UNMARK, 1);
        out_op_label(INSTR_GOTO, l);
        out_label(l + 3);
        break;
    }
    case TOKEN_REPEAT: {
        int16_t l = new_labels(3);
        push_loop(
            LoopContext{static_cast<int16_t>(l + 1), static_cast<int16_t>(l + 2), 1, LOOP_BODY});
        out_label(l);
        forced_line(n);
        out_op_label(INSTR_MARK, l);
        traverse(control);
        out_label(l + 1);
        out_op_int(INSTR_UNMARK, 1);
        out_op_label(INSTR_GOTO, l);
        out_label(l + 2);
        break;
    }
    default:
        out_op_int(INSTR_UNDEFINED_NODE, tree_kind(n));
        codegen_fatal("traverse: undefined node type");
    }
    pop_loop();
}

// break leaves every mark of its loop, then computes its value in the context
// of the enclosing loop, so a break inside it refers to that loop.
void translate_break(TreeRef n) {
    if (top_loop().break_label <= 0) {
        error_at_line(tree_line(n), "invalid context for break");
        return;
    }
    out_op_int(INSTR_UNMARK, top_loop().mark_depth);
    LoopContext loop = top_loop();
    pop_loop();
    traverse(child(n, 1));
    push_loop(loop);
    out_op_label(INSTR_GOTO, loop.break_label);
}

void translate_next(TreeRef n) {
    const LoopContext &loop = top_loop();
    if (loop.next_label <= 0) {
        error_at_line(tree_line(n), "invalid context for next");
        return;
    }
    if (loop.kind != LOOP_EVERY_CONTROL && loop.mark_depth > 1)
        out_op_int(INSTR_UNMARK, loop.mark_depth - 1);
    out_op_label(INSTR_GOTO, loop.next_label);
}

void translate_return(TreeRef n) {
    if (inside_create())
        error_at_line(tree_line(n), "invalid context for return or fail");
    if (leaf_token(n, 1) == TOKEN_RETURN) {
        int16_t l = new_labels(1);
        out_op_label(INSTR_MARK, l);
        counted(child(n, 2));
        line_of(n);
        out_op(INSTR_PRET);
        out_label(l);
    }
    forced_line(n);
    out_op(INSTR_PFAIL);
}

// The clauses are written in source order; the default clause's expression is
// only recorded and comes last, after every selector has been tried.
void translate_case(TreeRef n) {
    int16_t l = new_labels(1);
    push_case(l);
    out_op_label(INSTR_MARK, 0);
    counted(child(n, 1));
    out_op(INSTR_ERET);
    traverse(child(n, 2));
    TreeRef default_clause = top_case().default_clause;
    if (default_clause != TREE_NULL) {
        out_op(INSTR_POP);
        traverse(default_clause);
    } else {
        out_op(INSTR_EFAIL);
    }
    out_label(l);
    pop_case();
}

void translate_clause(TreeRef n) {
    TreeRef selector = child(n, 1);
    if (tree_kind(selector) == NK_RES && tree_operand(selector, 1) == TOKEN_DEFAULT) {
        if (top_case().default_clause != TREE_NULL)
            error_at_line(tree_line(n), "more than one default clause");
        else
            top_case().default_clause = child(n, 2);
        return;
    }
    int16_t l = new_labels(1);
    out_op_label(INSTR_MARK, l);
    ++top_loop().mark_depth;
    out_op(INSTR_CCASE);
    traverse(selector);
    line_of(n);
    out_op(INSTR_EQV);
    --top_loop().mark_depth;
    out_op_int(INSTR_UNMARK, 1);
    out_op(INSTR_POP);
    traverse(child(n, 2));
    out_op_label(INSTR_GOTO, top_case().end_label);
    out_label(l);
}

void translate_create(TreeRef n) {
    enter_create();
    int16_t l = new_labels(3);
    out_op_label(INSTR_GOTO, l + 2);
    out_label(l);
    out_op(INSTR_POP);
    out_op_label(INSTR_MARK, l + 1);
    counted(child(n, 1));
    out_op(INSTR_INCRES);
    line_of(n);
    out_op(INSTR_CORET);
    out_op(INSTR_EFAIL);
    out_label(l + 1);
    forced_line(n);
    out_op(INSTR_COFAIL);
    out_op_label(INSTR_GOTO, l + 1);
    out_label(l + 2);
    forced_line(n);
    out_op_label(INSTR_CREATE, l);
    leave_create();
}

void translate_section(TreeRef n) {
    int op = leaf_token(n, 1);
    out_op(INSTR_PNULL);
    traverse(child(n, 2));
    traverse(child(n, 3));
    if (op == TOKEN_PCOLON || op == TOKEN_MCOLON)
        out_op(INSTR_DUP);
    traverse(child(n, 4));
    out_line(tree_line(child(n, 1)));
    if (op == TOKEN_PCOLON)
        out_op(INSTR_PLUS);
    if (op == TOKEN_MCOLON)
        out_op(INSTR_MINUS);
    line_of(n);
    out_op(INSTR_SECT);
}

} // namespace

// The recursion follows the tree, whose depth is bounded by tree space (at
// most 32767 words, a few words per level); the one chain that grows with the
// length of a procedure, its statement list, is walked in a loop.
int traverse(TreeRef n) {
    switch (tree_kind(n)) {
    case NK_IDENT: out_op_int(INSTR_VAR, value(n, 1)); break;
    case NK_INT: out_op_int(INSTR_INT, value(n, 1)); break;
    case NK_REAL: out_op_int(INSTR_REAL, value(n, 1)); break;
    case NK_STR: out_op_int(INSTR_STR, value(n, 1)); break;
    case NK_CSET: out_op_int(INSTR_CSET, value(n, 1)); break;
    case NK_KEYWORD:
        line_of(n);
        out_op_int(INSTR_KEYWD, value(n, 1));
        break;
    case NK_EMPTY: out_op(INSTR_PNULL); break;
    case NK_ELIST: return traverse(child(n, 1)) + traverse(child(n, 2));
    case NK_CLIST:
        traverse(child(n, 1));
        traverse(child(n, 2));
        break;
    case NK_BINOP:
        out_op(INSTR_PNULL);
        traverse(child(n, 2));
        traverse(child(n, 3));
        line_of(n);
        binop(leaf_token(n, 1));
        break;
    case NK_AUGOP:
        out_op(INSTR_PNULL);
        traverse(child(n, 2));
        out_op(INSTR_DUP);
        traverse(child(n, 3));
        line_of(n);
        binop(leaf_token(n, 1));
        break;
    case NK_UNOP:
        unopa(leaf_token(n, 1));
        traverse(child(n, 2));
        line_of(n);
        unopb(leaf_token(n, 1));
        break;
    case NK_ACTIVATE:
        if (leaf_token(n, 1) == TOKEN_AUGAT) {
            out_op(INSTR_PNULL);
            traverse(child(n, 3));
            out_op(INSTR_SDUP);
            traverse(child(n, 2));
            line_of(n);
            out_op(INSTR_COACT);
            out_op(INSTR_ASGN);
        } else {
            traverse(child(n, 3));
            traverse(child(n, 2));
            line_of(n);
            out_op(INSTR_COACT);
        }
        break;
    case NK_CONJUNCTION:
        if (leaf_token(n, 1) == TOKEN_AUGAND) {
            out_op(INSTR_PNULL);
            traverse(child(n, 2));
            traverse(child(n, 3));
            out_op(INSTR_ASGN);
        } else {
            traverse(child(n, 2));
            out_op(INSTR_POP);
            traverse(child(n, 3));
        }
        break;
    case NK_SCAN:
        if (leaf_token(n, 1) == TOKEN_AUGQMARK) {
            out_op(INSTR_PNULL);
            traverse(child(n, 2));
            out_op(INSTR_SDUP);
        } else {
            traverse(child(n, 2));
        }
        line_of(n);
        out_op(INSTR_BSCAN);
        traverse(child(n, 3));
        line_of(n);
        out_op(INSTR_ESCAN);
        if (leaf_token(n, 1) == TOKEN_AUGQMARK)
            out_op(INSTR_ASGN);
        break;
    case NK_FIELD:
        out_op(INSTR_PNULL);
        traverse(child(n, 1));
        line_of(n);
        out_op_text(INSTR_FIELD, text_at(tree_operand(child(n, 2), 1)));
        break;
    case NK_INVOKE: {
        if (is_empty(child(n, 1)))
            out_op(INSTR_PUSHN1);
        else
            traverse(child(n, 1));
        int count = traverse(child(n, 2));
        line_of(n);
        out_op_int(INSTR_INVOKE, count);
        break;
    }
    case NK_LIST: {
        out_op(INSTR_PNULL);
        int count = is_empty(child(n, 1)) ? 0 : traverse(child(n, 1));
        line_of(n);
        out_op_int(INSTR_LLIST, count);
        break;
    }
    case NK_TO:
        out_op(INSTR_PNULL);
        traverse(child(n, 1));
        traverse(child(n, 2));
        out_op(INSTR_PUSH1);
        line_of(n);
        out_op(INSTR_TOBY);
        break;
    case NK_TOBY:
        out_op(INSTR_PNULL);
        traverse(child(n, 1));
        traverse(child(n, 2));
        traverse(child(n, 3));
        line_of(n);
        out_op(INSTR_TOBY);
        break;
    case NK_SECTION: translate_section(n); break;
    case NK_LIMIT:
        traverse(child(n, 2));
        line_of(n);
        out_op(INSTR_LIMIT);
        out_op_label(INSTR_MARK, 0);
        counted(child(n, 1));
        out_op(INSTR_LSUSP);
        break;
    case NK_SUSPEND:
        if (inside_create())
            error_at_line(tree_line(n), "invalid context for suspend");
        out_op_label(INSTR_MARK, 0);
        counted(child(n, 1));
        line_of(n);
        out_op(INSTR_PSUSP);
        out_op(INSTR_EFAIL);
        break;
    case NK_ALTERNATE: {
        int16_t l = new_labels(2);
        out_op_label(INSTR_MARK, l);
        counted(child(n, 1));
        out_op(INSTR_ESUSP);
        out_op_label(INSTR_GOTO, l + 1);
        out_label(l);
        traverse(child(n, 2));
        out_label(l + 1);
        break;
    }
    case NK_REPALT: {
        int16_t l = new_labels(1);
        out_label(l);
        out_op_label(INSTR_MARK, 0);
        counted(child(n, 1));
        out_op_label(INSTR_CHFAIL, l);
        out_op(INSTR_ESUSP);
        break;
    }
    case NK_NOT: {
        int16_t l = new_labels(1);
        out_op_label(INSTR_MARK, l);
        counted(child(n, 1));
        out_op_int(INSTR_UNMARK, 1);
        out_op(INSTR_EFAIL);
        out_label(l);
        out_op(INSTR_PNULL);
        break;
    }
    case NK_SLIST:
        // A statement list is a chain to the right: walk it in a loop, so the
        // depth of recursion does not grow with the number of statements.
        do {
            int16_t l = new_labels(1);
            out_op_label(INSTR_MARK, l);
            counted(child(n, 1));
            out_op_int(INSTR_UNMARK, 1);
            out_label(l);
            n = child(n, 2);
        } while (tree_kind(n) == NK_SLIST);
        traverse(n);
        break;
    case NK_IF:
        if (is_empty(child(n, 3))) {
            out_op_label(INSTR_MARK, 0);
            counted(child(n, 1));
            out_op_int(INSTR_UNMARK, 1);
            traverse(child(n, 2));
        } else {
            int16_t l = new_labels(2);
            out_op_label(INSTR_MARK, l);
            counted(child(n, 1));
            out_op_int(INSTR_UNMARK, 1);
            traverse(child(n, 2));
            out_op_label(INSTR_GOTO, l + 1);
            out_label(l);
            traverse(child(n, 3));
            out_label(l + 1);
        }
        break;
    case NK_LOOP: translate_loop(n); break;
    case NK_BREAK: translate_break(n); break;
    case NK_NEXT: translate_next(n); break;
    case NK_RETURN: translate_return(n); break;
    case NK_CASE: translate_case(n); break;
    case NK_CCLAUSE: translate_clause(n); break;
    case NK_CREATE: translate_create(n); break;
    default:
        // Leaves, the procedure node below the root, and kinds that no node has.
        out_op_int(INSTR_UNDEFINED_NODE, tree_kind(n));
        codegen_fatal("traverse: undefined node type");
    }
    return 1;
}

void translate_procedure(TreeRef proc) {
    label_counter = 1;
    reset_contexts();
    const char *name = text_at(tree_operand(child(proc, 1), 1));

    out_proc(name);
    write_locals();
    write_constants();
    out_op(INSTR_DECLEND);
    out_op_text(INSTR_FILE, current_file);
    forced_line(proc);

    TreeRef initial = child(proc, 2);
    if (!is_empty(initial)) {
        int16_t l = new_labels(1);
        out_op_label(INSTR_INIT_TEST, l);
        out_op_label(INSTR_MARK, l);
        traverse(initial);
        out_op_int(INSTR_UNMARK, 1);
        out_label(l);
    }
    TreeRef body = child(proc, 3);
    if (!is_empty(body))
        traverse(body);
    line_of(child(proc, 4));
    out_op(INSTR_PFAIL);
    out_op(INSTR_END);
    flush_procedure_file();

    if (silent_flag == 0)
        std::fprintf(stderr, "  %s (%u/%d)\n", name, static_cast<unsigned>(tree_words_used()),
                     tree_words);
}
