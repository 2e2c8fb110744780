// Parse-table generator: syntax-error messages of the error states by kernel-item patterns.
#include <algorithm>

#include "syntax/generator/generator.h"

namespace lalr {

// Gives each state without reductions its syntax-error message by comparing patterns, written as a
// production with a dot, with the state's kernel items. Patterns are resolved to symbol numbers
// first, so the grammar must already be read, and the reductions of compute_actions must be known.
// The match is checked from both sides: a state left without a message, or a pattern that matches
// no such state, stops the generator.
struct MessagePattern {
    int left;
    std::vector<int> before;
    std::vector<int> after;
    const char *message;
    bool used = false;
};

static std::vector<MessagePattern> read_patterns() {
    struct Row {
        const char *pattern;
        const char *message;
    };
    static const Row rows[] = {
#define SYNTAX_MESSAGE(pattern, message) {pattern, message},
#include "syntax/syntax_messages.def"
#undef SYNTAX_MESSAGE
    };
    std::vector<MessagePattern> patterns;
    for (const Row &row : rows) {
        std::vector<std::string> words = split_words(row.pattern);
        if (words.size() < 3 || words[1] != ":")
            fail(std::string("bad message pattern: ") + row.pattern);
        MessagePattern p;
        p.left = nonterminal_index(words[0], false);
        if (p.left < 0)
            fail(std::string("bad message pattern: ") + row.pattern);
        bool after_dot = false;
        // Symbols are sorted by the side of the dot they stand on: "a : b . c" puts b in before
        // and c in after.
        for (size_t i = 2; i < words.size(); ++i) {
            if (words[i] == ".") {
                if (after_dot)
                    fail(std::string("two dots in pattern: ") + row.pattern);
                after_dot = true;
                continue;
            }
            (after_dot ? p.after : p.before).push_back(parse_symbol(words[i]));
        }
        if (!after_dot)
            fail(std::string("no dot in pattern: ") + row.pattern);
        p.message = row.message;
        patterns.push_back(p);
    }
    return patterns;
}

// The part before the dot must match completely, while the part after it need only be a beginning:
// "a : b ." also matches the item a : b . c d.
static bool pattern_matches(const MessagePattern &p, const Item &item) {
    const Rule &rule = rules[item.rule];
    if (rule.left != p.left || item.dot != static_cast<int>(p.before.size()))
        return false;
    if (!std::equal(p.before.begin(), p.before.end(), rule.right.begin()))
        return false;
    if (item.dot + p.after.size() > rule.right.size())
        return false;
    return std::equal(p.after.begin(), p.after.end(), rule.right.begin() + item.dot);
}

int assign_messages() {
    std::vector<MessagePattern> patterns = read_patterns();
    int error_states = 0;
    for (size_t s = 0; s < states.size(); ++s) {
        StateActions &a = actions[s];
        // A state with a reduction has one in every column it does not shift, so no error shows
        // there.
        if (!a.reductions.empty())
            continue;
        ++error_states;
        for (MessagePattern &p : patterns) {
            bool match = false;
            for (const Item &item : states[s].kernel)
                match = match || pattern_matches(p, item);
            if (!match)
                continue;
            p.used = true;
            // Several patterns may match one state as long as their texts are equal.
            if (!a.message.empty() && a.message != p.message)
                fail("state " + std::to_string(s) + " matches two messages: \"" + a.message +
                     "\" and \"" + p.message + "\"");
            a.message = p.message;
        }
        if (a.message.empty())
            fail("state " + std::to_string(s) + " detects errors but has no message");
    }
    for (const MessagePattern &p : patterns)
        if (!p.used)
            fail(std::string("message pattern matches no error state: ") + p.message);
    return error_states;
}

} // namespace lalr
