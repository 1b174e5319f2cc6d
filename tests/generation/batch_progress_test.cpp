/*
 * Pins down batch reporting through three functions: how a percentage is rounded to text, which
 * lines and passes a document of a given number brings in a batch of a given size, and how both
 * combine into the percentage shown.
 */
#include "generation/batch_progress.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatPercent, OneDecimalTiesToEven) {
    struct Case {
        const char* label;
        double value;
        const char* text;
    };
    // 31.25 and 93.75 are exact in binary, so both are true ties: one stays at the even 31.2, the
    // other rises to the even 93.8. Rounding halves up would give 31.3.
    const Case cases[] = {
        {"whole number", 20.0, "20.0"},
        {"hundred", 100.0, "100.0"},
        {"thirds round down", 10.0 / 12 * 100, "83.3"},
        {"exact half below goes to even", 10.0 / 32 * 100, "31.2"},
        {"exact half above goes to even", 30.0 / 32 * 100, "93.8"},
        {"exact one decimal", 20.0 / 32 * 100, "62.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(generation::format_percent(c.value), c.text);
    }
}

TEST(BatchProgress, WhichDocumentGetsWhichLine) {
    struct Case {
        const char* label;
        int number;
        int total;
        bool progress_line;
        bool success_line;
        bool event_pass;
    };
    // 10 of 12 is 83.3 %, no multiple of 20 %, yet brings a progress line; 7 of 32 is 21.875 % and
    // brings none. Being last brings both lines but no event pass by itself, as the batch of one
    // shows.
    const Case cases[] = {
        {"first of twelve: nothing", 1, 12, false, false, false},
        {"third: an event pass", 3, 12, false, false, true},
        {"fifth: a success line", 5, 12, false, true, false},
        {"tenth: a progress line", 10, 12, true, true, false},
        {"last: a success line and 100 %", 12, 12, true, true, true},
        {"one of five is 20 %", 1, 5, true, false, false},
        {"two of ten is 20 %", 2, 10, true, false, false},
        {"seven of thirty-two: no multiple of 20 %", 7, 32, false, false, false},
        {"a batch of one", 1, 1, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const generation::BatchStep step = generation::batch_step(c.number, c.total);
        EXPECT_EQ(step.progress_line, c.progress_line);
        EXPECT_EQ(step.success_line, c.success_line);
        EXPECT_EQ(step.event_pass, c.event_pass);
    }
}

TEST(BatchProgress, PercentOfTheDocumentsReached) {
    EXPECT_EQ(generation::batch_percent(10, 12), "83.3");
    EXPECT_EQ(generation::batch_percent(12, 12), "100.0");
    EXPECT_EQ(generation::batch_percent(10, 32), "31.2");
}

} // namespace
