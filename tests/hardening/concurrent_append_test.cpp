// Two calculators appending to one myosc.cfg at the same moment: no value
// may be lost, torn or written twice, and each one's values keep its order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Helper {
    pid_t pid = -1;
    int goPipe = -1;  // one byte here starts its appends
};

Helper Spawn(const std::filesystem::path& file, float first, float step, int count) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> args = {LOKRA_APPEND_HELPER, file.string(), std::to_string(first), std::to_string(step),
                                     std::to_string(count)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Helper h;
    if (posix_spawn(&h.pid, LOKRA_APPEND_HELPER, &actions, nullptr, argv.data(), environ) != 0) h.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    h.goPipe = fds[1];
    return h;
}

int Wait(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ConcurrentAppend, TwoProcessesThousandValuesEach) {
    constexpr int kEach = 1000;
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("lokra-append-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "myosc.cfg";
    std::filesystem::remove(file);

    // Distinct whole numbers, exact as floats: 1000..1999 and 5000..5999.
    Helper a = Spawn(file, 1000.0f, 1.0f, kEach);
    Helper b = Spawn(file, 5000.0f, 1.0f, kEach);
    ASSERT_GT(a.pid, 0);
    ASSERT_GT(b.pid, 0);
    const char go = 'g';
    EXPECT_EQ(::write(a.goPipe, &go, 1), 1);
    EXPECT_EQ(::write(b.goPipe, &go, 1), 1);
    ::close(a.goPipe);
    ::close(b.goPipe);
    EXPECT_EQ(Wait(a.pid), 0);
    EXPECT_EQ(Wait(b.pid), 0);

    ASSERT_EQ(std::filesystem::file_size(file), 8u * kEach);
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::map<float, int> seen;
    float lastA = 0, lastB = 0;
    int switches = 0;
    bool previousWasA = false;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t bits = 0;
        for (int k = 3; k >= 0; --k) bits = bits << 8 | static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
        const float v = std::bit_cast<float>(bits);
        const bool fromA = v >= 1000.0f && v < 1000.0f + kEach && v == static_cast<float>(static_cast<int>(v));
        const bool fromB = v >= 5000.0f && v < 5000.0f + kEach && v == static_cast<float>(static_cast<int>(v));
        ASSERT_TRUE(fromA || fromB) << "value " << v << " at byte " << i << " was never appended";
        EXPECT_EQ(++seen[v], 1) << "value " << v << " twice";
        float& last = fromA ? lastA : lastB;
        EXPECT_GT(v, last) << "value " << v << " out of its process's order";
        last = v;
        if (i > 0 && fromA != previousWasA) ++switches;
        previousWasA = fromA;
    }
    EXPECT_EQ(seen.size(), 2u * kEach);
    RecordProperty("interleavings", switches);
    std::filesystem::remove_all(dir);
}

}  // namespace
