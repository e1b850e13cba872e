/*
 * Checks how a negative balance is marked on screen and in print. Both overloads of
 * negativeBalanceStyle() take a base style and replace its colour and, with one exception in
 * print, its weight, while the rest is kept. showBalanceStyle() puts the screen style on a label,
 * which is painted to see the real colour.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "app/shell/balance_style.h"
#include "app/shell/ui/balance_style.h"
#include "support/painted_colour.h"
#include "support/qt_app.h"

namespace app {
namespace {

// fromRgba() keeps the alpha part of the number, which the QColor constructor taking a QRgb would
// ignore.
const QColor kDarkRed = QColor::fromRgba(negativeBalanceColour);

TEST(NegativeBalanceStyle, SetsColourAndWeightOverWhatTheBaseSets) {
    struct Case {
        const char* name;
        std::optional<ScreenTextStyle> base;
        ScreenTextStyle expected;
    };
    // A size missing from the base stays missing, while 15 and 12 pass through. Blue and light
    // give way, so the base cannot hide the mark.
    const Case cases[] = {
        {"no base: only the colour and the weight", std::nullopt, {kDarkRed, QFont::Bold, std::nullopt}},
        {"a title keeps its size", ScreenTextStyle{std::nullopt, QFont::Bold, 15}, {kDarkRed, QFont::Bold, 15}},
        {"a coloured light base turns red and bold", ScreenTextStyle{QColor(Qt::blue), QFont::Light, 12},
         {kDarkRed, QFont::Bold, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(negativeBalanceStyle(c.base), c.expected);
    }
}

TEST(NegativeBalanceStyle, PrintedStyleKeepsSizeAndAlignment) {
    const pdf::TextStyle regular = negativeBalanceStyle(pdf::TextStyle{9, pdf::Face::regular, pdf::Align::right});
    EXPECT_EQ(regular.size, 9);
    EXPECT_EQ(regular.align, pdf::Align::right);
    EXPECT_EQ(regular.face, pdf::Face::bold);
    EXPECT_EQ(regular.color, negativeBalanceColour);
    // The figures face is kept and not swapped for bold, so here the colour alone marks the
    // balance.
    EXPECT_EQ(negativeBalanceStyle(pdf::TextStyle{10, pdf::Face::figures}).face, pdf::Face::figures);
}

TEST(NegativeBalanceStyle, LabelTurnsRedOnlyWhileNegative) {
    qtApp();
    QLabel label(QString::fromUtf8("Saldo −¥ 2.000"));
    // No layout sizes this label, so it gets room for its text by hand.
    label.resize(240, 40);
    const ScreenTextStyle title{std::nullopt, QFont::Bold, 15};
    showBalanceStyle(&label, title, true);
    EXPECT_TRUE(label.property("negative").toBool());
    EXPECT_TRUE(paintsColour(label, kDarkRed));
    // The same label is used again: going back must clear both the property and the red left by
    // the first call.
    showBalanceStyle(&label, title, false);
    EXPECT_FALSE(label.property("negative").toBool());
    EXPECT_FALSE(paintsColour(label, kDarkRed));
}

} // namespace
} // namespace app
