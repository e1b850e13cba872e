/*
 * Drives the three-part phone entry through its child widgets, found by object name or part key,
 * and checks how problems, language and typed digits show up in them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/i18n/app_language.h"
#include "app/shell/ui/phone_fields_view.h"
#include "support/qt_app.h"

namespace app {
namespace {

// Joins the prefix and the part key, so tel1 is looked up as profile-tel1. An unknown key gives
// null, so callers pass only existing parts.
ProblemLineEdit* partField(PhoneFields& phone, const char* key) {
    return phone.findChild<ProblemLineEdit*>(QStringLiteral("profile-") + key);
}

TEST(PhoneFieldsView, MarksProblemPartsAndShowsTheFirstProblem) {
    qtApp();
    AppLanguage::select("ja");
    PhoneFields phone;
    phone.show();
    auto* problem = phone.findChild<QLabel*>(QStringLiteral("phone-problem"));
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(phone.findChild<QLabel*>(QStringLiteral("phone-title"))->text(), QString::fromUtf8("電話番号"));
    EXPECT_EQ(partField(phone, "tel2")->placeholderText(), QStringLiteral("1234"));

    phone.setParts({{"tel1", "090"}, {"tel2", ""}, {"tel3", "5678"}});
    EXPECT_FALSE(partField(phone, "tel1")->hasProblem());
    EXPECT_TRUE(partField(phone, "tel2")->hasProblem());
    EXPECT_FALSE(partField(phone, "tel3")->hasProblem());
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), QString::fromUtf8("入力してください"));

    // 0901 is within four digits, 12345 is too long and tel3 is empty. Two parts have a problem,
    // and the message of tel2 wins over that of tel3.
    phone.setParts({{"tel1", "0901"}, {"tel2", "12345"}, {"tel3", ""}});
    EXPECT_EQ(problem->text(), QString::fromUtf8("数字1～4桁で入力してください")) << "first problem in part order";

    phone.setParts({{"tel1", "090"}, {"tel2", "1234"}, {"tel3", "5678"}});
    EXPECT_FALSE(problem->isVisible());

    // The switch must reach the view that is already open, without building it again.
    AppLanguage::select("pt");
    EXPECT_EQ(phone.findChild<QLabel*>(QStringLiteral("phone-title"))->text(),
              QString::fromUtf8("Telefone / 電話番号"));
}

TEST(PhoneFieldsView, TypingNormalisesAndReportsChanges) {
    qtApp();
    PhoneFields phone;
    phone.show();
    // Focus shows only in an active window, and the last check asks for it.
    QApplication::setActiveWindow(&phone);
    QSignalSpy changed(&phone, &PhoneFields::changed);
    QLineEdit* first = phone.part("tel1");
    first->setFocus();
    // Inserted as full-width digits at the cursor, as typing would do, and expected back as ASCII.
    first->insert(QString::fromUtf8("０９０"));
    EXPECT_EQ(first->text(), QStringLiteral("090"));
    EXPECT_GE(changed.count(), 1);
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(phone.part("tel2")->hasFocus()) << "the next action moves to the following part";
}

} // namespace
} // namespace app
