/*
 * Exercises the shared widgets, from page zoom, wide tables and long lists to links and dialogs,
 * by sending them wheel, touch, mouse and key events and reading back what they show. Layout and
 * animation finish only when events run, so many checks come after processEvents or a wait. The
 * dialog calls block until the dialog ends; the tests therefore plan what happens inside with
 * zero-delay timers, which fire once the dialog's own event loop runs. Deletions put off to the
 * event loop are flushed by hand before disposals are counted.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include <QDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/i18n/app_language.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/desktop_zoom.h"
#include "app/shell/ui/dialog_dispose.h"
#include "app/shell/ui/link_text_view.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "app/shell/ui/table_viewport.h"
#include "app/shell/ui/visible_scroll.h"
#include "support/qt_app.h"

namespace app {
namespace {

// Sends one wheel event to the middle of the target. Qt counts in eighths of a degree, so 120 is
// one notch of a common mouse wheel. Delivery is finished when this returns, so a check may follow
// at once.
void wheel(QWidget* target, int angleY, Qt::KeyboardModifiers modifiers, int angleX = 0) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(angleX, angleY), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

TEST(DesktopZoomView, CtrlWheelZoomsWithinTheRangeAndLaysOutAtTheReducedSize) {
    qtApp();
    auto* page = new QWidget;
    DesktopZoom zoom(page);
    zoom.resize(800, 600);
    zoom.show();

    // Ten notches are more than enough to reach the lower end, where the zoom must stop. The page
    // is then laid out 800 / 0.65 = 1231 pixels wide.
    for (int i = 0; i < 10; ++i) wheel(zoom.viewport(), -120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(zoom.zoom(), 0.65);
    EXPECT_NEAR(page->width(), 800 / 0.65, 1.0) << "the page sees the size divided by the zoom";

    wheel(zoom.viewport(), 120, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(zoom.zoom(), 0.65) << "without Control the wheel is the page's";
    wheel(zoom.viewport(), 0, Qt::ControlModifier, 120);
    EXPECT_DOUBLE_EQ(zoom.zoom(), 0.65) << "a horizontal wheel is the page's";

    // One notch from 1.9 is held at the upper end of 2.0 and a second changes nothing. The page
    // then sees 800 / 2 = 400 pixels.
    zoom.setZoom(1.9);
    wheel(zoom.viewport(), 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(zoom.zoom(), 2.0);
    wheel(zoom.viewport(), 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(zoom.zoom(), 2.0);
    EXPECT_EQ(page->width(), 400);
}

TEST(DesktopZoomView, ButtonTogglesAndFollowsTheZoom) {
    qtApp();
    AppLanguage::select("pt");
    QWidget outside;
    EXPECT_EQ(DesktopZoom::buttonOf(&outside), nullptr);

    auto* page = new QWidget;
    auto* inner = new QWidget(page);
    DesktopZoom zoom(page);
    zoom.resize(800, 600);
    zoom.show();
    // The search starts from a child of the page, as a widget deep inside would do. The unrelated
    // widget above gets null.
    QToolButton* button = DesktopZoom::buttonOf(inner);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QString::fromUtf8("Ampliar página"));
    EXPECT_EQ(button->width(), 40);

    // From 1.0 the button enlarges to 1.5. Its width in page pixels drops to 40 / 1.5 = 26.7,
    // rounded to 27, so that it keeps its size on screen.
    button->click();
    EXPECT_DOUBLE_EQ(zoom.zoom(), 1.5);
    EXPECT_EQ(button->toolTip(), QString::fromUtf8("Restaurar zoom da página"));
    EXPECT_EQ(button->width(), 27) << "40 pixels on screen once scaled";
    button->click();
    EXPECT_DOUBLE_EQ(zoom.zoom(), 1.0);
    // From a zoom other than 1.0, below as well as above, the button goes back to 1.0 instead of
    // enlarging.
    zoom.setZoom(0.8);
    button->click();
    EXPECT_DOUBLE_EQ(zoom.zoom(), 1.0);
}

TEST(DesktopZoomView, PageStillTakesClicks) {
    qtApp();
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* push = new QPushButton(QStringLiteral("ok"));
    layout->addWidget(push);
    DesktopZoom zoom(page);
    zoom.resize(400, 300);
    zoom.setZoom(1.5);
    zoom.show();
    QSignalSpy clicks(push, &QPushButton::clicked);
    // Read after show, when the layout has placed the button. The page's coordinates serve as
    // scene coordinates, and mapFromScene turns them into the enlarged pixels where the click must
    // land.
    const QPointF centre = push->mapTo(page, QPointF(push->rect().center()));
    const QPoint onScreen = zoom.mapFromScene(centre);
    QTest::mouseClick(zoom.viewport(), Qt::LeftButton, {}, onScreen);
    EXPECT_EQ(clicks.count(), 1);
}

// Shows content 842 pixels wide through a viewport of 600, so each test starts with 242 pixels too
// many at zoom 1.
class TableViewportTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        content = new QWidget;
        viewport = std::make_unique<TableViewport>(QSize(842, 400), content, nullptr, QStringLiteral("form-scroll"));
        viewport->resize(600, 500);
        viewport->show();
        QCoreApplication::processEvents();
    }


    QWidget* content = nullptr;
    std::unique_ptr<TableViewport> viewport;
};

TEST_F(TableViewportTest, TopScrollbarOnlyWhileTheContentOverflows) {
    EXPECT_TRUE(viewport->overflows());
    EXPECT_TRUE(viewport->topScrollBar()->isVisible());
    EXPECT_EQ(viewport->topScrollBar()->objectName(), QStringLiteral("form-scroll"));
    EXPECT_EQ(viewport->topInset(), 16);
    // The bar on top is a working control: its value becomes the offset of the content.
    viewport->topScrollBar()->setValue(100);
    EXPECT_EQ(viewport->horizontalOffset(), 100);

    // The content shrinks to 842 × 0.65 = 547 pixels. The offset of 100 set above must go back to
    // 0, or the content would stay shifted with no bar to bring it back.
    viewport->zoomAround(0.65, QPointF(0, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(viewport->overflows()) << "547 pixels fit in 600";
    EXPECT_FALSE(viewport->topScrollBar()->isVisible());
    EXPECT_EQ(viewport->topInset(), 0);
    EXPECT_EQ(viewport->horizontalOffset(), 0) << "no longer scrolls";
}

TEST_F(TableViewportTest, PinchWithTwoFingersKeepsThePointUnderThem) {
    QPointingDevice* device = QTest::createTouchDevice();
    // Touches go to the inner graphics view's own viewport, the widget that receives them in use.
    QWidget* target = viewport->findChild<QGraphicsView*>()->viewport();
    const QPoint a(200, 100), b(300, 100);
    // Qt sends a touch sequence when the temporary object ends with the statement, so both fingers
    // have to be in one chain to arrive as one event.
    QTest::touchEvent(target, device).press(1, a, target).press(2, b, target);
    // The midpoint of the fingers, turned into the outer widget's coordinates, because
    // horizontalOffset is checked against that widget.
    const QPointF focal = viewport->mapFromGlobal(target->mapToGlobal(QPointF(250, 100)));
    // The distance grows from 100 to 200 pixels around the same midpoint, which doubles the zoom.
    QTest::touchEvent(target, device).move(1, QPoint(150, 100), target).move(2, QPoint(350, 100), target);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(viewport->zoom(), 2.0);
    // The content point under the fingers stays there: (offset + f) / zoom.
    EXPECT_NEAR((viewport->horizontalOffset() + focal.x()) / 2.0, focal.x(), 1.0);

    // Ten times the starting distance, held at the upper end of 3.0.
    QTest::touchEvent(target, device).move(1, QPoint(0, 100), target).move(2, QPoint(1000, 100), target);
    EXPECT_DOUBLE_EQ(viewport->zoom(), 3.0);
    QTest::touchEvent(target, device).release(1, QPoint(0, 100), target).stationary(2);
    QTest::touchEvent(target, device).move(2, QPoint(400, 100), target);
    EXPECT_DOUBLE_EQ(viewport->zoom(), 3.0) << "lifting a finger ends the pinch";
    // The second finger is lifted too, so that no touch is still going on when the mouse steps
    // begin.
    QTest::touchEvent(target, device).release(2, QPoint(400, 100), target);

    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(target, QPoint(400, 100));
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(400, 100));
    EXPECT_DOUBLE_EQ(viewport->zoom(), 3.0) << "a mouse drag never zooms";
}

TEST(TableViewportView, StartsAtTheInitialOffsetAndScalesTheHeader) {
    qtApp();
    std::vector<double> headerZooms;
    // The header is built anew for a zoom and sized to match: 40 pixels at 1.0, 60 at 1.5. The
    // last argument, 5000, is a starting offset far past the 500 or so pixels there are to scroll.
    TableViewport viewport(QSize(1000, 200), new QWidget,
                           [&](double zoom) {
                               headerZooms.push_back(zoom);
                               auto* header = new QLabel(QStringLiteral("rows"));
                               header->setFixedWidth(qRound(40 * zoom));
                               return header;
                           },
                           {}, 5000);
    viewport.resize(500, 400);
    viewport.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(viewport.horizontalOffset(), viewport.topScrollBar()->maximum()) << "clamped to the scroll range";
    EXPECT_GT(viewport.horizontalOffset(), 0);
    viewport.zoomAround(1.5, QPointF(0, 0));
    // Calling back() on an empty vector is undefined, so the test must stop here if the header was
    // never built.
    ASSERT_FALSE(headerZooms.empty());
    EXPECT_DOUBLE_EQ(headerZooms.back(), 1.5);
}

TEST(ScrollToTopListView, ButtonBeyond180AndAnimatedBackToTop) {
    qtApp();
    AppLanguage::select("pt");
    QList<QWidget*> rows;
    // Forty rows of 40 pixels make 1600 in a list 400 high, enough to reach the position 900 used
    // below.
    for (int i = 0; i < 40; ++i) {
        auto* row = new QLabel(QStringLiteral("row %1").arg(i));
        row->setFixedHeight(40);
        rows << row;
    }
    ScrollToTopList list(QMargins(8, 8, 8, 8), rows);
    list.resize(300, 400);
    list.show();
    QCoreApplication::processEvents();
    QToolButton* button = list.backToTopButton();
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(button->toolTip(), QString::fromUtf8("Voltar ao topo"));

    // The limit itself does not count: at 181 the button shows and at 180 it is hidden again.
    list.verticalScrollBar()->setValue(181);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->geometry().right(), list.viewport()->geometry().right() - 12);
    list.verticalScrollBar()->setValue(180);
    EXPECT_FALSE(button->isVisible());

    list.verticalScrollBar()->setValue(900);
    button->click();
    // No events have run since the click, so an animated return cannot have arrived yet. The wait
    // below runs the event loop and lets it finish.
    EXPECT_GT(list.verticalScrollBar()->value(), 0) << "animated, not a jump";
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.verticalScrollBar()->value() == 0; }, 5000));
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
    EXPECT_FALSE(button->isVisible());

    // A single row leaves nothing to scroll, so the button never gets a reason to show.
    ScrollToTopList shortList(QMargins(), {new QLabel(QStringLiteral("only"))});
    shortList.resize(300, 400);
    shortList.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shortList.backToTopButton()->isVisible());
}

TEST(VisibleScrollView, OneAlwaysVisibleBarBesideTheChild) {
    qtApp();
    auto* child = new QLabel(QStringLiteral("body"));
    VisibleScroll scroll(child);
    scroll.resize(200, 200);
    scroll.show();
    EXPECT_EQ(scroll.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(scroll.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // A bare label has no layout of its own, so this one comes from the scroll view and keeps the
    // body 10 pixels clear on the right.
    EXPECT_EQ(scroll.widget()->layout()->contentsMargins().right(), 10);
}

TEST(LinkTextView, LinksOpenAndFailureGivesTheNotice) {
    qtApp();
    AppLanguage::select("pt");
    std::vector<QUrl> opened;
    bool succeed = true;
    // The callback takes the place of the browser: it records the address and answers whether
    // opening worked. Both variables are captured by reference, so succeed can be changed later.
    LinkText text(QStringLiteral("Veja https://example.com/a?x=1&y=\"2\". Fim <b>"), nullptr, [&](const QUrl& url) {
        opened.push_back(url);
        return succeed;
    });
    // The full stop that ends the sentence stays out of the link, while the ampersand and the
    // quotes belong to it and are escaped for the attribute.
    EXPECT_TRUE(text.text().contains(QStringLiteral("href=\"https://example.com/a?x=1&amp;y=&quot;2&quot;\"")));
    EXPECT_TRUE(text.text().contains(QStringLiteral("&lt;b&gt;"))) << "plain text is escaped";
    QSignalSpy notices(&text, &LinkText::notice);

    // Emitting the label's signal does what a click on the link would.
    emit text.linkActivated(QStringLiteral("https://example.com/a"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.com/a")));
    EXPECT_EQ(notices.count(), 0);

    succeed = false;
    emit text.linkActivated(QStringLiteral("https://example.com/b"));
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toString(),
              QString::fromUtf8("Não foi possível abrir o navegador. Você pode selecionar e copiar o endereço."));
}

TEST(AppDialogs, ResultThenDisposeOnce) {
    qtApp();
    int disposed = 0;
    const QVariant result = showDisposingDialog(
        nullptr,
        [](QDialog& dialog) {
            // The builder runs before the dialog does, so closing waits for a timer. Its context
            // is the dialog, which cancels it if the dialog dies first.
            QTimer::singleShot(0, &dialog, [&dialog] { closeDialog(dialog, QStringLiteral("saved")); });
            return new QLabel(QStringLiteral("content"));
        },
        [&] { ++disposed; });
    EXPECT_EQ(result.toString(), QStringLiteral("saved"));
    EXPECT_EQ(disposed, 0) << "the content is still alive when the result arrives";
    // No event loop runs after the dialog returns, so deferred deletions have to be sent by hand.
    // The second round shows that disposal does not happen again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(disposed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(disposed, 1);
}

TEST(AppDialogs, AppDialogTextIsSelectableAndDismissGivesNone) {
    qtApp();
    Qt::TextInteractionFlags flags;
    const QVariant result = showAppDialog(nullptr, [&](QDialog& dialog) {
        auto* label = new QLabel(QStringLiteral("copy me"));
        QTimer::singleShot(0, &dialog, [&dialog, label, &flags] {
            // The flags are copied out while the label still exists; after the call it may be
            // gone. The test sets none itself, so the selectable flag comes from showAppDialog.
            flags = label->textInteractionFlags();
            dialog.reject();
        });
        return label;
    });
    // Rejecting gives an invalid QVariant, which callers can tell from a real result.
    EXPECT_FALSE(result.isValid());
    EXPECT_TRUE(flags & Qt::TextSelectableByMouse);
}

// A refresh or a page switch may delete the window a modal dialog belongs to
// while the dialog runs; every way of showing one answers "dismissed" then
// and the content is disposed of once.
TEST(AppDialogs, ParentDeletedWhileTheDialogIsShown) {
    qtApp();
    struct Case {
        const char* name;
        // One signature for all ways of showing a dialog. Only the disposing one has a callback to
        // count with, so the other two expect 0 disposals.
        std::function<QVariant(QWidget* parent, const DialogBuilder& build, int& disposed)> show;
        int disposals;
    };
    const std::vector<Case> cases = {
        {"app dialog", [](QWidget* parent, const DialogBuilder& build, int&) { return showAppDialog(parent, build); },
         0},
        {"full window", [](QWidget* parent, const DialogBuilder& build,
                           int&) { return showFullWindowDialog(parent, build); }, 0},
        {"disposing", [](QWidget* parent, const DialogBuilder& build,
                         int& disposed) { return showDisposingDialog(parent, build, [&disposed] { ++disposed; }); },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* parent = new QWidget;
        parent->show();
        int disposed = 0;
        const QVariant result = c.show(
            parent,
            [parent](QDialog&) {
                // Fires while the dialog is running and deletes its parent, and the dialog along
                // with it if it is a child. The call must then return without touching the dialog
                // again.
                QTimer::singleShot(0, parent, [parent] { delete parent; });
                return new QLabel(QStringLiteral("content"));
            },
            disposed);
        EXPECT_FALSE(result.isValid());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(disposed, c.disposals);
    }
    // A dialog of the caller's own making: none when it died, else its code.
    auto* parent = new QWidget;
    // As a child of the parent this dialog is deleted with it, so it must not be deleted again
    // here. The second dialog has no parent and stays with the caller, who deletes it after
    // reading its code.
    auto* dialog = new QDialog(parent);
    QTimer::singleShot(0, parent, [parent] { delete parent; });
    EXPECT_EQ(execDialog(dialog), std::nullopt);
    auto* kept = new QDialog;
    QTimer::singleShot(0, kept, [kept] { kept->accept(); });
    EXPECT_EQ(execDialog(kept), std::optional<int>(QDialog::Accepted));
    delete kept;
}

// Every dialog is a titled window of its own over the main window, even when
// opened from a zoomed page, starts in its first field, takes Return as its
// main button (never Cancel) and Escape as cancel, and grows with its content.
TEST(AppDialogs, OneFrameForEveryDialog) {
    qtApp();
    struct Case {
        const char* name;
        Qt::Key key;
        QVariant expected;
    };
    const std::vector<Case> cases = {
        {"return saves", Qt::Key_Return, QStringLiteral("saved")},
        {"escape cancels", Qt::Key_Escape, QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* page = new QWidget;
        // The button passed as the dialog's parent lies inside the zoomed page, the case where a
        // dialog could end up within the graphics scene.
        auto* button = new QPushButton(QStringLiteral("open"), page);
        auto* zoom = new DesktopZoom(page, &window);
        window.resize(900, 700);
        window.show();
        // Each starting value is one that fails its check, such as inScene being true, so a timer
        // that never ran cannot let the test pass.
        struct Seen {
            bool ownWindow = false, overMain = false, inScene = true, fieldFocused = false, mainIsDefault = false;
            QString title;
            int heightBefore = 0, heightAfter = 0;
        } seen;
        const QVariant result = showAppDialog(button, [&](QDialog& dialog) -> QWidget* {
            auto* body = new QWidget;
            auto* column = new QVBoxLayout(body);
            auto* name = new QLineEdit;
            name->setAccessibleName(QStringLiteral("Nome"));
            column->addWidget(name);
            auto* more = new QWidget;
            auto* moreColumn = new QVBoxLayout(more);
            for (int i = 0; i < 6; ++i) {
                auto* detail = new QLineEdit;
                detail->setAccessibleName(QStringLiteral("Detalhe %1").arg(i + 1));
                moreColumn->addWidget(detail);
            }
            more->hide();
            column->addWidget(more);
            auto* cancel = new QPushButton(QStringLiteral("Cancelar"));
            auto* save = new QPushButton(QStringLiteral("Salvar"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.reject(); });
            QObject::connect(save, &QPushButton::clicked, &dialog,
                             [&dialog] { closeDialog(dialog, QStringLiteral("saved")); });
            // Runs once the dialog is up. The widget pointers are captured by copy, because the
            // builder's locals are gone by then; the window and seen live on outside.
            QTimer::singleShot(0, &dialog, [&, name, more, cancel, save] {
                seen.ownWindow = dialog.isWindow();
                seen.overMain = dialog.parentWidget() == &window;
                seen.inScene = dialog.graphicsProxyWidget() != nullptr;
                seen.title = dialog.windowTitle();
                seen.fieldFocused = dialog.focusWidget() == name;
                // An auto-default button becomes the default as soon as it gets the focus, so
                // Cancel must have that switched off as well.
                seen.mainIsDefault = save->isDefault() && !cancel->isDefault() && !cancel->autoDefault();
                seen.heightBefore = dialog.height();
                more->show();
                // The pause gives the layout time to grow the dialog around the six fields just
                // shown before its height is read again.
                QTimer::singleShot(50, &dialog, [&, cancel, key = c.key] {
                    seen.heightAfter = dialog.height();
                    // Return on a focused Cancel still presses the main button.
                    if (key == Qt::Key_Return) cancel->setFocus();
                    // Keys go to the focused widget, or to the dialog itself when none has the
                    // focus.
                    QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
                    QTest::keyClick(target, key);
                });
            });
            return dialogContent(dialog, QStringLiteral("Cadastrar fornecedor"), body, {cancel, save});
        });
        EXPECT_EQ(result, c.expected);
        EXPECT_TRUE(seen.ownWindow);
        EXPECT_TRUE(seen.overMain) << "opens over the main window, not inside the zoomed page";
        EXPECT_FALSE(seen.inScene);
        EXPECT_EQ(seen.title, QStringLiteral("Cadastrar fornecedor"));
        EXPECT_TRUE(seen.fieldFocused);
        EXPECT_TRUE(seen.mainIsDefault);
        EXPECT_GT(seen.heightAfter, seen.heightBefore) << "grows when hidden fields appear";
        (void)zoom;
    }
}

TEST(AppDialogs, TitleFromTheHeadingWhenTheContentGaveNone) {
    qtApp();
    QString title;
    showAppDialog(nullptr, [&](QDialog& dialog) -> QWidget* {
        auto* heading = newPageTitle();
        heading->setText(QStringLiteral("Excluir lançamento?"));
        // The title is read only once the dialog is running, since the heading reaches it when the
        // builder returns.
        QTimer::singleShot(0, &dialog, [&] {
            title = dialog.windowTitle();
            dialog.reject();
        });
        return heading;
    });
    EXPECT_EQ(title, QStringLiteral("Excluir lançamento?"));
}

} // namespace
} // namespace app
