// Tree space: node construction by bumping a free position.
#include "syntax/tree.h"

#include <cassert>

#include "driver/diagnostics.h"

uint16_t *tree_base = nullptr;
uint32_t tree_free = 0;
uint32_t tree_limit = 0;

void tree_space_full() {
    fatal_error("out of tree space");
}

void reset_tree_space() {
    tree_free = 0;
}
