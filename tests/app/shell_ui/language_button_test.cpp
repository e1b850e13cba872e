/*
 * Checks the language menu button, the saving of a choice, and the callback LanguageScope runs
 * when the language changes. AppLanguage holds the current language for the whole process, and
 * load gives it a reader and a writer for the stored code. The tests pass lambdas over local
 * values, or a writer that throws, in place of real storage.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <thread>

#include "app/i18n/app_language.h"
#include "app/shell/ui/language_button.h"
#include "app/shell/ui/language_scope.h"
#include "core/errors.h"
#include "support/qt_app.h"

namespace app {
namespace {

TEST(LanguageButton, EnabledOnlyWithStorageAndItsFlag) {
    qtApp();
    LanguageButton button(true);
    EXPECT_EQ(button.objectName(), QStringLiteral("language-menu"));
    EXPECT_EQ(button.toolTip(), QString::fromUtf8("Idioma / Language / 言語 / Ngôn ngữ / 语言"));
    ASSERT_EQ(button.menu()->actions().size(), 6);

    std::optional<std::string> saved;
    AppLanguage::load({[&] { return saved; }, [&](std::string_view code) { saved = std::string(code); }}, "pt-BR");
    // The button was built before load, so refresh has it take up the storage now present.
    button.refresh();
    EXPECT_TRUE(button.isEnabled());
    button.setAllowed(false);
    EXPECT_FALSE(button.isEnabled());
    button.setAllowed(true);

    QAction* japanese = nullptr;
    for (QAction* action : button.menu()->actions()) {
        if (action->data().toString() == QStringLiteral("ja")) japanese = action;
    }
    ASSERT_NE(japanese, nullptr);
    japanese->trigger();
    EXPECT_EQ(AppLanguage::selected(), "ja");
    EXPECT_EQ(saved, "ja");
    EXPECT_TRUE(japanese->isChecked());
}

TEST(LanguageButton, FailedSaveGivesTheNoticeAndKeepsTheLanguage) {
    qtApp();
    AppLanguage::load({[] { return std::optional<std::string>("ja"); },
                       [](std::string_view) { throw core::FileSystemException("disk full", "/x"); }},
                      "pt");
    LanguageButton button(true);
    QSignalSpy notices(&button, &LanguageButton::notice);
    button.choose(QStringLiteral("es"));
    EXPECT_EQ(AppLanguage::selected(), "ja");
    ASSERT_EQ(notices.count(), 1);
    // The notice is in Japanese because the failed save left ja in force, not the es that was
    // asked for.
    EXPECT_EQ(notices.at(0).at(0).toString(), QString::fromUtf8("言語設定を保存できませんでした。"));
}

TEST(LanguageScope, RetranslatesOnTheUiThreadAndNotAfterItIsGone) {
    qtApp();
    AppLanguage::select("pt");
    int calls = 0;
    Qt::HANDLE thread = nullptr;
    auto* scope = new LanguageScope(nullptr, [&] {
        ++calls;
        thread = QThread::currentThreadId();
    });
    // Joining the worker before the check gives the zero its meaning: the change is complete and
    // its callback still waits for this thread's event loop.
    std::thread worker([] { AppLanguage::select("vi"); });
    worker.join();
    EXPECT_EQ(calls, 0) << "marshalled, not run on the worker";
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(thread, QThread::currentThreadId());

    // This change is still waiting when the scope is deleted, and processing events must then not
    // run its callback.
    std::thread again([] { AppLanguage::select("en"); });
    again.join();
    delete scope;
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    AppLanguage::select("pt");
}

} // namespace
} // namespace app

namespace app {
namespace {

TEST(LanguageButton, TheMenuOpensLeftwardsFromTheButtonsRightEdge) {
    qtApp();
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    auto* button = new LanguageButton(true, &window);
    // The button ends at x 300, the full width of the window, so a menu wider than its 40 pixels
    // has to extend leftwards to stay inside.
    button->setGeometry(260, 0, 40, 40);
    window.show();
    QRect shown;
    // Armed before showMenu, which returns once the menu has closed; the geometry has to be read
    // while it is open.
    QTimer::singleShot(100, [&] {
        shown = button->menu()->geometry();
        button->menu()->close();
    });
    button->showMenu();
    const QPoint rightEdge = button->mapToGlobal(QPoint(button->width(), button->height()));
    // QRect::right() is left + width - 1, hence the added 1.
    EXPECT_EQ(shown.right() + 1, rightEdge.x()) << "nothing passes the window's right side";
    EXPECT_EQ(shown.top(), rightEdge.y());
}

} // namespace
} // namespace app
