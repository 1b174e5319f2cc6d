/*
 * Runs a program on Windows without a console window, optionally collecting its output, and finds
 * programs through PATH or the usual LibreOffice folders. The constructor prepares the command
 * line, environment, pipes and job object, and sets running_ only after the program has been
 * started; an earlier system call that fails leaves its reason in outcome_.error. The caller then
 * repeats poll(), which waits and empties the pipes, and ends with finish(), which kills whatever
 * still runs and settles the outcome. The destructor calls finish() as well, so dropping a Child
 * ends its program.
 */
#include "common/process.h"

#include "common/file_util.h"
#include "common/system_error_text.h"
#include "common/windows_text.h"

#include <algorithm>
#include <cwchar>

#include <windows.h>

namespace fs = std::filesystem;

namespace process {
namespace {

// Sole owner of one Windows handle, closed on destruction or reset. Copying is disabled because
// two owners would close the same handle twice.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    HANDLE get() const { return handle_; }
    // Gives the handle up without closing it, so the caller must close it or hand it to another
    // Handle.
    HANDLE release() {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    // Both failure values count as empty, since CreateFileW reports failure as
    // INVALID_HANDLE_VALUE but CreateJobObjectW as null.
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle = nullptr) {
        if (valid())
            ::CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

// A pipe whose write end the child inherits.
struct Pipe {
    Handle read_end;
    Handle write_end;
    bool open() {
        // CreatePipe applies these attributes to both ends, so both start out inheritable and the
        // read end is switched back below. By then the two Handles own them, so a failure of that
        // last call leaks neither.
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE r = nullptr, w = nullptr;
        if (!::CreatePipe(&r, &w, &inherit, 0))
            return false;
        read_end.reset(r);
        write_end.reset(w);
        return ::SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0) != 0;
    }
};

// Reads what is available now without waiting; returns false at the end (the writer closed its end).
bool drain(HANDLE pipe, std::string& into, std::size_t limit) {
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr))
            return false;
        if (available == 0)
            return true;
        char buffer[4096];
        DWORD got = 0;
        // ReadFile on an empty pipe would block; asking for no more than PeekNamedPipe reported
        // keeps this call from waiting.
        if (!::ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr))
            return false;
        // Output beyond the limit is still read but thrown away, because a full pipe would block
        // the writing program. With a limit of 5000 and 4096 bytes stored, a further 4096 bytes
        // add only 904, and later reads add nothing.
        const std::size_t room = into.size() < limit ? limit - into.size() : 0;
        into.append(buffer, std::min<std::size_t>(room, got));
    }
}

// One argument quoted the way the C runtime's command-line parser splits it again.
void append_quoted(std::wstring& line, const std::wstring& arg) {
    // Text without blanks or quotes goes in unchanged, backslashes included, as they are special
    // only before a quote. An empty argument must take the quoted path and become "", or it would
    // vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    for (auto it = arg.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != arg.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == arg.end()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        // Before a quote each backslash is doubled and one more escapes the quote itself, so a\"b
        // is written as a\\\"b. Before any other character the backslashes stay as they are.
        if (*it == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        line += *it;
    }
    line += L'"';
}

std::string describe(const std::error_code& error) {
    return fileutil::error_reason(error);
}

