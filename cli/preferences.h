#pragma once
// find's --prefer choices by name; decode names the one that picks a setting.

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "engine/find.h"

namespace lokra::cli {

struct PreferenceName {
    const char* Name;
    FindPreference Preference;
    const char* Rule;             // what it takes, for the output
    const char* Order = nullptr;  // the rule among a subset of the settings (the constraints'), where
                                  // Rule would not hold; none: Rule holds there too
};

// Throws UsageError for an unknown name.
const PreferenceName& Preference(const std::string& name);
const PreferenceName& Preference(FindPreference preference);
std::vector<std::string> PreferenceNames();

// --prefer, checked against the names; `help` says what it picks for.
CLI::Option* AddPreferOption(CLI::App& cmd, std::string& prefer, const std::string& help);

}  // namespace lokra::cli
