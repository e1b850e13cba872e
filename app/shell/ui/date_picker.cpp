/*
 * Lets the user pick a day in a calendar dialog, and converts between moments and local calendar
 * days. The dialog closes with a day from the confirm button or from the calendar itself, or with
 * an empty value from the cancel button. That value is turned into an optional once the dialog
 * ends, so callers see either a valid date or none.
 */
#include "app/shell/ui/date_picker.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/shell/ui/app_dialog.h"

namespace app {

namespace {

std::optional<QDate> calendarDialog(QWidget* parent, QDate earliest, QDate latest, QDate start, const QString& confirm,
                                   const QString& title) {
    const QVariant picked = showAppDialog(parent, [&](QDialog& dialog) {
        // The window needs some title even when no heading is shown, so an empty one falls back to
        // a general word.
        dialog.setWindowTitle(title.isEmpty() ? QString::fromStdString(tr("Data")) : title);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        if (!title.isEmpty()) {
            auto* heading = new QLabel(title);
            heading->setObjectName("date-picker-title");
            heading->setWordWrap(true);
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            layout->addWidget(heading);
        }
        auto* calendar = new QCalendarWidget;
        calendar->setObjectName("date-picker");
        // The range is set before the selection so that start is held against these limits and not
        // the calendar's defaults.
        calendar->setDateRange(earliest, latest);
        // Digits typed into the calendar made a date of their own (1900-01-01
        // from a few digits): days are typed in the date field, picked here.
        calendar->setDateEditEnabled(false);
        calendar->setSelectedDate(start);
        layout->addWidget(calendar);
        auto* buttons = new QHBoxLayout;
        auto* cancel = new QPushButton(QString::fromStdString(tr("Cancelar")));
        cancel->setObjectName("date-picker-cancel");
        auto* ok = new QPushButton(confirm);
        ok->setObjectName("date-picker-ok");
        ok->setDefault(true);
        buttons->addStretch(1);
        buttons->addWidget(cancel);
        buttons->addWidget(ok);
        layout->addLayout(buttons);
        // The empty QVariant is what the check after the dialog reads as no choice.
        QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, QVariant()); });
        QObject::connect(ok, &QPushButton::clicked, &dialog,
                         [&dialog, calendar] { closeDialog(dialog, calendar->selectedDate()); });
        // Double-clicking a day or pressing Enter on it picks it at once; a single click only
        // moves the selection that the confirm button reads.
        QObject::connect(calendar, &QCalendarWidget::activated, &dialog,
                         [&dialog](QDate day) { closeDialog(dialog, day); });
        return content;
    });
    // Two tests are needed: an empty QVariant does not convert to a date, while a null QDate
    // converts but is not valid.
    if (!picked.canConvert<QDate>() || !picked.toDate().isValid()) return std::nullopt;
    return picked.toDate();
}

} // namespace

std::optional<QDate> pickCalendarDate(QWidget* parent, QDate earliest, QDate latest, QDate start,
                                      const QString& confirm, const QString& title) {
    return calendarDialog(parent, earliest, latest, start, confirm, title);
}

QDate localDay(const core::DateTime& moment) {
    // The day is read after the change to local time, since it can differ: 23:00 UTC is already
    // the next day at UTC+2.
    const core::DateTime local = moment.toLocal();
    return QDate(local.year(), local.month(), local.day());
}

core::DateTime startOfLocalDay(const QDate& day) {
    // The day must be valid: a null QDate reports 0 for year, month and day, which is no civil
    // date.
    return core::startOfLocalDay(core::CivilDate{std::chrono::year(day.year()),
                                                 std::chrono::month(static_cast<unsigned>(day.month())),
                                                 std::chrono::day(static_cast<unsigned>(day.day()))});
}

} // namespace app
