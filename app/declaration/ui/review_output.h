#pragma once

#include <functional>
#include <string>

#include <QByteArray>

class QWidget;

namespace app {

// Where the review's PDF goes: the save dialog and the print dialog by
// default; false when the user cancelled.
struct ReviewOutput {
    std::function<bool(const QByteArray& pdf, const std::string& name)> save;
    std::function<bool(const QByteArray& pdf, const std::string& name, QWidget* parent)> print;
    static ReviewOutput standard();
};

} // namespace app
