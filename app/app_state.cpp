/*
 * Makes a session's state and puts a used one back to its start in place. The reset goes member by
 * member, so a field added to AppState needs its own line there.
 */
#include "app/app_state.h"

namespace lokra::app {

char DecimalSeparatorOf(std::string_view localeSeparator) {
    // The cast matters where char is signed: a byte above 0x7f would otherwise compare as negative
    // and pass.
    if (localeSeparator.size() != 1 || static_cast<unsigned char>(localeSeparator.front()) > 0x7f) return '.';
    return localeSeparator.front();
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
