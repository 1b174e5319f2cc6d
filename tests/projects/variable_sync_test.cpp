/*
 * Checks how an edit of one project's variables is carried to the other projects in the table.
 * compute_variable_changes compares the old and new maps and yields changed values and deleted
 * names; sync_variables_to_other_projects applies these to every project but the edited one.
 * propagation_overwrites works out beforehand, from the same two maps and without altering the
 * table, which names would be overwritten or removed elsewhere and in how many projects.
 */
#include "projects/variable_sync.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;

namespace {

// Parses whole tables and single variable maps alike; malformed text throws and so fails the test.
ordered_json table_of(const char* text) {
    return ordered_json::parse(text);
}

// One edit of project "A" and the record that "B" must have afterwards.
struct SyncCase {
    const char* label;
    const char* table;
    const char* new_map; // for project "A"
    const char* expected_b;
};

TEST(VariableSync, CarriesChangesToOtherProjects) {
    const SyncCase cases[] = {
        {"changed and new values overwrite and append, removed names go",
         R"({"A":{"variables":{"X":"1","Y":"2"}},"B":{"variables":{"Y":"9","Z":"3"}}})", R"({"Y":"5","W":"7"})",
         R"({"variables":{"Y":"5","Z":"3","W":"7"}})"},
        {"rename with the same value removes the old name everywhere and appends the new",
         R"({"A":{"variables":{"X":"1"}},"B":{"variables":{"X":"other","Q":"q"}}})", R"({"X2":"1"})",
         R"({"variables":{"Q":"q","X2":"1"}})"},
        {"unchanged value is not written into other projects",
         R"({"A":{"variables":{"K":"same"}},"B":{"variables":{"K":"different"}}})", R"({"K":"same"})",
         R"({"variables":{"K":"different"}})"},
        {"record without variables gets a map at the end of its keys",
         R"({"A":{"variables":{}},"B":{"id":"B","name":"b"}})", R"({"N":"v"})",
         R"({"id":"B","name":"b","variables":{"N":"v"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ordered_json table = table_of(c.table);
        // Must run before A's map is replaced below, since the changes come from comparing the old
        // map with the new one. In the first case X=1, Y=2 becomes Y=5, W=7: Y and W are changed
        // and X is deleted, so in B Y is overwritten in place, Z is left alone and W is appended.
        const projects::VariableChanges changes =
            projects::compute_variable_changes(table["A"]["variables"], table_of(c.new_map));
        table["A"]["variables"] = table_of(c.new_map);
        projects::sync_variables_to_other_projects(table, "A", changes);
        // The expected text is parsed and dumped again, so its spacing does not matter but its key
        // order does.
        EXPECT_EQ(table["B"].dump(), table_of(c.expected_b).dump());
        // The edited project is excluded by its id and must still hold exactly the new map.
        EXPECT_EQ(table["A"]["variables"].dump(), table_of(c.new_map).dump());
    }
}

TEST(VariableSync, ComputesChangedInNewOrderAndDeletedSet) {
    const projects::VariableChanges changes = projects::compute_variable_changes(
        table_of(R"({"X":"1","Y":"2","V":"0"})"), table_of(R"({"Y":"5","V":"0","W":"7"})"));
    // V has the same value in both maps and is left out; Y and W follow the order of the new map.
    EXPECT_EQ(changes.changed.dump(), R"({"Y":"5","W":"7"})");
    EXPECT_EQ(changes.deleted, std::set<std::string>{"X"});
    EXPECT_TRUE(projects::compute_variable_changes(table_of(R"({"a":"1"})"), table_of(R"({"a":"1"})")).empty());
}

} // namespace

namespace {

TEST(VariableSync, OverwritesListWhatPropagationWouldChangeElsewhere) {
    const struct {
        const char* label;
        const char* table;
        const char* new_map; // for project "A"
        // Pairs of a variable name and the number of other projects whose value would be
        // overwritten or removed; names with a count of zero are not listed.
        std::vector<std::pair<std::string, std::size_t>> expected;
    } cases[] = {
        {"a changed value that others hold differently",
         R"({"A":{"variables":{"X":"1"}},"B":{"variables":{"X":"2"}},"C":{"variables":{"X":"3"}}})", R"({"X":"9"})",
         {{"X", 2}}},
        {"a changed value that one already holds counts only the other",
         R"({"A":{"variables":{"X":"1"}},"B":{"variables":{"X":"9"}},"C":{"variables":{"X":"3"}}})", R"({"X":"9"})",
         {{"X", 1}}},
        {"a removed name counts every project that holds it",
         R"({"A":{"variables":{"X":"1","Y":"2"}},"B":{"variables":{"Y":"2"}},"C":{}})", R"({"X":"1"})",
         {{"Y", 1}}},
        {"a rename removes the old name where others hold it",
         R"({"A":{"variables":{"X":"1"}},"B":{"variables":{"X":"1"}}})", R"({"X2":"1"})", {{"X", 1}}},
        {"only new names that others lack: nothing",
         R"({"A":{"variables":{"X":"1"}},"B":{"variables":{"X":"1"}}})", R"({"X":"1","N":"new"})", {}},
        {"values others already hold: nothing",
         R"({"A":{"variables":{"X":"1"}},"B":{"variables":{"X":"2"}}})", R"({"X":"2"})", {}},
        {"a single project: nothing", R"({"A":{"variables":{"X":"1"}}})", R"({})", {}},
        {"changed names in the new map's order, then removed ones in the old map's order",
         R"({"A":{"variables":{"R2":"a","X":"1","R1":"b","Y":"1"}},"B":{"variables":{"R1":"b","R2":"a","X":"0","Y":"0"}}})",
         R"({"Y":"5","X":"5"})", {{"Y", 1}, {"X", 1}, {"R2", 1}, {"R1", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ordered_json table = table_of(c.table);
        // The table still holds A's old map here. In the last case Y and X come first, in the new
        // map's order, then the removed R2 and R1 in the old map's order, each counted once for B.
        const auto overwrites =
            projects::propagation_overwrites(table, "A", table["A"]["variables"], ordered_json::parse(c.new_map));
        std::vector<std::pair<std::string, std::size_t>> got;
        // Copied into plain pairs so that the whole list, order included, can be compared at once.
        for (const auto& o : overwrites)
            got.emplace_back(o.name, o.projects);
        EXPECT_EQ(got, c.expected);
    }
}

} // namespace
