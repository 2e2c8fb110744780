// Table space: the size settings and the one block that holds every area.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "symtab/symtab.h"
#include "symtab/symtab_internal.h"
#include "syntax/tree.h"

int16_t tree_words = 5000;
int16_t local_entries = 100;
int16_t global_entries = 100;
int16_t const_entries = 100;
int16_t ident_entries = 500;
int16_t string_bytes = 5000;
int16_t local_buckets = 128;
int16_t global_buckets = 128;
int16_t const_buckets = 128;
int16_t ident_buckets = 128;

LocalEntry **local_hash;
GlobalEntry **global_hash;
ConstEntry **const_hash;
IdentEntry **ident_hash;
uint16_t local_mask, global_mask, const_mask, ident_mask;

LocalEntry *local_table;
int local_count;
GlobalEntry *global_table;
int global_count;
ConstEntry *const_table;
int const_count;
IdentEntry *ident_table;
int ident_count;

char *string_base;
uint32_t string_free;
uint32_t string_limit;

namespace {

bool tables_allocated = false;
char *table_block = nullptr; // the block allocate_tables obtained

// The data area: one block obtained for all tables, carved in order.
char *area_next = nullptr;
char *area_end = nullptr;

// The largest power of two a 16-bit setting can hold.  A bucket count above
// it is capped there rather than wrapping to a negative setting.
constexpr int16_t max_buckets = 16384;

int16_t round_buckets(int16_t &setting, uint16_t &mask) {
    int value = 1;
    while (value < setting && value < max_buckets)
        value *= 2;
    setting = static_cast<int16_t>(value);
    mask = static_cast<uint16_t>(value - 1);
    return setting;
}

// count * size bytes rounded up to the alignment of any record, so every area
// carved from a block starts aligned.
constexpr size_t aligned_bytes(size_t count, size_t size) {
    constexpr size_t align = alignof(std::max_align_t);
    return (count * size + align - 1) & ~(align - 1);
}

template <typename T>
T *carve(size_t count) {
    return static_cast<T *>(break_alloc(count, sizeof(T)));
}

} // namespace

// The data area: allocate_tables obtains one block for all tables; later
// requests are carved from further blocks of at least
// extension_bytes.  Nothing is ever given back; every block stays reachable
// through the chain of extensions.  Null when the system refuses the memory.
namespace {
constexpr size_t extension_bytes = 1 << 14;
struct Extension {
    Extension *previous;
};
Extension *extensions = nullptr;
} // namespace

void *break_alloc(size_t count, size_t size) {
    size_t bytes = aligned_bytes(count, size);
    if (area_next == nullptr || static_cast<size_t>(area_end - area_next) < bytes) {
        size_t header = aligned_bytes(1, sizeof(Extension));
        size_t block = bytes + header > extension_bytes ? bytes + header : extension_bytes;
        auto *extension = static_cast<Extension *>(system_allocate(block));
        if (extension == nullptr)
            return nullptr;
        extension->previous = extensions;
        extensions = extension;
        area_next = reinterpret_cast<char *>(extension) + header;
        area_end = reinterpret_cast<char *>(extension) + block;
    }
    void *result = area_next;
    area_next += bytes;
    return result;
}

void allocate_tables() {
    round_buckets(local_buckets, local_mask);
    round_buckets(global_buckets, global_mask);
    round_buckets(const_buckets, const_mask);
    round_buckets(ident_buckets, ident_mask);

    size_t total = aligned_bytes(local_buckets, sizeof(LocalEntry *)) +
                   aligned_bytes(global_buckets, sizeof(GlobalEntry *)) +
                   aligned_bytes(const_buckets, sizeof(ConstEntry *)) +
                   aligned_bytes(ident_buckets, sizeof(IdentEntry *)) +
                   aligned_bytes(local_entries, sizeof(LocalEntry)) +
                   aligned_bytes(global_entries, sizeof(GlobalEntry)) +
                   aligned_bytes(const_entries, sizeof(ConstEntry)) +
                   aligned_bytes(ident_entries, sizeof(IdentEntry)) +
                   aligned_bytes(tree_words, sizeof(uint16_t)) +
                   aligned_bytes(string_bytes + STRING_READ_SLACK, 1);
    area_next = table_block = static_cast<char *>(system_allocate(total));
    if (area_next == nullptr) {
        std::fflush(nullptr);
        std::fputs("Can't get enough memory\n", stderr);
        std::exit(1);
    }
    area_end = area_next + total;

    local_hash = carve<LocalEntry *>(local_buckets);
    global_hash = carve<GlobalEntry *>(global_buckets);
    const_hash = carve<ConstEntry *>(const_buckets);
    ident_hash = carve<IdentEntry *>(ident_buckets);
    local_table = carve<LocalEntry>(local_entries);
    global_table = carve<GlobalEntry>(global_entries);
    const_table = carve<ConstEntry>(const_entries);
    ident_table = carve<IdentEntry>(ident_entries);
    tree_base = carve<uint16_t>(tree_words);
    string_base = carve<char>(string_bytes + STRING_READ_SLACK);
    tree_limit = static_cast<uint32_t>(tree_words);
    string_limit = static_cast<uint32_t>(string_bytes);
    area_next = area_end = nullptr; // the block is used up; extensions follow
    tables_allocated = true;
}

void reset_for_file() {
    if (!tables_allocated)
        allocate_tables();
    reset_for_declaration(); // the local and constant tables
    global_count = ident_count = 0;
    string_free = 0;
    reset_tree_space();
    std::memset(global_hash, 0, sizeof(GlobalEntry *) * global_buckets);
    std::memset(ident_hash, 0, sizeof(IdentEntry *) * ident_buckets);
    clear_link_list();
}

void release_tables() {
    while (extensions != nullptr) {
        Extension *previous = extensions->previous;
        std::free(extensions);
        extensions = previous;
    }
    std::free(table_block);
    table_block = area_next = area_end = nullptr;
    tables_allocated = false;
    clear_link_list();
}

void reset_for_declaration() {
    std::memset(local_hash, 0, sizeof(LocalEntry *) * local_buckets);
    local_count = 0;
    std::memset(const_hash, 0, sizeof(ConstEntry *) * const_buckets);
    const_count = 0;
}