// The environment block for CreateProcessW: this process's variables, those named in `own` replaced by them.
std::wstring environment_block(const std::vector<std::string>& own) {
    std::vector<std::wstring> entries;
    if (wchar_t* current = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = current; *entry; entry += std::wcslen(entry) + 1) {
            const std::wstring line(entry);
            // Names of the hidden per-drive entries ("=C:=C:\...") start with "=".
            const std::wstring name = line.substr(0, line.find(L'=', 1));
            bool replaced = false;
            for (const std::string& mine : own) {
                const std::wstring wide_mine = winapi::wide(mine);
                // Matches when `mine` has the same name, ignoring case, followed directly by "=".
                // PATH=x thus replaces Path=y, while PATHEXT=x does not, because its character
                // after the first four is "E".
                replaced = replaced || (wide_mine.size() > name.size() && wide_mine[name.size()] == L'=' &&
                                        ::CompareStringOrdinal(wide_mine.c_str(), static_cast<int>(name.size()),
                                                               name.c_str(), static_cast<int>(name.size()),
                                                               TRUE) == CSTR_EQUAL);
            }
            if (!replaced)
                entries.push_back(line);
        }
        ::FreeEnvironmentStringsW(current);
    }
    for (const std::string& mine : own)
        entries.push_back(winapi::wide(mine));
    std::wstring block;
    for (const auto& entry : entries) {
        block += entry;
        block += L'\0';
    }
    // Each entry ends with a null character, and one more marks the end of the whole block.
    block += L'\0';
    return block;
}

} // namespace

// The handles of a program that was started successfully. The object lives on after finish(), so
// started() stays true.
struct Child::Running {
    Handle process;
    // Everything the program starts stays in this job; closing the job's last handle ends them all.
    Handle job;
    Handle out;
    Handle err;
};

Child::Child(const fs::path& program, const std::vector<std::string>& args, const Options& options)
    : capture_limit_(options.capture_limit) {
    std::wstring command_line;
    append_quoted(command_line, program.wstring());
    for (const auto& arg : args) {
        command_line += L' ';
        append_quoted(command_line, winapi::wide(arg));
    }
    std::wstring environment = environment_block(options.environment);

    // Handles passed to the child as its standard streams must be inheritable. The null device
    // gives it an empty input, and takes its output when nothing is captured.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle null_device(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                     OPEN_EXISTING, 0, nullptr));
    Pipe out, err;
    if (!null_device.valid() || (options.capture_output && (!out.open() || !err.open()))) {
        outcome_.error = describe(winapi::last_error());
        return;
    }

    auto running = std::make_unique<Running>();
    running->job.reset(::CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!running->job.valid() ||
        !::SetInformationJobObject(running->job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        outcome_.error = describe(winapi::last_error());
        return;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // With STARTF_USESTDHANDLES all three streams must be set, so each one gets either a pipe or
    // the null device.
    startup.hStdInput = null_device.get();
    startup.hStdOutput = options.capture_output ? out.write_end.get() : null_device.get();
    startup.hStdError = options.capture_output ? err.write_end.get() : null_device.get();
    PROCESS_INFORMATION info{};
    // Suspended until it is in the job, so nothing it starts can escape.
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                          CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr,
                          &startup, &info)) {
        outcome_.error = describe(winapi::last_error());
        return;
    }
    // From here on both returned handles are owned, so every way out of the constructor closes
    // them. The thread handle is needed only to resume the program.
    running->process.reset(info.hProcess);
    Handle thread(info.hThread);
    if (!::AssignProcessToJobObject(running->job.get(), running->process.get())) {
        // The error is read before the cleanup calls, which could overwrite it. The program is
        // still suspended and outside the job, so closing the job would not end it and it has to
        // be terminated directly.
        outcome_.error = describe(winapi::last_error());
        ::TerminateProcess(running->process.get(), 1);
        ::WaitForSingleObject(running->process.get(), INFINITE);
        return;
    }
    ::ResumeThread(thread.get());
    // Only the read ends are kept. The write ends close with the local pipes when the constructor
    // returns; if this process held them open, drain() would never see the end of the output.
    running->out.reset(out.read_end.release());
    running->err.reset(err.read_end.release());
    running_ = std::move(running);
}

Child::~Child() {
    finish();
}

bool Child::started() const {
    return running_ != nullptr;
}

