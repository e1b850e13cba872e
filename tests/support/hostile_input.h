#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/i18n/app_language.h"
#include "support/qt_app.h"
#include "support/typing.h"

// The values a user may type or paste into any field: amounts beyond what a
// money field holds, signs, letters, full-width digits, decimals, dates that
// are no day or far ahead, a very long text, emoji, ideographic blanks only,
// and an empty paste.
inline const std::vector<QString>& hostileValues() {
    static const std::vector<QString> values{
        QStringLiteral("1234567890123456"),
        QStringLiteral("9999999999999999999"),
        QStringLiteral("123456789012345678901234567890"),
        QStringLiteral("-1500"),
        QStringLiteral("abc"),
        QStringLiteral("１２３４５"),
        QStringLiteral("1.500,00"),
        QStringLiteral("12,5"),
        QStringLiteral("31/02/2026"),
        QStringLiteral("2099-12-31"),
        QString(10000, QChar('9')),
        QStringLiteral("😀🚗"),
        QStringLiteral("\u3000\u3000"),
        QString(),
    };
    return values;
}

// What a hostile pass tried: the fields of each dialog, by their names.
struct HostileLog {
    std::map<std::string, std::set<std::string>> fields;
    // What each dialog said when it stayed open, by dialog and value.
    std::map<std::string, QString> refusals;
    // The dialogs typed into (their rows' dialogs not counted).
    int dialogs = 0;
    int failedEvents = 0;

    void print() const {
        for (const auto& [dialog, names] : fields) {
            std::string line = dialog + ":";
            for (const std::string& name : names) line += " " + name;
            std::printf("hostile input: %s\n", line.c_str());
        }
    }
};

// What a pass asks beyond "no exception out of a handler". With keepsTyped,
// a dialog the press left open still holds what was typed and shows a text
// it did not show before the typing (why it stayed open), which is none of
// the generic failure texts. With keys, the dialog is saved with Return in the field
// typed last and dismissed with Escape, as from the keyboard.
// prepare runs on each dialog before its fields are typed into (a switch
// that shows them).
struct HostileChecks {
    bool keepsTyped = false;
    bool keys = false;
    std::function<void(QDialog&)> prepare;
};

namespace hostile_detail {

// The failure texts shown when something unforeseen went wrong, never the
// answer to a value the user typed.
inline bool genericFailure(const QString& text) {
    return text.contains(QStringLiteral("Não foi possível salvar. Confira os dados e tente novamente")) ||
           text.contains(QStringLiteral("Não foi possível concluir. Confira os dados e tente novamente"));
}

// The texts a dialog shows now, by label.
inline std::map<const QLabel*, QString> shownTexts(QWidget& dialog) {
    std::map<const QLabel*, QString> shown;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&dialog) && !label->text().trimmed().isEmpty()) shown[label] = label->text();
    }
    return shown;
}

// A widget's name with the record ids in it (runs of six digits or more)
// shown as "#", so that the rows of every round read as one.
inline std::string nameOf(const QObject& object, const char* otherwise) {
    const std::string name = object.objectName().toStdString();
    if (name.empty()) return otherwise;
    std::string shown;
    for (std::size_t at = 0; at < name.size();) {
        std::size_t end = at;
        while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
        if (end - at >= 6) {
            shown += '#';
            at = end;
        } else if (end > at) {
            shown.append(name, at, end - at);
            at = end;
        } else {
            shown += name[at++];
        }
    }
    return shown;
}

// Runs act once on the next modal dialog shown while it lives (none of
// those already open).
class NextDialog {
public:
    explicit NextDialog(std::function<void(QDialog&)> act) : act_(std::move(act)) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) open_.emplace_back(dialog);
        }
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || done_) return;
            for (const QPointer<QDialog>& before : open_) {
                if (before == dialog) return;
            }
            done_ = true;
            timer_.stop();
            act_(*dialog);
        });
        timer_.start(5);
    }

private:
    std::vector<QPointer<QDialog>> open_;
    std::function<void(QDialog&)> act_;
    QTimer timer_;
    bool done_ = false;
};

} // namespace hostile_detail

