#pragma once

#include <string>

namespace generation {

// What a batch shows around document `number` (counted from 1) of `total`.
struct BatchStep {
    bool progress_line; // a "[{percent}%] 生成中" line before the document: every tenth, and at each multiple of 20 %
    bool success_line;  // a "✓ 进度" line after a success: every fifth document, and the last
    bool event_pass;    // pending window events run after the document: every third
};
BatchStep batch_step(int number, int total);

// The share of the batch done once document `number` of `total` is reached, as the progress line shows it.
std::string batch_percent(int number, int total);

// A percentage with exactly one decimal, correctly rounded from its double value, ties to even (31.25 -> "31.2").
std::string format_percent(double percent);

} // namespace generation
