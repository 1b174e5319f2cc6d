/*
 * Pairs an ordered JSON object with a hash index from id to position. Each change to the member
 * vector has to be matched in the index: appending adds one position, erasing renumbers those
 * behind the gap.
 */
#include "projects/project_table.h"

#include <utility>

namespace projects {

using nlohmann::ordered_json;

ProjectTable::ProjectTable(ordered_json table) : table_(table.is_object() ? std::move(table) : ordered_json::object()) {
    index_.reserve(table_.size());
    reindex_from(0);
}

void ProjectTable::reindex_from(std::size_t position) {
    const Entries& all = entries();
    for (std::size_t i = position; i < all.size(); ++i)
        index_[all[i].first] = i;
}

const ordered_json* ProjectTable::find(const std::string& id) const {
    const auto it = index_.find(id);
    if (it == index_.end())
        return nullptr;
    return &entries()[it->second].second;
}

ordered_json* ProjectTable::find(const std::string& id) {
    return const_cast<ordered_json*>(std::as_const(*this).find(id));
}

ordered_json& ProjectTable::operator[](const std::string& id) {
    if (ordered_json* record = find(id))
        return *record;
    Entries& all = entries();
    index_.emplace(id, all.size());
    // Growing the vector can move the records, so pointers and references from earlier find or []
    // calls may dangle afterwards.
    all.emplace_back(id, ordered_json());
    return all.back().second;
}

std::size_t ProjectTable::erase(const std::string& id) {
    const auto it = index_.find(id);
    if (it == index_.end())
        return 0;
    const std::size_t position = it->second;
    index_.erase(it);
    Members& all = members();
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(position));
    // Erasing position 1 of four moves 2 and 3 down to 1 and 2; entries before the gap are still
    // right.
    reindex_from(position);
    return 1;
}

} // namespace projects
