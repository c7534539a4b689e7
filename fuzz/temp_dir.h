#pragma once
// A private working folder for one fuzzing process, removed at exit. Under
// /dev/shm where there is one: writes and syncs there cost no disk time.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace lokra::fuzz {

inline std::filesystem::path& TempDirPath() {
    static std::filesystem::path path;
    return path;
}

inline std::filesystem::path MakeTempDir(const char* prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                                     : std::filesystem::temp_directory_path();
    std::string dir = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(dir.data())) std::abort();
    TempDirPath() = dir;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
        std::filesystem::remove_all(TempDirPath(), ignored);
    });
    return dir;
}

}  // namespace lokra::fuzz
