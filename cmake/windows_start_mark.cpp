// Linked into every Windows program of the build. When the environment
// variable LOKRA_START_MARK names a file, the program creates it as soon as
// it runs, before main: a runner under wine then tells a program that wine
// never started (no such file) from one that started and failed, whatever
// either printed or returned (scripts/run-wine --start-tries). Without the
// variable it does nothing.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

struct StartMark {
    StartMark() {
        static wchar_t name[32768];  // the longest value a variable holds
        const DWORD length = ::GetEnvironmentVariableW(L"LOKRA_START_MARK", name, 32768);
        if (length == 0 || length >= 32768) return;
        const HANDLE file = ::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    }
};
const StartMark kStartMark;

}  // namespace
