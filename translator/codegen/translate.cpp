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

int16_t label_counter = 1;  // next free label of the procedure

// Reserves n consecutive labels; returns the first.  A construct reserves its
// whole block before any of its operands takes labels of its own.
int16_t new_labels(int n) {
    int16_t first = label_counter;
    label_counter = static_cast<int16_t>(label_counter + n);
    return first;
}

inline TreeRef child(TreeRef n, int i) { return tree_child(n, i); }
inline int value(TreeRef n, int i) { return tree_operand(n, i); }
inline bool is_empty(TreeRef n) { return tree_kind(n) == NK_EMPTY; }
// Token code held by an operator or reserved-word leaf operand.
inline int leaf_token(TreeRef n, int i) { return tree_operand(child(n, i), 1); }

inline void line_of(TreeRef n) { out_line(tree_line(n)); }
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
        out_op_label("mark", 0);
        traverse(control);
        out_op("pop");
        if (!is_empty(body)) {
            out_op_label("mark", 0);
            top_loop().kind = LOOP_BODY;
            counted(body);
            out_op_int("unmark", 1);
        }
        out_label(l);
        out_op("efail");
        out_label(l + 1);
        break;
    }
    case TOKEN_WHILE: {
        int16_t l = new_labels(3);
        push_loop(LoopContext{static_cast<int16_t>(l + 1), static_cast<int16_t>(l + 2), 1,
                              LOOP_BODY});
        out_label(l);
        forced_line(n);
        out_op_label("mark", 0);
        traverse(control);
        if (!is_empty(body)) {
            out_op_int("unmark", 1);
            out_op_label("mark", l);
            traverse(body);
        }
        out_label(l + 1);
        out_op_int("unmark", 1);
        out_op_label("goto", l);
        out_label(l + 2);
        break;
    }
    case TOKEN_UNTIL: {
        int16_t l = new_labels(4);
        push_loop(LoopContext{static_cast<int16_t>(l + 2), static_cast<int16_t>(l + 3), 1,
                              LOOP_BODY});
        out_label(l);
        forced_line(n);
        out_op_label("mark", l + 1);
        traverse(control);
        out_op_int("unmark", 1);
        out_op("efail");
        out_label(l + 1);
        out_op_label("mark", l);
        traverse(body);
        out_label(l + 2);
        out_op_int("unmark", 1);
        out_op_label("goto", l);
        out_label(l + 3);
        break;
    }
    case TOKEN_REPEAT: {
        int16_t l = new_labels(3);
        push_loop(LoopContext{static_cast<int16_t>(l + 1), static_cast<int16_t>(l + 2), 1,
                              LOOP_BODY});
        out_label(l);
        forced_line(n);
        out_op_label("mark", l);
        traverse(control);
        out_label(l + 1);
        out_op_int("unmark", 1);
        out_op_label("goto", l);
        out_label(l + 2);
        break;
    }
    default:
        out_op_int("?????", tree_kind(n));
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
    out_op_int("unmark", top_loop().mark_depth);
    LoopContext loop = top_loop();
    pop_loop();
    traverse(child(n, 1));
    push_loop(loop);
    out_op_label("goto", loop.break_label);
}

void translate_next(TreeRef n) {
    const LoopContext& loop = top_loop();
    if (loop.next_label <= 0) {
        error_at_line(tree_line(n), "invalid context for next");
        return;
    }
    if (loop.kind != LOOP_EVERY_CONTROL && loop.mark_depth > 1)
        out_op_int("unmark", loop.mark_depth - 1);
    out_op_label("goto", loop.next_label);
}

void translate_return(TreeRef n) {
    if (inside_create()) error_at_line(tree_line(n), "invalid context for return or fail");
    if (leaf_token(n, 1) == TOKEN_RETURN) {
        int16_t l = new_labels(1);
        out_op_label("mark", l);
        counted(child(n, 2));
        line_of(n);
        out_op("pret");
        out_label(l);
    }
    forced_line(n);
    out_op("pfail");
}

