/*
 * Checks that an exception thrown in a widget's signal handler leaves the dialog open with its
 * text and reaches the user as a message box. FailingDialog throws from its textChanged handler on
 * chosen endings, while CapturedLog replaces the log sink to see what is recorded.
 * showEventFailures has to be in place before the first key is sent.
 */
#include "app/shell/ui/event_failures.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "core/log.h"
#include "support/qt_app.h"

namespace app {
namespace {

// Captures what is logged while it lives.
class CapturedLog {
public:
    // The sink captures this, so the object has to stay where it was built for as long as the sink
    // is installed.
    CapturedLog()
        : previous_(core::setLogSink([this](std::string_view category, std::string_view message) {
              lines.push_back(std::string(category) + " " + std::string(message));
          })) {}
    ~CapturedLog() { core::setLogSink(std::move(previous_)); }
    std::vector<std::string> lines;

private:
    // Declared after lines, so lines is already built when the initialiser of previous_ installs
    // the sink that writes to it.
    core::LogSink previous_;
};

// A dialog whose field's handler fails on one text, as a preview that
// cannot read a figure did.
struct FailingDialog {
    FailingDialog() {
        auto* column = new QVBoxLayout(&dialog);
        field = new QLineEdit;
        field->setAccessibleName(QStringLiteral("Valor"));
        column->addWidget(field);
        QObject::connect(field, &QLineEdit::textChanged, field, [](const QString& text) {
            if (text.endsWith("9")) throw std::out_of_range("preview beyond the money limit");
            if (text.endsWith("!")) throw Refusal("Informe ienes inteiros");
        });
        dialog.show();
        field->setFocus();
    }
    QMessageBox* message() const { return dialog.findChild<QMessageBox*>("event-failure"); }
    QDialog dialog;
    QLineEdit* field = nullptr;
};

TEST(EventFailures, AnExceptionOutOfAKeyHandlerLeavesTheDialogAndItsTextAndShowsTheFailure) {
    qtApp();
    AppLanguage::select("pt");
    ASSERT_TRUE(showEventFailures(&qtApp()));
    CapturedLog log;
    FailingDialog shown;
    // The text grows 1, 19, 199, 1999, so the handler throws on the last three keys; 19991 and
    // 199912 match neither ending.
    QTest::keyClicks(shown.field, "1999");
    QTest::keyClicks(shown.field, "12");
    drainEvents();
    EXPECT_TRUE(shown.dialog.isVisible());
    EXPECT_EQ(shown.field->text(), "199912");
    QMessageBox* box = shown.message();
    ASSERT_NE(box, nullptr);
    // A plain exception gets this general wording and its own text goes to the log; the Refusal
    // below is shown word for word.
    EXPECT_EQ(box->text().toStdString(), "Não foi possível concluir. Confira os dados e tente novamente.");
    // Three failing keys, one message.
    EXPECT_EQ(shown.dialog.findChildren<QMessageBox*>("event-failure").size(), 1);
    bool logged = false;
    for (const std::string& line : log.lines) logged |= line.find("preview beyond the money limit") != std::string::npos;
    EXPECT_TRUE(logged);

    // A refusal speaks for itself.
    QTest::keyClicks(shown.field, "!");
    drainEvents();
    EXPECT_EQ(shown.field->text(), "199912!");
    EXPECT_EQ(shown.message()->text().toStdString(), "Informe ienes inteiros");
}

} // namespace
} // namespace app