// Types value into every editable field of dialog, opening its rows first
// (the buttons named "...add...", whose record dialogs get the same values,
// up to depth), then presses its default button and closes what is still
// open. An exception out of any of it fails the test where it happens.
inline void typeHostile(QDialog& dialog, const QString& value, HostileLog& log, const std::string& title,
                        int depth = 0, const HostileChecks& checks = {}) {
    using hostile_detail::NextDialog;
    QPointer<QDialog> alive(&dialog);
    if (depth == 0) ++log.dialogs;
    const auto closeLeft = [](QDialog& left) {
        if (left.isVisible()) left.reject();
    };
    // Rows first, so that their fields are typed into too.
    std::vector<QPointer<QAbstractButton>> adders;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->objectName().contains("add") && button->isVisible() && button->isEnabled()) adders.emplace_back(button);
    }
    for (const QPointer<QAbstractButton>& button : adders) {
        if (!alive || !button || !button->isVisible()) continue;
        NextDialog record([&](QDialog& inner) {
            if (depth < 1) {
                typeHostile(inner, value, log, title + " / " + hostile_detail::nameOf(inner, "record"), depth + 1,
                            checks);
            }
            closeLeft(inner);
        });
        EXPECT_NO_THROW(button->click()) << title << " " << button->objectName().toStdString();
        drainEvents();
    }
    if (!alive) return;
    if (checks.prepare && depth == 0) {
        checks.prepare(dialog);
        drainEvents();
    }
    if (!alive) return;
    // What it showed before anything was typed: a problem shown while typing
    // counts as said.
    const std::map<const QLabel*, QString> before = hostile_detail::shownTexts(dialog);
    std::vector<QPointer<QLineEdit>> fields;
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
        if (field->isVisible() && field->isEnabled() && !field->isReadOnly()) fields.emplace_back(field);
    }
    for (const QPointer<QLineEdit>& field : fields) {
        if (!alive || !field) continue;
        log.fields[title].insert(hostile_detail::nameOf(*field, "(unnamed)"));
        EXPECT_NO_THROW(pasteInto(field, value)) << title << " " << field->objectName().toStdString();
    }
    drainEvents();
    if (!alive) return;
    std::vector<std::pair<QPointer<QLineEdit>, QString>> typed;
    for (const QPointer<QLineEdit>& field : fields) {
        if (field) typed.emplace_back(field, field->text());
    }
    QPushButton* main = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->isDefault() && button->isVisible() && button->isEnabled()) main = button;
    }
    QPointer<QLineEdit> last;
    for (auto it = typed.rbegin(); it != typed.rend() && !last; ++it) {
        if (it->first && it->first->isVisible() && it->first->isEnabled()) last = it->first;
    }
    const bool pressed = checks.keys ? static_cast<bool>(last) : main != nullptr;
    // A question or message the save shows counts as said.
    QString asked;
    if (pressed) {
        // A question the save asks is answered by closing it.
        NextDialog question([&](QDialog& shown) {
            for (const auto& [label, text] : hostile_detail::shownTexts(shown)) asked += text + QLatin1Char('\n');
            closeLeft(shown);
        });
        if (checks.keys) {
            last->setFocus();
            EXPECT_NO_THROW(QTest::keyClick(last.data(), Qt::Key_Return)) << title << " Return";
        } else {
            EXPECT_NO_THROW(main->click()) << title << " " << main->objectName().toStdString();
        }
        // A save on a worker has answered before the dialog is looked at.
        if (checks.keepsTyped) {
            finishWorkers();
        } else {
            drainEvents();
        }
    }
    if (pressed && checks.keepsTyped && alive && dialog.isVisible()) {
        for (const auto& [field, text] : typed) {
            if (!field) continue;
            EXPECT_EQ(field->text(), text) << title << " " << field->objectName().toStdString()
                                           << ": the press lost what was typed";
        }
        QString said = asked;
        for (const auto& [label, text] : hostile_detail::shownTexts(dialog)) {
            const auto earlier = before.find(label);
            if (earlier == before.end() || earlier->second != text) said += text + QLatin1Char('\n');
        }
        EXPECT_FALSE(said.isEmpty()) << title << ": the dialog stayed open without saying why";
        log.refusals[title + " <- " + value.left(20).toStdString()] = said;
        EXPECT_FALSE(hostile_detail::genericFailure(said.trimmed())) << title << ": " << said.toStdString();
    }
    if (alive && dialog.isVisible() && checks.keys) {
        NextDialog question(closeLeft);
        QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
        EXPECT_NO_THROW(QTest::keyClick(at, Qt::Key_Escape)) << title << " Escape";
        drainEvents();
    }
    if (alive) closeLeft(dialog);
}

