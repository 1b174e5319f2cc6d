/*
 * Builds .docx templates from generated text, does a minimal placeholder replacement on them, and
 * measures time and memory for the benchmark programs. Template text is drawn from a random
 * generator seeded with the page count, so repeated calls in one program give the same text for
 * the same size. Paragraphs and tables are joined into one XML string, which goes into a zip
 * archive with its headers, footers and a picture. Both functions that write archives give libzip
 * pointers to their strings, not copies, so those strings must stay in place until zip_close has
 * read them.
 */
#include "bench_documents.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace bench {
namespace {

// Declares the prefixes w and r on the root of the document, header and footer parts. Without them
// the XML would use undeclared prefixes.
const std::string kNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const std::string kRunProps = "<w:rPr><w:rFonts w:ascii=\"Calibri\" w:eastAsia=\"宋体\" w:hAnsi=\"Calibri\"/>"
                              "<w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/></w:rPr>";
const char* const kChinese[] = {"本项目的建设目标是提高区域供水能力，", "工程总投资由建设单位统一筹措，",
                                "施工期间应严格遵守安全生产管理规定，", "监理单位负责对工程质量进行全过程控制，"};
const char* const kLatin[] = {"The contractor shall submit the schedule within ten days. ",
                              "All materials comply with GB 50204 and ISO 9001. ",
                              "Payment terms follow clause 14.3 of the agreement. "};
// Shared by the paragraphs, which take a number modulo this one, and by variables(), which defines
// a value for each number. A placeholder in a template therefore always has a value.
constexpr int kVariables = 20;
constexpr int kParagraphsPerPage = 12;

// The text is inserted without escaping, so it must not contain & or <; the sentences above and
// the placeholder names do not. xml:space="preserve" keeps the blank at the end of the Latin
// sentences.
std::string run(const std::string& text) {
    return "<w:r w:rsidRPr=\"00A1B2C3\">" + kRunProps + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

std::string paragraph(int n, std::mt19937& rng) {
    std::string text = std::string(kChinese[rng() % 4]) + kLatin[rng() % 3] + kChinese[rng() % 4];
    std::string runs;
    // Paragraphs 3, 13, 23 and so on hold a placeholder. Number 23 gets {变量3}, since 23 % 20 is 3.
    if (n % 10 == 3) {
        const std::string name = "{变量" + std::to_string(n % kVariables) + "}";
        // Of the numbers 3, 13, 23, 33 and 43 only 3 is split, then 53, 103 and so on. In UTF-8
        // the brace takes one byte and the first Chinese character three, so the cut at byte 4
        // falls between two characters. bare_minimum looks at one w:t at a time and leaves such a
        // split name as it is.
        if (n % 50 == 3) // a fifth of the placeholders are split over two runs
            runs = run(text + name.substr(0, 4)) + run(name.substr(4) + "。");
        else
            runs = run(text + name + "。");
    } else {
        runs = run(text) + run(kLatin[rng() % 3]);
    }
    return "<w:p w:rsidR=\"00A1B2C3\" w:rsidRDefault=\"00A1B2C3\"><w:pPr><w:spacing w:line=\"360\" "
           "w:lineRule=\"auto\"/><w:ind w:firstLine=\"420\"/></w:pPr>" +
           runs + "</w:p>";
}

// Cells take their numbers from the caller's counter, which goes up by 3 per row. Placeholders
// thus keep their distance of ten paragraphs across body text and tables.
std::string table(int rows, int& n, std::mt19937& rng) {
    std::string out = "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
                      "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
                      "</w:tblGrid>";
    for (int r = 0; r < rows; ++r) {
        out += "<w:tr>";
        for (int c = 0; c < 3; ++c)
            out += "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr>" + paragraph(n++, rng) + "</w:tc>";
        out += "</w:tr>";
    }
    return out + "</w:tbl>";
}

// Stops the benchmark when a library call failed.
void check(bool ok, const std::string& what) {
    if (!ok)
        throw std::runtime_error(what);
}

// libzip reads the buffers at zip_close, so the texts are kept here until then.
std::deque<std::string> pending;

// Takes the text by value and parks it in `pending`. A deque does not move its elements when it
// grows at the end, so the pointers given to libzip for earlier entries stay valid. The last
// argument 0 of zip_source_buffer tells libzip not to free the data itself.
void add_entry(zip_t* archive, const std::string& name, std::string text, bool stored) {
    const std::string& content = pending.emplace_back(std::move(text));
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    check(source != nullptr, "zip_source_buffer " + name);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    // The archive owns the source only once zip_file_add has succeeded; after a failure it still
    // belongs to the caller and must be freed here.
    if (index < 0) {
        zip_source_free(source);
        throw std::runtime_error("zip_file_add " + name);
    }
    check(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                   6) == 0,
          "zip_set_file_compression " + name);
}

} // namespace

