// Parse-table generator: the LR(0) automaton and its LALR(1) lookaheads by propagation.
#include <algorithm>

#include "syntax/generator/generator.h"

namespace lalr {

// A state's index here is its number, and transitions refer to states by it. build_lr0 fills in
// kernels and transitions and must run first; compute_lookaheads then fills each kernel_lookahead,
// whose entries run parallel to kernel.
std::vector<State> states;
static std::map<std::vector<Item>, int> state_of_kernel;

// Gives -1 when the dot is at the end of the rule. The end marker is symbol 0, so callers that
// must not move past it test for that separately.
int next_symbol(const Item &item) {
    const Rule &rule = rules[item.rule];
    return item.dot < static_cast<int>(rule.right.size()) ? rule.right[item.dot] : -1;
}

// Loops by index because items grows inside the loop, and the added items need expanding too. The
// added flags let each nonterminal contribute its rules once, so recursive rules terminate.
static std::vector<Item> lr0_closure(const std::vector<Item> &kernel) {
    std::vector<Item> items = kernel;
    std::vector<bool> added(nonterminal_names.size(), false);
    for (size_t i = 0; i < items.size(); ++i) {
        int symbol = next_symbol(items[i]);
        if (symbol < 0 || !is_nonterminal(symbol) || added[symbol - NT_BASE])
            continue;
        added[symbol - NT_BASE] = true;
        for (size_t r = 0; r < rules.size(); ++r)
            if (rules[r].left == symbol - NT_BASE)
                items.push_back({static_cast<int>(r), 0});
    }
    return items;
}

static int add_state(std::vector<Item> kernel) {
    // Sorting makes the item set the key: the same items reached in another order find the
    // existing state instead of creating a duplicate.
    std::sort(kernel.begin(), kernel.end());
    auto found = state_of_kernel.find(kernel);
    if (found != state_of_kernel.end())
        return found->second;
    int id = static_cast<int>(states.size());
    State state;
    state.kernel = kernel;
    state.kernel_lookahead.assign(kernel.size(), Lookahead());
    states.push_back(state);
    state_of_kernel[kernel] = id;
    return id;
}

void build_lr0() {
    add_state({
        {0, 0}
    });
    // add_state appends to states during this loop, so the size is read again each time, and the
    // loop ends once no unprocessed state remains.
    for (size_t s = 0; s < states.size(); ++s) {
        std::vector<Item> items = lr0_closure(states[s].kernel);
        // Symbols in the order first met; iterating the map instead would number the new states by
        // symbol value.
        std::vector<int> order;
        std::map<int, std::vector<Item>> successors;
        for (const Item &item : items) {
            int symbol = next_symbol(item);
            // The end marker after the start production is acceptance, not a shift.
            if (symbol < 0 || symbol == 0)
                continue;
            if (successors.find(symbol) == successors.end())
                order.push_back(symbol);
            successors[symbol].push_back({item.rule, item.dot + 1});
        }
        for (int symbol : order) {
            // Kept apart from the next line because add_state may reallocate states, which would
            // invalidate a reference to states[s] taken earlier.
            int target = add_state(successors[symbol]);
            states[s].transitions[symbol] = target;
            states[s].symbol_order.push_back(symbol);
        }
    }
}

static int kernel_position(const State &state, const Item &item) {
    for (size_t i = 0; i < state.kernel.size(); ++i)
        if (state.kernel[i] == item)
            return static_cast<int>(i);
    fail("internal: kernel item not found");
}

// Works from a list of items whose lookahead still has to be passed down. An item is queued again
// whenever its set grows; sets only grow and are finite, so this ends.
std::vector<std::pair<Item, Lookahead>> lr1_closure(const std::vector<Item> &kernel,
                                                    const std::vector<Lookahead> &lookahead) {
    std::map<Item, Lookahead> sets;
    std::vector<Item> order;
    std::vector<Item> work;
    for (size_t i = 0; i < kernel.size(); ++i) {
        sets[kernel[i]] |= lookahead[i];
        order.push_back(kernel[i]);
        work.push_back(kernel[i]);
    }
    while (!work.empty()) {
        Item item = work.back();
        work.pop_back();
        int symbol = next_symbol(item);
        if (symbol < 0 || !is_nonterminal(symbol))
            continue;
        bool rest_nullable = false;
        // For A -> x . B y, the rules of B get what can start y. If y can be empty, whatever may
        // follow A may follow B as well, so the item's own set is added.
        Lookahead add = first_of_rest(rules[item.rule], item.dot + 1, &rest_nullable);
        if (rest_nullable)
            add |= sets[item];
        for (size_t r = 0; r < rules.size(); ++r) {
            if (rules[r].left != symbol - NT_BASE)
                continue;
            Item child{static_cast<int>(r), 0};
            auto found = sets.find(child);
            if (found == sets.end()) {
                sets[child] = add;
                order.push_back(child);
                work.push_back(child);
            } else if ((found->second | add) != found->second) {
                found->second |= add;
                work.push_back(child);
            }
        }
    }
    std::vector<std::pair<Item, Lookahead>> result;
    for (const Item &item : order)
        result.push_back({item, sets[item]});
    return result;
}

// Lookaheads of the from item also belong to the to item. The item fields are positions in the
// states' kernels.
struct Link {
    int from_state, from_item, to_state, to_item;
};

// Each kernel item is closed alone with only the PROBE bit as lookahead. Bits other than PROBE
// that reach an item arise in this state and are stored at once; where PROBE arrives, the kernel
// item's own lookaheads pass through, so a link is recorded.
void compute_lookaheads() {
    std::vector<Link> links;
    for (size_t s = 0; s < states.size(); ++s) {
        for (size_t k = 0; k < states[s].kernel.size(); ++k) {
            Lookahead probe;
            probe.set(PROBE);
            auto closure = lr1_closure({states[s].kernel[k]}, {probe});
            for (auto &[item, lookahead] : closure) {
                int symbol = next_symbol(item);
                // build_lr0 made no transition for these items, so the lookup below would throw.
                if (symbol < 0 || symbol == 0)
                    continue;
                int target = states[s].transitions.at(symbol);
                int position = kernel_position(states[target], {item.rule, item.dot + 1});
                Lookahead own = lookahead;
                // PROBE is only a marker and must not enter the stored sets.
                own.reset(PROBE);
                states[target].kernel_lookahead[position] |= own;
                if (lookahead.test(PROBE))
                    links.push_back({static_cast<int>(s), static_cast<int>(k), target, position});
            }
        }
    }
    // Repeats until a whole pass changes nothing, since links are in no helpful order. With 2->3
    // stored before 1->2, a lookahead in 1 reaches 2 in the first pass and 3 in the second; the
    // third confirms the end.
    for (bool changed = true; changed;) {
        changed = false;
        for (const Link &link : links) {
            Lookahead &to = states[link.to_state].kernel_lookahead[link.to_item];
            Lookahead merged = to | states[link.from_state].kernel_lookahead[link.from_item];
            if (merged != to) {
                to = merged;
                changed = true;
            }
        }
    }
}

} // namespace lalr
