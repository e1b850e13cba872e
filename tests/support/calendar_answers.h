#pragma once

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QPushButton>

#include "support/dialogs.h"

// What the calendar offered when it opened: its range and the day shown.
struct CalendarAsked {
    QDate earliest;
    QDate latest;
    QDate start;
    friend bool operator==(const CalendarAsked&, const CalendarAsked&) = default;
};

// Answers the next calendar the program opens as the user would: chooses the
// day and presses its main button; asked, when given, takes what it offered.
inline void pickOnNextCalendar(QDate day, CalendarAsked* asked = nullptr) {
    onNextDialog([day, asked](QDialog& dialog) {
        auto* calendar = dialog.findChild<QCalendarWidget*>("date-picker");
        if (!calendar) {
            ADD_FAILURE() << "the dialog opened is not the calendar";
            dialog.reject();
            return;
        }
        if (asked) *asked = {calendar->minimumDate(), calendar->maximumDate(), calendar->selectedDate()};
        calendar->setSelectedDate(day);
        dialog.findChild<QPushButton*>("date-picker-ok")->click();
    });
}
