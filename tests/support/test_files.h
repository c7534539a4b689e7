#pragma once
// A fresh temporary folder per test and byte-level access to the files in it,
// for tests that need real files (the user oscillator file in particular).

#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lokra::test {

using Bytes = std::vector<unsigned char>;

// Created empty under the system's temporary folder ($TMPDIR or /tmp, %TEMP%
// on Windows), removed with everything in it. The name is new: a folder that
// is already there (another test process's) is never taken over, since
// create_directory makes one only where none was.
class TempDir {
public:
    TempDir() {
        static std::atomic<std::uint64_t> counter{0};
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        // Not a seed: only a name unlikely to be taken, tried until it is new.
        std::uint64_t name = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                             reinterpret_cast<std::uintptr_t>(&base);
        for (int attempt = 0; attempt < 1000; ++attempt) {
            name = name * 6364136223846793005u + 1442695040888963407u + counter++;
            std::filesystem::path candidate = base / ("lokra-test-" + std::to_string(name % 100000000000u));
            if (std::filesystem::create_directory(candidate)) {
                path_ = std::move(candidate);
                return;
            }
        }
        throw std::runtime_error("cannot make a temporary folder in " + base.string());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Aborts the test process unless it is destroyed within `seconds`:
// a call that blocks fails its test instead of hanging the run.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds)
        : watchdog_([this, seconds] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!over_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
                  std::fprintf(stderr, "still blocked after %u s: ending the test process\n", seconds);
                  std::abort();
              }
          }) {}
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
    ~HangGuard() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        over_.notify_one();
        watchdog_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable over_;
    bool done_ = false;
    std::thread watchdog_;  // last: it starts once the others exist
};

// A fresh folder and the path of the user oscillator file in it (not created).
struct UserFileFolder {
    TempDir dir;
    const std::filesystem::path file = dir / "myosc.cfg";
};

// The little-endian bytes of the values, as the user oscillator file holds them.
inline Bytes ValueBytes(const std::vector<float>& values) {
    Bytes bytes;
    for (const float v : values) {
        const auto bits = std::bit_cast<std::uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(bits >> shift));
    }
    return bytes;
}

// The values behind little-endian bytes, four to a value (a short tail is
// left out): the inverse of ValueBytes.
inline std::vector<float> ValuesOf(const Bytes& bytes) {
    std::vector<float> values;
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        std::uint32_t bits = 0;
        for (int k = 3; k >= 0; --k) bits = bits << 8 | bytes[at + static_cast<std::size_t>(k)];
        values.push_back(std::bit_cast<float>(bits));
    }
    return values;
}

inline void WriteBytes(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

inline Bytes ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file's bytes as text, and text as a file's bytes: the command line's outputs.
inline std::string ReadText(const std::filesystem::path& file) {
    const Bytes bytes = ReadBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
    WriteBytes(file, Bytes(text.begin(), text.end()));
}

// first, first + 0.25, ...: `count` distinct positive values, exact as floats.
inline std::vector<float> DistinctValues(std::size_t count, float first = 2.5f) {
    std::vector<float> values;
    for (std::size_t i = 0; i < count; ++i) values.push_back(first + 0.25f * static_cast<float>(i));
    return values;
}

}  // namespace lokra::test
