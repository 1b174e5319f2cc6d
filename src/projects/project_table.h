#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <unordered_map>

namespace projects {

// The project table: project id to record, in insertion order, exactly the top-level object of projects.json.
// Iteration gives `it.key()` and the record like an ordered_json object; ids are looked up through a hash index,
// so finding a project does not grow with the table. Keys cannot change in place, records can.
class ProjectTable {
public:
    using iterator = nlohmann::ordered_json::iterator;
    using const_iterator = nlohmann::ordered_json::const_iterator;

    ProjectTable() = default;
    // Takes over a table; anything but an object gives an empty table.
    ProjectTable(nlohmann::ordered_json table);

    // The table as JSON, in table order.
    const nlohmann::ordered_json& json() const { return table_; }

    std::size_t size() const { return table_.size(); }
    bool empty() const { return table_.empty(); }
    bool contains(const std::string& id) const { return index_.count(id) != 0; }
    // The record stored under `id`, or nullptr.
    const nlohmann::ordered_json* find(const std::string& id) const;
    nlohmann::ordered_json* find(const std::string& id);
    // The record stored under `id`; a new id is appended at the end with a null record.
    nlohmann::ordered_json& operator[](const std::string& id);
    // Removes the record; the others keep their order. Returns the number removed (0 or 1).
    std::size_t erase(const std::string& id);

    iterator begin() { return table_.begin(); }
    iterator end() { return table_.end(); }
    const_iterator begin() const { return table_.cbegin(); }
    const_iterator end() const { return table_.cend(); }

private:
    using Members = nlohmann::ordered_json::object_t;
    // The members as a plain vector: positional access, and appending without ordered_map's linear key search.
    using Entries = Members::Container;
    Members& members() { return table_.get_ref<Members&>(); }
    Entries& entries() { return members(); }
    const Entries& entries() const { return table_.get_ref<const Members&>(); }
    void reindex_from(std::size_t position);

    nlohmann::ordered_json table_ = nlohmann::ordered_json::object();
    std::unordered_map<std::string, std::size_t> index_; // id to position in table_
};

} // namespace projects

namespace nlohmann {

// A table converts to JSON as its object, so it compares with and copies into ordered_json.
template <> struct adl_serializer<projects::ProjectTable> {
    template <class Json> static void to_json(Json& json, const projects::ProjectTable& table) { json = table.json(); }
};

} // namespace nlohmann
