// Tree translation: one walk over a procedure's syntax tree that writes each
// node's instruction pattern around the code of its operands.  traverse
// hands each node to the routine of its family: leaves, operators, other
// expressions, scanning, control, generators, procedure exits, loops, case
// and create.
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

// ---- marks -------------------------------------------------------------------
// The operand translated under a counted mark: one more mark is in force.
inline void counted(TreeRef operand) {
    ++top_loop().mark_depth;
    traverse(operand);
    --top_loop().mark_depth;
}
// mark [label] and the operand, counted: where the operand fails, control
// goes to the label (0: the failure goes on outwards).
void marked(int16_t label, TreeRef operand) {
    out_op_label(INSTR_MARK, label);
    counted(operand);
}
// A bounded expression: marked, then unmark [1], so the operand yields at
// most one result.
void bounded(int16_t label, TreeRef operand) {
    marked(label, operand);
    out_op_int(INSTR_UNMARK, 1);
}

// A node that no family translates (a leaf of an operator or reserved word,
// the procedure node below the root, a kind number that no node has, or a
// loop whose word is no loop word) ends the run.
[[noreturn]] void undefined_node(TreeRef n) {
    out_op_int(INSTR_UNDEFINED_NODE, tree_kind(n));
    codegen_fatal("traverse: undefined node type");
}

// ---- leaves: identifiers, literals, keywords, the empty expression ----------
void translate_leaf(TreeRef n) {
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
    default: out_op(INSTR_PNULL); break; // NK_EMPTY
    }
}

