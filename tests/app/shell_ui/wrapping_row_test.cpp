/*
 * Lays out real widgets in a WrappingRow at several page widths and reads their geometry back, to
 * check that items move to further lines instead of passing the right edge or overlapping. The
 * second test adds a labelled field, whose height depends on its width, and the centring of items
 * on a line. In both, the row sits in a column layout above a stretch that takes the spare height.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/shell/ui/labelled_field.h"
#include "app/shell/ui/wrapping_row.h"
#include "support/qt_app.h"

namespace app {
namespace {

TEST(WrappingRow, ButtonsWrapInsteadOfPassingTheEdge) {
    qtApp();
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* row = new WrappingRow;
    std::vector<QPushButton*> buttons;
    for (const char* text : {"Cadastrar conta", "Importar extrato CSV", "Transferir", "Salvar PDF", "Imprimir"}) {
        buttons.push_back(new QPushButton(text));
        row->addWidget(buttons.back());
    }
    // Joining the page's layout makes the page the parent of the buttons: it deletes them, and
    // their geometries share its coordinates.
    column->addLayout(row);
    column->addStretch(1);
    for (const int width : {1200, 430, 160}) {
        SCOPED_TRACE(width);
        page.resize(width, 400);
        page.show();
        // Layouts are recalculated through posted events, so geometry read before these are
        // processed could belong to the previous width.
        QCoreApplication::processEvents();
        int lines = 0;
        // Buttons are visited in row order and a change of top counts as a new line; -1 makes the
        // first button open line one.
        int lastTop = -1;
        for (QPushButton* button : buttons) {
            EXPECT_LE(button->geometry().right(), page.width()) << button->text().toStdString();
            if (button->geometry().top() != lastTop) ++lines;
            lastTop = button->geometry().top();
            for (QPushButton* other : buttons) {
                if (other != button) {
                    EXPECT_FALSE(button->geometry().intersects(other->geometry()));
                }
            }
        }
        if (width == 1200) {
            EXPECT_EQ(lines, 1);
        } else if (width == 430) {
            EXPECT_GT(lines, 1);
        }
    }
}

// A labelled box keeps its label whole while the row has room for it and
// wraps the label (growing taller) only when the row is narrower than it;
// centred lines put a short item on the middle of a tall one.
TEST(WrappingRow, LabelledFieldsGrowAsTallAsTheirTextAndLinesCentre) {
    qtApp();
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* row = new WrappingRow(nullptr, 12);
    row->setCentred(true);
    auto* label = new QLabel("Lọc theo phân loại thuế (区分) của lĩnh vực kinh doanh");
    auto* field = new LabelledField(label, new QComboBox);
    auto* button = new QPushButton("Ok");
    row->addWidget(field);
    row->addWidget(button);
    column->addLayout(row);
    column->addStretch(1);
    page.show();
    // Measured in the label's own font, so the widths tried below suit whichever font the platform
    // supplies.
    const int text = label->fontMetrics().horizontalAdvance(label->text());
    for (const int width : {text + 200, text / 2}) {
        SCOPED_TRACE(width);
        page.resize(width, 400);
        QCoreApplication::processEvents();
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the label is cut";
        EXPECT_LE(field->geometry().right(), page.width());
        if (width > text) {
            EXPECT_GE(label->width(), text) << "one line while the row has room";
            EXPECT_EQ(button->geometry().center().y(), field->geometry().center().y());
        } else {
            // One and a half font heights separates one line from two: with a 16 pixel font the
            // bound is 24, between 16 and 32.
            EXPECT_GT(label->height(), label->fontMetrics().height() * 3 / 2) << "wrapped";
        }
    }
}

} // namespace
} // namespace app
