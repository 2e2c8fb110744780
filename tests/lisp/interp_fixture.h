// Test fixture of the evaluator, contexts, errors and top level: a freshly started interpreter per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "builtins/builtins.h"
#include "eval/eval.h"
#include "io/io.h"
#include "memory/memory.h"

namespace orvel {

class InterpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_interpreter();
    context_top = nullptr;
    find_object_variable_hook = nullptr;
    send_message_hook = nullptr;
    protect_cells(keep[0], keep[1], keep[2], keep[3]);
  }
  void TearDown() override {
    find_object_variable_hook = nullptr;
    send_message_hook = nullptr;
    gc_stress_active = stress_setting;
  }

  // Runs body under an error context that prints reports, with the break
  // loop disabled.  Returns the output, preceded by "no error: " when body
  // ended normally.
  static std::string run(const std::function<void()>& body) {
    breakenable_symbol->value = nullptr;
    Context ctx;
    push_context(&ctx, CTX_ERROR, true_symbol);
    ::testing::internal::CaptureStdout();
    int kind = run_in_context(ctx, body);
    std::fflush(stdout);
    std::string printed = ::testing::internal::GetCapturedStdout();
    pop_context(&ctx);
    return kind ? printed : "no error: " + printed;
  }

  // Reads and evaluates every expression of text.  Returns the printed
  // value of the last one, or the error report ("error: ...") when one
  // occurred; anything printed before goes in front.
  static std::string eval_text(const std::string& text) {
    std::string out = run([&] {
      std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
      ProtectCell stream, expr, value;
      ProtectCell* saved = protect_cells(stream, expr, value);
      stream.value = new_fptr(file);
      while (read_expr(stream.value, &expr.value)) value.value = evaluate(expr.value);
      std::fclose(file);
      stream.value->file = nullptr;
      print_value_line(value.value);
      protect_top = saved;
    });
    const std::string ok = "no error: ";
    if (out.compare(0, ok.size(), ok) == 0) out.erase(0, ok.size());
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  // Reads one expression from text.  Unprotected: root it before allocating.
  static Node* read_text(const std::string& text) {
    Node* result = nullptr;
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ProtectCell stream, expr;
    ProtectCell* saved = protect_cells(stream, expr);
    stream.value = new_fptr(file);
    read_expr(stream.value, &expr.value);
    std::fclose(file);
    stream.value->file = nullptr;
    result = expr.value;
    protect_top = saved;
    return result;
  }

  static std::string print_text(Node* x) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    ProtectCell stream, keep_x;
    ProtectCell* saved = protect_cells(stream, keep_x);
    keep_x.value = x;
    stream.value = new_fptr(file);
    print_expr(stream.value, keep_x.value, true);
    std::fclose(file);
    stream.value->file = nullptr;
    protect_top = saved;
    std::string text(buffer, size);
    std::free(buffer);
    return text;
  }

  static Node* sym(const char* name) { return intern(name, 0); }

  ProtectCell keep[4];  // roots of the test, pushed by SetUp

 private:
  bool stress_setting = gc_stress_active;
};

}  // namespace orvel