// ---- operators: binary, augmented, prefix, activation, conjunction ----------
void translate_operator(TreeRef n) {
    int op = leaf_token(n, 1);
    switch (tree_kind(n)) {
    case NK_BINOP:
    case NK_AUGOP:
        out_op(INSTR_PNULL);
        traverse(child(n, 2));
        if (tree_kind(n) == NK_AUGOP)
            out_op(INSTR_DUP);
        traverse(child(n, 3));
        line_of(n);
        binop(op);
        break;
    case NK_UNOP:
        unopa(op);
        traverse(child(n, 2));
        line_of(n);
        unopb(op);
        break;
    case NK_ACTIVATE: // the value (operand 3) is sent to the co-expression (operand 2)
        if (op == TOKEN_AUGAT)
            out_op(INSTR_PNULL);
        traverse(child(n, 3));
        if (op == TOKEN_AUGAT)
            out_op(INSTR_SDUP);
        traverse(child(n, 2));
        line_of(n);
        out_op(INSTR_COACT);
        if (op == TOKEN_AUGAT)
            out_op(INSTR_ASGN);
        break;
    default: // NK_CONJUNCTION
        if (op == TOKEN_AUGAND) {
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
    }
}

// ---- expressions: field, invocation, list, to-by, section ------------------
void translate_expression(TreeRef n) {
    switch (tree_kind(n)) {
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
    case NK_TOBY:
        out_op(INSTR_PNULL);
        traverse(child(n, 1));
        traverse(child(n, 2));
        if (tree_kind(n) == NK_TOBY)
            traverse(child(n, 3));
        else
            out_op(INSTR_PUSH1); // the step of a to without by
        line_of(n);
        out_op(INSTR_TOBY);
        break;
    default: { // NK_SECTION: s[i:j], s[i+:k] and s[i-:k]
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
        break;
    }
    }
}

// ---- scanning: s ? e and s ?:= e ---------------------------------------------
void translate_scan(TreeRef n) {
    bool augmented = leaf_token(n, 1) == TOKEN_AUGQMARK;
    if (augmented)
        out_op(INSTR_PNULL);
    traverse(child(n, 2));
    if (augmented)
        out_op(INSTR_SDUP);
    line_of(n);
    out_op(INSTR_BSCAN);
    traverse(child(n, 3));
    line_of(n);
    out_op(INSTR_ESCAN);
    if (augmented)
        out_op(INSTR_ASGN);
}

// ---- control: statement lists, if, not ---------------------------------------
void translate_control(TreeRef n) {
    switch (tree_kind(n)) {
    case NK_SLIST:
        // A statement list is a chain to the right: walk it in a loop, so the
        // depth of recursion does not grow with the number of statements.
        do {
            int16_t l = new_labels(1);
            bounded(l, child(n, 1));
            out_label(l);
            n = child(n, 2);
        } while (tree_kind(n) == NK_SLIST);
        traverse(n);
        break;
    case NK_IF:
        if (is_empty(child(n, 3))) {
            bounded(0, child(n, 1));
            traverse(child(n, 2));
        } else {
            int16_t l = new_labels(2);
            bounded(l, child(n, 1));
            traverse(child(n, 2));
            out_op_label(INSTR_GOTO, l + 1);
            out_label(l);
            traverse(child(n, 3));
            out_label(l + 1);
        }
        break;
    default: { // NK_NOT
        int16_t l = new_labels(1);
        bounded(l, child(n, 1));
        out_op(INSTR_EFAIL);
        out_label(l);
        out_op(INSTR_PNULL);
        break;
    }
    }
}

// ---- generators: alternation, repeated alternation, limitation -------------
void translate_generator(TreeRef n) {
    switch (tree_kind(n)) {
    case NK_ALTERNATE: {
        int16_t l = new_labels(2);
        marked(l, child(n, 1));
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
        marked(0, child(n, 1));
        out_op_label(INSTR_CHFAIL, l);
        out_op(INSTR_ESUSP);
        break;
    }
    default: // NK_LIMIT: the limit first, then the limited expression
        traverse(child(n, 2));
        line_of(n);
        out_op(INSTR_LIMIT);
        marked(0, child(n, 1));
        out_op(INSTR_LSUSP);
        break;
    }
}

// ---- procedure exits: suspend, return and fail ------------------------------
// Inside a create expression they are reported, and still translated.
void translate_exit(TreeRef n) {
    if (tree_kind(n) == NK_SUSPEND) {
        if (inside_create())
            error_at_line(tree_line(n), "invalid context for suspend");
        marked(0, child(n, 1));
        line_of(n);
        out_op(INSTR_PSUSP);
        out_op(INSTR_EFAIL);
        return;
    }
    if (inside_create())
        error_at_line(tree_line(n), "invalid context for return or fail");
    if (leaf_token(n, 1) == TOKEN_RETURN) {
        int16_t l = new_labels(1);
        marked(l, child(n, 2));
        line_of(n);
        out_op(INSTR_PRET);
        out_label(l);
    }
    forced_line(n);
    out_op(INSTR_PFAIL);
}

// ---- loops --------------------------------------------------------------------
// while, until and repeat reserve a block of `labels` labels whose last two are
// the loop's next and break labels, and open with lab L and a forced line
// record.  Returns L.  The loop record's mark_depth of 1 stands for the one
// loop mark in force at any time, so none of the loop marks is counted.
int16_t begin_loop(TreeRef n, int labels) {
    int16_t l = new_labels(labels);
    push_loop(LoopContext{static_cast<int16_t>(l + labels - 2),
                          static_cast<int16_t>(l + labels - 1), 1, LOOP_BODY});
    out_label(l);
    forced_line(n);
    return l;
}
// Their common end: lab next; unmark [1]; goto [L]; lab break; the record goes.
void end_loop(int16_t l, int labels) {
    out_label(l + labels - 2);
    out_op_int(INSTR_UNMARK, 1);
    out_op_label(INSTR_GOTO, l);
    out_label(l + labels - 1);
    pop_loop();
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
            top_loop().kind = LOOP_BODY;
            bounded(0, body);
        }
        out_label(l);
        out_op(INSTR_EFAIL);
        out_label(l + 1);
        pop_loop();
        break;
    }
    case TOKEN_WHILE: {
        int16_t l = begin_loop(n, 3);
        out_op_label(INSTR_MARK, 0);
        traverse(control);
        if (!is_empty(body)) {
            out_op_int(INSTR_UNMARK, 1);
            out_op_label(INSTR_MARK, l);
            traverse(body);
        }
        end_loop(l, 3);
        break;
    }
    case TOKEN_UNTIL: {
        int16_t l = begin_loop(n, 4);
        out_op_label(INSTR_MARK, l + 1);
        traverse(control);
        out_op_int(INSTR_UNMARK, 1);
        out_op(INSTR_EFAIL);
        out_label(l + 1);
        out_op_label(INSTR_MARK, l);
        traverse(body);
        end_loop(l, 4);
        break;
    }
    case TOKEN_REPEAT: {
        int16_t l = begin_loop(n, 3);
        out_op_label(INSTR_MARK, l);
        traverse(control);
        end_loop(l, 3);
        break;
    }
    default: undefined_node(n);
    }
}

