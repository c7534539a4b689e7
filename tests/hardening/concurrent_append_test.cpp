// Two calculators appending to one myosc.cfg at the same moment: no value
// may be lost, torn or written twice, and each one's values keep its order.
// Giving up after the lock wait is allowed under load, when it is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/run_cli.h"
#include "tests/support/test_files.h"

namespace {

using namespace lokra::test;

// A helper that waits for one byte on its input before it appends.
ChildProcess StartHelper(const std::filesystem::path& file, float first, float step, int count) {
    return ChildProcess({BuiltProgram(LOKRA_APPEND_HELPER), file.string(), std::to_string(first), std::to_string(step),
                         std::to_string(count)});
}

TEST(ConcurrentAppend, TwoProcessesThousandValuesEach) {
    constexpr int kEach = 1000;
    const UserFileFolder folder;
    const std::filesystem::path& file = folder.file;

    // Distinct whole numbers, exact as floats: 1000..1999 and 5000..5999.
    ChildProcess a = StartHelper(file, 1000.0f, 1.0f, kEach);
    ChildProcess b = StartHelper(file, 5000.0f, 1.0f, kEach);
    EXPECT_TRUE(a.WriteInput("g"));
    EXPECT_TRUE(b.WriteInput("g"));
    const ProcessResult ra = a.Finish(), rb = b.Finish();
    EXPECT_EQ(ra.exitCode, 0) << ra.err;
    EXPECT_EQ(rb.exitCode, 0) << rb.err;
    // An append that gave up waiting for the lock (on a loaded machine) said
    // so and wrote nothing; every other one must be there.
    const std::size_t gaveUp = Lines(ra.out).size() + Lines(rb.out).size();
    RecordProperty("gave up waiting", static_cast<int>(gaveUp));

    ASSERT_EQ(std::filesystem::file_size(file), 4u * (2u * kEach - gaveUp));
    std::map<float, int> seen;
    float lastA = 0, lastB = 0;
    int switches = 0;
    bool previousWasA = false;
    const std::vector<float> values = ValuesOf(ReadBytes(file));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float v = values[i];
        const bool fromA = v >= 1000.0f && v < 1000.0f + kEach && v == static_cast<float>(static_cast<int>(v));
        const bool fromB = v >= 5000.0f && v < 5000.0f + kEach && v == static_cast<float>(static_cast<int>(v));
        ASSERT_TRUE(fromA || fromB) << "value " << v << " at byte " << 4 * i << " was never appended";
        EXPECT_EQ(++seen[v], 1) << "value " << v << " twice";
        float& last = fromA ? lastA : lastB;
        EXPECT_GT(v, last) << "value " << v << " out of its process's order";
        last = v;
        if (i > 0 && fromA != previousWasA) ++switches;
        previousWasA = fromA;
    }
    EXPECT_EQ(seen.size(), 2u * kEach - gaveUp);
    for (const auto& [first, out] : {std::pair{1000.0f, ra.out}, std::pair{5000.0f, rb.out}})
        for (const std::string& line : Lines(out))
            EXPECT_EQ(seen.count(first + static_cast<float>(std::stol(line))), 0u)
                << "value " << first + static_cast<float>(std::stol(line)) << " reported lost";
    RecordProperty("interleavings", switches);
}

}  // namespace
