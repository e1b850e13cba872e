#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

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
    column->addLayout(row);
    column->addStretch(1);
    for (const int width : {1200, 430, 160}) {
        SCOPED_TRACE(width);
        page.resize(width, 400);
        page.show();
        QCoreApplication::processEvents();
        int lines = 0;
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

} // namespace
} // namespace app
