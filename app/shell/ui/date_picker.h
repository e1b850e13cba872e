#pragma once

#include <functional>
#include <optional>

#include <QDate>
#include <QString>

#include "core/civil_time.h"

class QWidget;

namespace app {

// The date picker of every screen: a calendar in a modal dialog that allows
// earliest..latest and opens on start; none when the user cancels. confirm
// is the main button's text; a title names the date asked for, above the
// calendar and in the window's title.
std::optional<QDate> pickCalendarDate(QWidget* parent, QDate earliest, QDate latest, QDate start,
                                      const QString& confirm = QStringLiteral("OK"), const QString& title = {});

// The local calendar day of a moment, as the picker shows it, and back: the
// first instant of a picked day in local time.
QDate localDay(const core::DateTime& moment);
core::DateTime startOfLocalDay(const QDate& day);

} // namespace app
