// Grammar actions: tree building, declarations, literals and link names per production.
#include "syntax/grammar_actions.h"

#include "codegen/codegen.h"
#include "driver/diagnostics.h"
#include "lexer/lexer.h"
#include "symtab/symtab.h"
#include "syntax/parse_tables.h"
#include "syntax/tree.h"

int decl_kind = SYM_GLOBAL;
TreeRef last_procedure_tree = TREE_NULL;

// ---- coexpr_context ----
// Bracketed lists push their flag after the opening bracket and pop it before
// the closing one.  Every open list holds at least two parser-stack entries
// (its bracket and its mark), so the 500-entry parser stack lets at most 249
// lists be open at once: the capacity covers every nesting the parser
// accepts.  Error recovery can leave pushes and pops unpaired; so the stack
// is cleared at the start of each record and procedure declaration (brackets
// occur only inside procedures), a pop never removes the bottom entry, and
// pushes beyond the capacity are only counted.  A declaration in which the
// pairing broke has a syntax error and is never translated, so its flags do
// not matter; the next declaration starts balanced, even after a source that
// ended inside open lists.
namespace {
uint16_t coexpr_context[COEXPR_CAPACITY] = {0}; // [0] is the bottom entry, always 0
int coexpr_index = 0;                           // index of the top entry
int coexpr_overflow = 0;                        // pushes beyond the capacity

void push_coexpr(uint16_t flag) {
    if (coexpr_index + 1 < COEXPR_CAPACITY)
        coexpr_context[++coexpr_index] = flag;
    else
        ++coexpr_overflow;
}

void pop_coexpr() {
    if (coexpr_overflow > 0)
        --coexpr_overflow;
    else if (coexpr_index > 0)
        --coexpr_index;
}
} // namespace

void reset_coexpr_context() {
    coexpr_index = 0;
    coexpr_overflow = 0;
}
int coexpr_depth() {
    return coexpr_index + coexpr_overflow;
}
int coexpr_top() {
    return coexpr_context[coexpr_index];
}

namespace {

// Position of a node for a new node "at" it.  The error token's value
// (TREE_NULL) and the empty node have no position; the caller names the
// node whose position stands in for it.
struct Position {
    int line;
    int column;
};

bool has_position(TreeRef node) {
    return node != TREE_NULL && tree_kind(node) != NK_EMPTY;
}

Position at(TreeRef node) {
    return {tree_line(node), tree_column(node)};
}

Position at_or(TreeRef node, TreeRef stand_in) {
    return at(has_position(node) ? node : stand_in);
}

// The position of the current lookahead, for a node that has no token of its own.
Position at_or_lookahead(TreeRef node) {
    if (has_position(node))
        return at(node);
    return {token_line, token_column};
}

TreeRef empty() {
    return make_bare(NK_EMPTY);
}

TreeRef node1(int kind, Position p, uint16_t a) {
    return make_node1(kind, p.line, p.column, a);
}
TreeRef node2(int kind, Position p, uint16_t a, uint16_t b) {
    return make_node2(kind, p.line, p.column, a, b);
}
TreeRef node3(int kind, Position p, uint16_t a, uint16_t b, uint16_t c) {
    return make_node3(kind, p.line, p.column, a, b, c);
}

// The text position held by an identifier or literal leaf.
uint16_t name_of(TreeRef leaf) {
    return tree_operand(leaf, 1);
}

// An element of a bracketed list, wrapped as a co-expression inside p{...}.
TreeRef list_element(TreeRef element, Position where) {
    if (coexpr_top() == 1)
        return node1(NK_CREATE, where, element);
    return element;
}

void enter_literal(TreeRef leaf, int flag, int length) {
    tree_operand(leaf, 1) = static_cast<uint16_t>(enter_constant(name_of(leaf), flag, length));
}

// A loop node: the reserved word's leaf, the control and the do-part.
TreeRef loop(TreeRef word, TreeRef control, TreeRef body) {
    return node3(NK_LOOP, at(word), word, control, body);
}

} // namespace

