#include "app/sections/ui/section_dialog.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "core/yen.h"
#include "etax_lab/koa110_adapter.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {
namespace {

// Whatever a section's step throws, the error line says something: the
// refusal's own words, the overflow text for amounts beyond 64 bits, the
// generic failure text for the rest; never a Save that seems to do nothing.
TEST(SectionDialog, EveryFailureOfAStepIsSaidOnTheErrorLine) {
    qtApp();
    AppLanguage::select("pt");
    struct Case {
        const char* name;
        void (*raise)();
        const char* shown;
    };
    const std::vector<Case> cases{
        {"refusal", [] { throw Refusal("Informe o nome."); }, "Informe o nome."},
        {"money overflow", [] { throw core::YenOverflow(); }, "Confira o valor em ienes inteiros."},
        {"the engine's money limit", [] { throw etax::MoneyLimitExceeded(); }, "Confira o valor em ienes inteiros."},
        {"internal failure", [] { throw std::runtime_error("lost"); },
         "Não foi possível concluir. Confira os dados e tente novamente."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget dialog;
        auto* line = new QLabel(&dialog);
        line->hide();
        dialog.show();
        EXPECT_FALSE(runSectionStep(*line, "", c.raise));
        EXPECT_EQ(line->text().toStdString(), c.shown);
        EXPECT_TRUE(line->isVisibleTo(&dialog));
    }
}

// A title longer than the content's width widens the dialog: the scrolled
// content widens with it instead of leaving an empty strip beside its bar.
TEST(SectionDialog, TheContentSpansADialogWidenedByItsTitle) {
    qtApp();
    AppLanguage::select("pt");
    const SectionDialogLook look{{std::string(140, 'M'), std::string(60, 'M')}, 400, {"Concluir", "保存"}, "wide"};
    int scrollRight = 0;
    int saveRight = 0;
    int scrollWidth = 0;
    onNextDialog([&](QDialog& dialog) {
        drainEvents();
        auto* scroll = dialog.findChild<QScrollArea*>();
        auto* save = dialog.findChild<QPushButton*>("wide-save");
        ASSERT_NE(scroll, nullptr);
        ASSERT_NE(save, nullptr);
        scrollWidth = scroll->width();
        scrollRight = scroll->mapTo(&dialog, QPoint(scroll->width(), 0)).x();
        saveRight = save->mapTo(&dialog, QPoint(save->width(), 0)).x();
        dialog.reject();
    });
    QWidget parent;
    showSectionDialog(&parent, look, [](SectionDialogParts& parts) { parts.column->addWidget(new QLabel("x")); });
    EXPECT_GT(scrollWidth, 400) << "the title made the dialog wider than the content's own width";
    EXPECT_LE(std::abs(scrollRight - saveRight), 24) << "the content ends where the buttons end";
}

} // namespace
} // namespace app
