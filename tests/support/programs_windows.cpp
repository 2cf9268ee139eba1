#include <chrono>
#include <cstring>
#include <string>

#include <windows.h>

#include "programs.h"

std::wstring wide(const std::string& text)
{
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(),
                        n);
    return converted;
}

namespace {

// An inheritable handle on path, or none for an empty path.
HANDLE open_for_child(const std::string& path, DWORD access, DWORD disposition)
{
    if (path.empty()) {
        return nullptr;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

outcome run_to_end(const std::string& program, const std::string& in_path,
                   const std::string& out_path, const std::vector<std::string>& environment)
{
    const std::string err_path = temp_path("stderr");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = open_for_child(in_path, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = open_for_child(out_path, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = open_for_child(err_path, GENERIC_WRITE, CREATE_ALWAYS);

    // This process's environment and the extra entries, each ended by a
    // zero byte, the whole block by one more.
    std::string block;
    char* const strings = GetEnvironmentStringsA();
    for (const char* e = strings; *e != '\0'; e += std::strlen(e) + 1) {
        block.append(e).push_back('\0');
    }
    FreeEnvironmentStringsA(strings);
    for (const std::string& e : environment) {
        block.append(e).push_back('\0');
    }
    block.push_back('\0');

    // Detached from this process's console, the program has none to wait at
    // and ends its wait at once, as it does when standard input is at its
    // end on POSIX systems.
    std::wstring command = L'"' + wide(program) + L'"';
    PROCESS_INFORMATION process{};
    const BOOL created =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                       block.data(), nullptr, &startup, &process);
    for (const HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        if (h != nullptr && h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }
    outcome result;
    if (!created) {
        result.err = "CreateProcess failed";
        return result;
    }

    const auto within = std::chrono::duration_cast<std::chrono::milliseconds>(patience).count();
    result.exited =
        WaitForSingleObject(process.hProcess, static_cast<DWORD>(within)) == WAIT_OBJECT_0;
    if (result.exited) {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        result.code = static_cast<int>(code);
    } else {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    result.err = read_file(err_path);
    return result;
}