uint16_t reduce_action(int production, const uint16_t *values) {
    auto v = [values](int k) -> TreeRef { return values[k - 1]; };

    switch (production) {
    // source -> declarations 'end-of-file'
    case 1: write_globals(); return TREE_NULL;

    // declaration -> record_decl
    case 4:
        if (decl_error_count == 0)
            write_record(name_of(v(1)));
        decl_error_count = 0;
        reset_for_declaration();
        return v(1);

    // declaration -> procedure_decl
    // A procedure completed through its error production has no NK_PROC
    // node; its error was counted, so it is never translated.
    case 5:
        if (decl_error_count == 0 && tree_kind(v(1)) == NK_PROC)
            translate_procedure(v(1));
        decl_error_count = 0;
        reset_tree_space();
        reset_for_declaration();
        return TREE_NULL;

    // link_name -> 'identifier'
    // link_name -> 'string-literal'
    case 10:
    case 11: add_link_name(text_at(name_of(v(1)))); return v(1);

    // global_mark -> (empty)
    case 12: decl_kind = SYM_GLOBAL; return TREE_NULL;

    // record_mark -> (empty)
    case 14:
    // procedure_mark -> (empty)
    case 17:
        decl_kind = SYM_PARAM;
        reset_coexpr_context();
        return TREE_NULL;

    // record_decl -> 'record' record_mark 'identifier' '(' optional_names ')'
    case 15: install(name_of(v(3)), SYM_GLOBAL | SYM_RECORD, v(5)); return v(3);

    // procedure_decl -> procedure_head ';' local_decls initial_clause statement_list 'end'
    case 16:
        last_procedure_tree =
            make_node4(NK_PROC, tree_line(v(1)), tree_column(v(1)), v(1), v(4), v(5), v(6));
        return last_procedure_tree;

    // procedure_head -> 'procedure' procedure_mark 'identifier' '(' optional_names ')'
    case 18: install(name_of(v(3)), SYM_GLOBAL | SYM_PROC, v(5)); return v(3);

    // optional_names -> (empty)
    case 19: return 0;

    // name_list -> 'identifier'
    case 21: install(name_of(v(1)), decl_kind, 0); return 1;

    // name_list -> name_list ',' 'identifier'
    case 22: install(name_of(v(3)), decl_kind, 0); return static_cast<uint16_t>(v(1) + 1);

    // local_kind -> 'local'
    // local_kind -> 'dynamic'
    case 25:
    case 27: decl_kind = SYM_LOCAL; return v(1);

    // local_kind -> 'static'
    case 26: decl_kind = SYM_STATIC; return v(1);

    // initial_clause -> (empty)
    // statement_list -> (empty)
    // optional_expression -> (empty)
    case 28:
    case 30:
    case 32: return empty();

    // initial_clause -> 'initial' expression ';'
    case 29: return v(2);

    // statement_list -> optional_expression ';' statement_list
    // compound_body -> optional_expression ';' compound_body
    case 31:
    case 200: return node2(NK_SLIST, at(v(2)), v(1), v(3));

    // expression -> expression '&' scan_expr
    case 35: return node3(NK_CONJUNCTION, at(v(2)), v(2), v(1), v(3));

    // scan_expr -> scan_expr '?' assign_expr
    // assign_expr -> to_expr '?:=' assign_expr
    case 37:
    case 41: return node3(NK_SCAN, at(v(2)), v(2), v(1), v(3));

    // assign_expr -> to_expr assign_op assign_expr
    // compare_expr -> compare_expr compare_op concat_expr
    // concat_expr -> concat_expr concat_op add_expr
    // add_expr -> add_expr add_op mul_expr
    // mul_expr -> mul_expr mul_op power_expr
    // power_expr -> limit_expr '^' power_expr
    case 39:
    case 79:
    case 95:
    case 99:
    case 105:
    case 111: return node3(NK_BINOP, at(v(2)), v(2), v(1), v(3));

    // assign_expr -> to_expr augmented_op assign_expr
    case 40: return node3(NK_AUGOP, at(v(2)), v(2), v(1), v(3));

    // assign_expr -> to_expr '&:=' assign_expr
    case 42: return node3(NK_CONJUNCTION, at(v(2)), v(2), v(1), v(3));

    // assign_expr -> to_expr '@:=' assign_expr
    // limit_expr -> limit_expr '@' prefix_expr
    // The co-expression (right operand) comes first.
    case 43:
    case 114: return node3(NK_ACTIVATE, at(v(2)), v(2), v(3), v(1));

    // to_expr -> to_expr 'to' alt_expr
    case 74: return node2(NK_TO, at(v(2)), v(1), v(3));

    // to_expr -> to_expr 'to' alt_expr 'by' alt_expr
    case 75: return node3(NK_TOBY, at(v(2)), v(1), v(3), v(5));

    // alt_expr -> compare_expr '|' alt_expr
    case 77: return node2(NK_ALTERNATE, at(v(2)), v(1), v(3));

    // limit_expr -> limit_expr '\' prefix_expr
    // At the left operand; an operand without a position ("()") lends the operator's.
    case 113: return node2(NK_LIMIT, at_or(v(1), v(2)), v(1), v(3));

    // prefix_expr -> '@' prefix_expr
    case 116: {
        TreeRef none = empty();
        return node3(NK_ACTIVATE, at(v(1)), v(1), v(2), none);
    }

    // prefix_expr -> 'not' prefix_expr
    // At the operand; an operand without a position lends the operator's.
    case 117: return node1(NK_NOT, at_or(v(2), v(1)), v(2));

    // prefix_expr -> '|' prefix_expr
    // prefix_expr -> '||' prefix_expr
    // prefix_expr -> '|||' prefix_expr
    case 118:
    case 119:
    case 120: return node1(NK_REPALT, at_or(v(2), v(1)), v(2));

    // prefix_expr -> prefix_op prefix_expr
    case 121: return node2(NK_UNOP, at(v(1)), v(1), v(2));

    // primary -> 'create' expression
    case 150: return node1(NK_CREATE, at(v(1)), v(2));

    // primary -> 'identifier'
    case 151:
        tree_operand(v(1), 1) = static_cast<uint16_t>(enter_local(name_of(v(1)), 0));
        return v(1);

    // primary -> 'next'
    case 152: return make_node0(NK_NEXT, tree_line(v(1)), tree_column(v(1)));

    // primary -> 'break' optional_expression
    case 153: return node1(NK_BREAK, at(v(1)), v(2));

    // paren_mark -> (empty)
    // list_mark -> (empty)
    // args_mark -> (empty)
    case 154:
    case 158:
    case 166: push_coexpr(0); return TREE_NULL;

    // coexpr_mark -> (empty)
    case 163: push_coexpr(1); return TREE_NULL;

    // paren_end_mark -> (empty)
    // list_end_mark -> (empty)
    // coexpr_end_mark -> (empty)
    // args_end_mark -> (empty)
    case 155:
    case 159:
    case 164:
    case 167: pop_coexpr(); return TREE_NULL;

    // primary -> '(' paren_mark expression_list paren_end_mark ')'
    case 156:
        if (v(3) != TREE_NULL && tree_kind(v(3)) == NK_ELIST) {
            TreeRef none = empty();
            return node2(NK_INVOKE, at(v(1)), none, v(3));
        }
        return v(3);

    // primary -> '{' compound_body '}'
    case 157: return v(2);

    // primary -> '[' list_mark expression_list list_end_mark ']'
    case 160: return node1(NK_LIST, at(v(1)), v(3));

    // primary -> primary '[' optional_expression ']'
    case 161: return node3(NK_BINOP, at(v(2)), v(2), v(1), v(3));

    // primary -> primary '{' '}'
    case 162: {
        TreeRef none = empty();
        TreeRef list = node1(NK_LIST, at(v(2)), none);
        return node2(NK_INVOKE, at(v(2)), v(1), list);
    }

    // primary -> primary '{' coexpr_mark expression_list coexpr_end_mark '}'
    case 165: {
        TreeRef list = node1(NK_LIST, at(v(2)), v(4));
        return node2(NK_INVOKE, at(v(2)), v(1), list);
    }

    // primary -> primary '(' args_mark expression_list args_end_mark ')'
    case 168: return node2(NK_INVOKE, at(v(2)), v(1), v(4));

    // primary -> primary '.' 'identifier'
    case 169: return node2(NK_FIELD, at(v(2)), v(1), v(3));

    // primary -> '&' 'fail'
    case 170: return node1(NK_KEYWORD, at(v(1)), 7);

    // primary -> '&' 'identifier'
    case 171: {
        int number = keyword_number(name_of(v(2)));
        if (number == 0)
            error_at_token("invalid keyword", text_at(name_of(v(2))));
        return node1(NK_KEYWORD, at(v(1)), static_cast<uint16_t>(number));
    }

    // while_expr -> 'while' expression
    // until_expr -> 'until' expression
    // every_expr -> 'every' expression
    // repeat_expr -> 'repeat' expression
    case 172:
    case 174:
    case 176:
    case 178: return loop(v(1), v(2), empty());

    // while_expr -> 'while' expression 'do' expression
    // until_expr -> 'until' expression 'do' expression
    // every_expr -> 'every' expression 'do' expression
    case 173:
    case 175:
    case 177: return loop(v(1), v(2), v(4));

    // return_expr -> 'fail'
    case 179: {
        TreeRef none = empty();
        return node2(NK_RETURN, at(v(1)), v(1), none);
    }

    // return_expr -> 'return' optional_expression
    case 180: return node2(NK_RETURN, at(v(1)), v(1), v(2));

    // return_expr -> 'suspend' optional_expression
    case 181: return node1(NK_SUSPEND, at(v(1)), v(2));

    // if_expr -> 'if' expression 'then' expression
    case 182: {
        TreeRef none = empty();
        return node3(NK_IF, at(v(1)), v(2), v(4), none);
    }

    // if_expr -> 'if' expression 'then' expression 'else' expression
    case 183: return node3(NK_IF, at(v(1)), v(2), v(4), v(6));

    // case_expr -> 'case' expression 'of' '{' case_clauses '}'
    case 184: return node2(NK_CASE, at(v(1)), v(2), v(5));

    // case_clauses -> case_clauses ';' case_clause
    case 186: return node2(NK_CLIST, at(v(2)), v(1), v(3));

    // case_clause -> 'default' ':' expression
    // case_clause -> expression ':' expression
    case 187:
    case 188: return node2(NK_CCLAUSE, at(v(2)), v(1), v(3));

    // expression_list -> optional_expression
    // An empty element has no position; its wrapper takes the lookahead's.
    case 189: return list_element(v(1), at_or_lookahead(v(1)));

    // expression_list -> expression_list ',' optional_expression
    case 190: {
        TreeRef element = list_element(v(3), at(v(2)));
        return node2(NK_ELIST, at(v(2)), v(1), element);
    }

    // literal -> 'integer-literal'
    case 191: enter_literal(v(1), LIT_INT, 0); return v(1);

    // literal -> 'real-literal'
    case 192: enter_literal(v(1), LIT_REAL, 0); return v(1);

    // literal -> 'string-literal'
    case 193: enter_literal(v(1), LIT_STRING, tree_operand(v(1), 2)); return v(1);

    // literal -> 'cset-literal'
    case 194: enter_literal(v(1), LIT_CSET, tree_operand(v(1), 2)); return v(1);

    // section -> primary '[' expression section_op expression ']'
    case 195:
        return make_node4(NK_SECTION, tree_line(v(4)), tree_column(v(4)), v(4), v(1), v(3), v(5));

    // expression -> 'error'
    // The error token has no tree: a declaration holding one must never be
    // translated, even when recovery met it without reporting (within three
    // tokens of the last report, which may lie in the declaration before).
    case 203:
        if (decl_error_count == 0)
            decl_error_count = 1;
        return TREE_NULL;

    default:
        // Productions without an action pass on the value of their first
        // symbol; an empty one has no value.
        return production_length[production] > 0 ? values[0] : TREE_NULL;
    }
}
