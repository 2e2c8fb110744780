// Link names of the current source, in declaration order.
#include <cstring>

#include "driver/diagnostics.h"
#include "symtab/symtab.h"

LinkEntry *link_list = nullptr;

namespace {
LinkEntry *link_tail = nullptr;
}

void add_link_name(const char *text) {
    size_t length = std::strlen(text);
    auto *entry = static_cast<LinkEntry *>(break_alloc(1, sizeof(LinkEntry)));
    // The copy takes the length plus two bytes, rounded up to an even count.
    auto *copy = static_cast<char *>(break_alloc((length + 2 + 1) & ~size_t{1}, 1));
    if (entry == nullptr || copy == nullptr)
        fatal_error("not enough memory for file list");
    std::memcpy(copy, text, length + 1);
    entry->name = copy;
    entry->next = nullptr;
    if (link_tail != nullptr)
        link_tail->next = entry;
    else
        link_list = entry;
    link_tail = entry;
}

void clear_link_list() {
    link_list = nullptr;
    link_tail = nullptr;
}
