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
// up to STRING_CLASS_LIMIT.  A block given back is kept with the others of
// its size and handed out again before the system is asked, so a loop that
// makes and drops strings settles into reusing the same blocks.  Longer
// texts go to the system allocator and back each time.
constexpr std::size_t STRING_CLASS_STEP = 16;
constexpr std::size_t STRING_CLASS_LIMIT = 128;
constexpr std::size_t STRING_CLASS_COUNT = STRING_CLASS_LIMIT / STRING_CLASS_STEP;

// The blocks kept for each class, newest last.  The table lies outside the
// blocks, so a kept block holds nothing the program still reads (and the
// sanitizer's leak check finds every kept block through it).  A class keeps
// at most KEPT_PER_CLASS blocks; more given back go to the system.
constexpr std::size_t KEPT_PER_CLASS = 1024;

struct KeptTexts {
    std::size_t count;
    char *blocks[KEPT_PER_CLASS];
};

KeptTexts kept_texts[STRING_CLASS_COUNT];

// The class of a block for size bytes (1 .. STRING_CLASS_LIMIT).
inline std::size_t string_class(std::size_t size) {
    return (size - 1) / STRING_CLASS_STEP;
}

inline std::size_t class_bytes(std::size_t string_class) {
    return (string_class + 1) * STRING_CLASS_STEP;
}

// A kept block of the class, or nullptr when none is kept.
inline char *take_kept_text(std::size_t string_class) {
    KeptTexts &kept = kept_texts[string_class];
    if (kept.count == 0)
        return nullptr;
    char *block = kept.blocks[--kept.count];
    ORVEL_UNPOISON(block, class_bytes(string_class));
    return block;
}

// A block of size bytes: a kept one, else one from the system; nullptr
// when the system refuses.
inline char *obtain_text(std::size_t size) {
    // Compared as size - 1, so that a size of 0 (never asked for) goes to
    // the system too rather than to a class below the first.
    if (size - 1 >= STRING_CLASS_LIMIT)
        return static_cast<char *>(system_allocate(size, false));
    std::size_t string_class_of_size = string_class(size);
    if (char *kept = take_kept_text(string_class_of_size))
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
    KeptTexts &kept = kept_texts[string_class_of_size];
    if (kept.count == KEPT_PER_CLASS) {
        std::free(text);
        return;
    }
    kept.blocks[kept.count++] = text;
    ORVEL_POISON(text, class_bytes(string_class_of_size));
}

void release_kept_strings() {
    for (KeptTexts &kept : kept_texts) {
        while (kept.count > 0)
            std::free(kept.blocks[--kept.count]);
    }
}

} // namespace orvel
