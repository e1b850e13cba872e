// Every window keeps Alt keys for its buttons and labelled fields, no two
// alike, and a label's key takes the keyboard to its field.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/shell/ui/mnemonic_keeper.h"
#include "support/mnemonic_checks.h"
#include "support/qt_app.h"

namespace app {
namespace {

// A small form as the dialogs build theirs: a form row, a label placed
// before its field in a row of its own, buttons of a box and one beside.
struct Form {
    QDialog dialog;
    QLineEdit* name = new QLineEdit;
    QLineEdit* note = new QLineEdit;
    QSpinBox* count = new QSpinBox;
    QLabel* noteLabel = new QLabel;
    QPushButton* more = new QPushButton;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
    QFormLayout* form = nullptr;

    explicit Form(const QString& nameText, const QString& noteText, const QString& countText,
                  const QString& saveText, const QString& cancelText, const QString& moreText) {
        auto* column = new QVBoxLayout(&dialog);
        form = new QFormLayout;
        form->addRow(nameText, name);
        form->addRow(countText, count);
        column->addLayout(form);
        auto* row = new QHBoxLayout;
        noteLabel->setText(noteText);
        row->addWidget(noteLabel);
        row->addWidget(note);
        column->addLayout(row);
        more->setText(moreText);
        column->addWidget(more);
        auto* box = new QDialogButtonBox;
        save = box->addButton(saveText, QDialogButtonBox::AcceptRole);
        cancel = box->addButton(cancelText, QDialogButtonBox::RejectRole);
        column->addWidget(box);
    }
    QLabel* formLabel(QWidget* field) const { return qobject_cast<QLabel*>(form->labelForField(field)); }
};

struct Language {
    explicit Language(const char* code) { AppLanguage::select(code); }
    ~Language() { AppLanguage::select("pt"); }
};

TEST(MnemonicKeeper, AShownWindowTakesKeysNoTwoAlikeAndEachLabelReachesItsField) {
    struct Case {
        const char* language;
        QStringList texts; // name, note, count, save, cancel, more
        QStringList marked;
    };
    const std::vector<Case> cases{
        {"pt",
         {"Nome", "Nota", "Quantidade", "Salvar", "Cancelar", "Mais opções"},
         {"&Nome", "N&ota", "&Quantidade", "&Salvar", "&Cancelar", "&Mais opções"}},
        {"ja",
         {"名前", "メモ", "数量", "保存", "キャンセル", "その他"},
         {"名前(&A)", "メモ(&C)", "数量(&B)", "保存(&D)", "キャンセル(&E)", "その他(&F)"}},
    };
    qtApp();
    keepMnemonicsEverywhere();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Language language(c.language);
        Form form(c.texts[0], c.texts[1], c.texts[2], c.texts[3], c.texts[4], c.texts[5]);
        form.dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form.dialog));
        drainEvents();
        const QStringList shown{form.formLabel(form.name)->text(), form.noteLabel->text(),
                                form.formLabel(form.count)->text(), form.save->text(), form.cancel->text(),
                                form.more->text()};
        EXPECT_EQ(shown, c.marked);
        EXPECT_EQ(::test::mnemonicProblems(form.dialog), QStringList());
        EXPECT_EQ(form.noteLabel->buddy(), form.note) << "the label before a field is its buddy";

        // The user sees the words unchanged, and the label's key reaches the field.
        EXPECT_EQ(::test::drawnText(form.noteLabel->text()), c.texts[1]);
        const QKeySequence key = QKeySequence::mnemonic(form.noteLabel->text());
        ASSERT_FALSE(key.isEmpty());
        form.name->setFocus();
        QTest::keyClick(&form.dialog, key[0].key(), Qt::AltModifier);
        EXPECT_TRUE(form.note->hasFocus()) << key.toString().toStdString() << " did not reach the note";
    }
}

TEST(MnemonicKeeper, KeysFollowTextsThatChangeAndControlsThatAppear) {
    qtApp();
    keepMnemonicsEverywhere();
    Form form("Nome", "Nota", "Quantidade", "Salvar", "Cancelar", "Mais");
    QPushButton* late = new QPushButton("Sair");
    late->hide();
    form.dialog.layout()->addWidget(late);
    form.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form.dialog));
    drainEvents();
    ASSERT_EQ(form.save->text(), "&Salvar");

    // A busy label, as a save sets it, and back.
    form.save->setText("Salvando…");
    drainEvents();
    EXPECT_EQ(form.save->text(), "&Salvando…");
    // A button shown later steps round the keys already given.
    late->show();
    drainEvents();
    EXPECT_EQ(late->text(), "S&air");
    EXPECT_EQ(form.save->text(), "&Salvando…") << "a shown control lost its key to a new one";
    EXPECT_EQ(::test::mnemonicProblems(form.dialog), QStringList());
}

TEST(MnemonicKeeper, AMenuTakesItsKeysBeforeItIsPlaced) {
    qtApp();
    keepMnemonicsEverywhere();
    QWidget window;
    window.resize(300, 200);
    window.show();
    QMenu menu(&window);
    menu.addAction("Início");
    menu.addAction("Importar extrato");
    menu.addAction("Impostos");
    // What a caller placing the menu by its width measures, before it shows.
    const int placedWidth = menu.sizeHint().width();
    QStringList texts;
    for (QAction* action : menu.actions()) texts << action->text();
    EXPECT_EQ(texts, QStringList({"&Início", "Importar &extrato", "I&mpostos"}));
    menu.popup(window.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 5000));
    drainEvents();
    EXPECT_EQ(::test::mnemonicProblems(menu), QStringList());
    EXPECT_EQ(menu.width(), placedWidth) << "the menu grew after it was placed";
    menu.close();
}

} // namespace
} // namespace app
