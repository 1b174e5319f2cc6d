// Times the spreadsheet layer and measures its peak memory: reading a 10,000-row, 30-column .xlsx (and the same
// table as CSV), and writing a 50,000-row table as .xlsx and as CSV.
//
// Usage: sheet_bench [repetitions]            (default 5; the median time is reported)
//        sheet_bench read FILE | write FILE   (one operation, for /usr/bin/time -v)

#include "bench_documents.h"
#include "sheets/sheet.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A project table as users keep one: ids, Chinese names and descriptions, dates, amounts, long numbers as text.
Rows table(std::size_t rows, std::size_t columns) {
    // The reserve counts one row more than `rows` for the header, which the next statement appends
    // as an empty row and the first loop fills. The result therefore holds rows + 1 entries, with
    // data starting at index 1.
    Rows out;
    out.reserve(rows + 1);
    out.emplace_back();
    for (std::size_t c = 0; c < columns; ++c)
        out.back().push_back(c == 0 ? "项目编号" : c == 1 ? "项目名称" : "变量" + std::to_string(c));
    for (std::size_t r = 1; r <= rows; ++r) {
        std::vector<std::string> row;
        row.reserve(columns);
        for (std::size_t c = 0; c < columns; ++c) {
            // The column number modulo 6 picks the kind of value, so a 30-column table holds each
            // kind five times and a 12-column one twice. Everything is computed from r and c, so
            // repeated runs work on identical data.
            switch (c % 6) {
            case 0: row.push_back("P-" + std::to_string(100000 + r)); break;
            case 1: row.push_back("滨江花园" + std::to_string(r % 97) + "期工程项目"); break;
            // The remainders keep the month in 1 to 12 and the day in 1 to 28, so the date exists
            // in every month. Row 30 gives month 7, day 3.
            case 2: row.push_back("2026年" + std::to_string(r % 12 + 1) + "月" + std::to_string(r % 28 + 1) + "日"); break;
            case 3: row.push_back(std::to_string(r * 37 % 100000) + ".50"); break;
            // Ten fixed digits and eight counted ones make 18, more than a double can hold
            // exactly, so the value survives only as text.
            case 4: row.push_back("1101011990" + std::to_string(10000000 + r)); break;
            // The ASCII comma and the quotation mark make the CSV writer and reader go through
            // quoting on every row.
            default: row.push_back("第" + std::to_string(c) + "列的说明文字，含逗号,与引号\"" + std::to_string(r)); break;
            }
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Runs `work` once per repetition for the times and hands it over again for the memory figure, so
// it must be repeatable. The file size is taken last because the write cases create their file
// only by running.
void report(const char* label, const fs::path& file, const std::function<void()>& work, int repetitions) {
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i)
        times.push_back(bench::seconds(work));
    const long kib = bench::peak_kib(work);
    std::printf("%-34s %10.1f %12ld %10.0f\n", label, bench::median(times) * 1000, kib,
                static_cast<double>(fs::file_size(file)) / 1024);
}

} // namespace

int main(int argc, char** argv) {
    // Both words must match in full and a file must follow; any other command line goes on to the
    // complete benchmark. After this test the first letter is enough to tell the two apart.
    if (argc == 3 && (std::strcmp(argv[1], "read") == 0 || std::strcmp(argv[1], "write") == 0)) {
        if (argv[1][0] == 'r') {
            const sheets::Sheet sheet = sheets::read_sheet(argv[2]);
            std::printf("%zu rows\n", sheet.rows.size());
        } else {
            sheets::WriteOptions options;
            options.text_columns_from = 5;
            options.replace_existing = true;
            sheets::write_sheet(argv[2], table(50000, 12), options);
        }
        return 0;
    }
    // atoi gives 0 for text that is no number, and max lifts that to 1, so there is at least one
    // time to take a median of.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path dir = bench::make_temporary_folder("quorvane-sheet-bench");
    sheets::WriteOptions options;
    options.text_columns_from = 5;
    options.replace_existing = true;

    // Both tables are built and the two import files written before any measurement starts, which
    // keeps that cost out of the reported times.
    const Rows import = table(10000, 30);
    sheets::write_sheet(dir / "import.xlsx", import, options);
    sheets::write_sheet(dir / "import.csv", import, options);
    const Rows projects = table(50000, 12);

    std::printf("%-34s %10s %12s %10s\n", "operation", "median ms", "peak KiB", "file KiB");
    report("read 10,000 x 30 .xlsx", dir / "import.xlsx", [&] { sheets::read_sheet(dir / "import.xlsx"); },
           repetitions);
    report("read 10,000 x 30 .csv", dir / "import.csv", [&] { sheets::read_sheet(dir / "import.csv"); },
           repetitions);
    report("write 50,000 x 12 .xlsx", dir / "export.xlsx",
           [&] { sheets::write_sheet(dir / "export.xlsx", projects, options); }, repetitions);
    report("write 50,000 x 12 .csv", dir / "export.csv",
           [&] { sheets::write_sheet(dir / "export.csv", projects, options); }, repetitions);
    fs::remove_all(dir);
    return 0;
}
