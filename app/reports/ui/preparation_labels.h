#pragma once

#include <string>
#include <string_view>

#include <QLabel>

namespace app {

// The Prepare screen's labels: a selectable wrapped text (named for tests
// and the keyboard when given), a heading, and a text drawn as a warning.
QLabel* preparationText(const std::string& content, const char* name = nullptr);
QLabel* preparationHeading(const std::string& content);
QLabel* preparationWarning(QLabel* label);
// "term · label", the form's term before its explanation; in Japanese the
// explanation alone when its translation already names the term, so the
// label does not read doubled.
std::string termLabel(std::string_view term, std::string_view portuguese);

} // namespace app
