/*
 * Checks the table that maps project ids to JSON records: it keeps insertion order, finds records
 * by id after others are erased, and converts to and from plain JSON. The last test loads a stored
 * file and checks that it comes out in the order of the text.
 */
#include "projects/project_table.h"

#include "projects/project_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;

namespace {

// Walks the table in iteration order and ends each id with ";", so one string comparison covers
// both which ids are present and their order.
std::string ids_of(const projects::ProjectTable& table) {
    std::string ids;
    for (auto it = table.begin(); it != table.end(); ++it)
        ids += it.key() + ";";
    return ids;
}

TEST(ProjectTable, KeepsInsertionOrderThroughInsertAndErase) {
    projects::ProjectTable table(ordered_json::parse(R"({"c":{"n":1},"a":{"n":2},"b":{"n":3}})"));
    EXPECT_EQ(ids_of(table), "c;a;b;");
    table["d"] = ordered_json::object();
    // Writing through an existing id changes that record where it is; only the new id "d" goes to
    // the end.
    table["a"]["n"] = 9;
    EXPECT_EQ(ids_of(table), "c;a;b;d;");
    // The result is the number of records removed, so erasing the same id again gives 0.
    EXPECT_EQ(table.erase("a"), 1u);
    EXPECT_EQ(table.erase("a"), 0u);
    EXPECT_EQ(ids_of(table), "c;b;d;");
    // Positions after the erased one moved; finding by id still gives each record.
    ASSERT_NE(table.find("b"), nullptr);
    EXPECT_EQ((*table.find("b"))["n"], 3);
    ASSERT_NE(table.find("d"), nullptr);
    EXPECT_TRUE(table.find("d")->is_object());
    EXPECT_EQ(table.find("a"), nullptr);
    EXPECT_FALSE(table.contains("a"));
    EXPECT_EQ(table.json().dump(), R"({"c":{"n":1},"b":{"n":3},"d":{}})");
}

TEST(ProjectTable, ConvertsToAndFromJson) {
    const ordered_json json = ordered_json::parse(R"({"x":{},"y":{}})");
    projects::ProjectTable table = json;
    const ordered_json back = table;
    EXPECT_EQ(back, json);
    EXPECT_EQ(table, json);
    // An array cannot serve as a table, so assigning one leaves an empty object, not [].
    table = ordered_json::array();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.json().dump(), "{}");
}

TEST(ProjectTable, LoadingKeepsFileOrderAndTheLaterValueOfARepeatedId) {
    testing_support::TempDir dir;
    testing_support::write_text(dir / "projects.json", R"({"b":{"v":1},"a":[1,{"k":2}],"b":{"v":2},"c":null})");
    const jsonstore::StoreLoad loaded = jsonstore::load_json_object_file(dir / "projects.json");
    ASSERT_FALSE(loaded.unusable());
    EXPECT_EQ(loaded.value.dump(), R"({"b":{"v":2},"a":[1,{"k":2}],"c":null})");
    // "b" keeps its first place but takes the later {"v":2}, the same result as the JSON library's
    // own ordered parse of this text.
    EXPECT_EQ(loaded.value, ordered_json::parse(R"({"b":{"v":1},"a":[1,{"k":2}],"b":{"v":2},"c":null})"));
}

} // namespace