// next leaves the marks above the loop's own (the control of every has none
// to leave) and goes to the loop's next label.  break leaves every mark of its
// loop, then computes its value in the context of the enclosing loop, so a
// break inside it refers to that loop.
void translate_loop_exit(TreeRef n) {
    LoopContext loop = top_loop();
    if (tree_kind(n) == NK_NEXT) {
        if (loop.next_label <= 0) {
            error_at_line(tree_line(n), "invalid context for next");
            return;
        }
        if (loop.kind != LOOP_EVERY_CONTROL && loop.mark_depth > 1)
            out_op_int(INSTR_UNMARK, loop.mark_depth - 1);
        out_op_label(INSTR_GOTO, loop.next_label);
        return;
    }
    if (loop.break_label <= 0) {
        error_at_line(tree_line(n), "invalid context for break");
        return;
    }
    out_op_int(INSTR_UNMARK, loop.mark_depth);
    pop_loop();
    traverse(child(n, 1));
    push_loop(loop);
    out_op_label(INSTR_GOTO, loop.break_label);
}

// ---- case ---------------------------------------------------------------------
// The clauses are written in source order; the default clause's expression is
// only recorded and comes last, after every selector has been tried.
void translate_case(TreeRef n) {
    int16_t l = new_labels(1);
    push_case(l);
    marked(0, child(n, 1));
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

// A clause list, or one clause: a selector compared with the case's value,
// or the default.
void translate_clause(TreeRef n) {
    if (tree_kind(n) == NK_CLIST) {
        traverse(child(n, 1));
        traverse(child(n, 2));
        return;
    }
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
    ++top_loop().mark_depth; // the mark is counted over ccase, selector and eqv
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

// ---- create -------------------------------------------------------------------
// The co-expression's code is jumped over where it stands: its body begins at
// L, its failure loop at L+1, and at L+2 the create instruction names L.
void translate_create(TreeRef n) {
    enter_create();
    int16_t l = new_labels(3);
    out_op_label(INSTR_GOTO, l + 2);
    out_label(l);
    out_op(INSTR_POP);
    marked(l + 1, child(n, 1));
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

} // namespace

// The recursion follows the tree, whose depth is bounded by tree space (at
// most 32767 words, a few words per level); the one chain that grows with the
// length of a procedure, its statement list, is walked in a loop.
namespace {

// The kinds that translate_leaf takes.
constexpr uint64_t leaf_kinds = uint64_t{1} << NK_IDENT | uint64_t{1} << NK_INT |
                                uint64_t{1} << NK_REAL | uint64_t{1} << NK_STR |
                                uint64_t{1} << NK_CSET | uint64_t{1} << NK_KEYWORD |
                                uint64_t{1} << NK_EMPTY;
static_assert(NK_LAST < 64, "every kind has its bit");

// Every kind of node but the leaves, each by its family.  Out of line: it
// saves the registers its families need on every call, which a leaf, the most
// frequent node, does without.
[[gnu::noinline]] int traverse_inner(TreeRef n);

} // namespace

int traverse(TreeRef n) {
    unsigned kind = tree_kind(n);
    if (kind < 64 && (leaf_kinds >> kind & 1) != 0) {
        translate_leaf(n);
        return 1;
    }
    return traverse_inner(n);
}

namespace {

int traverse_inner(TreeRef n) {
    switch (tree_kind(n)) {
    case NK_ELIST: return traverse(child(n, 1)) + traverse(child(n, 2));
    case NK_BINOP:
    case NK_AUGOP:
    case NK_UNOP:
    case NK_ACTIVATE:
    case NK_CONJUNCTION: translate_operator(n); break;
    case NK_FIELD:
    case NK_INVOKE:
    case NK_LIST:
    case NK_TO:
    case NK_TOBY:
    case NK_SECTION: translate_expression(n); break;
    case NK_SCAN: translate_scan(n); break;
    case NK_SLIST:
    case NK_IF:
    case NK_NOT: translate_control(n); break;
    case NK_ALTERNATE:
    case NK_REPALT:
    case NK_LIMIT: translate_generator(n); break;
    case NK_SUSPEND:
    case NK_RETURN: translate_exit(n); break;
    case NK_LOOP: translate_loop(n); break;
    case NK_BREAK:
    case NK_NEXT: translate_loop_exit(n); break;
    case NK_CASE: translate_case(n); break;
    case NK_CLIST:
    case NK_CCLAUSE: translate_clause(n); break;
    case NK_CREATE: translate_create(n); break;
    default: undefined_node(n);
    }
    return 1;
}

} // namespace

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

    if (silent_flag == 0)
        std::fprintf(stderr, "  %s (%u/%d)\n", name, static_cast<unsigned>(tree_words_used()),
                     tree_words);
}
