#pragma once
// The window's side of making the application's state (app/app_state.h): the
// decimal separator is the system locale's.

#include <memory>

#include "app/app_state.h"

namespace lokra::ui {

// The system locale's decimal separator, by app::DecimalSeparatorOf.
char LocaleDecimalSeparator();

// A state as the program starts with it, separator from the locale.
std::unique_ptr<app::AppState> MakeAppState();

}  // namespace lokra::ui
