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
};

struct PdfExportOptions {
    // The LibreOffice program to run (see find_libreoffice).
    std::filesystem::path converter;
    // Empty: pdf_time_limit of the number of documents.
    std::optional<std::chrono::milliseconds> time_limit;
    // Called about every 50 ms while LibreOffice runs.
    std::function<void()> while_waiting;
};

// Converts every document to PDF in one headless LibreOffice run with a fresh user profile of its own, so a
// LibreOffice that the user has open neither blocks it nor is touched. Each PDF goes beside its document, named after
// it with ".pdf", or "_1", "_2", ... when that name is taken: no file is ever replaced, and the documents themselves
// are only read. Returns one result per document, in order. Never throws.
std::vector<PdfResult> export_pdfs(const std::vector<std::filesystem::path>& documents,
                                   const PdfExportOptions& options);

} // namespace generation
