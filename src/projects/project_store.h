#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "projects/project_record.h"

// What reading a JSON store file gave: the top-level object, or a description of why it could not be used.
struct StoreLoad {
    nlohmann::ordered_json value = nlohmann::ordered_json::object();
    bool missing = false;             // no file at the path
    bool not_object = false;          // valid JSON whose top level is not an object
    std::optional<std::string> error; // unreadable, not UTF-8, a byte-order mark, or not JSON
    bool unusable() const { return not_object || error.has_value(); }
};

// Reads a JSON file whose top level must be an object. Never throws.
StoreLoad load_json_object_file(const std::filesystem::path& path);

// JSON text with the given indentation, non-ASCII as itself, no line break after the last brace.
std::string dump_store_json(const nlohmann::ordered_json& value, int indent);

// Reads one console variable line "name=value"; both sides trimmed. Empty when the line is not a valid entry.
std::optional<std::pair<std::string, std::string>> parse_variable_line(const std::string& line);
