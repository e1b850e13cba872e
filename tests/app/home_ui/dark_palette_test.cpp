// Under a dark system palette (light text) every text of the home screen
// and the import cards still reads against what is drawn behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include <memory>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QTest>

#include "app/books/ui/import_card.h"
#include "app/home/ui/accounting_app.h"
#include "app/i18n/app_language.h"
#include "app/store/ledger.h"
#include "entry_test_support.h"
#include "support/qt_app.h"

namespace {

// Relative luminance as WCAG defines it: each channel is scaled to 0..1, made linear and weighted.
// The weights add up to 1, so black gives 0 and white gives 1.
double luminance(QColor colour) {
    const auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

// The order of the colours does not matter, as the lighter one goes on top of the fraction. Equal
// colours give 1; black on white gives 1.05 / 0.05 = 21.
double contrast(QColor a, QColor b) {
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The contrast of a label's text against the card drawn behind it: the
// commonest colour of the label's area is its background, the pixel that
// stands out most from it its ink.
double textContrast(QWidget& card, QLabel& label) {
    const QImage picture = card.grab().toImage();
    // The label must be a descendant of the card for mapTo to work. Its coordinates serve directly
    // as pixel positions in the picture, which holds at a device pixel ratio of 1.
    const QRect area(label.mapTo(&card, QPoint(0, 0)), label.size());
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[picture.pixel(x, y)];
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                return a.second < b.second;
                            })->first;
    // 1 is the lowest possible contrast, so an area of a single colour, where the text cannot be
    // seen, yields 1.
    double best = 1;
    for (const auto& [pixel, count] : counts) best = std::max(best, contrast(QColor(background), QColor(pixel)));
    return best;
}

class DarkPalette : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        // The palette belongs to the whole application, so it is kept here and put back in
        // TearDown for the tests that run afterwards.
        saved_ = QApplication::palette();
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x20, 0x22, 0x25));
        dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
        dark.setColor(QPalette::Base, QColor(0x2A, 0x2C, 0x30));
        dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
        dark.setColor(QPalette::Button, QColor(0x33, 0x36, 0x3A));
        dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
        QApplication::setPalette(dark);
    }
    void TearDown() override { QApplication::setPalette(saved_); }

    QPalette saved_;
};

TEST_F(DarkPalette, TheEntryFormsTextsRead) {
    EntryDataRoot root;
    app::AppLanguage::select("pt");
    // Stored before the window is built, so the profile is already there when the home opens.
    app::Ledger::open().saveBusiness(app::Business{"Oficina Sato", std::nullopt, app::Usage::commercial});
    app::AccountingApp window;
    window.resize(1120, 900);
    window.show();
    ASSERT_TRUE(waitOpened(*window.home()));
    auto* form = window.home()->findChild<QWidget*>("entry-form");
    // The null check makes a missing form end as a failed wait instead of a crash.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form && form->isVisible(); }, 5000));
    for (QLabel* label : form->findChildren<QLabel*>()) {
        // Hidden or blank labels have no ink to measure and would fail with a contrast near 1.
        if (!label->isVisible() || label->text().trimmed().isEmpty()) continue;
        SCOPED_TRACE(label->text().toStdString());
        // WCAG asks for at least 4.5 for text of normal size at level AA.
        EXPECT_GE(textContrast(*form, *label), 4.5);
    }
}

TEST_F(DarkPalette, TheImportCardsTextsRead) {
    auto* label = new QLabel(QStringLiteral("extrato-2026.csv · 1.204 linhas"));
    std::unique_ptr<QFrame> card(app::importCard(QStringLiteral("No arquivo"), {label}));
    card->resize(420, 120);
    card->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    EXPECT_GE(textContrast(*card, *label), 4.5);
}

} // namespace
