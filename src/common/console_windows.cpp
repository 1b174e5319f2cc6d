#include "common/console_text.h"

#include "common/windows_text.h"

#include <cstdlib>
#include <iostream>
#include <streambuf>

#include <windows.h>

#include <shellapi.h>

namespace console {
namespace {

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Length of the longest prefix of `bytes` that ends on a whole UTF-8 character.
std::size_t whole_characters(const std::string& bytes) {
    std::size_t end = bytes.size();
    std::size_t back = 0;
    while (back < 4 && back < end && (static_cast<unsigned char>(bytes[end - 1 - back]) & 0xC0) == 0x80)
        ++back;
    if (back < end) {
        const unsigned char lead = static_cast<unsigned char>(bytes[end - 1 - back]);
        const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (need > back + 1)
            return end - 1 - back;
    }
    return end;
}

// Writes UTF-8 text to a console window through WriteConsoleW; a character split between two writes is held back
// until it is whole.
class ConsoleOutput : public std::streambuf {
public:
    explicit ConsoleOutput(HANDLE handle) : handle_(handle) {}

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            pending_ += static_cast<char>(c);
            if (c == '\n' || pending_.size() >= 4096)
                flush_whole();
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pending_.append(s, static_cast<std::size_t>(n));
        flush_whole();
        return n;
    }
    int sync() override {
        flush_whole();
        return 0;
    }

private:
    void flush_whole() {
        const std::size_t whole = whole_characters(pending_);
        if (whole == 0)
            return;
        const std::wstring text = winapi::wide(pending_.substr(0, whole));
        pending_.erase(0, whole);
        const wchar_t* data = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            DWORD written = 0;
            if (!::WriteConsoleW(handle_, data, static_cast<DWORD>(left), &written, nullptr) || written == 0)
                return;
            data += written;
            left -= written;
        }
    }

    HANDLE handle_;
    std::string pending_;
};

// Reads what is typed into a console window through ReadConsoleW, as UTF-8 lines ending in "\n". Ctrl+Z at the
// start of a line ends the input, as it does for other console programs.
class ConsoleInput : public std::streambuf {
public:
    explicit ConsoleInput(HANDLE handle) : handle_(handle) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (ended_)
            return traits_type::eof();
        std::wstring typed;
        wchar_t buffer[1024];
        // Up to the end of a line, which a console delivers whole.
        while (typed.empty() || typed.back() != L'\n') {
            DWORD got = 0;
            if (!::ReadConsoleW(handle_, buffer, 1024, &got, nullptr) || got == 0)
                break;
            typed.append(buffer, got);
        }
        if (typed.empty() || typed[0] == 0x1A) {
            ended_ = true;
            return traits_type::eof();
        }
        std::wstring line;
        for (wchar_t c : typed)
            if (c != L'\r')
                line += c;
        line_ = winapi::utf8(line);
        setg(line_.data(), line_.data(), line_.data() + line_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    HANDLE handle_;
    std::string line_;
    bool ended_ = false;
};

UINT original_output_cp = 0;
UINT original_input_cp = 0;

void restore_code_pages() {
    if (original_output_cp)
        ::SetConsoleOutputCP(original_output_cp);
    if (original_input_cp)
        ::SetConsoleCP(original_input_cp);
}

} // namespace

void use_utf8_streams() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // For anything that still writes bytes to the console: they are UTF-8. The window's code pages are put back
    // when the program ends, so the command prompt it was started from is as it was.
    original_output_cp = ::GetConsoleOutputCP();
    original_input_cp = ::GetConsoleCP();
    if (original_output_cp || original_input_cp) {
        ::SetConsoleOutputCP(CP_UTF8);
        ::SetConsoleCP(CP_UTF8);
        std::atexit(restore_code_pages);
    }
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    // The buffers live as long as the program.
    if (is_console(out))
        std::cout.rdbuf(new ConsoleOutput(out));
    if (is_console(err)) {
        std::cerr.rdbuf(new ConsoleOutput(err));
        std::clog.rdbuf(std::cerr.rdbuf());
    }
    if (is_console(in))
        std::cin.rdbuf(new ConsoleInput(in));
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) {
        // Without the wide command line the narrow arguments are the best there is.
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    }
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(winapi::utf8(wide[i]));
    ::LocalFree(wide);
    return args;
}

void leave_own_console() {
    // Only this process on the console: Windows opened it for us, and nobody reads it.
    DWORD processes[2];
    if (::GetConsoleProcessList(processes, 2) == 1)
        ::FreeConsole();
}

bool standard_error_is_terminal() {
    return is_console(::GetStdHandle(STD_ERROR_HANDLE));
}

} // namespace console
