// The keyboard in the program's dialogs: Escape or the close button over
// typed text asks before it is thrown away, an untouched dialog closes at
// once.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/desktop_zoom.h"
#include "app/shell/ui/focus_keeper.h"
#include "support/qt_app.h"

namespace app {
namespace {

// Runs act on the next modal window other than outer; deleted with the
// returned pointer when no window is to come.
QPointer<QTimer> onNextModal(std::function<void(QWidget&)> act, QWidget* outer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act), outer] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || window == outer || !window->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(*window);
    });
    timer->start();
    return timer;
}

struct Opened {
    QWidget window;
    QWidget* page = new QWidget;
    QPushButton* opener = new QPushButton(QStringLiteral("Cadastrar"), page);
    DesktopZoom* zoom = new DesktopZoom(page, &window);
    Opened() {
        window.resize(800, 600);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        giveFocus(opener, Qt::TabFocusReason);
        EXPECT_TRUE(QTest::qWaitFor([this] { return focusedControl() == opener; }, 2000));
    }
};

// A form with one field whose dialog runs act once shown.
QVariant runForm(QWidget* parent, std::function<void(QDialog&, QLineEdit&)> act) {
    return showAppDialog(parent, [act = std::move(act)](QDialog& dialog) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        auto* name = new QLineEdit;
        name->setObjectName("name");
        name->setAccessibleName(QStringLiteral("Nome"));
        column->addWidget(name);
        auto* cancel = new QPushButton(QStringLiteral("Cancelar"));
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        auto* save = new QPushButton(QStringLiteral("Salvar"));
        QObject::connect(save, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        QTimer::singleShot(0, &dialog, [&dialog, name, act] { act(dialog, *name); });
        return dialogContent(dialog, QStringLiteral("Cadastrar fornecedor"), body, {cancel, save});
    });
}

TEST(DialogKeyboard, EscapeOverTypedTextAsksBeforeDiscarding) {
    qtApp();
    Opened opened;
    bool askedTwice = false;
    bool keptEditing = false;
    const QVariant result = runForm(opened.opener, [&](QDialog& dialog, QLineEdit& name) {
        QTest::keyClicks(&name, "Auto Pecas Sol");
        onNextModal([](QWidget& question) {
            EXPECT_EQ(question.windowTitle(), QString::fromUtf8("Descartar o que foi preenchido?"));
            QTest::mouseClick(question.findChild<QPushButton*>("discard-keep-editing"), Qt::LeftButton);
        }, &dialog);
        QTest::keyClick(&name, Qt::Key_Escape);
        keptEditing = dialog.isVisible() && name.text() == QString::fromUtf8("Auto Pecas Sol");
        EXPECT_TRUE(QTest::qWaitFor([&] { return app::focusedControl() == &name; }, 2000))
            << "the keyboard is back in the field";
        // Asked again, now discarded on purpose.
        onNextModal([&](QWidget& question) {
            askedTwice = true;
            QTest::mouseClick(question.findChild<QPushButton*>("discard-confirm"), Qt::LeftButton);
        }, &dialog);
        QTest::keyClick(&name, Qt::Key_Escape);
    });
    EXPECT_TRUE(keptEditing) << "Escape threw the typed text away without a question";
    EXPECT_TRUE(askedTwice);
    EXPECT_FALSE(result.isValid());
}

TEST(DialogKeyboard, AnUntouchedDialogClosesAtOnce) {
    qtApp();
    Opened opened;
    bool questioned = false;
    QPointer<QTimer> watch;
    const QVariant result = runForm(opened.opener, [&](QDialog& dialog, QLineEdit&) {
        watch = onNextModal([&](QWidget& question) {
            questioned = true;
            question.close();
        }, &dialog);
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : static_cast<QWidget*>(&dialog), Qt::Key_Escape);
    });
    EXPECT_FALSE(result.isValid());
    EXPECT_FALSE(questioned);
    delete watch.data();
}

} // namespace
} // namespace app

