// What the program's style adds to every control: the wheel over a list
// choice without the keyboard scrolls the page, a control reached by the
// keyboard shows it, and every control has a name a screen reader reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/shell/ui/control_polish.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "support/qt_app.h"

namespace app {
namespace {

void wheelDown(QWidget* target) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

void polishAll(QWidget& root) {
    for (QWidget* widget : root.findChildren<QWidget*>()) polishControl(widget);
}

TEST(ControlPolish, TheWheelOverAnUnfocusedChoiceScrollsThePage) {
    qtApp();
    QScrollArea area;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    // The keyboard is in another field.
    auto* other = new QLineEdit;
    column->addWidget(other);
    auto* choice = new QComboBox;
    choice->addItems({"Sem provisão", "Provisão de 5%", "Provisão de 10%"});
    column->addWidget(choice);
    column->addSpacing(3000);
    area.setWidget(body);
    area.resize(400, 300);
    polishAll(area);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }, 2000));
    wheelDown(choice);
    EXPECT_EQ(choice->currentIndex(), 0) << "the wheel changed a choice the user did not select";
    EXPECT_GT(area.verticalScrollBar()->value(), 0) << "the page did not scroll";
    // Chosen with the keyboard, the wheel is the choice's.
    choice->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return choice->hasFocus(); }, 2000));
    wheelDown(choice);
    EXPECT_EQ(choice->currentIndex(), 1);
}

// How many pixels of a button's picture are near the ring's colour.
int ringPixels(QWidget& button) {
    const QImage picture = button.grab().toImage();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (std::abs(pixel.red() - 0x0B) < 40 && std::abs(pixel.green() - 0x57) < 40 && std::abs(pixel.blue() - 0xD0) < 40)
                ++count;
        }
    }
    return count;
}

TEST(ControlPolish, AControlReachedByTheKeyboardShowsIt) {
    qtApp();
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    // The keyboard starts in a field.
    auto* field = new QLineEdit;
    row->addWidget(field);
    auto* first = new QPushButton("Salvar");
    auto* second = new QToolButton;
    second->setText("Menu");
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{first, second}) {
        // The page style sheets take the style's own focus frame away.
        button->setStyleSheet("border:none; background:white; color:black;");
        button->setFocusPolicy(Qt::StrongFocus);
        button->setMinimumSize(120, 40);
        row->addWidget(button);
    }
    polishAll(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }, 2000));
    EXPECT_GT(ringPixels(*first), 100) << "no focus ring on the push button";
    EXPECT_EQ(ringPixels(*second), 0);
    second->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->hasFocus(); }, 2000));
    EXPECT_GT(ringPixels(*second), 100) << "no focus ring on the tool button";
    EXPECT_EQ(ringPixels(*first), 0) << "the ring stayed after the focus left";
    // A click gives the focus without the ring.
    first->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }, 2000));
    EXPECT_EQ(ringPixels(*first), 0);
}

// A box and a round choice show the keyboard too, and so does the first
// control of a window that opens (the keyboard is there without a click).
TEST(ControlPolish, BoxesRoundChoicesAndTheFirstControlOfANewWindowShowTheKeyboard) {
    qtApp();
    struct Case {
        const char* kind;
        std::function<QAbstractButton*()> make;
    };
    const Case cases[] = {
        {"box", [] { return new QCheckBox("A prazo"); }},
        {"round choice", [] { return new QRadioButton("Azul"); }},
        {"tool button", [] {
             auto* button = new QToolButton;
             button->setText("Voltar");
             return button;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        QAbstractButton* control = c.make();
        // The page style sheets take the style's own focus frame away.
        control->setStyleSheet("border:none; background:white; color:black;");
        control->setFocusPolicy(Qt::StrongFocus);
        control->setMinimumSize(120, 40);
        row->addWidget(control);
        auto* field = new QLineEdit;
        row->addWidget(field);
        polishAll(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }, 2000));
        EXPECT_GT(ringPixels(*control), 100) << "no ring on the control the new window gave the keyboard";
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
        EXPECT_EQ(ringPixels(*control), 0);
        control->setFocus(Qt::BacktabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }, 2000));
        EXPECT_GT(ringPixels(*control), 100) << "no ring on the control reached by Shift+Tab";
    }
}

