// Test fixture of the node heap, the symbols, the reader and the printer: a fresh heap per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "eval/eval.h"
#include "io/io.h"
#include "memory/memory.h"

namespace orvel {

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_memory();
    init_symbols();
    init_startup_symbols();
    context_top = nullptr;
    trace_top = -1;
    break_level = 0;
    protect_cells(keep[0], keep[1], keep[2], keep[3]);
  }
  void TearDown() override { gc_stress_active = stress_setting; }

  // Runs body under an error context that prints reports, with the break
  // loop disabled; returns what was printed, or "no error: " and the output.
  static std::string report_of(const std::function<void()>& body) {
    breakenable_symbol->value = nullptr;
    Context ctx;
    push_context(&ctx, CTX_ERROR, true_symbol);
    ::testing::internal::CaptureStdout();
    int kind = run_in_context(ctx, body);
    std::string printed = ::testing::internal::GetCapturedStdout();
    pop_context(&ctx);
    return kind ? printed : "no error: " + printed;
  }

  // Large-data tests build their data without a collection per allocation.
  static void without_stress() { gc_stress_active = false; }

  // Reads one expression from the text (NIL when there is none).  The
  // result is unprotected: root it (keep[i].value) before allocating again.
  static Node* read_text(const std::string& text) {
    if (text.empty()) return nullptr;
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ProtectCell stream, expr;
    ProtectCell* saved = protect_cells(stream, expr);
    stream.value = new_fptr(file);
    read_expr(stream.value, &expr.value);
    std::fclose(file);
    stream.value->file = nullptr;
    protect_top = saved;
    return expr.value;
  }

  // The printed form of x, with or without escapes.
  static std::string print_text(Node* x, bool escape) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    ProtectCell stream, keep_x;
    ProtectCell* saved = protect_cells(stream, keep_x);
    keep_x.value = x;
    stream.value = new_fptr(file);
    print_expr(stream.value, keep_x.value, escape);
    std::fclose(file);
    stream.value->file = nullptr;
    protect_top = saved;
    std::string text(buffer, size);
    std::free(buffer);
    return text;
  }

  ProtectCell keep[4];  // roots of the test, pushed by SetUp

 private:
  bool stress_setting = gc_stress_active;
};

}  // namespace orvel
