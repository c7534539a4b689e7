#pragma once
#include <cstdint>

namespace lokra {

enum class McuFamily : std::uint8_t { Corvane = 0, Halden = 1 };

struct FamilyProfile {
    float OscMin;
    float OscMax;
    float BusMin;
    float BusMax;
    float VcoMin;
    float VcoMax;
    float RefMin;
    float RefMax;
    std::uint8_t RefdvMax;
    std::uint8_t PostdivMax;

    bool operator==(const FamilyProfile&) const = default;
};

inline constexpr FamilyProfile kCorvaneProfile{2.0f, 50.0f, 0.5f, 50.0f, 32.0f, 120.0f, 1.0f, 40.0f, 63, 31};
inline constexpr FamilyProfile kHaldenProfile{4.0f, 16.0f, 0.5f, 32.0f, 32.0f, 64.0f, 1.0f, 40.0f, 15, 31};

// The active profile and the family it belongs to; starts as Corvane.
struct FamilySelection {
    FamilyProfile Profile = kCorvaneProfile;
    McuFamily Family = McuFamily::Corvane;
};

// Switches every field but PostdivMax, which both families share and which
// no switch ever changes.
void LoadFamilyProfile(FamilySelection& selection, McuFamily family);

const char* FamilyName(McuFamily family);

}  // namespace lokra
