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
#include "text_streams.h"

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
    static std::string report_of(const std::function<void()> &body) {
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

    ProtectCell keep[4]; // roots of the test, pushed by SetUp

  private:
    bool stress_setting = gc_stress_active;
};

} // namespace orvel
