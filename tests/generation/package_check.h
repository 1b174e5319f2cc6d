#pragma once

// Checks on a written package, shared by the tests that generate from documents found in the wild.

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// What is wrong with the package at `path`, empty when nothing is: it must be a consistent zip archive whose every
// XML part (by extension .xml or .rels, or by content type) inflates, parses and, when read as UTF-8, is UTF-8.
std::vector<std::string> xml_problems(const std::filesystem::path& path);

// Every file and folder below `folder`, relative to it and sorted; empty when the folder does not exist.
std::vector<std::string> files_in(const std::filesystem::path& folder);

} // namespace testing_support
