/*
 * Types into line edits and works the completer popup by keyboard to check two kinds of
 * suggestion: remembered names for a single text field, and tax offices whose code and name fill
 * two fields at once. Each test shows and focuses its field, types part of a value, reads what is
 * offered, then chooses with Down and Return. qtApp() comes first because widgets need a running
 * Qt application.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/shell/name_suggestions.h"
#include "app/shell/tax_office_field.h"
#include "app/shell/ui/suggest_field.h"
#include "app/shell/ui/tax_office_field_view.h"
#include "support/qt_app.h"

namespace app {
namespace {

TEST(SuggestFieldView, OffersMatchingNamesAndChoosingFillsTheField) {
    qtApp();
    auto names = std::make_shared<NameSuggestions>();
    names->books({{"payer", {"Tanaka Shoji", "Kitanaka", "Sato"}}});
    QLineEdit plain;
    // Without a kind, or without a source of names, attach builds nothing and returns null.
    EXPECT_EQ(SuggestField::attach(&plain, std::nullopt, names), nullptr);
    EXPECT_EQ(SuggestField::attach(&plain, "payer", nullptr), nullptr);

    QLineEdit field;
    SuggestField* suggest = SuggestField::attach(&field, "payer", names);
    field.show();
    field.setFocus();
    QSignalSpy selected(suggest, &SuggestField::selected);
    QTest::keyClicks(&field, QStringLiteral("tana"));
    // Matching ignores case and looks inside the name: "tana" opens "Tanaka Shoji" and sits within
    // "Kitanaka", while "Sato" lacks it.
    EXPECT_EQ(suggest->options(), (QStringList{"Tanaka Shoji", "Kitanaka"}));
    QAbstractItemView* popup = suggest->completer()->popup();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_LE(popup->maximumHeight(), 220);

    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(field.text(), QStringLiteral("Tanaka Shoji"));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), QStringLiteral("Tanaka Shoji"));
}

TEST(TaxOfficeFieldView, ChoosingFillsBothFieldsAndStopsAsking) {
    qtApp();
    QLineEdit code;
    QLineEdit name;
    // Out of code order: the field offers them in code order.
    TaxOfficeField field(&code, &name, false, {{"01203", "新宿"}, {"01101", "麹町"}, {"01103", "神田"}, {"06219", "磐田"}});
    QSignalSpy changed(&field, &TaxOfficeField::changed);
    code.show();
    code.setFocus();

    QTest::keyClicks(&code, QStringLiteral("011"));
    EXPECT_EQ(field.optionCodes(), (QStringList{"01101", "01103"}));
    QAbstractItemView* popup = field.completer()->popup();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->model()->index(0, 0).data().toString(), QString::fromUtf8("麹町税務署"));
    EXPECT_EQ(popup->model()->index(1, 0).data(Qt::UserRole + 3).toString(), QStringLiteral("tax-office-01103"));

    // No row is current at first, so the first Down lands on 01101 and the second on 01103.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(code.text(), QStringLiteral("01103"));
    // The popup row carries the suffix 税務署, but the name field receives the bare name.
    EXPECT_EQ(name.text(), QString::fromUtf8("神田"));
    EXPECT_EQ(code.cursorPosition(), 5);
    EXPECT_EQ(changed.count(), 1);

    // While both fields name the chosen office nothing is offered; a new
    // text, here a name typed into the code field, asks again.
    emit code.textEdited(code.text());
    EXPECT_TRUE(field.optionCodes().isEmpty());
    // setText does not emit textEdited, which Qt keeps for edits by the user, so the signal is
    // sent by hand.
    code.setText(QString::fromUtf8("新宿税務署"));
    emit code.textEdited(code.text());
    EXPECT_EQ(field.optionCodes(), QStringList{"01203"});
}

} // namespace
} // namespace app
