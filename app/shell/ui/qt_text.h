#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "app/i18n/app_language.h"

namespace app {

// A UTF-8 text of the cores as the QString a widget shows.
inline QString qs(const std::string& text) { return QString::fromStdString(text); }
// The translated text, placeholders filled, as a QString.
inline QString t(std::string_view portuguese, const TrArgs& args = {}) { return qs(tr(portuguese, args)); }

} // namespace app
