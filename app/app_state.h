#pragma once
// Everything the application keeps between two user actions: the engine's
// and the catalogue's state, the add-oscillator dialog's pending frequency,
// what the bus list shows, and the decimal separator that every text is read
// and written with. A process makes one at its edge (ui/main.cpp, the page's
// binding); tests make a fresh one for each case.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"
#include "engine/engine.h"

namespace lokra::app {

struct AppState {
    EngineState Engine;
    CatalogueState Catalogue;
    // The dialog's frequency as its edit last converted it.
    float PendingOscMHz = 0.0f;
    // Read and written with this separator: list entries, fields, the dialog.
    char DecimalSeparator = '.';

    // The entries the bus list shows: 0 once it is emptied, whatever the
    // engine's tables still hold from the last pick.
    std::int32_t BusEntriesShown = 0;
    // The entry picked in it, whose setting the fields show.
    std::optional<std::int32_t> PickedBus;
    // The dialog's edit reported its text as no number when it lost the
    // focus to a press on one of the dialog's buttons, whose click is still
    // to come: that click's OK does not report it a second time.
    bool ExitReportedText = false;
    // The clock tree window is open: every change of the shown setting
    // redraws it.
    bool ClockTreeOpen = false;
};

// The bus list's entries as the window and the page show them, from the
// engine's table: front ends read them here, never the table itself. How
// many the last pick found (the list may show fewer: BusEntriesShown), the
// text of entry `index` (within that count), and the texts of the first
// `count` entries in one buffer, each but the last followed by a line feed.
std::int32_t BusEntryCount(const AppState& state);
std::string BusEntryText(const AppState& state, std::int32_t index);
std::string BusEntryTexts(const AppState& state, std::int32_t count);

// The decimal separator for a locale's (as UTF-8): '.' where that is not a
// single ASCII character, since the engine reads and writes plain chars.
char DecimalSeparatorOf(std::string_view localeSeparator);

// A state as a session starts with it.
std::unique_ptr<AppState> MakeAppState(char decimalSeparator);

// The state put back as a session starts with it, in place: the engine's
// tables are cleared only where picks wrote them, not made anew
// (ResetEngineState).
void ResetAppState(AppState& state, char decimalSeparator);

}  // namespace lokra::app
