#pragma once
// The families the program offers, each described in a file of its own here
// (corvane.cpp, halden.cpp). Adding one is a description and its place in
// kFamilies; the rules take any description.

#include <array>

#include "engine/families/description.h"

namespace lokra {

extern const FamilyDescription kCorvane;
extern const FamilyDescription kHalden;

// In the order the program's texts and lists name them.
inline constexpr std::array<McuFamily, 2> kFamilies = {kCorvane, kHalden};

// The family a session starts with.
inline constexpr McuFamily kStartFamily = kCorvane;

}  // namespace lokra
