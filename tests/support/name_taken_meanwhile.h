#pragma once

#include "common/new_file.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// While the object lives, every new file about to be published finds its name taken by another writer: a file
// holding `their_content` appears at that name first. The names taken so are kept in `taken`.
class NameTakenMeanwhile {
public:
    explicit NameTakenMeanwhile(std::string their_content = "theirs")
        : previous_(fileutil::set_before_publish(
              [this, content = std::move(their_content)](const std::filesystem::path& target) {
                  write_text(target, content);
                  taken.push_back(target);
              })) {}
    ~NameTakenMeanwhile() { fileutil::set_before_publish(std::move(previous_)); }
    NameTakenMeanwhile(const NameTakenMeanwhile&) = delete;
    NameTakenMeanwhile& operator=(const NameTakenMeanwhile&) = delete;

    std::vector<std::filesystem::path> taken;

private:
    fileutil::BeforePublish previous_;
};

} // namespace testing_support
