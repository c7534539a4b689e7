#pragma once
// Everything the window keeps between two user actions. The program makes one
// at start-up (ui/main.cpp); tests make a fresh one for each case.

#include <memory>

#include "catalogue/catalogue.h"
#include "engine/engine.h"

namespace lokra::ui {

struct AppState {
    EngineState Engine;
    CatalogueState Catalogue;
    // The dialog's frequency as its edit last converted it.
    float PendingOscMHz = 0.0f;
    // Read and written with this separator: list entries, fields, the dialog.
    char DecimalSeparator = '.';
};

// The system locale's decimal separator; '.' where the locale's is not a
// single ASCII character (the engine reads and writes plain chars).
char LocaleDecimalSeparator();

// A state as the program starts with it, separator from the locale.
std::unique_ptr<AppState> MakeAppState();

}  // namespace lokra::ui
