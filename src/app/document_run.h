#pragma once

#include "generation/document_generation.h"
#include "generation/pdf_export.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

class DocumentGenerator;

// One document of a run: a project (its id, and its name for the log) with a template.
struct RunJob {
    std::string project_id;
    std::string project_name;
    std::string template_name;
};

// What a run did, counted as it goes.
struct RunTally {
    int total = 0;
    int succeeded = 0;
    int failed = 0;
    int skipped = 0;          // never started because of a cancel
    int with_names_left = 0;  // documents that still hold names the replacement could not reach
    int with_findings = 0;    // documents with names in unfilled places or leftover placeholders
    bool cancelled = false;   // cancelled during the documents or the PDF copies
    std::vector<std::string> made; // the documents written, in order

    bool pdf_asked = false;
    bool pdf_started = false;
    int pdf_done = 0;
    int pdf_failed = 0;
    int pdf_skipped = 0; // documents made whose PDF copy was never finished because of a cancel
    bool pdf_cancelled = false;
};

struct RunOptions {
    bool pdf = false;
    generation::PdfExportOptions pdf_options; // its callbacks are the run's
    // The file name rule for this run; empty: the one in the settings.
    std::optional<std::string> name_rule;
    // Passed to generation: true prints only its outcome (to the core's stream), false its diagnostic lines.
    bool cli_mode = false;
};

struct RunCallbacks {
    // Makes one document; empty: the core's generation with the run's name rule. `sequence` counts from 1.
    std::function<generation::GenerationOutcome(const RunJob&, int sequence)> generate;
    // Before document `number` (from 1) of `total`.
    std::function<void(const RunJob&, int number, int total)> before_document;
    // After it, with what generation did and the warning lines that follow its success line.
    std::function<void(const RunJob&, int number, const generation::GenerationOutcome&,
                       const std::vector<std::string>& warnings)>
        after_document;
    // Asked after every document but the last and while PDFs are made; true stops the run there.
    std::function<bool()> cancelled;
    // After the documents, before any PDF copy.
    std::function<void(const RunTally&)> documents_done;
    // The PDF phase: its start with the number of documents, its progress, each result in document order.
    std::function<void(std::size_t total)> pdf_started;
    std::function<void(std::size_t done, std::size_t total)> pdf_progress;
    std::function<void(const generation::PdfResult&)> pdf_result;
    // Called about every 50 ms while LibreOffice runs.
    std::function<void()> while_waiting;
};

// Makes every job's document in order, then (when asked) their PDF copies, reporting through the callbacks. A cancel
// stops before the next document, and then no PDF copy is started; a cancel during the PDF copies ends the
// conversion, keeping the PDFs finished by then. Never throws what generation reports as a failure.
RunTally run_documents(DocumentGenerator& core, const std::vector<RunJob>& jobs, const RunOptions& options,
                       const RunCallbacks& callbacks);

// "{prefix}已取消：已生成 {ok} 个，失败 {failed} 个，未处理 {skipped} 个", with "；PDF 已导出 {done} 个，失败 {failed} 个，
// 未导出 {skipped} 个" when PDF copies were asked for. `prefix` is "批量生成" or "文档生成".
std::string cancelled_line(const std::string& prefix, const RunTally& tally);
// "PDF 导出已取消：已导出 {done} 个，失败 {failed} 个，未导出 {skipped} 个".
std::string pdf_cancelled_line(const RunTally& tally);

} // namespace app
