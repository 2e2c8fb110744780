// String space: the texts of owned strings, obtained from the system allocator and kept for
// reuse in size classes once given back.
#include <cstddef>
#include <cstdlib>
#include <cstring>

// Under AddressSanitizer a kept block is marked unaddressable until it is
// handed out again, so a text used after it was given back is still caught.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ORVEL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define ORVEL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define ORVEL_POISON(address, size) ((void)(address), (void)(size))
#define ORVEL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

#include "eval/eval.h"
#include "memory/memory.h"

namespace orvel {

namespace {

// Short texts (most strings the built-ins make: numbers, names, parts of
// lines) come in blocks of a few sizes, a multiple of STRING_CLASS_STEP bytes
// up to STRING_CLASS_LIMIT.  A block given back goes onto the free list of
// its size and is handed out again before the system is asked, so a loop
// that makes and drops strings settles into reusing the same blocks.
// Longer texts go to the system allocator and back each time.  Kept blocks
// are not given back to the system (only release_kept_strings does): they
// are as many as the most short strings alive at once, which the node
// ceiling bounds, since every owned text belongs to one STR node.
constexpr std::size_t STRING_CLASS_STEP = 16;
constexpr std::size_t STRING_CLASS_LIMIT = 128;
constexpr std::size_t STRING_CLASS_COUNT = STRING_CLASS_LIMIT / STRING_CLASS_STEP;

// A free block holds the link to the next free block of its size.
struct FreeText {
    FreeText *next;
};
static_assert(sizeof(FreeText) <= STRING_CLASS_STEP, "a free block holds its link");

FreeText *free_texts[STRING_CLASS_COUNT];

// The class of a block for size bytes (1 .. STRING_CLASS_LIMIT).
inline std::size_t string_class(std::size_t size) {
    return (size - 1) / STRING_CLASS_STEP;
}

inline std::size_t class_bytes(std::size_t string_class) {
    return (string_class + 1) * STRING_CLASS_STEP;
}

// A kept block of the class, or nullptr when none is free.
inline char *take_free_text(std::size_t string_class) {
    FreeText *block = free_texts[string_class];
    if (!block)
        return nullptr;
    ORVEL_UNPOISON(block, class_bytes(string_class));
    free_texts[string_class] = block->next;
    return reinterpret_cast<char *>(block);
}

// A block of size bytes: a kept one, else one from the system; nullptr
// when the system refuses.
inline char *obtain_text(std::size_t size) {
    // Compared as size - 1, so that a size of 0 (never asked for) goes to
    // the system too rather than to a class below the first.
    if (size - 1 >= STRING_CLASS_LIMIT)
        return static_cast<char *>(system_allocate(size, false));
    std::size_t string_class_of_size = string_class(size);
    if (char *kept = take_free_text(string_class_of_size))
        return kept;
    return static_cast<char *>(system_allocate(class_bytes(string_class_of_size), false));
}

} // namespace

// A refused request runs a collection, which may give blocks back, and the
// request is made once more; the error is raised only when that fails too.
char *new_string_space(long n) {
    auto size = static_cast<std::size_t>(n) + 1;
    char *space = obtain_text(size);
    if (!space) {
        collect_garbage();
        space = obtain_text(size);
        if (!space)
            lisp_error("insufficient string space");
    }
    total_bytes += n + 1;
    return space;
}

char *copy_string(const char *text) {
    long length = static_cast<long>(std::strlen(text));
    char *space = new_string_space(length);
    std::memcpy(space, text, static_cast<std::size_t>(length) + 1);
    return space;
}

// Total counts the text's length + 1 whichever way the block goes.  The
// block is at least as large as the class of that size: its text was never
// longer than the space it was made with.
void free_string(char *text) {
    std::size_t size = std::strlen(text) + 1;
    total_bytes -= static_cast<long>(size);
    if (size > STRING_CLASS_LIMIT) {
        std::free(text);
        return;
    }
    std::size_t string_class_of_size = string_class(size);
    auto *block = reinterpret_cast<FreeText *>(text);
    block->next = free_texts[string_class_of_size];
    free_texts[string_class_of_size] = block;
    ORVEL_POISON(block, class_bytes(string_class_of_size));
}

void release_kept_strings() {
    for (FreeText *&head : free_texts) {
        while (head) {
            FreeText *block = head;
            ORVEL_UNPOISON(block, sizeof(FreeText));
            head = block->next;
            std::free(block);
        }
    }
}

} // namespace orvel
