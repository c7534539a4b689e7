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
    const char* Rule;         // what it takes, for the output
    const char* Constrained;  // the same among the settings the constraints allow, where the
                              // window's own choice may be another
};

// Throws UsageError for an unknown name.
const PreferenceName& Preference(const std::string& name);
const PreferenceName& Preference(FindPreference preference);
std::vector<std::string> PreferenceNames();

// --prefer, checked against the names; `help` says what it picks for.
CLI::Option* AddPreferOption(CLI::App& cmd, std::string& prefer, const std::string& help);

}  // namespace lokra::cli
