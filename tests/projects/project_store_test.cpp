#include "projects/project_store.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;
using testing_support::TempDir;
using testing_support::write_text;

namespace {

TEST(ProjectStore, WritesTheStoredLayout) {
    ordered_json table = ordered_json::object();
    ordered_json vars = ordered_json::object();
    vars["{名称}"] = "值\"\\\x01\n";
    table["P1"] = projects::make_project_record("P1", "项目一", "a\nb", "", "2026-01-02 03:04:05", vars);
    table["P2"] = projects::make_project_record("P2", "two", "", "m", "2026-01-02 03:04:06", ordered_json::object());
    EXPECT_EQ(projects::dump_store_json(table, 2), "{\n"
                                                   "  \"P1\": {\n"
                                                   "    \"id\": \"P1\",\n"
                                                   "    \"name\": \"项目一\",\n"
                                                   "    \"description\": \"a\\nb\",\n"
                                                   "    \"manager\": \"\",\n"
                                                   "    \"create_time\": \"2026-01-02 03:04:05\",\n"
                                                   "    \"variables\": {\n"
                                                   "      \"{名称}\": \"值\\\"\\\\\\u0001\\n\"\n"
                                                   "    }\n"
                                                   "  },\n"
                                                   "  \"P2\": {\n"
                                                   "    \"id\": \"P2\",\n"
                                                   "    \"name\": \"two\",\n"
                                                   "    \"description\": \"\",\n"
                                                   "    \"manager\": \"m\",\n"
                                                   "    \"create_time\": \"2026-01-02 03:04:06\",\n"
                                                   "    \"variables\": {}\n"
                                                   "  }\n"
                                                   "}");
    EXPECT_EQ(projects::dump_store_json(ordered_json::object(), 2), "{}");
}

struct LoadCase {
    const char* label;
    const char* content;
    bool not_object;
    bool error;
};

TEST(ProjectStore, LoadRefusesWhatIsNotAnObject) {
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
        const projects::StoreLoad loaded = projects::load_json_object_file(dir / "projects.json");
        EXPECT_EQ(loaded.not_object, c.not_object);
        EXPECT_EQ(loaded.error.has_value(), c.error);
        EXPECT_TRUE(loaded.value.is_object());
        if (!c.not_object && !c.error) {
            EXPECT_EQ(loaded.value.begin().key(), "b");
        }
    }
    TempDir dir;
    EXPECT_TRUE(projects::load_json_object_file(dir / "none.json").missing);
}

TEST(ProjectStore, RecordTextReadsOtherTypesAsText) {
    const ordered_json record = ordered_json::parse(R"({"name": 12, "manager": null, "description": "d"})");
    EXPECT_EQ(projects::record_text(record, "name"), "12");
    EXPECT_EQ(projects::record_text(record, "manager"), "");
    EXPECT_EQ(projects::record_text(record, "description"), "d");
    EXPECT_EQ(projects::record_text(record, "id"), "");
}

} // namespace