// The program's translation tables while it lives, as the shipped program
// reads them; the suites run without them otherwise.
struct TranslationTables {
    TranslationTables() { app::AppLanguage::loadTables(std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets"); }
    ~TranslationTables() {
        app::AppLanguage::loadTables(std::filesystem::temp_directory_path() / "no-translation-tables");
        app::AppLanguage::select("pt");
    }
    TranslationTables(const TranslationTables&) = delete;
    TranslationTables& operator=(const TranslationTables&) = delete;
};

// The same passes run in Portuguese and in another language: each refusal
// met in the one was met in the other and reads otherwise there, so none is
// left untranslated.
inline void expectTranslated(const HostileLog& portuguese, const HostileLog& other) {
    EXPECT_FALSE(portuguese.refusals.empty());
    for (const auto& [where, text] : portuguese.refusals) {
        const auto found = other.refusals.find(where);
        if (found == other.refusals.end()) {
            ADD_FAILURE() << where << ": refused in Portuguese only";
            continue;
        }
        EXPECT_NE(found->second.toStdString(), text.toStdString()) << where << ": untranslated";
    }
}

// Opens a dialog through open once per hostile value and types the value
// into it; counts the failures the application object caught meanwhile.
inline void hostilePass(const std::string& title, const std::function<void()>& open, HostileLog& log,
                        const HostileChecks& checks = {}) {
    qtApp();
    int failed = 0;
    const QMetaObject::Connection watch = QObject::connect(
        static_cast<engine::GuardedApplication*>(&qtApp()), &engine::GuardedApplication::eventFailed, &qtApp(),
        [&failed](QObject*) { ++failed; });
    for (const QString& value : hostileValues()) {
        SCOPED_TRACE(title + " <- " + value.left(20).toStdString());
        hostile_detail::NextDialog dialog([&](QDialog& shown) { typeHostile(shown, value, log, title, 0, checks); });
        EXPECT_NO_THROW(open());
        drainEvents();
    }
    QObject::disconnect(watch);
    EXPECT_EQ(failed, 0) << title << ": exceptions left event handlers";
    log.failedEvents += failed;
}

// The same for a form on a page: each value into every editable field under
// form, then press (when shown and enabled); a dialog the press opens is
// closed. settle lets the page's workers end between values.
inline void hostileForm(const std::string& title, QWidget& form, QAbstractButton* press, HostileLog& log,
                        const std::function<void()>& settle = [] { drainEvents(); }) {
    int failed = 0;
    const QMetaObject::Connection watch = QObject::connect(
        static_cast<engine::GuardedApplication*>(&qtApp()), &engine::GuardedApplication::eventFailed, &qtApp(),
        [&failed](QObject*) { ++failed; });
    QPointer<QAbstractButton> button(press);
    for (const QString& value : hostileValues()) {
        SCOPED_TRACE(title + " <- " + value.left(20).toStdString());
        for (QLineEdit* field : form.findChildren<QLineEdit*>()) {
            // Shown on the form (a page may be drawn into the window, not shown in it).
            if (!field->isVisibleTo(&form) || !field->isEnabled() || field->isReadOnly()) continue;
            log.fields[title].insert(hostile_detail::nameOf(*field, "(unnamed)"));
            QPointer<QLineEdit> alive(field);
            EXPECT_NO_THROW(pasteInto(field, value)) << title << " " << field->objectName().toStdString();
        }
        drainEvents();
        if (button && button->isVisibleTo(&form) && button->isEnabled()) {
            hostile_detail::NextDialog question([](QDialog& shown) {
                if (shown.isVisible()) shown.reject();
            });
            EXPECT_NO_THROW(button->click()) << title;
            settle();
        }
    }
    QObject::disconnect(watch);
    EXPECT_EQ(failed, 0) << title << ": exceptions left event handlers";
    log.failedEvents += failed;
}
