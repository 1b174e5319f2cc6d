#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace generation {

// `soffice` or else `libreoffice` from the folders of PATH, or nothing when neither is there.
std::optional<std::filesystem::path> find_libreoffice();

// How long one LibreOffice run may take for `document_count` documents: a minute to start, plus ten seconds each.
std::chrono::milliseconds pdf_time_limit(std::size_t document_count);

// The outcome for one document: the PDF written, or why there is none (a Chinese text).
struct PdfResult {
    std::filesystem::path docx;
    bool ok = false;
    std::filesystem::path pdf;
    std::string reason;
    // Not converted because the run was cancelled first (reason "已取消").
    bool cancelled = false;
};

// How many LibreOffice processes convert side by side: the machine's cores, at most 4.
std::size_t pdf_processes();

struct PdfExportOptions {
    // The LibreOffice program to run; empty: find_libreoffice at the moment of the run.
    std::filesystem::path converter;
    // Empty: pdf_time_limit of the number of documents of the run, for each process.
    std::optional<std::chrono::milliseconds> time_limit;
    // How many processes share the documents; 0: pdf_processes().
    std::size_t processes = 0;
    // Called about every 50 ms while LibreOffice runs.
    std::function<void()> while_waiting;
    // Asked about every 50 ms; true ends every process: the PDFs finished by then are kept, the rest are cancelled.
    std::function<bool()> cancelled;
    // Documents done (converted or failed) of the total, each time the number grows.
    std::function<void(std::size_t done, std::size_t total)> on_progress;
    // Each document's result as soon as it and every document before it are done: always in document order.
    std::function<void(const PdfResult&)> on_result;
};

// Converts every document to PDF with headless LibreOffice: the documents are divided in order between up to
// `processes` runs side by side, each with a fresh user profile and temporary folder of its own, so a LibreOffice
// that the user has open neither blocks them nor is touched. Each PDF goes beside its document, named after it with
// ".pdf", or "_1", "_2", ... when that name is taken: no file is ever replaced, and the documents themselves are only
// read. An unfinished PDF never reaches the document's folder. Returns one result per document, in order. Never
// throws.
std::vector<PdfResult> export_pdfs(const std::vector<std::filesystem::path>& documents,
                                   const PdfExportOptions& options);

} // namespace generation
