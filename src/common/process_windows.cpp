#include "common/process.h"

#include "common/file_util.h"
#include "common/system_error_text.h"
#include "common/windows_text.h"

#include <algorithm>

#include <windows.h>

namespace fs = std::filesystem;

namespace process {
namespace {

using Clock = std::chrono::steady_clock;
constexpr DWORD kTickMs = 50;

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    HANDLE get() const { return handle_; }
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
        if (!::ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr))
            return false;
        const std::size_t room = into.size() < limit ? limit - into.size() : 0;
        into.append(buffer, std::min<std::size_t>(room, got));
    }
}

// One argument quoted the way the C runtime's command-line parser splits it again.
void append_quoted(std::wstring& line, const std::wstring& arg) {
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

} // namespace

Outcome run(const fs::path& program, const std::vector<std::string>& args, const Options& options) {
    Outcome outcome;
    std::wstring command_line;
    append_quoted(command_line, program.wstring());
    for (const auto& arg : args) {
        command_line += L' ';
        append_quoted(command_line, winapi::wide(arg));
    }

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle null_device(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                     OPEN_EXISTING, 0, nullptr));
    Pipe out, err;
    if (!null_device.valid() || (options.capture_output && (!out.open() || !err.open()))) {
        outcome.error = describe(winapi::last_error());
        return outcome;
    }

    // Everything the program starts stays in this job; closing the job's last handle ends them all.
    Handle job(::CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job.valid() ||
        !::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        outcome.error = describe(winapi::last_error());
        return outcome;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_device.get();
    startup.hStdOutput = options.capture_output ? out.write_end.get() : null_device.get();
    startup.hStdError = options.capture_output ? err.write_end.get() : null_device.get();
    PROCESS_INFORMATION info{};
    // Suspended until it is in the job, so nothing it starts can escape.
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                          CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup,
                          &info)) {
        outcome.error = describe(winapi::last_error());
        return outcome;
    }
    Handle process_handle(info.hProcess);
    Handle thread(info.hThread);
    if (!::AssignProcessToJobObject(job.get(), process_handle.get())) {
        outcome.error = describe(winapi::last_error());
        ::TerminateProcess(process_handle.get(), 1);
        ::WaitForSingleObject(process_handle.get(), INFINITE);
        return outcome;
    }
    ::ResumeThread(thread.get());
    out.write_end.reset();
    err.write_end.reset();
    null_device.reset();

    const auto deadline = Clock::now() + options.time_limit;
    auto next_callback = Clock::now() + std::chrono::milliseconds(kTickMs);
    bool timed_out = false;
    for (;;) {
        const bool ended = ::WaitForSingleObject(process_handle.get(), kTickMs) == WAIT_OBJECT_0;
        if (out.read_end.valid() && !drain(out.read_end.get(), outcome.out, options.capture_limit))
            out.read_end.reset();
        if (err.read_end.valid() && !drain(err.read_end.get(), outcome.err, options.capture_limit))
            err.read_end.reset();
        if (ended)
            break;
        const auto now = Clock::now();
        if (now >= deadline) {
            timed_out = true;
            break;
        }
        if (options.while_waiting && now >= next_callback) {
            options.while_waiting();
            next_callback = Clock::now() + std::chrono::milliseconds(kTickMs);
        }
    }
    // Whatever the program left running ends with it; then the pipes close and the rest of the output is read.
    ::TerminateJobObject(job.get(), 1);
    ::WaitForSingleObject(process_handle.get(), INFINITE);
    if (out.read_end.valid())
        drain(out.read_end.get(), outcome.out, options.capture_limit);
    if (err.read_end.valid())
        drain(err.read_end.get(), outcome.err, options.capture_limit);

    if (timed_out) {
        outcome.kind = Outcome::TimedOut;
    } else {
        DWORD code = 0;
        ::GetExitCodeProcess(process_handle.get(), &code);
        outcome.kind = Outcome::Exited;
        outcome.exit_code = static_cast<int>(code);
    }
    return outcome;
}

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

std::vector<fs::path> usual_libreoffice_locations() {
    std::vector<fs::path> found;
    for (const wchar_t* variable : {L"ProgramW6432", L"ProgramFiles", L"ProgramFiles(x86)"}) {
        const std::string folder = winapi::environment(variable);
        if (folder.empty())
            continue;
        const fs::path candidate = fileutil::path_from_utf8(folder) / "LibreOffice" / "program" / "soffice.exe";
        if (std::find(found.begin(), found.end(), candidate) == found.end())
            found.push_back(candidate);
    }
    return found;
}

} // namespace process