namespace app {
namespace {

// Content taller than the screen (large text, a scale of 2) scrolls inside
// a dialog that stays within the work area, its buttons reachable.
TEST(DialogFit, ContentTallerThanTheScreenScrollsInsideIt) {
    qtApp();
    QRect frame;
    bool saveReachable = false;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    showAppDialog(nullptr, [&](QDialog& dialog) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        for (int i = 0; i < 60; ++i) {
            auto* field = new QLineEdit;
            field->setAccessibleName(QStringLiteral("Valor %1").arg(i + 1));
            field->setMinimumHeight(40);
            column->addWidget(field);
        }
        auto* save = new QPushButton(QStringLiteral("Salvar"));
        QObject::connect(save, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        QTimer::singleShot(0, &dialog, [&dialog, &frame, &saveReachable, save] {
            frame = dialog.geometry();
            saveReachable = dialog.findChild<QScrollArea*>() != nullptr && save->isVisibleTo(&dialog);
            dialog.reject();
        });
        return dialogContent(dialog, QStringLiteral("Despesas"), body, {save});
    });
    EXPECT_TRUE(area.contains(frame)) << frame.height() << " tall on " << area.height();
    EXPECT_TRUE(saveReachable);
}

} // namespace
} // namespace app

namespace app {
namespace {

// When a dialog closes, the keyboard is back on the control that opened
// it, on a zoomed page that keeps its focus as the main screen does, also
// when that control is busy for a moment after the dialog (a save that
// runs on a worker disables the page until the books are read again).
TEST(DialogFocus, TheKeyboardGoesBackToTheControlThatOpenedTheDialog) {
    qtApp();
    struct Case {
        const char* name;
        bool save;
        bool busyAtClose;   // the page is busy when the dialog closes
        bool busyAfter;     // the save starts once the dialog has closed
    };
    for (const Case& c : {Case{"dismissed", false, false, false}, Case{"saved", true, false, false},
                          Case{"saved while the page is busy", true, true, false},
                          Case{"saved, then the page is busy", true, false, true}}) {
        SCOPED_TRACE(c.name);
        Opened opened;
        auto* first = new QLineEdit(opened.page);
        auto* column = new QVBoxLayout(opened.page);
        column->addWidget(first);
        column->addWidget(opened.opener);
        auto* keeper = new FocusKeeper(opened.page, [&opened] { return opened.page; });
        giveFocus(opened.opener, Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focusedControl() == opened.opener; }, 2000));
        runForm(opened.opener, [&](QDialog& dialog, QLineEdit& name) {
            if (!c.save) {
                QTest::keyClick(&name, Qt::Key_Escape);
                return;
            }
            QTest::keyClicks(&name, "Auto Pecas Sol");
            if (c.busyAtClose) {
                opened.page->setEnabled(false);
                // The keeper hears of the end of the busy time first.
                QTimer::singleShot(50, opened.page, [&opened, keeper] {
                    keeper->checkLater();
                    opened.page->setEnabled(true);
                });
            }
            QTest::keyClick(&name, Qt::Key_Return);
            EXPECT_FALSE(dialog.isVisible());
        });
        if (c.busyAfter) {
            // As a save run on a worker does: the page is disabled, and when
            // it is done it lets go of the keyboard it had.
            opened.page->setEnabled(false);
            QTimer::singleShot(50, opened.page, [&opened, keeper] {
                opened.page->setEnabled(true);
                if (QWidget* focused = focusedControl()) focused->clearFocus();
                keeper->checkLater();
            });
        }
        // The window manager gives the window back its activation (the
        // offscreen test platform has none to do it).
        if (!QApplication::activeWindow()) opened.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&opened.window));
        EXPECT_TRUE(QTest::qWaitFor([&] { return opened.page->isEnabled(); }, 2000));
        // Settles whatever the focus keeper does after the page is back.
        QTest::qWait(50);
        EXPECT_EQ(focusedControl(), opened.opener)
            << "the keyboard is on " << (focusedControl() ? focusedControl()->metaObject()->className() : "nothing");
    }
}

} // namespace
} // namespace app