Template make_template(const fs::path& path, int pages) {
    std::mt19937 rng(pages);
    // Templates below 20 pages get a single section, and max covers those below 10, where the
    // division gives 0.
    const int sections = std::max(1, pages / 10);
    std::string body;
    int n = 0;
    for (int page = 0; page < pages; ++page) {
        for (int i = 0; i < kParagraphsPerPage; ++i)
            body += paragraph(n++, rng);
        // Pages are counted from 0, so the second, fourth and later even pages get a table of 4
        // rows with 12 paragraphs. Fifty pages make 600 body paragraphs and 300 in cells.
        if (page % 2 == 1)
            body += table(4, n, rng);
        // The section number rises when the scaled page number crosses a whole value. With 50
        // pages and 5 sections, page 9 gives 45 / 50 = 0 and page 10 gives 50 / 50 = 1, so the
        // break follows page 9.
        const int section = page * sections / pages;
        // The last page is left out because the body's own sectPr closes the final section. For
        // page 49 of 50 the second test alone would be true (5 against 4) and add one break too
        // many.
        if (page + 1 < pages && (page + 1) * sections / pages != section)
            body += "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH" +
                    std::to_string(section % 3) + "\"/><w:footerReference w:type=\"default\" r:id=\"rF" +
                    std::to_string(section % 3) + "\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:pPr></w:p>";
    }
    // The properties of the last section stand directly in the body, as its last element; those of
    // earlier sections sit in the paragraph that ends them.
    body += "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH0\"/><w:footerReference w:type=\"default\" "
            "r:id=\"rF0\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
    const std::string document = kDecl + "<w:document " + kNs + "><w:body>" + body + "</w:body></w:document>";

    std::string rels = kDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::string types = kDecl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
                                "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                                "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd."
                                "openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
    std::vector<std::pair<std::string, std::string>> stories;
    // A header or footer needs three things that agree: the part itself, a relationship with the
    // id that the sectPr elements use (rH0 to rH2, rF0 to rF2), and a content type for its path.
    // The loop adds them together.
    for (int i = 0; i < 3; ++i) {
        const std::string id = std::to_string(i);
        // The paragraph numbers are chosen for their placeholders: 3 gives one split over two
        // runs, 13 and the footer's 23 give whole ones.
        stories.push_back({"word/header" + id + ".xml",
                           kDecl + "<w:hdr " + kNs + ">" + paragraph(3, rng) + paragraph(13, rng) + "</w:hdr>"});
        stories.push_back(
            {"word/footer" + id + ".xml", kDecl + "<w:ftr " + kNs + ">" + paragraph(23, rng) + "</w:ftr>"});
        rels += "<Relationship Id=\"rH" + id +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/header\" Target=\"header" +
                id + ".xml\"/>";
        rels += "<Relationship Id=\"rF" + id +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/footer\" Target=\"footer" +
                id + ".xml\"/>";
        types += "<Override PartName=\"/word/header" + id +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-"
                 "officedocument.wordprocessingml.header+xml\"/><Override PartName=\"/word/footer" +
                 id +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>";
    }
    rels += "</Relationships>";
    types += "</Types>";

    // Random bytes, not image data, and no relationship refers to the part; it only adds weight to
    // the archive. Such bytes hardly compress, so the entry is stored. They are drawn after the
    // text and do not change it.
    std::string picture(100'000, '\0');
    for (auto& c : picture)
        c = static_cast<char>(rng());

    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        throw std::runtime_error("cannot create " + path.string());
    add_entry(archive, "[Content_Types].xml", types, false);
    add_entry(archive, "_rels/.rels",
              kDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>",
              false);
    add_entry(archive, "word/document.xml", document, false);
    add_entry(archive, "word/_rels/document.xml.rels", rels, false);
    for (const auto& [name, xml] : stories)
        add_entry(archive, name, xml, false);
    add_entry(archive, "word/media/image1.png", picture, true);
    // libzip reads the strings in `pending` during this call, so they may be released only after
    // it.
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write " + path.string());
    pending.clear();

    // Starts with the main part and adds the headers and footers. These are sizes before
    // compression, the amount of XML that an engine has to parse.
    Template t{path, document.size()};
    for (const auto& story : stories)
        t.xml_bytes += story.second.size();
    return t;
}

// The braces belong to the name, so {变量1} does not match inside {变量13}. The values hold no braces
// and cannot form a new placeholder.
generation::VariableMap variables() {
    generation::VariableMap map;
    for (int i = 0; i < kVariables; ++i)
        map.push_back({"{变量" + std::to_string(i) + "}", "第" + std::to_string(i) + "号值 value"});
    return map;
}

// Collects pugixml's output, which arrives in pieces, in one string.
struct XmlWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

void bare_minimum(const fs::path& template_path, const fs::path& out_folder) {
    static int counter = 0;
    int code = 0;
    zip_t* in = zip_open(template_path.c_str(), ZIP_RDONLY, &code);
    if (!in)
        throw std::runtime_error("bare: open");
    // The counter gives repeated calls in one process different file names. ZIP_EXCL makes opening
    // fail if the file already exists.
    const fs::path out_path = out_folder / ("bare_" + std::to_string(counter++) + ".docx");
    zip_t* out = zip_open(out_path.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    check(out != nullptr, "bare: create " + out_path.string());
    const auto vars = variables();
    std::vector<std::string> buffers;
    const zip_int64_t count = zip_get_num_entries(in, 0);
    check(count >= 0, "bare: count entries");
    // libzip keeps pointers into these strings until zip_close. If the vector grew, it would move
    // them, and a short string's characters would move with it. The entry count is an upper limit
    // for the strings added, so no growth happens.
    buffers.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* entry_name = zip_get_name(in, static_cast<zip_uint64_t>(i), 0);
        check(entry_name != nullptr, "bare: entry name");
        const std::string name = entry_name;
        const bool xml =
            name == "word/document.xml" || name.rfind("word/header", 0) == 0 || name.rfind("word/footer", 0) == 0;
        zip_source_t* source;
        if (xml) {
            zip_stat_t st;
            check(zip_stat_index(in, static_cast<zip_uint64_t>(i), 0, &st) == 0, "bare: stat " + name);
            // Allocated with pugixml's own function because the document takes over the buffer
            // when it parses in place, and later frees it with the matching one.
            char* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(st.size));
            check(buffer != nullptr, "bare: allocate " + name);
            zip_file_t* f = zip_fopen_index(in, static_cast<zip_uint64_t>(i), 0);
            const bool read = f && zip_fread(f, buffer, st.size) == static_cast<zip_int64_t>(st.size);
            const bool closed = f && zip_fclose(f) == 0;
            // pugixml does not own the buffer yet, so it has to be freed here before the check
            // below throws.
            if (!read || !closed)
                pugi::get_memory_deallocation_function()(buffer);
            check(read && closed, "bare: read " + name);
            pugi::xml_document doc;
            // parse_ws_pcdata keeps text that is only white space, such as a w:t with a single
            // blank, which the default flags drop. parse_declaration keeps the XML declaration as
            // a node, so it is written back on saving.
            check(doc.load_buffer_inplace_own(buffer, st.size,
                                              pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration),
                  "bare: parse " + name);
            for (pugi::xpath_node t : doc.select_nodes("//w:t")) {
                // An empty w:t has no child. The null node then yields an empty string, nothing
                // matches, and set_value is not called.
                pugi::xml_node text = t.node().first_child();
                std::string value = text.value();
                bool changed = false;
                for (const auto& [k, v] : vars) {
                    // The search goes on behind the inserted value, so replaced text is not
                    // searched again for the same name and the loop ends even if a value contained
                    // it.
                    for (auto at = value.find(k); at != std::string::npos; at = value.find(k, at + v.size())) {
                        value.replace(at, k.size(), v);
                        changed = true;
                    }
                }
                if (changed)
                    check(text.set_value(value.c_str()), "bare: set text in " + name);
            }
            XmlWriter writer;
            doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration);
            // The string is moved to its final place first and its address taken afterwards; a
            // pointer to writer.out would not outlive this pass of the loop.
            buffers.push_back(std::move(writer.out));
            source = zip_source_buffer(out, buffers.back().data(), buffers.back().size(), 0);
        } else {
            // Start 0 and length -1 take the whole entry. The data is read from `in` only when
            // `out` is closed.
            source = zip_source_zip(out, in, static_cast<zip_uint64_t>(i), 0, 0, -1);
        }
        check(source != nullptr, "bare: source " + name);
        const zip_int64_t index = zip_file_add(out, name.c_str(), source, 0);
        if (index < 0)
            zip_source_free(source);
        check(index >= 0, "bare: add " + name);
        check(zip_set_file_compression(out, static_cast<zip_uint64_t>(index), xml ? ZIP_CM_DEFLATE : ZIP_CM_DEFAULT,
                                       xml ? 6 : 0) == 0,
              "bare: compression " + name);
    }
    if (zip_close(out) != 0)
        throw std::runtime_error("bare: close");
    // Must come after zip_close(out), which still reads the copied entries from `in`. Discarding
    // closes the template without writing to it.
    zip_discard(in);
}

