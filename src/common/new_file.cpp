/*
 * Creates files in two steps: the content goes into a temporary file beside the intended name, and
 * the finished file is then moved to a free name. write_new_file leads through both steps and
 * copy_new_file supplies it with a copying callback. The free name is looked up again at
 * publishing, because filling the file may take long enough for the first choice to be taken.
 */
#include "common/new_file.h"

#include "common/file_util.h"
#include "common/free_name.h"
#include "common/system_error_text.h"

#include <system_error>

namespace fs = std::filesystem;

namespace fileutil {
namespace {

BeforePublish before_publish;

// Removes a temporary file that a failed step may have left.
struct TemporaryFile {
    // An empty path means there is nothing to remove.
    fs::path path;
    ~TemporaryFile() {
        if (!path.empty()) {
            // The destructor may run while another exception is passing through, so a failed
            // removal must not throw.
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
};

} // namespace

BeforePublish set_before_publish(BeforePublish hook) {
    std::swap(before_publish, hook);
    return hook;
}

fs::path publish_new_file(const fs::path& temporary, const fs::path& target) {
    if (before_publish)
        before_publish(first_free_path(target));
    for (;;) {
        // Always from the name asked for, so a name taken meanwhile gives the same name as one taken before.
        const fs::path candidate = first_free_path(target);
        // If the candidate is taken between the check and the move, file_exists leads to another
        // round; any other error ends the loop.
        const std::error_code ec = move_to_new_name(temporary, candidate);
        if (!ec)
            return candidate;
        if (ec != std::errc::file_exists)
            throw FileError(step_failed("保存文件 " + utf8_of(candidate), ec));
    }
}

fs::path write_new_file(const fs::path& folder, const std::string& name, const std::string& folder_kind,
                        const WriteTemporary& write) {
    create_folders(folder, folder_kind);
    const fs::path wanted = folder / path_from_utf8(name);
    const fs::path target = first_free_path(wanted);
    TemporaryFile temporary{temporary_sibling(target)};
    write(target, temporary.path);
    // Passes the wanted name, not the target: if "a_1.txt" is taken meanwhile, counting from
    // "a.txt" gives "a_2.txt", where counting from the target would give "a_1_1.txt".
    const fs::path written = publish_new_file(temporary.path, wanted);
    temporary.path.clear();
    return written;
}

fs::path copy_new_file(const fs::path& from, const fs::path& folder, const std::string& name,
                       const std::string& folder_kind) {
    return write_new_file(folder, name, folder_kind,
                          [&](const fs::path&, const fs::path& temporary) { copy_file_with_times(from, temporary); });
}

} // namespace fileutil
