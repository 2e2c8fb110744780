// Parse-table generator: the actions of each state, conflicts and default reductions.
#include <set>

#include "lexer/tokens.h"
#include "syntax/generator/generator.h"

namespace lalr {

// Fills the action row of each state: shifts come from its transitions, and reductions from the
// completed items of its closure then take the columns left over. It needs the finished automaton
// with its kernel lookaheads. The results steer the later steps: messages go to states whose
// reduction list is empty, and the unit chains follow the action rows, default rules and reads
// flags.
std::vector<StateActions> actions;

// An unknown name gets index -1, which no rule has as its left side, so it ends in the same
// failure as a missing empty production.
static int empty_rule_of(const char *left) {
    int nt = nonterminal_index(left, false);
    for (size_t r = 0; r < rules.size(); ++r)
        if (rules[r].left == nt && rules[r].right.empty())
            return static_cast<int>(r);
    fail(std::string("internal: no empty production for ") + left);
}

void compute_actions() {
    // The states that can reduce by two productions: before a statement,
    // ";" reduces an empty statement and anything else ends the statement list.
    int empty_statement = empty_rule_of("optional_expression");
    int empty_statements = empty_rule_of("statement_list");
    int semicolon = parse_column(TOKEN_SEMICOL);
    int two_reduction_states = 0;

    actions.assign(states.size(), StateActions());
    for (size_t s = 0; s < states.size(); ++s) {
        State &state = states[s];
        StateActions &a = actions[s];
        // Here the source is complete and the dot stands before the end marker.
        for (const Item &item : state.kernel)
            if (item.rule == 0 && item.dot == 1)
                a.accepts = true;
        for (auto &[item, lookahead] : lr1_closure(state.kernel, state.kernel_lookahead))
            if (next_symbol(item) < 0)
                a.reductions.push_back({item.rule, lookahead});
        bool shifts = false;
        for (auto &[symbol, target] : state.transitions) {
            if (is_nonterminal(symbol))
                continue;
            // The offset of one keeps state 0 apart from the error entry 0: a shift to state 4 is
            // stored as 5.
            a.action[symbol] = static_cast<int16_t>(target + 1);
            shifts = true;
        }
        // This pass only counts and checks; the reductions are entered further down. A column that
        // shifts is skipped before the reduce/reduce check, so two reductions may overlap there.
        for (size_t i = 0; i < a.reductions.size(); ++i) {
            for (int t = 0; t < TERMINALS; ++t) {
                if (!a.reductions[i].lookahead.test(t))
                    continue;
                if (a.action[t] > 0) {
                    ++a.shift_reduce_conflicts;
                    continue;
                }
                for (size_t j = 0; j < i; ++j)
                    if (a.reductions[j].lookahead.test(t))
                        fail("reduce/reduce conflict in state " + std::to_string(s) + " on " +
                             terminal_name(t));
            }
        }
        // A state whose transitions are all on nonterminals can reduce without fetching a token.
        a.reads = shifts || a.accepts;
        if (a.accepts)
            a.action[0] = PARSE_ACCEPT;
        // The single reduction also fills columns outside its lookahead set. A wrong token is then
        // noticed only after the reduction, in a later state that has none.
        if (a.reductions.size() == 1) {
            a.default_rule = static_cast<int16_t>(a.reductions[0].rule);
            for (int t = 0; t < TERMINALS; ++t)
                if (a.action[t] <= 0)
                    a.action[t] = static_cast<int16_t>(-a.default_rule);
        } else if (a.reductions.size() == 2) {
            std::set<int> pair{a.reductions[0].rule, a.reductions[1].rule};
            if (pair != std::set<int>{empty_statement, empty_statements})
                fail("state " + std::to_string(s) +
                     " reduces by two productions other than the "
                     "empty statement and the empty statement list");
            for (const Reduction &r : a.reductions) {
                if (r.rule != empty_statement)
                    continue;
                Lookahead only_semicolon;
                only_semicolon.set(semicolon);
                // Only the ';' column will hold the empty statement, so any further lookahead
                // would be given to the statement list instead.
                if (r.lookahead != only_semicolon)
                    fail("state " + std::to_string(s) +
                         ": the empty statement is reduced on more than ';'");
            }
            ++two_reduction_states;
            // Choosing between the two reductions takes a token, even if the state shifts nothing.
            a.reads = true;
            for (int t = 0; t < TERMINALS; ++t)
                if (a.action[t] <= 0)
                    a.action[t] = static_cast<int16_t>(-empty_statements);
            // This must follow the fill above, which has just put the statement list's reduction
            // in this column too.
            a.action[semicolon] = static_cast<int16_t>(-empty_statement);
        } else if (a.reductions.size() > 2) {
            fail("state " + std::to_string(s) + " reduces by more than two productions");
        }
        // The parser indexes the table with any lookahead it holds, so a
        // state that reads none must reduce in every column.
        if (!a.reads)
            for (int t = 0; t < TERMINALS; ++t)
                if (a.default_rule == 0 || a.action[t] != -a.default_rule)
                    fail("state " + std::to_string(s) +
                         " reads no lookahead but does not "
                         "reduce in every column");
    }
    // A grammar change that adds or removes such a state stops the build here.
    if (two_reduction_states != 3)
        fail("expected 3 states with two reductions, found " +
             std::to_string(two_reduction_states));
}

} // namespace lalr
