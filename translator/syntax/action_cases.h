// The grammar actions' cases, one per production with an action: tree
// building, declarations, literals and link names.  Inline, so that the parse
// loop runs them in place: a reduction then costs no call of its own, and the
// loop's registers, which the actions' own calls preserve, need no saving.
#pragma once
#include <cstdint>

#include "codegen/codegen.h"
#include "driver/diagnostics.h"
#include "lexer/lexer.h"
#include "symtab/symtab.h"
#include "symtab/table_search.h"
#include "syntax/grammar_actions.h"
#include "syntax/parse_tables.h"
#include "syntax/productions.h"
#include "syntax/tree.h"

namespace grammar_actions {

// ---- coexpr_context (its storage in actions.cpp) ----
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
extern uint16_t coexpr_context[COEXPR_CAPACITY]; // [0] is the bottom entry, always 0
extern int coexpr_index;                         // index of the top entry
extern int coexpr_overflow;                      // pushes beyond the capacity

inline void push_coexpr(uint16_t flag) {
    if (coexpr_index + 1 < COEXPR_CAPACITY)
        coexpr_context[++coexpr_index] = flag;
    else
        ++coexpr_overflow;
}

inline void pop_coexpr() {
    if (coexpr_overflow > 0)
        --coexpr_overflow;
    else if (coexpr_index > 0)
        --coexpr_index;
}

// Position of a node for a new node "at" it.  The error token's value
// (TREE_NULL) and the empty node have no position; the caller names the
// node whose position stands in for it.
struct Position {
    int line;
    int column;
};

inline bool has_position(TreeRef node) {
    return node != TREE_NULL && tree_kind(node) != NK_EMPTY;
}

inline Position at(TreeRef node) {
    return {tree_line(node), tree_column(node)};
}

inline Position at_or(TreeRef node, TreeRef stand_in) {
    return at(has_position(node) ? node : stand_in);
}

// The position of the current lookahead, for a node that has no token of its own.
inline Position at_or_lookahead(TreeRef node) {
    if (has_position(node))
        return at(node);
    return {token_line, token_column};
}

inline TreeRef empty() {
    return make_bare(NK_EMPTY);
}

inline TreeRef node1(int kind, Position p, uint16_t a) {
    return make_node1(kind, p.line, p.column, a);
}
inline TreeRef node2(int kind, Position p, uint16_t a, uint16_t b) {
    return make_node2(kind, p.line, p.column, a, b);
}
inline TreeRef node3(int kind, Position p, uint16_t a, uint16_t b, uint16_t c) {
    return make_node3(kind, p.line, p.column, a, b, c);
}

// The text position held by an identifier or literal leaf.
inline uint16_t name_of(TreeRef leaf) {
    return tree_operand(leaf, 1);
}

// An element of a bracketed list, wrapped as a co-expression inside p{...}.
inline TreeRef list_element(TreeRef element, Position where) {
    if (coexpr_context[coexpr_index] == 1)
        return node1(NK_CREATE, where, element);
    return element;
}

inline void enter_literal(TreeRef leaf, int flag, int length) {
    tree_operand(leaf, 1) = static_cast<uint16_t>(entered_constant(name_of(leaf), flag, length));
}

// A loop node: the reserved word's leaf, the control and the do-part.
inline TreeRef loop(TreeRef word, TreeRef control, TreeRef body) {
    return node3(NK_LOOP, at(word), word, control, body);
}

// The action of a production over the values of its right-side symbols
// (values[0] is $1): the value of its left side.
[[gnu::always_inline]] inline uint16_t grammar_action(int production, const uint16_t *values) {
    auto v = [values](int k) -> TreeRef { return values[k - 1]; };

    switch (production) {
    // source -> declarations 'end-of-file'
    case PROD_SOURCE_EOF: write_globals(); return TREE_NULL;

    // declaration -> record_decl
    case PROD_DECLARATION_RECORD_DECL:
        if (decl_error_count == 0)
            write_record(name_of(v(1)));
        decl_error_count = 0;
        reset_for_declaration();
        return v(1);

    // declaration -> procedure_decl
    // A procedure completed through its error production has no NK_PROC
    // node; its error was counted, so it is never translated.
    case PROD_DECLARATION_PROCEDURE_DECL:
        if (decl_error_count == 0 && tree_kind(v(1)) == NK_PROC)
            translate_procedure(v(1));
        decl_error_count = 0;
        reset_tree_space();
        reset_for_declaration();
        return TREE_NULL;

    // link_name -> 'identifier'
    // link_name -> 'string-literal'
    case PROD_LINK_NAME_IDENT:
    case PROD_LINK_NAME_STRINGLIT: add_link_name(text_at(name_of(v(1)))); return v(1);

    // global_mark -> (empty)
    case PROD_GLOBAL_MARK: decl_kind = SYM_GLOBAL; return TREE_NULL;

    // record_mark -> (empty)
    case PROD_RECORD_MARK:
    // procedure_mark -> (empty)
    case PROD_PROCEDURE_MARK:
        decl_kind = SYM_PARAM;
        reset_coexpr_context();
        return TREE_NULL;

    // record_decl -> 'record' record_mark 'identifier' '(' optional_names ')'
    case PROD_RECORD_DECL: install(name_of(v(3)), SYM_GLOBAL | SYM_RECORD, v(5)); return v(3);

    // procedure_decl -> procedure_head ';' local_decls initial_clause statement_list 'end'
    case PROD_PROCEDURE_DECL_SEMICOL_END:
        last_procedure_tree =
            make_node4(NK_PROC, tree_line(v(1)), tree_column(v(1)), v(1), v(4), v(5), v(6));
        return last_procedure_tree;

    // procedure_head -> 'procedure' procedure_mark 'identifier' '(' optional_names ')'
    case PROD_PROCEDURE_HEAD: install(name_of(v(3)), SYM_GLOBAL | SYM_PROC, v(5)); return v(3);

    // optional_names -> (empty)
    case PROD_OPTIONAL_NAMES_EMPTY: return 0;

    // name_list -> 'identifier'
    case PROD_NAME_LIST_IDENT: install(name_of(v(1)), decl_kind, 0); return 1;

    // name_list -> name_list ',' 'identifier'
    case PROD_NAME_LIST_COMMA_IDENT:
        install(name_of(v(3)), decl_kind, 0);
        return static_cast<uint16_t>(v(1) + 1);

    // local_kind -> 'local'
    // local_kind -> 'dynamic'
    case PROD_LOCAL_KIND_LOCAL:
    case PROD_LOCAL_KIND_DYNAMIC: decl_kind = SYM_LOCAL; return v(1);

    // local_kind -> 'static'
    case PROD_LOCAL_KIND_STATIC: decl_kind = SYM_STATIC; return v(1);

    // initial_clause -> (empty)
    // statement_list -> (empty)
    // optional_expression -> (empty)
    case PROD_INITIAL_CLAUSE_EMPTY:
    case PROD_STATEMENT_LIST_EMPTY:
    case PROD_OPTIONAL_EXPRESSION_EMPTY: return empty();

    // initial_clause -> 'initial' expression ';'
    case PROD_INITIAL_CLAUSE_INITIAL_SEMICOL: return v(2);

    // statement_list -> optional_expression ';' statement_list
    // compound_body -> optional_expression ';' compound_body
    case PROD_STATEMENT_LIST_SEMICOL:
    case PROD_COMPOUND_BODY_SEMICOL: return node2(NK_SLIST, at(v(2)), v(1), v(3));

    // expression -> expression '&' scan_expr
    case PROD_EXPRESSION_CONJUNC: return node3(NK_CONJUNCTION, at(v(2)), v(2), v(1), v(3));

    // scan_expr -> scan_expr '?' assign_expr
    // assign_expr -> to_expr '?:=' assign_expr
    case PROD_SCAN_EXPR_QMARK:
    case PROD_ASSIGN_EXPR_AUGQMARK: return node3(NK_SCAN, at(v(2)), v(2), v(1), v(3));

    // assign_expr -> to_expr assign_op assign_expr
    // compare_expr -> compare_expr compare_op concat_expr
    // concat_expr -> concat_expr concat_op add_expr
    // add_expr -> add_expr add_op mul_expr
    // mul_expr -> mul_expr mul_op power_expr
    // power_expr -> limit_expr '^' power_expr
    case PROD_ASSIGN_EXPR_ASSIGN:
    case PROD_COMPARE_EXPR_COMPARE:
    case PROD_CONCAT_EXPR_CONCAT_OP_ADD_EXPR:
    case PROD_ADD_EXPR_ADD_OP_MUL_EXPR:
    case PROD_MUL_EXPR_MUL_OP_POWER_EXPR:
    case PROD_POWER_EXPR_CARET: return node3(NK_BINOP, at(v(2)), v(2), v(1), v(3));

    // assign_expr -> to_expr augmented_op assign_expr
    case PROD_ASSIGN_EXPR_AUGMENTED: return node3(NK_AUGOP, at(v(2)), v(2), v(1), v(3));

    // assign_expr -> to_expr '&:=' assign_expr
    case PROD_ASSIGN_EXPR_AUGAND: return node3(NK_CONJUNCTION, at(v(2)), v(2), v(1), v(3));

    // assign_expr -> to_expr '@:=' assign_expr
    // limit_expr -> limit_expr '@' prefix_expr
    // The co-expression (right operand) comes first.
    case PROD_ASSIGN_EXPR_AUGAT:
    case PROD_LIMIT_EXPR_AT: return node3(NK_ACTIVATE, at(v(2)), v(2), v(3), v(1));

    // to_expr -> to_expr 'to' alt_expr
    case PROD_TO_EXPR_TO: return node2(NK_TO, at(v(2)), v(1), v(3));

    // to_expr -> to_expr 'to' alt_expr 'by' alt_expr
    case PROD_TO_EXPR_TO_BY: return node3(NK_TOBY, at(v(2)), v(1), v(3), v(5));

    // alt_expr -> compare_expr '|' alt_expr
    case PROD_ALT_EXPR_BAR: return node2(NK_ALTERNATE, at(v(2)), v(1), v(3));

    // limit_expr -> limit_expr '\' prefix_expr
    // At the left operand; an operand without a position ("()") lends the operator's.
    case PROD_LIMIT_EXPR_BACKSLASH: return node2(NK_LIMIT, at_or(v(1), v(2)), v(1), v(3));

    // prefix_expr -> '@' prefix_expr
    case PROD_PREFIX_EXPR_AT: {
        TreeRef none = empty();
        return node3(NK_ACTIVATE, at(v(1)), v(1), v(2), none);
    }

    // prefix_expr -> 'not' prefix_expr
    // At the operand; an operand without a position lends the operator's.
    case PROD_PREFIX_EXPR_NOT: return node1(NK_NOT, at_or(v(2), v(1)), v(2));

    // prefix_expr -> '|' prefix_expr
    // prefix_expr -> '||' prefix_expr
    // prefix_expr -> '|||' prefix_expr
    case PROD_PREFIX_EXPR_BAR:
    case PROD_PREFIX_EXPR_CONCAT:
    case PROD_PREFIX_EXPR_LCONCAT: return node1(NK_REPALT, at_or(v(2), v(1)), v(2));

    // prefix_expr -> prefix_op prefix_expr
    case PROD_PREFIX_EXPR_PREFIX_OP: return node2(NK_UNOP, at(v(1)), v(1), v(2));

    // primary -> 'create' expression
    case PROD_PRIMARY_CREATE: return node1(NK_CREATE, at(v(1)), v(2));

    // primary -> 'identifier'
    case PROD_PRIMARY_IDENT:
        tree_operand(v(1), 1) = static_cast<uint16_t>(entered_local(name_of(v(1)), 0));
        return v(1);

    // primary -> 'next'
    case PROD_PRIMARY_NEXT: return make_node0(NK_NEXT, tree_line(v(1)), tree_column(v(1)));

    // primary -> 'break' optional_expression
    case PROD_PRIMARY_BREAK: return node1(NK_BREAK, at(v(1)), v(2));

    // paren_mark -> (empty)
    // list_mark -> (empty)
    // args_mark -> (empty)
    case PROD_PAREN_MARK:
    case PROD_LIST_MARK:
    case PROD_ARGS_MARK: push_coexpr(0); return TREE_NULL;

    // coexpr_mark -> (empty)
    case PROD_COEXPR_MARK: push_coexpr(1); return TREE_NULL;

    // paren_end_mark -> (empty)
    // list_end_mark -> (empty)
    // coexpr_end_mark -> (empty)
    // args_end_mark -> (empty)
    case PROD_PAREN_END_MARK:
    case PROD_LIST_END_MARK:
    case PROD_COEXPR_END_MARK:
    case PROD_ARGS_END_MARK: pop_coexpr(); return TREE_NULL;

    // primary -> '(' paren_mark expression_list paren_end_mark ')'
    case PROD_PRIMARY_PARENS:
        if (v(3) != TREE_NULL && tree_kind(v(3)) == NK_ELIST) {
            TreeRef none = empty();
            return node2(NK_INVOKE, at(v(1)), none, v(3));
        }
        return v(3);

    // primary -> '{' compound_body '}'
    case PROD_PRIMARY_COMPOUND: return v(2);

    // primary -> '[' list_mark expression_list list_end_mark ']'
    case PROD_PRIMARY_LIST: return node1(NK_LIST, at(v(1)), v(3));

    // primary -> primary '[' optional_expression ']'
    case PROD_PRIMARY_SUBSCRIPT: return node3(NK_BINOP, at(v(2)), v(2), v(1), v(3));

    // primary -> primary '{' '}'
    case PROD_PRIMARY_BRACE_CALL_EMPTY: {
        TreeRef none = empty();
        TreeRef list = node1(NK_LIST, at(v(2)), none);
        return node2(NK_INVOKE, at(v(2)), v(1), list);
    }

    // primary -> primary '{' coexpr_mark expression_list coexpr_end_mark '}'
    case PROD_PRIMARY_BRACE_CALL: {
        TreeRef list = node1(NK_LIST, at(v(2)), v(4));
        return node2(NK_INVOKE, at(v(2)), v(1), list);
    }

    // primary -> primary '(' args_mark expression_list args_end_mark ')'
    case PROD_PRIMARY_CALL: return node2(NK_INVOKE, at(v(2)), v(1), v(4));

    // primary -> primary '.' 'identifier'
    case PROD_PRIMARY_DOT_IDENT: return node2(NK_FIELD, at(v(2)), v(1), v(3));

    // primary -> '&' 'fail'
    case PROD_PRIMARY_CONJUNC_FAIL: return node1(NK_KEYWORD, at(v(1)), 7);

    // primary -> '&' 'identifier'
    case PROD_PRIMARY_CONJUNC_IDENT: {
        int number = keyword_number(name_of(v(2)));
        if (number == 0)
            error_at_token("invalid keyword", text_at(name_of(v(2))));
        return node1(NK_KEYWORD, at(v(1)), static_cast<uint16_t>(number));
    }

    // while_expr -> 'while' expression
    // until_expr -> 'until' expression
    // every_expr -> 'every' expression
    // repeat_expr -> 'repeat' expression
    case PROD_WHILE_EXPR_WHILE:
    case PROD_UNTIL_EXPR_UNTIL:
    case PROD_EVERY_EXPR_EVERY:
    case PROD_REPEAT_EXPR: return loop(v(1), v(2), empty());

    // while_expr -> 'while' expression 'do' expression
    // until_expr -> 'until' expression 'do' expression
    // every_expr -> 'every' expression 'do' expression
    case PROD_WHILE_EXPR_WHILE_DO:
    case PROD_UNTIL_EXPR_UNTIL_DO:
    case PROD_EVERY_EXPR_EVERY_DO: return loop(v(1), v(2), v(4));

    // return_expr -> 'fail'
    case PROD_RETURN_EXPR_FAIL: {
        TreeRef none = empty();
        return node2(NK_RETURN, at(v(1)), v(1), none);
    }

    // return_expr -> 'return' optional_expression
    case PROD_RETURN_EXPR_RETURN: return node2(NK_RETURN, at(v(1)), v(1), v(2));

    // return_expr -> 'suspend' optional_expression
    case PROD_RETURN_EXPR_SUSPEND: return node1(NK_SUSPEND, at(v(1)), v(2));

    // if_expr -> 'if' expression 'then' expression
    case PROD_IF_EXPR_IF_THEN: {
        TreeRef none = empty();
        return node3(NK_IF, at(v(1)), v(2), v(4), none);
    }

    // if_expr -> 'if' expression 'then' expression 'else' expression
    case PROD_IF_EXPR_IF_THEN_ELSE: return node3(NK_IF, at(v(1)), v(2), v(4), v(6));

    // case_expr -> 'case' expression 'of' '{' case_clauses '}'
    case PROD_CASE_EXPR: return node2(NK_CASE, at(v(1)), v(2), v(5));

    // case_clauses -> case_clauses ';' case_clause
    case PROD_CASE_CLAUSES_SEMICOL: return node2(NK_CLIST, at(v(2)), v(1), v(3));

    // case_clause -> 'default' ':' expression
    // case_clause -> expression ':' expression
    case PROD_CASE_CLAUSE_DEFAULT_COLON:
    case PROD_CASE_CLAUSE_COLON: return node2(NK_CCLAUSE, at(v(2)), v(1), v(3));

    // expression_list -> optional_expression
    // An empty element has no position; its wrapper takes the lookahead's.
    case PROD_EXPRESSION_LIST_OPTIONAL_EXPRESSION: return list_element(v(1), at_or_lookahead(v(1)));

    // expression_list -> expression_list ',' optional_expression
    case PROD_EXPRESSION_LIST_COMMA: {
        TreeRef element = list_element(v(3), at(v(2)));
        return node2(NK_ELIST, at(v(2)), v(1), element);
    }

    // literal -> 'integer-literal'
    case PROD_LITERAL_INTLIT: enter_literal(v(1), LIT_INT, 0); return v(1);

    // literal -> 'real-literal'
    case PROD_LITERAL_REALLIT: enter_literal(v(1), LIT_REAL, 0); return v(1);

    // literal -> 'string-literal'
    case PROD_LITERAL_STRINGLIT:
        enter_literal(v(1), LIT_STRING, tree_operand(v(1), 2));
        return v(1);

    // literal -> 'cset-literal'
    case PROD_LITERAL_CSETLIT: enter_literal(v(1), LIT_CSET, tree_operand(v(1), 2)); return v(1);

    // section -> primary '[' expression section_op expression ']'
    case PROD_SECTION:
        return make_node4(NK_SECTION, tree_line(v(4)), tree_column(v(4)), v(4), v(1), v(3), v(5));

    // expression -> 'error'
    // The error token has no tree: a declaration holding one must never be
    // translated, even when recovery met it without reporting (within three
    // tokens of the last report, which may lie in the declaration before).
    case PROD_EXPRESSION_ERROR:
        if (decl_error_count == 0)
            decl_error_count = 1;
        return TREE_NULL;

    default:
        // Productions without an action pass on the value of their first
        // symbol; an empty one has no value.
        return production_length[production] > 0 ? values[0] : TREE_NULL;
    }
}

} // namespace grammar_actions
