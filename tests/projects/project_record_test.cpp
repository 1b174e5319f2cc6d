/*
 * Checks how a single project record, an ordered JSON object, is read, built, edited and written
 * out. The tests parse a record from literal text, hand it to the functions in projects and
 * compare the result through dump(), so the place of a key counts as much as its value. The
 * functions that change a record work on it in place and must also cope with records of the wrong
 * shape, such as a bare number. The last tests cover the indented layout of a whole table and the
 * text form of single values.
 */
#include "projects/project_record.h"

#include "common/json_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;

namespace {

TEST(ProjectRecord, RecordTextReadsOtherTypesAsText) {
    // The record leaves out "id" on purpose: an absent key and a null value must both read as
    // empty text, while the number 12 is turned into its digits.
    const ordered_json record = ordered_json::parse(R"({"name": 12, "manager": null, "description": "d"})");
    EXPECT_EQ(projects::record_text(record, "name"), "12");
    EXPECT_EQ(projects::record_text(record, "manager"), "");
    EXPECT_EQ(projects::record_text(record, "description"), "d");
    EXPECT_EQ(projects::record_text(record, "id"), "");
}

TEST(ProjectRecord, NewRecordHasItsSixKeysInOrder) {
    // The last argument is a string where a map belongs, so the record must get an empty map
    // instead of the string. The other five values are stored as given.
    const ordered_json record =
        projects::make_project_record("P", "项目", "d", "m", "2026-01-02 03:04:05", "not a map");
    // dump() without an indent gives compact text and leaves non-ASCII characters as UTF-8, so the
    // Chinese name appears unescaped.
    EXPECT_EQ(
        record.dump(),
        R"({"id":"P","name":"项目","description":"d","manager":"m","create_time":"2026-01-02 03:04:05","variables":{}})");
}

TEST(ProjectRecord, VariablesAreReadAsAMapWhateverTheRecordHolds) {
    struct Case {
        const char* label;
        const char* record;
        const char* variables;    // as record_variables reads them
        const char* after_update; // the record once variables_for_update was asked for it and "k" set
    } cases[] = {
        {"variables in place", R"({"id":"P","variables":{"a":"1"},"x":0})", R"({"a":"1"})",
         R"({"id":"P","variables":{"a":"1","k":"v"},"x":0})"},
        {"no variables", R"({"id":"P"})", "{}", R"({"id":"P","variables":{"k":"v"}})"},
        {"variables not a map", R"({"variables":[1],"id":"P"})", "{}", R"({"variables":{"k":"v"},"id":"P"})"},
        {"record not an object", "3", "{}", R"({"variables":{"k":"v"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ordered_json record = ordered_json::parse(c.record);
        // Read before the update below, because that step puts a map into the record and would
        // hide what the reader makes of the original shape.
        EXPECT_EQ(projects::record_variables(record).dump(), c.variables);
        // The result has to be a reference into the record: "k" is set through it and must show up
        // in the dump. With {"variables":[1],"id":"P"} the array is replaced where it stands, so
        // "variables" stays ahead of "id"; the bare 3 becomes an object first.
        projects::variables_for_update(record)["k"] = "v";
        EXPECT_EQ(record.dump(), c.after_update);
    }
}

TEST(ProjectRecord, AnEditKeepsIdTimeAndKeyPlaces) {
    struct Case {
        const char* label;
        const char* record;
        const char* variables;
        const char* after;
    } cases[] = {
        {"whole record",
         R"({"id":"P","name":"a","description":"b","manager":"c","create_time":"t","variables":{"x":"1"}})",
         R"({"y":"2"})",
         R"({"id":"P","name":"新","description":"d","manager":"m","create_time":"t","variables":{"y":"2"}})"},
        {"variables first", R"({"variables":[1],"id":"P"})", R"({"y":"2"})",
         R"({"variables":{"y":"2"},"id":"P","name":"新","description":"d","manager":"m"})"},
        {"edit not a map", R"({"id":"P","variables":{"x":"1"}})", "[1]",
         R"({"id":"P","variables":{},"name":"新","description":"d","manager":"m"})"},
        {"record not an object", "3", "{}", R"({"name":"新","description":"d","manager":"m","variables":{}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ordered_json record = ordered_json::parse(c.record);
        // Existing keys are overwritten where they stand and absent ones are appended. With
        // {"variables":[1],"id":"P"}, "variables" stays first, "id" second, and name, description
        // and manager follow. For the bare 3 the record becomes an object with the four edited
        // keys, and no id or create_time is made up.
        projects::update_project_record(record, "新", "d", "m", ordered_json::parse(c.variables));
        EXPECT_EQ(record.dump(), c.after);
    }
}

TEST(ProjectRecord, TableIsStoredInItsLayout) {
    ordered_json table = ordered_json::object();
    ordered_json vars = ordered_json::object();
    vars["{名称}"] = "值\"\\\x01\n";
    table["P1"] = projects::make_project_record("P1", "项目一", "a\nb", "", "2026-01-02 03:04:05", vars);
    table["P2"] = projects::make_project_record("P2", "two", "", "m", "2026-01-02 03:04:06", ordered_json::object());
    // An indent of 2 puts each key on its own line, yet the empty map of P2 stays on one line as
    // {}.
    EXPECT_EQ(jsonstore::dump_store_json(table, 2), testing_support::native_text("{\n"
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
                                                    "}"));
    // An empty table has no line breaks at all, so its text is the same two characters with or
    // without an indent.
    EXPECT_EQ(jsonstore::dump_store_json(ordered_json::object(), 2), "{}");
}

TEST(ProjectRecord, ValueTextIsAStringAsItselfAndAnythingElseAsJson) {
    // A string comes back without the outer quotes and escapes that dump() would add; the number
    // and the nested object below come back as compact JSON.
    EXPECT_EQ(projects::value_text("值 \"q\""), "值 \"q\"");
    EXPECT_EQ(projects::value_text(12), "12");
    EXPECT_EQ(projects::value_text(ordered_json::parse(R"({"b":[true,null]})")), R"({"b":[true,null]})");
}

} // namespace