fs::path make_temporary_folder(const std::string& prefix) {
    const char* tmpdir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp writes the chosen name over the six X in place, so
    // it needs the string's own writable buffer, which then holds the result.
    std::string pattern = (fs::path(tmpdir && *tmpdir ? tmpdir : "/tmp") / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a folder like " + pattern + ": " + std::strerror(errno));
    return pattern;
}

double seconds(const std::function<void()>& work) {
    // The steady clock is not affected when the system time is set during a measurement.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy, so the caller's order stays. Five values give the third smallest; four give
// index 2, the upper of the two in the middle. The list must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

namespace {

// `field` includes the colon, as in "VmRSS:". strtol skips the blanks after it and stops at the
// unit. Gives -1 if the file cannot be read or has no such line.
long kib_from_status(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return -1;
}

} // namespace

long peak_kib(const std::function<void()>& work) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return -1;
    // The work runs in a child, so memory that the parent used earlier does not hide its peak.
    const pid_t pid = fork();
    if (pid == 0) {
        // Reset the high-water mark to the current resident size, so only the run's own growth counts.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = kib_from_status("VmRSS:");
        work();
        // The peak less the size at the start: 20,000 KiB before and a peak of 65,000 KiB give
        // 45,000.
        const long grown = kib_from_status("VmHWM:") - before;
        if (write(pipe_fds[1], &grown, sizeof grown) != sizeof grown)
            _exit(1);
        // _exit skips exit handlers and does not flush the stdio buffers copied from the parent,
        // so text waiting there is not printed twice.
        _exit(0);
    }
    long grown = -1;
    // The parent must close its own write end before reading. Otherwise a child that died without
    // an answer would leave the read waiting forever; now it meets the end of the pipe and the
    // result is -1.
    close(pipe_fds[1]);
    if (read(pipe_fds[0], &grown, sizeof grown) != sizeof grown)
        grown = -1;
    close(pipe_fds[0]);
    // Collects the finished child, so that repeated measurements leave no zombie processes.
    waitpid(pid, nullptr, 0);
    return grown;
}

} // namespace bench
