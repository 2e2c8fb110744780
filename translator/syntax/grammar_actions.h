// Grammar actions: what each production does when the parser reduces it.
#pragma once
#include <cstdint>

#include "syntax/tree.h"

// Runs the action of a production over the values of its right-side symbols
// (values[0] is $1) and returns the value of its left side.
uint16_t reduce_action(int production, const uint16_t *values);

// The install flag that name lists use for the names they declare.
extern int decl_kind;

// The NK_PROC node of the procedure declaration reduced last, for tools that
// print trees.  Its words stay readable after the procedure until the next
// node is made.
extern TreeRef last_procedure_tree;

// coexpr_context: one flag per open bracketed expression list, 1 while the
// innermost one is the argument list of p{...}.
constexpr int COEXPR_CAPACITY = 256;
void reset_coexpr_context();
int coexpr_depth(); // open lists, the bottom entry not counted
int coexpr_top();   // flag of the innermost open list (0 outside any)
