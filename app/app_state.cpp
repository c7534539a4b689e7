#include "app/app_state.h"

namespace lokra::app {

char DecimalSeparatorOf(std::string_view localeSeparator) {
    // The cast matters where char is signed: a byte above 0x7f would otherwise compare as negative
    // and pass.
    if (localeSeparator.size() != 1 || static_cast<unsigned char>(localeSeparator.front()) > 0x7f) return '.';
    return localeSeparator.front();
}

std::int32_t BusEntryCount(const AppState& state) { return state.Engine.BusChoiceCount; }

std::string BusEntryText(const AppState& state, std::int32_t index) {
    return lokra::BusEntryText(state.Engine, index, state.DecimalSeparator);
}

std::string BusEntryTexts(const AppState& state, std::int32_t count) {
    return lokra::BusEntryTexts(state.Engine, count, state.DecimalSeparator);
}

std::unique_ptr<AppState> MakeAppState(char decimalSeparator) {
    auto state = std::make_unique<AppState>();
    state->DecimalSeparator = decimalSeparator;
    return state;
}

void ResetAppState(AppState& s, char decimalSeparator) {
    ResetEngineState(s.Engine);
    s.Catalogue = CatalogueState{};
    s.PendingOscMHz = 0.0f;
    s.DecimalSeparator = decimalSeparator;
    s.BusEntriesShown = 0;
    s.PickedBus.reset();
    s.ExitReportedText = false;
    s.ClockTreeOpen = false;
}

}  // namespace lokra::app
