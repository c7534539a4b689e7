#include "cli/preferences.h"

#include "cli/options.h"

namespace lokra::cli {

namespace {

constexpr PreferenceName kPreferences[] = {
    {PreferenceOptionValue(FindPreference::WindowChoice), FindPreference::WindowChoice,
     "the one the window shows: smallest SYNR, then REFDV",
     "smallest SYNR, then REFDV, among the settings the constraints allow"},
    {PreferenceOptionValue(FindPreference::LowVco), FindPreference::LowVco,
     "lowest VCO (less power), ties by SYNR, then REFDV",
     "lowest VCO (less power), ties by SYNR, then REFDV, among the settings the constraints allow"},
    {PreferenceOptionValue(FindPreference::HighVco), FindPreference::HighVco,
     "highest VCO (less jitter), ties by SYNR, then REFDV",
     "highest VCO (less jitter), ties by SYNR, then REFDV, among the settings the constraints allow"},
};

}  // namespace

const PreferenceName& Preference(const std::string& name) {
    for (const PreferenceName& p : kPreferences)
        if (name == p.Name) return p;
    // The names stand in this text by hand, so a new table entry needs adding here too.
    throw UsageError("--prefer: unknown choice '" + name + "' (expected window, low-vco or high-vco)");
}

const PreferenceName& Preference(FindPreference preference) {
    for (const PreferenceName& p : kPreferences)
        if (p.Preference == preference) return p;
    return kPreferences[0];
}

std::vector<std::string> PreferenceNames() {
    std::vector<std::string> names;
    for (const PreferenceName& p : kPreferences) names.emplace_back(p.Name);
    return names;
}

CLI::Option* AddPreferOption(CLI::App& cmd, std::string& prefer, const std::string& help) {
    return AddChoiceOption(cmd, "--prefer", prefer, PreferenceNames(), help);
}

}  // namespace lokra::cli
