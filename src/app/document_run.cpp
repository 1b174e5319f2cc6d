/*
 * Makes a list of documents one after another and then, when asked, exports PDF copies of those
 * that succeeded. run_documents keeps one RunTally through both phases, hands it to documents_done
 * between them and returns it at the end. The two text functions turn such a tally into cancel
 * messages.
 */
#include "app/document_run.h"

#include "app/document_generator.h"
#include "common/file_util.h"

namespace app {

RunTally run_documents(DocumentGenerator& core, const std::vector<RunJob>& jobs, const RunOptions& options,
                       const RunCallbacks& callbacks) {
    RunTally tally;
    tally.total = static_cast<int>(jobs.size());
    tally.pdf_asked = options.pdf;
    auto asked_to_stop = [&] { return callbacks.cancelled && callbacks.cancelled(); };

    int number = 0;
    for (const RunJob& job : jobs) {
        ++number;
        if (callbacks.before_document)
            callbacks.before_document(job, number, tally.total);
        // With a generate callback the core is not called here, so name_rule and cli_mode take
        // effect only if the callback applies them itself.
        const generation::GenerationOutcome outcome =
            callbacks.generate
                ? callbacks.generate(job, number)
                : core.generate_named(job.project_id, job.template_name, number, options.name_rule, options.cli_mode);
        const std::vector<std::string> warnings = generation::outcome_warnings(outcome);
        if (outcome.result.first) {
            ++tally.succeeded;
            // On success result.second is the document's path, which the PDF phase takes from
            // made.
            tally.made.push_back(outcome.result.second);
            // Each test adds 0 or 1, so a document counts once however many names it has left.
            tally.with_names_left += !outcome.names_left.empty();
            tally.with_findings += outcome.has_findings();
        } else {
            ++tally.failed;
        }
        if (callbacks.after_document)
            callbacks.after_document(job, number, outcome, warnings);
        // After the last document a cancel still stops the PDF copies that would follow.
        if ((number < tally.total || options.pdf) && asked_to_stop()) {
            tally.cancelled = true;
            // number equals the jobs already finished: a cancel after job 2 of 5 leaves 3 skipped,
            // and one after the last job leaves 0.
            tally.skipped = tally.total - number;
            break;
        }
    }
    // After a cancel no PDF copy is started: all of them count as not made.
    if (options.pdf && tally.cancelled)
        tally.pdf_skipped = static_cast<int>(tally.made.size());
    // Runs after a cancel too, with cancelled and pdf_skipped already set.
    if (callbacks.documents_done)
        callbacks.documents_done(tally);
    if (!options.pdf || tally.made.empty() || tally.cancelled)
        return tally;

    tally.pdf_started = true;
    if (callbacks.pdf_started)
        callbacks.pdf_started(tally.made.size());
    // Works on a copy, so the run's callbacks replace those in the options without changing the
    // caller's object.
    generation::PdfExportOptions pdf = options.pdf_options;
    pdf.while_waiting = callbacks.while_waiting;
    pdf.cancelled = callbacks.cancelled;
    pdf.on_progress = callbacks.pdf_progress;
    pdf.on_result = [&](const generation::PdfResult& result) {
        if (result.ok)
            ++tally.pdf_done;
        else if (result.cancelled)
            ++tally.pdf_skipped;
        else
            ++tally.pdf_failed;
        if (callbacks.pdf_result)
            callbacks.pdf_result(result);
    };
    std::vector<std::filesystem::path> documents;
    for (const std::string& made : tally.made)
        documents.push_back(fileutil::path_from_utf8(made));
    generation::export_pdfs(documents, pdf);
    // A cancel among the documents has returned above, so this count comes from on_result alone.
    // One cancelled copy marks the whole run cancelled, while skipped stays 0 because every job
    // was run.
    if (tally.pdf_skipped > 0) {
        tally.pdf_cancelled = true;
        tally.cancelled = true;
    }
    return tally;
}

// For a run with PDF copies asked for and stopped after 2 of 5 jobs, both successful, the numbers
// are 2, 0, 3 and then 0, 0, 2.
std::string cancelled_line(const std::string& prefix, const RunTally& tally) {
    std::string line = prefix + "已取消：已生成 " + std::to_string(tally.succeeded) + " 个，失败 " +
                       std::to_string(tally.failed) + " 个，未处理 " + std::to_string(tally.skipped) + " 个";
    if (tally.pdf_asked)
        line += "；PDF 已导出 " + std::to_string(tally.pdf_done) + " 个，失败 " + std::to_string(tally.pdf_failed) +
                " 个，未导出 " + std::to_string(tally.pdf_skipped) + " 个";
    return line;
}

std::string pdf_cancelled_line(const RunTally& tally) {
    return "PDF 导出已取消：已导出 " + std::to_string(tally.pdf_done) + " 个，失败 " + std::to_string(tally.pdf_failed) +
           " 个，未导出 " + std::to_string(tally.pdf_skipped) + " 个";
}

} // namespace app
