/*
 * Passes the system locale's decimal point through app/ to make the state.
 */
#include "ui/app_state.h"

#include <QLocale>

namespace lokra::ui {

// QLocale::system() ignores QLocale::setDefault().
char LocaleDecimalSeparator() { return app::DecimalSeparatorOf(QLocale::system().decimalPoint().toStdString()); }

std::unique_ptr<app::AppState> MakeAppState() { return app::MakeAppState(LocaleDecimalSeparator()); }

}  // namespace lokra::ui
