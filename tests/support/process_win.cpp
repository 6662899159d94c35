#include "support/process.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

namespace velvane::test {
namespace {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

// One argument quoted so that the C runtime's parser gives it back unchanged.
void append_quoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

struct Handle {
    HANDLE h = nullptr;
    ~Handle() { reset(); }
    void reset() {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = nullptr;
    }
};

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, std::chrono::seconds timeout, Capture capture) {
    ProcessResult result;
    if (argv.empty()) return result;

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle read_end, write_end, null_in, null_out;
    if (!CreatePipe(&read_end.h, &write_end.h, &inherit, 0)) return result;
    SetHandleInformation(read_end.h, HANDLE_FLAG_INHERIT, 0);
    null_in.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                            nullptr);

    null_out.h = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr);
    std::wstring line;
    for (const auto& a : argv) {
        if (!line.empty()) line += L' ';
        append_quoted(line, widen(a));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_in.h;
    startup.hStdOutput = write_end.h;
    startup.hStdError = capture == Capture::OutputOnly ? null_out.h : write_end.h;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &info)) {
        result.output = "cannot start " + argv[0];
        return result;
    }
    Handle process, thread;
    process.h = info.hProcess;
    thread.h = info.hThread;
    write_end.reset();  // the pipe ends when the program and its children close their copies

    // Read what is there while the program runs, so it never blocks on a full pipe, until
    // every writer has closed the pipe or the program has ended and nothing is left.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(read_end.h, nullptr, 0, nullptr, &available, nullptr)) break;
        if (available > 0) {
            DWORD n = 0;
            if (!ReadFile(read_end.h, buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr) || n == 0) break;
            result.output.append(buffer, n);
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timed_out = true;
            TerminateProcess(process.h, 1);
            break;
        }
        if (WaitForSingleObject(process.h, 20) == WAIT_OBJECT_0) {
            // Ended: take what it wrote last, then stop even if a child keeps the pipe.
            if (PeekNamedPipe(read_end.h, nullptr, 0, nullptr, &available, nullptr) && available > 0) continue;
            break;
        }
    }
    WaitForSingleObject(process.h, INFINITE);
    // Console programs end their lines with CR LF here; the callers read lines.
    std::string lf;
    lf.reserve(result.output.size());
    for (std::size_t i = 0; i < result.output.size(); ++i) {
        if (!(result.output[i] == '\r' && i + 1 < result.output.size() && result.output[i + 1] == '\n')) {
            lf += result.output[i];
        }
    }
    result.output = std::move(lf);
    DWORD code = 0;
    if (!result.timed_out && GetExitCodeProcess(process.h, &code)) result.exit_code = static_cast<int>(code);
    return result;
}

}  // namespace velvane::test
