/*
 * Drives the loading and saving of one JSON object in a file, first through the plain load
 * function and then through the store built on it. A load sorts the file into missing, not an
 * object, unreadable or usable, and the store turns the unusable kinds into a warning and a
 * problem text. That state carries over to the next save, which moves the bad file aside before
 * writing, so load has to come before save in these tests. The failure cases compare the file, and
 * for changes the value in memory, with what was there before.
 */
#include "common/json_store.h"

#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing_support::read_text;
using testing_support::snapshot;
using testing_support::TempDir;
using testing_support::write_text;

namespace {

struct LoadCase {
    const char* label;
    const char* content;
    bool not_object;
    bool error;
};

TEST(JsonStore, LoadRefusesWhatIsNotAnObject) {
    const LoadCase cases[] = {
        {"object in any layout keeps member order", "{\"b\":{},\n\"a\":{}}", false, false},
        {"array", "[1,2]", true, false},
        {"string", "\"x\"", true, false},
        {"syntax error", "{\"a\":", false, true},
        {"byte-order mark", "\xEF\xBB\xBF{}", false, true},
        {"ill-formed UTF-8 in a string", "{\"\xFF\":{}}", false, true},
        {"empty file", "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        write_text(dir / "projects.json", c.content);
        const jsonstore::StoreLoad loaded = jsonstore::load_json_object_file(dir / "projects.json");
        EXPECT_EQ(loaded.not_object, c.not_object);
        EXPECT_EQ(loaded.error.has_value(), c.error);
        // Refused content still yields an object, so a caller can go on with the value without
        // checking its type first.
        EXPECT_TRUE(loaded.value.is_object());
        if (!c.not_object && !c.error) {
            // "b" stands before "a" in the text, so finding it first shows that file order is
            // kept. A container sorted by key would start with "a".
            EXPECT_EQ(loaded.value.begin().key(), "b");
        }
    }
    TempDir dir;
    // A file that does not exist has its own flag, which lets a first run be told apart from a
    // damaged file.
    EXPECT_TRUE(jsonstore::load_json_object_file(dir / "none.json").missing);
}

TEST(JsonStore, FileThatIsNoJsonIsNamedInChineseWithItsPlace) {
    // Places count from 1, and input that ends too early is reported one past its last character:
    // the six characters of the first case give place 7. Columns are characters, not bytes: in the
    // case with the Chinese key the closing brace is character 11 but byte 15. For the number out
    // of range the place is its last digit.
    struct Case {
        const char* label;
        std::string content;
        std::string reason;
    } cases[] = {
        {"cut short", "{\"a\": ", "JSON 格式错误，第 1 行第 7 个字符附近: 文件意外结束，应为一个值"},
        {"empty file", "", "JSON 格式错误，第 1 行第 1 个字符附近: 文件意外结束，应为一个值"},
        {"colon missing on the second line", "{\n  \"a\" 1}",
         "JSON 格式错误，第 2 行第 7 个字符附近: 此处不应出现数字，应为冒号 ':'"},
        {"key without quotes", "{\n    a: 1}",
         "JSON 格式错误，第 2 行第 5 个字符附近: 无法识别的内容（值应为字符串、数字、对象、数组、true、false 或 "
         "null）"},
        {"comma before the closing brace", "{\"a\": 1,}",
         "JSON 格式错误，第 1 行第 9 个字符附近: 此处不应出现右花括号 '}'，应为带引号的键名"},
        {"columns count characters", "{\"名称\": tru}",
         "JSON 格式错误，第 1 行第 11 个字符附近: 无法识别的内容（值应为字符串、数字、对象、数组、true、false 或 "
         "null）"},
        {"ill-formed UTF-8", "{\"\xFF\": {}}", "JSON 格式错误，第 1 行第 3 个字符附近: 不是有效的 UTF-8 文本"},
        {"array not closed", "{\"a\": [1 2]}",
         "JSON 格式错误，第 1 行第 10 个字符附近: 此处不应出现数字，应为逗号 ',' 或右方括号 ']'"},
        {"string not closed", "{\"a\": \"b", "JSON 格式错误，第 1 行第 9 个字符附近: 字符串缺少结尾的引号"},
        {"second value after the object", "{} {}",
         "JSON 格式错误，第 1 行第 4 个字符附近: 完整的 JSON 值之后还有多余的内容"},
        {"number too large", "{\"a\": 1e999}", "JSON 格式错误，第 1 行第 11 个字符附近: 数字超出范围"},
        {"byte-order mark", "\xEF\xBB\xBF{}", "文件以字节顺序标记 (BOM) 开头，不是有效的 JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        write_text(dir / "store.json", c.content);
        const jsonstore::StoreLoad loaded = jsonstore::load_json_object_file(dir / "store.json");
        EXPECT_EQ(loaded.error.value_or("<no error>"), c.reason);
    }
}

// 2026-06-12 03:22:47 UTC; file names below are formatted in local time like the store's.
constexpr std::time_t kNow = 1781234567;

// The fixed clock makes the name of a file kept aside predictable. The store writes to the stream
// during later calls too, such as the notice from save, so the stream has to outlive it.
jsonstore::JsonStore store_in(const TempDir& dir, std::ostream& out, bool read_only = false) {
    return jsonstore::JsonStore(
        dir / "data" / "store.json", 2, {"警告: 不是对象", "警告: 读取错误: "}, dir / "data", out, [] { return kNow; },
        read_only);
}

TEST(JsonStore, UnusableFileIsWarnedAboutAndKeptAsideBeforeTheFirstSave) {
    struct Case {
        const char* label;
        const char* content;
        std::string warning;
        std::string problem; // after "{file}: "
    } cases[] = {
        {"top level not an object", "[1]", "警告: 不是对象\n", "顶层不是 JSON 对象"},
        {"not JSON", "{\"a\": ", "警告: 读取错误: JSON 格式错误，第 1 行第 7 个字符附近: 文件意外结束，应为一个值\n",
         "JSON 格式错误，第 1 行第 7 个字符附近: 文件意外结束，应为一个值"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        write_text(dir / "data" / "store.json", c.content);
        std::ostringstream out;
        jsonstore::JsonStore store = store_in(dir, out);
        const jsonstore::StoreLoad loaded = store.load();
        EXPECT_TRUE(loaded.unusable());
        EXPECT_EQ(out.str(), c.warning);
        EXPECT_EQ(store.problem(), (dir / "data" / "store.json").string() + ": " + c.problem);
        // Loading only reports the trouble. The bad file stays in place, byte for byte, until
        // something is saved.
        EXPECT_EQ(read_text(dir / "data" / "store.json"), c.content);

        // Empties the stream, so the comparison after the save sees only the notice and not the
        // warning from load.
        out.str("");
        store.save(ordered_json{{"k", "值"}});
        const fs::path kept =
            dir / "data" / ("store.json.broken-" + timeutil::format_local_time(kNow, "%Y%m%d_%H%M%S"));
        EXPECT_EQ(read_text(kept), c.content);
        EXPECT_EQ(out.str(), "提示: 无法读取的原文件已保留为: " + kept.string() + "\n");
        EXPECT_EQ(read_text(dir / "data" / "store.json"), "{\n  \"k\": \"值\"\n}");
        // Only the first save sets the file aside.
        store.save(ordered_json::object());
        EXPECT_EQ(snapshot(dir / "data").size(), 2u);
    }
}

TEST(JsonStore, SaveCreatesTheFolderAndAFailedSaveKeepsThePreviousFile) {
    TempDir dir;
    std::ostringstream out;
    jsonstore::JsonStore store = store_in(dir, out);
    // The data folder does not exist yet. That counts as a missing file, leaves no problem text
    // and prints nothing, and the first save has to make the folder.
    EXPECT_TRUE(store.load().missing);
    EXPECT_EQ(store.problem(), "");
    store.save(ordered_json{{"a", 1}});
    EXPECT_EQ(read_text(dir / "data" / "store.json"), "{\n  \"a\": 1\n}");
    {
        // The new text is over 100 bytes long and the limit is 4, so the write has to fail. The
        // block ends the limit's lifetime before the rest of the test runs.
        testing_support::FileSizeLimit limit(4);
        EXPECT_THROW(store.save(ordered_json{{"a", std::string(100, 'x')}}), fileutil::FileError);
    }
    EXPECT_EQ(read_text(dir / "data" / "store.json"), "{\n  \"a\": 1\n}");
    // With no earlier file there was nothing to keep aside, so neither save printed a notice.
    EXPECT_EQ(out.str(), "");
}

TEST(JsonStore, AChangeThatCannotBeSavedIsUndoneInMemory) {
    TempDir dir;
    std::ostringstream out;
    jsonstore::JsonStore store = store_in(dir, out);
    ordered_json value{{"a", 1}};
    // The callback edits the value in place and the store then writes the result, so memory and
    // file agree after a successful change.
    store.change(value, [](ordered_json& v) { v["b"] = 2; });
    EXPECT_EQ(value.dump(), R"({"a":1,"b":2})");
    EXPECT_EQ(read_text(dir / "data" / "store.json"), "{\n  \"a\": 1,\n  \"b\": 2\n}");
    {
        testing_support::FileSizeLimit limit(4);
        // The edit itself succeeds and only the write fails. The error reaches the caller, and the
        // checks below expect the long string to be gone from memory as well as absent from the
        // file.
        EXPECT_THROW(store.change(value, [](ordered_json& v) { v["a"] = std::string(100, 'x'); }),
                     fileutil::FileError);
    }
    EXPECT_EQ(value.dump(), R"({"a":1,"b":2})");
    EXPECT_EQ(read_text(dir / "data" / "store.json"), "{\n  \"a\": 1,\n  \"b\": 2\n}");
}

TEST(JsonStore, ReadOnlyStoreWritesNothing) {
    TempDir dir;
    // A writable store would move this array aside at its first save. A read-only one has to
    // refuse before that step, or the folder would change.
    write_text(dir / "data" / "store.json", "[1]");
    const auto before = snapshot(dir.path());
    std::ostringstream out;
    jsonstore::JsonStore store = store_in(dir, out, true);
    store.load();
    try {
        store.save(ordered_json::object());
        // Records the failure without leaving the test, so the folder comparison at the end still
        // runs.
        ADD_FAILURE() << "saved";
    } catch (const fileutil::FileError& e) {
        EXPECT_EQ(std::string(e.what()), "只读方式打开，不写入 " + (dir / "data" / "store.json").string());
    }
    EXPECT_EQ(snapshot(dir.path()), before);
}

} // namespace
