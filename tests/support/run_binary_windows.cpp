/*
 * Runs a program to its end with CreateProcessW and collects what it printed through files. Both
 * entry points write the input to a temporary folder, let one shared helper start the process and
 * wait for it, then read the output files back with Unix line ends. The helper builds the command
 * line and the environment block itself, because Windows takes each as a single piece of text.
 */
#include "support/run_binary.h"

#include "common/file_util.h"
#include "common/windows_text.h"
#include "support/temp_dir.h"

#include <cwchar>
#include <cwctype>
#include <map>
#include <stdexcept>

#include <windows.h>

namespace fs = std::filesystem;

namespace testing_support {
namespace {

// One argument quoted the way the C runtime splits the command line again.
std::wstring quoted(const std::wstring& arg) {
    // An empty argument must be quoted too, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    // Backslashes are held back until the next character is known, since they are special only in
    // front of a quote.
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote each backslash is doubled and one more escapes the quote: one backslash
        // and a quote become three backslashes and a quote. Before other characters the count
        // stays as it was.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote follows these, so they are doubled to keep it from being read as an
    // escaped one.
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// This process's environment with the assignments applied ("NAME=value"; "-NAME" removes NAME), as a block for
// CreateProcessW. Names compare without case, as Windows does.
std::wstring environment_block(const std::vector<std::string>& changes) {
    // The key is the upper-case name and the value the whole entry in its own spelling, so a
    // change to "Path" replaces "PATH" instead of adding a second one. The map also leaves the
    // block sorted by name.
    std::map<std::wstring, std::wstring> upper_to_entry;
    auto upper = [](std::wstring name) {
        for (auto& c : name)
            c = static_cast<wchar_t>(::towupper(c));
        return name;
    };
    wchar_t* block = ::GetEnvironmentStringsW();
    // Entries lie one after another, each ended by a zero; an empty entry ends the block.
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
        const std::wstring text = entry;
        // The search starts at the second character because Windows keeps per-drive entries such
        // as "=C:=C:\work", whose names begin with the equals sign.
        const std::size_t eq = text.find(L'=', 1);
        if (eq != std::wstring::npos)
            upper_to_entry[upper(text.substr(0, eq))] = text;
    }
    ::FreeEnvironmentStringsW(block);
    for (const auto& change : changes) {
        const std::wstring text = winapi::wide(change);
        if (!text.empty() && text[0] == L'-') {
            upper_to_entry.erase(upper(text.substr(1)));
            continue;
        }
        // A change with neither a leading "-" nor an equals sign is ignored.
        const std::size_t eq = text.find(L'=');
        if (eq != std::wstring::npos)
            upper_to_entry[upper(text.substr(0, eq))] = text;
    }
    std::wstring out;
    for (const auto& [name, entry] : upper_to_entry) {
        out += entry;
        out += L'\0';
    }
    // One more zero ends the block: A=1 and B=2 give "A=1\0B=2\0\0".
    out += L'\0';
    return out;
}

// The TRUE in the security attributes lets the child inherit the handle. The caller owns it and
// must close it.
HANDLE inheritable_file(const fs::path& path, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE handle = ::CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                        write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path.string());
    return handle;
}

// Runs the program with standard input from `input` and its output streams into the named files (the same file for
// both when they are equal); returns its exit status.
int run(const fs::path& binary, const fs::path& dir, const std::vector<std::string>& args, const fs::path& input,
        const fs::path& out, const fs::path& err, const std::vector<std::string>& env) {
    std::wstring command = quoted(binary.wstring());
    for (const auto& arg : args)
        command += L" " + quoted(winapi::wide(arg));
    std::wstring environment = environment_block(env);
    const HANDLE in_handle = inheritable_file(input, false);
    const HANDLE out_handle = inheritable_file(out, true);
    // A shared file is opened once, so both streams advance one file position. Two separate
    // handles would write over each other's text.
    const HANDLE err_handle = err == out ? out_handle : inheritable_file(err, true);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_handle;
    startup.hStdOutput = out_handle;
    startup.hStdError = err_handle;
    PROCESS_INFORMATION info{};
    // CreateProcessW may change the command line in place, so it gets a writable buffer. The flag
    // is needed because the environment block holds wide characters.
    const BOOL started = ::CreateProcessW(binary.c_str(), command.data(), nullptr, nullptr, TRUE,
                                          CREATE_UNICODE_ENVIRONMENT, environment.data(), dir.c_str(), &startup,
                                          &info);
    ::CloseHandle(in_handle);
    ::CloseHandle(out_handle);
    // With a shared file both variables hold the same handle, which may be closed only once.
    if (err_handle != out_handle)
        ::CloseHandle(err_handle);
    if (!started)
        return -1;
    DWORD code = static_cast<DWORD>(-1);
    // After 300000 ms, five minutes, the program is ended with status -1. Termination is not
    // immediate, so the second wait makes sure the exit code read next is final.
    if (::WaitForSingleObject(info.hProcess, 300000) != WAIT_OBJECT_0)
        ::TerminateProcess(info.hProcess, static_cast<UINT>(-1));
    ::WaitForSingleObject(info.hProcess, INFINITE);
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return static_cast<int>(code);
}

// The output as the tests compare it: a Windows program's standard output in text mode ends lines with "\r\n".
std::string with_unix_line_ends(const std::string& text) {
    std::string out;
    // Only a "\r" directly before "\n" is dropped: "a\r\nb\rc" becomes "a\nb\rc".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

} // namespace

RunResult run_program(const fs::path& binary, const fs::path& dir, const std::vector<std::string>& args,
                      const std::string& input, const std::vector<std::string>& env) {
    TempDir io;
    write_text(io / "stdin", input);
    RunResult result;
    // Naming the same file twice is what merges the two streams.
    result.exit_code = run(binary, dir, args, io / "stdin", io / "stdout", io / "stdout", env);
    result.output = with_unix_line_ends(read_text(io / "stdout"));
    return result;
}

SplitRunResult run_program_split(const fs::path& binary, const fs::path& dir, const std::vector<std::string>& args,
                                 const std::string& input, const std::vector<std::string>& env) {
    TempDir io;
    write_text(io / "stdin", input);
    SplitRunResult result;
    result.exit_code = run(binary, dir, args, io / "stdin", io / "stdout", io / "stderr", env);
    result.out = with_unix_line_ends(read_text(io / "stdout"));
    result.err = with_unix_line_ends(read_text(io / "stderr"));
    return result;
}

} // namespace testing_support