// Whether every scrolling area that holds the control shows all of it.
bool shownWhole(const QWidget* control) {
    for (const QWidget* up = control->parentWidget(); up; up = up->parentWidget()) {
        const auto* area = qobject_cast<const QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(control)) continue;
        const QRect in(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
        if (!area->viewport()->rect().contains(in)) return false;
    }
    return true;
}

// A control that takes the keyboard inside a scrolled form is brought into
// view however it got it: Tab from the field over the form, Shift+Tab
// from the button beneath it, a field given the keyboard back after the form was drawn
// anew, or Tab while the page glides back to its top.
TEST(ControlPolish, AControlTakingTheKeyboardInAScrolledFormIsBroughtIntoView) {
    qtApp();
    struct Case {
        const char* how;
        int target;       // the field that takes the keyboard (of 30)
        int scrolledTo;   // where the area stands first: 0 top, 1 bottom
        std::function<void(QWidget& before, QWidget& field, QWidget& after, ScrollToTopList& list)> take;
    };
    const Case cases[] = {
        {"Tab from the field over the form", 0, 1,
         [](QWidget& before, QWidget& field, QWidget&, ScrollToTopList&) {
             before.setFocus(Qt::TabFocusReason);
             // The area itself may take the keyboard on the way.
             for (int step = 0; step < 3 && !field.hasFocus(); ++step)
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         }},
        {"Shift+Tab from the button under the form", 29, 0,
         [](QWidget&, QWidget&, QWidget& after, ScrollToTopList&) {
             after.setFocus(Qt::TabFocusReason);
             QTest::keyClick(&after, Qt::Key_Backtab, Qt::ShiftModifier);
         }},
        {"given back after a redraw", 17, 0,
         [](QWidget&, QWidget& field, QWidget&, ScrollToTopList&) { field.setFocus(); }},
        {"Tab as the page glides to its top", 12, 1,
         [](QWidget&, QWidget& field, QWidget&, ScrollToTopList& list) {
             list.scrollToTop();
             field.setFocus(Qt::TabFocusReason);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new QLineEdit;
        column->addWidget(before);
        QList<QWidget*> fields;
        for (int i = 0; i < 30; ++i) fields << new QLineEdit(QString("Campo %1").arg(i + 1));
        auto* list = new ScrollToTopList(QMargins(8, 8, 8, 8), fields);
        column->addWidget(list, 1);
        auto* after = new QPushButton("Salvar");
        column->addWidget(after);
        window.resize(360, 320);
        polishAll(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QScrollBar* bar = list->verticalScrollBar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }, 2000));
        bar->setValue(c.scrolledTo ? bar->maximum() : bar->minimum());
        QWidget* field = fields[c.target];
        ASSERT_FALSE(shownWhole(field)) << "the case must start with the field out of view";
        c.take(*before, *field, *after, *list);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
        // The glide ends (or was stopped) and what was queued is laid out.
        auto* glide = list->findChild<QPropertyAnimation*>();
        ASSERT_NE(glide, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return glide->state() == QAbstractAnimation::Stopped; }, 5000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(shownWhole(field)) << "the keyboard went out of view; the area stands at " << bar->value();
    }
}

