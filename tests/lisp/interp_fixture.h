// Test fixture of the evaluator, contexts, errors and top level: a freshly started interpreter per
// test.
#pragma once

#include <cstdio>
#include <string>

#include "builtins/builtins.h"
#include "eval/eval.h"
#include "heap_fixture.h"
#include "io/io.h"
#include "memory/memory.h"
#include "text_streams.h"

namespace orvel {

// The heap fixture's roots, error capture and stress switch, on an
// interpreter started in full (built-ins and the object system included).
class InterpTest : public HeapTest {
  protected:
    void SetUp() override {
        init_interpreter();
        context_top = nullptr;
        protect_cells(keep[0], keep[1], keep[2], keep[3]);
    }
    // The object hooks refer to this test's heap: the next test's heap has
    // none until the object system is set up again.
    void TearDown() override {
        find_object_variable_hook = nullptr;
        object_self_symbol = nullptr;
        send_message_hook = nullptr;
        HeapTest::TearDown();
    }

    // Reads and evaluates every expression of text.  Returns the printed
    // value of the last one, or the error report ("error: ...") when one
    // occurred; anything printed before goes in front.
    static std::string eval_text(const std::string &text) {
        std::string out = report_of([&] {
            std::FILE *file = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
            ProtectCell stream, expr, value;
            ProtectCell *saved = protect_cells(stream, expr, value);
            stream.value = new_fptr(file);
            while (read_expr(stream.value, &expr.value))
                value.value = evaluate(expr.value);
            std::fclose(file);
            stream.value->file = nullptr;
            print_value_line(value.value);
            protect_top = saved;
        });
        const std::string ok = "no error: ";
        if (out.compare(0, ok.size(), ok) == 0)
            out.erase(0, ok.size());
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    static Node *sym(const char *name) { return intern(name, 0); }
};

} // namespace orvel
