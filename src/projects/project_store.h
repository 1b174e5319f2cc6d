#pragma once

#include "common/clock.h"
#include "common/json_store.h"
#include "projects/project_record.h"
#include "projects/project_table.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <utility>

namespace projects {

// How a change to the project table ended: saved, refused because the project is unknown, or kept out of memory
// because projects.json could not be written (`message` then says why, "保存项目时出错: {error}").
struct SaveOutcome {
    enum Status { Saved, NoSuchProject, WriteFailed } status = Saved;
    std::string message;
    explicit operator bool() const { return status == Saved; }
};

// projects.json in the application directory: loads the table (with the warnings for a file that cannot be used),
// saves it whole, and applies changes so that memory and file agree when a save fails.
class ProjectStore {
public:
    // A read-only store never writes: each save fails.
    ProjectStore(const std::string& app_dir, std::ostream& out, timeutil::Clock clock, bool read_only = false);

    // The table in the file; an empty table when there is none or it cannot be used (then with a warning).
    ProjectTable load();
    // Writes the whole table; a failure is printed as "保存项目时出错: {error}" and returned as WriteFailed.
    SaveOutcome save(const ProjectTable& table);
    // Why the last load could not use projects.json, "{file}: {reason}"; empty when it was read or simply absent.
    const std::string& problem() const { return file_.problem(); }
    // Applies `change` to the table and saves it; when the save fails the table returns to its state before.
    template <class Change> SaveOutcome change(ProjectTable& table, Change&& change) {
        ProjectTable previous = table;
        change(table);
        SaveOutcome outcome = save(table);
        if (!outcome)
            table = std::move(previous);
        return outcome;
    }

private:
    jsonstore::JsonStore file_;
    std::ostream* out_;
};

} // namespace projects
