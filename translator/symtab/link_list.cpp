// Link names of the current source, in declaration order.
#include <cstdlib>
#include <cstring>

#include "driver/diagnostics.h"
#include "symtab/symtab.h"

LinkEntry *link_list = nullptr;

namespace {
LinkEntry *link_tail = nullptr;
}

// Each entry and its copy of the name are one block, given back when the
// list is emptied: a run over many sources holds only the link names of the
// source being translated.
void add_link_name(const char *text) {
    size_t length = std::strlen(text);
    auto *entry = static_cast<LinkEntry *>(system_allocate(sizeof(LinkEntry) + length + 1));
    if (entry == nullptr)
        fatal_error("not enough memory for file list");
    char *copy = reinterpret_cast<char *>(entry + 1);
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
    while (link_list != nullptr) {
        LinkEntry *next = link_list->next;
        std::free(link_list);
        link_list = next;
    }
    link_tail = nullptr;
}
