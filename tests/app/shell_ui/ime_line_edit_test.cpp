/*
 * Checks how full-width digits and keyboard edits in a QLineEdit become formatted text through the
 * formatters given to ImeLineEdit::attach, and how ImeCommitOnBlur finishes a date field when
 * focus leaves it. Composition is imitated with QInputMethodEvents: a preedit is displayed but is
 * not part of text(), a commit is. Text set with setText stays raw until an edit or a loss of
 * focus brings the formatters in.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "app/shell/date_input.h"
#include "app/shell/ui/ime_commit_on_blur.h"
#include "app/shell/ui/ime_line_edit.h"
#include "support/qt_app.h"

namespace app {
namespace {

void sendPreedit(QLineEdit& field, const QString& preedit) {
    QInputMethodEvent event(preedit, {});
    QApplication::sendEvent(&field, &event);
}

// The event's preedit is empty, so it ends the composition and inserts the string in one step.
void sendCommit(QLineEdit& field, const QString& commit) {
    QInputMethodEvent event;
    event.setCommitString(commit);
    QApplication::sendEvent(&field, &event);
}

TEST(ImeLineEdit, InputMethodDigitsAreNormalisedOnCommit) {
    qtApp();
    QLineEdit field;
    ImeLineEdit::attach(&field, *dateFormatters("date"));
    field.show();
    field.setFocus();

    sendPreedit(field, QString::fromUtf8("２０２６０１０５"));
    EXPECT_EQ(field.text(), QString()) << "the composing stretch is left alone";
    sendCommit(field, QString::fromUtf8("２０２６０１０５"));
    EXPECT_EQ(field.text(), QStringLiteral("2026-01-05"));
    EXPECT_EQ(field.cursorPosition(), 10);
}

TEST(ImeLineEdit, KeyboardEditsRunWithThePreviousValue) {
    qtApp();
    QLineEdit field;
    ImeLineEdit::attach(&field, *dateFormatters("date"));
    field.show();
    field.setFocus();

    // Eleven digits go in and the eight of a date stay; the trailing 999 is dropped.
    QTest::keyClicks(&field, QStringLiteral("20260105999"));
    EXPECT_EQ(field.text(), QStringLiteral("2026-01-05"));

    // Backspace right after the second hyphen deletes the digit before it.
    field.setCursorPosition(8);
    // The caret stands in 2026-01-|05, where removing just the hyphen would change no digit. The 1
    // goes instead, 2026005 is regrouped as 2026-00-5, and the caret lands behind 2026-0.
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QStringLiteral("2026-00-5"));
    EXPECT_EQ(field.cursorPosition(), 6) << "after the fifth digit";

    // Forward delete just before the first hyphen deletes the digit after it.
    field.setText(QStringLiteral("2026-01-05"));
    field.setCursorPosition(4);
    QTest::keyClick(&field, Qt::Key_Delete);
    EXPECT_EQ(field.text(), QStringLiteral("2026-10-5"));

    field.selectAll();
    // Separators are dropped before grouping and nothing is padded, so 2026/1/5 becomes the digits
    // 202615 and then 2026-15.
    field.insert(QStringLiteral("2026/1/5"));
    EXPECT_EQ(field.text(), QStringLiteral("2026-15"));
}

TEST(ImeLineEdit, ProgrammaticTextIsNotFormatted) {
    qtApp();
    QLineEdit field;
    ImeLineEdit::attach(&field, numberFormatters());
    field.setText(QString::fromUtf8("１２"));
    EXPECT_EQ(field.text(), QString::fromUtf8("１２"));
    field.selectAll();
    // Unlike setText, insert counts as an edit; the long-vowel mark ー comes out as a hyphen.
    field.insert(QString::fromUtf8("１２ー３"));
    EXPECT_EQ(field.text(), QStringLiteral("12-3"));
}

TEST(ImeCommitOnBlur, NormalisesTheFieldThatLostFocus) {
    qtApp();
    ImeCommitOnBlur blur;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* date = new QLineEdit;
    auto* postal = new QLineEdit;
    auto* other = new QLineEdit;
    layout->addWidget(date);
    layout->addWidget(postal);
    layout->addWidget(other);
    ImeLineEdit::attach(date, *dateFormatters("birth"));
    // A postal-code formatter alone is not confirmed on blur.
    ImeLineEdit::attach(postal, {std::make_shared<JapanesePostalCodeFormatter>()});
    window.show();
    // Qt delivers focus changes within the active window, so without this the fields would not see
    // a blur.
    QApplication::setActiveWindow(&window);

    QSignalSpy edits(date, &QLineEdit::textEdited);
    date->setFocus();
    // setText leaves the full-width digits as they are, so the formatted value checked below has
    // to come from the blur.
    date->setText(QString::fromUtf8("１９８００５０１"));
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(date->text(), QStringLiteral("1980-05-01"));
    EXPECT_GE(edits.count(), 1) << "handed over as a user edit";

    // A stretch still composing when the user clicks elsewhere.
    date->setFocus();
    date->clear();
    sendPreedit(*date, QString::fromUtf8("２０２６０１"));
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(date->text(), QStringLiteral("2026-01"));

    postal->setFocus();
    postal->setText(QString::fromUtf8("１０００００１"));
    other->setFocus();
    EXPECT_EQ(postal->text(), QString::fromUtf8("１０００００１"));

    date->setFocus();
    date->setText(QString::fromUtf8("２０２６"));
    date->hide();
    other->setFocus();
    EXPECT_EQ(date->text(), QString::fromUtf8("２０２６")) << "a field no longer shown is left alone";
}

} // namespace
} // namespace app
