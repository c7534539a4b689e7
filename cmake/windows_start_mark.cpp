// Linked into every Windows program of the build. When the environment
// variable LOKRA_START_MARK names a file that does not exist, the program
// creates it as soon as it runs, before main and before any other
// initialiser of its own (which could fail): a runner under wine then tells
// a program that wine never started (no such file) from one that started and
// failed, whatever either printed or returned (scripts/run-wine
// --start-tries). A file that is there already is never touched, since
// anyone may set the variable; without it the program does nothing.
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
        const HANDLE file = ::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    }
};
// First among the program's own initialisers (101 is the first priority
// left to programs).
__attribute__((init_priority(101))) const StartMark kStartMark;

}  // namespace