// Waits up to `wait` for the program to end, then collects the output that has arrived. Callers
// need to repeat it while the program runs, since a pipe that nobody empties fills up and blocks
// the writer. It returns true at once when nothing was started or finish() has run.
bool Child::poll(std::chrono::milliseconds wait) {
    if (!started() || finished_)
        return true;
    const bool ended =
        ::WaitForSingleObject(running_->process.get(), static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0;
    // A pipe that reached its end is closed here, so later calls skip it.
    if (running_->out.valid() && !drain(running_->out.get(), outcome_.out, capture_limit_))
        running_->out.reset();
    if (running_->err.valid() && !drain(running_->err.get(), outcome_.err, capture_limit_))
        running_->err.reset();
    return ended;
}

// Settles the outcome once; later calls, the destructor's included, return the stored result.
// Without `stopped_as` the outcome counts as a normal exit. A program that had already ended keeps
// its own exit code, while one still running is recorded with the 1 passed to TerminateJobObject.
Outcome Child::finish(std::optional<Outcome::Kind> stopped_as) {
    if (!started() || finished_)
        return outcome_;
    finished_ = true;
    // Whatever the program left running ends with it; then the pipes close and the rest of the output is read.
    ::TerminateJobObject(running_->job.get(), 1);
    ::WaitForSingleObject(running_->process.get(), INFINITE);
    if (running_->out.valid())
        drain(running_->out.get(), outcome_.out, capture_limit_);
    if (running_->err.valid())
        drain(running_->err.get(), outcome_.err, capture_limit_);
    running_->out.reset();
    running_->err.reset();
    if (stopped_as) {
        outcome_.kind = *stopped_as;
    } else {
        DWORD code = 0;
        ::GetExitCodeProcess(running_->process.get(), &code);
        outcome_.kind = Outcome::Exited;
        outcome_.exit_code = static_cast<int>(code);
    }
    return outcome_;
}

// Accepts a bare program name only; one with a folder or drive in it gives nullopt, as does a name
// that is not found.
std::optional<fs::path> find_on_path(const std::string& name) {
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos)
        return std::nullopt;
    std::string folders = winapi::environment(L"PATH");
    // A name without an extension is tried with each of PATHEXT's, as the command prompt does.
    std::vector<std::string> names;
    const fs::path plain = fileutil::path_from_utf8(name);
    if (plain.has_extension()) {
        names.push_back(name);
    } else {
        std::string extensions = winapi::environment(L"PATHEXT");
        if (extensions.empty())
            extensions = ".COM;.EXE;.BAT;.CMD";
        std::size_t start = 0;
        // Runs one step past the last separator so that the final piece is handled too. For
        // ".COM;.EXE" the pieces start at 0 and 5, then start becomes 10 and the loop ends. Empty
        // pieces are skipped.
        while (start <= extensions.size()) {
            std::size_t end = extensions.find(';', start);
            if (end == std::string::npos)
                end = extensions.size();
            if (end > start)
                names.push_back(name + extensions.substr(start, end - start));
            start = end + 1;
        }
    }
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(';', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        // PATH entries may be quoted.
        folder.erase(std::remove(folder.begin(), folder.end(), '"'), folder.end());
        // An empty entry would mean the current folder; a program is never looked for there.
        if (!folder.empty()) {
            // All extensions are tried in one folder before the next folder, so the order of PATH
            // outweighs the order of PATHEXT.
            for (const auto& candidate_name : names) {
                const fs::path candidate = fileutil::path_from_utf8(folder) / fileutil::path_from_utf8(candidate_name);
                const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
                if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                    return candidate;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Returns candidates without checking that they exist, so the caller has to test them.
std::vector<fs::path> usual_libreoffice_locations() {
    std::vector<fs::path> found;
    for (const wchar_t* variable : {L"ProgramW6432", L"ProgramFiles", L"ProgramFiles(x86)"}) {
        const std::string folder = winapi::environment(variable);
        if (folder.empty())
            continue;
        const fs::path candidate = fileutil::path_from_utf8(folder) / "LibreOffice" / "program" / "soffice.exe";
        // In a 64-bit process ProgramW6432 and ProgramFiles normally name the same folder, which
        // should be listed once.
        if (std::find(found.begin(), found.end(), candidate) == found.end())
            found.push_back(candidate);
    }
    return found;
}

} // namespace process