// The clauses are written in source order; the default clause's expression is
// only recorded and comes last, after every selector has been tried.
void translate_case(TreeRef n) {
    int16_t l = new_labels(1);
    push_case(l);
    out_op_label("mark", 0);
    counted(child(n, 1));
    out_op("eret");
    traverse(child(n, 2));
    TreeRef default_clause = top_case().default_clause;
    if (default_clause != TREE_NULL) {
        out_op("pop");
        traverse(default_clause);
    } else {
        out_op("efail");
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
    out_op_label("mark", l);
    ++top_loop().mark_depth;
    out_op("ccase");
    traverse(selector);
    line_of(n);
    out_op("eqv");
    --top_loop().mark_depth;
    out_op_int("unmark", 1);
    out_op("pop");
    traverse(child(n, 2));
    out_op_label("goto", top_case().end_label);
    out_label(l);
}

void translate_create(TreeRef n) {
    enter_create();
    int16_t l = new_labels(3);
    out_op_label("goto", l + 2);
    out_label(l);
    out_op("pop");
    out_op_label("mark", l + 1);
    counted(child(n, 1));
    out_op("incres");
    line_of(n);
    out_op("coret");
    out_op("efail");
    out_label(l + 1);
    forced_line(n);
    out_op("cofail");
    out_op_label("goto", l + 1);
    out_label(l + 2);
    forced_line(n);
    out_op_label("create", l);
    leave_create();
}

void translate_section(TreeRef n) {
    int op = leaf_token(n, 1);
    out_op("pnull");
    traverse(child(n, 2));
    traverse(child(n, 3));
    if (op == TOKEN_PCOLON || op == TOKEN_MCOLON) out_op("dup");
    traverse(child(n, 4));
    out_line(tree_line(child(n, 1)));
    if (op == TOKEN_PCOLON) out_op("plus");
    if (op == TOKEN_MCOLON) out_op("minus");
    line_of(n);
    out_op("sect");
}

}  // namespace

