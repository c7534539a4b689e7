// LoadUserOscillators on arbitrary file contents: the slots hold the file's
// first whole 4-byte values (little-endian floats), bit for bit, and 0 after.
// Then an add to it: refused, with the file left byte for byte, unless the
// file is whole values of 2 to 50 MHz only, fewer than 100 and without the
// value added.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "catalogue/catalogue.h"
#include "temp_dir.h"

namespace {

std::filesystem::path g_file;
constexpr float kAdded = 12.345f;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = lokra::fuzz::MakeTempDir("lokra-fuzz-load") / "myosc.cfg";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) std::abort();
    }
    lokra::UserOscillatorList list;
    list.fill(-7.0f);  // every slot must be written
    lokra::LoadUserOscillators(list, g_file);

    const std::size_t whole = std::min<std::size_t>(size / 4, lokra::kUserOscillatorSlots);
    for (std::size_t i = 0; i < lokra::kUserOscillatorSlots; ++i) {
        unsigned char want[4] = {0, 0, 0, 0};
        if (i < whole) std::memcpy(want, data + 4 * i, 4);  // the file is little-endian, as is the machine
        unsigned char got[4];
        std::memcpy(got, &list[i], 4);
        if (std::memcmp(got, want, 4) != 0) {
            std::fprintf(stderr, "slot %zu of a %zu-byte file: got %02x%02x%02x%02x, want %02x%02x%02x%02x\n", i, size,
                         got[0], got[1], got[2], got[3], want[0], want[1], want[2], want[3]);
            std::abort();
        }
    }

    const std::size_t values = size / 4;
    lokra::AppendOutcome want = lokra::AppendOutcome::Appended;
    bool foreign = false, defined = false;
    for (std::size_t i = 0; i < whole; ++i) {
        float v;
        std::memcpy(&v, data + 4 * i, 4);
        foreign = foreign || !(v >= 2.0f && v <= 50.0f);
        defined = defined || v == kAdded;
    }
    if (size % 4 != 0) want = lokra::AppendOutcome::Misaligned;
    else if (foreign) want = lokra::AppendOutcome::Foreign;
    else if (defined) want = lokra::AppendOutcome::AlreadyDefined;
    else if (values >= lokra::kUserOscillatorSlots) want = lokra::AppendOutcome::Full;
    const lokra::AppendResult r = lokra::AppendNewUserOscillator(kAdded, lokra::kUserOscillatorSlots, g_file);
    if (r.Outcome != want) {
        std::fprintf(stderr, "add to a %zu-byte file: outcome %d, want %d (%s)\n", size, static_cast<int>(r.Outcome),
                     static_cast<int>(want), r.Error.c_str());
        std::abort();
    }
    std::ifstream in(g_file, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t grown = r.Ok() ? 4 : 0;
    if (after.size() != size + grown || std::memcmp(after.data(), data, size) != 0) {
        std::fprintf(stderr, "add to a %zu-byte file changed its bytes (now %zu bytes)\n", size, after.size());
        std::abort();
    }
    return 0;
}
