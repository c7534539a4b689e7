#include "ui/app_state.h"

#include <QLocale>

namespace lokra::ui {

char LocaleDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    if (point.size() != 1 || point.front().unicode() > 0x7f) return '.';
    return static_cast<char>(point.front().unicode());
}

std::unique_ptr<AppState> MakeAppState() {
    auto state = std::make_unique<AppState>();
    state->DecimalSeparator = LocaleDecimalSeparator();
    return state;
}

}  // namespace lokra::ui