// The recursion follows the tree, whose depth is bounded by tree space (at
// most 32767 words, a few words per level); the one chain that grows with the
// length of a procedure, its statement list, is walked in a loop.
int traverse(TreeRef n) {
    switch (tree_kind(n)) {
    case NK_IDENT: out_op_int("var", value(n, 1)); break;
    case NK_INT: out_op_int("int", value(n, 1)); break;
    case NK_REAL: out_op_int("real", value(n, 1)); break;
    case NK_STR: out_op_int("str", value(n, 1)); break;
    case NK_CSET: out_op_int("cset", value(n, 1)); break;
    case NK_KEYWORD:
        line_of(n);
        out_op_int("keywd", value(n, 1));
        break;
    case NK_EMPTY: out_op("pnull"); break;
    case NK_ELIST: return traverse(child(n, 1)) + traverse(child(n, 2));
    case NK_CLIST:
        traverse(child(n, 1));
        traverse(child(n, 2));
        break;
    case NK_BINOP:
        out_op("pnull");
        traverse(child(n, 2));
        traverse(child(n, 3));
        line_of(n);
        binop(leaf_token(n, 1));
        break;
    case NK_AUGOP:
        out_op("pnull");
        traverse(child(n, 2));
        out_op("dup");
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
            out_op("pnull");
            traverse(child(n, 3));
            out_op("sdup");
            traverse(child(n, 2));
            line_of(n);
            out_op("coact");
            out_op("asgn");
        } else {
            traverse(child(n, 3));
            traverse(child(n, 2));
            line_of(n);
            out_op("coact");
        }
        break;
    case NK_CONJUNCTION:
        if (leaf_token(n, 1) == TOKEN_AUGAND) {
            out_op("pnull");
            traverse(child(n, 2));
            traverse(child(n, 3));
            out_op("asgn");
        } else {
            traverse(child(n, 2));
            out_op("pop");
            traverse(child(n, 3));
        }
        break;
    case NK_SCAN:
        if (leaf_token(n, 1) == TOKEN_AUGQMARK) {
            out_op("pnull");
            traverse(child(n, 2));
            out_op("sdup");
        } else {
            traverse(child(n, 2));
        }
        line_of(n);
        out_op("bscan");
        traverse(child(n, 3));
        line_of(n);
        out_op("escan");
        if (leaf_token(n, 1) == TOKEN_AUGQMARK) out_op("asgn");
        break;
    case NK_FIELD:
        out_op("pnull");
        traverse(child(n, 1));
        line_of(n);
        out_op_text("field", text_at(tree_operand(child(n, 2), 1)));
        break;
    case NK_INVOKE: {
        if (is_empty(child(n, 1)))
            out_op("pushn1");
        else
            traverse(child(n, 1));
        int count = traverse(child(n, 2));
        line_of(n);
        out_op_int("invoke", count);
        break;
    }
    case NK_LIST: {
        out_op("pnull");
        int count = is_empty(child(n, 1)) ? 0 : traverse(child(n, 1));
        line_of(n);
        out_op_int("llist", count);
        break;
    }
    case NK_TO:
        out_op("pnull");
        traverse(child(n, 1));
        traverse(child(n, 2));
        out_op("push1");
        line_of(n);
        out_op("toby");
        break;
    case NK_TOBY:
        out_op("pnull");
        traverse(child(n, 1));
        traverse(child(n, 2));
        traverse(child(n, 3));
        line_of(n);
        out_op("toby");
        break;
    case NK_SECTION: translate_section(n); break;
    case NK_LIMIT:
        traverse(child(n, 2));
        line_of(n);
        out_op("limit");
        out_op_label("mark", 0);
        counted(child(n, 1));
        out_op("lsusp");
        break;
    case NK_SUSPEND:
        if (inside_create()) error_at_line(tree_line(n), "invalid context for suspend");
        out_op_label("mark", 0);
        counted(child(n, 1));
        line_of(n);
        out_op("psusp");
        out_op("efail");
        break;
    case NK_ALTERNATE: {
        int16_t l = new_labels(2);
        out_op_label("mark", l);
        counted(child(n, 1));
        out_op("esusp");
        out_op_label("goto", l + 1);
        out_label(l);
        traverse(child(n, 2));
        out_label(l + 1);
        break;
    }
    case NK_REPALT: {
        int16_t l = new_labels(1);
        out_label(l);
        out_op_label("mark", 0);
        counted(child(n, 1));
        out_op_label("chfail", l);
        out_op("esusp");
        break;
    }
    case NK_NOT: {
        int16_t l = new_labels(1);
        out_op_label("mark", l);
        counted(child(n, 1));
        out_op_int("unmark", 1);
        out_op("efail");
        out_label(l);
        out_op("pnull");
        break;
    }
    case NK_SLIST:
        // A statement list is a chain to the right: walk it in a loop, so the
        // depth of recursion does not grow with the number of statements.
        do {
            int16_t l = new_labels(1);
            out_op_label("mark", l);
            counted(child(n, 1));
            out_op_int("unmark", 1);
            out_label(l);
            n = child(n, 2);
        } while (tree_kind(n) == NK_SLIST);
        traverse(n);
        break;
    case NK_IF:
        if (is_empty(child(n, 3))) {
            out_op_label("mark", 0);
            counted(child(n, 1));
            out_op_int("unmark", 1);
            traverse(child(n, 2));
        } else {
            int16_t l = new_labels(2);
            out_op_label("mark", l);
            counted(child(n, 1));
            out_op_int("unmark", 1);
            traverse(child(n, 2));
            out_op_label("goto", l + 1);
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
        out_op_int("?????", tree_kind(n));
        codegen_fatal("traverse: undefined node type");
    }
    return 1;
}

void translate_procedure(TreeRef proc) {
    label_counter = 1;
    reset_contexts();
    const char* name = text_at(tree_operand(child(proc, 1), 1));

    out_proc(name);
    write_locals();
    write_constants();
    out_op("declend");
    out_op_text("file", current_file);
    forced_line(proc);

    TreeRef initial = child(proc, 2);
    if (!is_empty(initial)) {
        int16_t l = new_labels(1);
        out_op_label("init?", l);
        out_op_label("mark", l);
        traverse(initial);
        out_op_int("unmark", 1);
        out_label(l);
    }
    TreeRef body = child(proc, 3);
    if (!is_empty(body)) traverse(body);
    line_of(child(proc, 4));
    out_op("pfail");
    out_op("end");
    flush_procedure_file();

    if (silent_flag == 0)
        std::fprintf(stderr, "  %s (%u/%d)\n", name, static_cast<unsigned>(tree_words_used()),
                     tree_words);
}