// A scrolling area and a page of its own painting that take the keyboard
// show it too, although their children cover them.
TEST(ControlPolish, AScrollingAreaAndAPaintedPageReachedByTheKeyboardShowIt) {
    qtApp();
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* field = new QLineEdit;
    row->addWidget(field);
    auto* area = new QScrollArea;
    auto* text = new QLabel("Texto longo");
    text->setStyleSheet("background:white;");
    area->setWidget(text);
    area->setWidgetResizable(true);
    area->setMinimumSize(160, 80);
    row->addWidget(area);
    auto* painted = new QWidget;
    painted->setFocusPolicy(Qt::StrongFocus);
    painted->setMinimumSize(160, 80);
    auto* cover = new QLabel("Página", painted);
    cover->setStyleSheet("background:white;");
    cover->setGeometry(0, 0, 400, 400);
    row->addWidget(painted);
    polishAll(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (QWidget* control : {static_cast<QWidget*>(area), painted}) {
        SCOPED_TRACE(control->metaObject()->className());
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
        EXPECT_EQ(ringPixels(*control), 0);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }, 2000));
        EXPECT_GT(ringPixels(*control), 100) << "no ring over the control the keyboard reached";
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
        EXPECT_EQ(ringPixels(*control), 0) << "the ring stayed after the focus left";
    }
}

TEST(ControlPolish, EveryControlHasANameAScreenReaderReads) {
    qtApp();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* back = new QToolButton;
    back->setObjectName("back");
    back->setToolTip("Voltar");
    auto* remove = new QPushButton(QString::fromUtf8("🗑"));
    remove->setObjectName("remove");
    remove->setToolTip("Excluir lançamento");
    auto* close = new QToolButton;
    close->setObjectName("close");
    close->setText(QString::fromUtf8("✕"));
    close->setToolTip("Fechar");
    column->addWidget(back);
    column->addWidget(remove);
    column->addWidget(close);
    column->addWidget(new QLabel("Conta / meio de pagamento"));
    auto* account = new QComboBox;
    account->setObjectName("account");
    account->addItems({"Não informar agora", "Caixa"});
    column->addWidget(account);
    column->addWidget(new QLabel("Valor em ienes"));
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(QString::fromUtf8("¥ ")));
    auto* amount = new QLineEdit;
    amount->setObjectName("amount");
    amountRow->addWidget(amount);
    column->addLayout(amountRow);
    column->addWidget(new QLabel("Data de aquisição:"));
    auto* acquired = new QPushButton("17/12/2026");
    acquired->setObjectName("acquired");
    column->addWidget(acquired);
    column->addWidget(new QLabel("Início do uso"));
    auto* inUse = new QPushButton("17/12/2026");
    inUse->setObjectName("in-use");
    column->addWidget(inUse);
    auto* search = new QLineEdit;
    search->setObjectName("search");
    search->setPlaceholderText("Buscar por nome");
    column->addWidget(search);
    auto* save = new QPushButton("&Salvar");
    save->setObjectName("save");
    column->addWidget(save);
    polishAll(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const std::vector<std::pair<const char*, QString>> expected = {
        {"back", "Voltar"},
        {"remove", QString::fromUtf8("Excluir lançamento")},
        {"close", "Fechar"},
        {"account", "Conta / meio de pagamento"},
        {"amount", "Valor em ienes"},
        {"acquired", QString::fromUtf8("Data de aquisição: 17/12/2026")},
        {"in-use", QString::fromUtf8("Início do uso: 17/12/2026")},
        {"search", "Buscar por nome"},
        {"save", "Salvar"},
    };
    for (const auto& [name, text] : expected) {
        SCOPED_TRACE(name);
        auto* widget = window.findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr);
        // On Linux the toolkit reads a list choice by its value and its
        // label through a relation; elsewhere by the name it is given.
        const QString read = qobject_cast<QComboBox*>(widget)
                                 ? widget->accessibleName()
                                 : QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        EXPECT_EQ(read, text);
    }
    // A name the code gave stays; a derived one follows the tooltip.
    back->setToolTip("Voltar ao painel");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(back)->text(QAccessible::Name), "Voltar ao painel");
    account->setAccessibleName("Conta");
    account->hide();
    account->show();
    EXPECT_EQ(account->accessibleName(), "Conta");
}

} // namespace
} // namespace app
