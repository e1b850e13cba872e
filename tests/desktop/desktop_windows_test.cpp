// The program's windows on a real X server with a window manager
// (tools/x_session.sh): every chooser and dialog is a framed window of its
// own that fits the screen, shows its title, has the keyboard, and answers
// Return and Escape as it should.
#include <gtest/gtest.h>

#include <functional>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGlyphRun>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QCompleter>
#include <QWheelEvent>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "app/home/ui/accounting_app.h"
#include "app/home/ui/directory_view.h"
#include "app/home/ui/history_view.h"
#include "app/store/entry.h"
#include "core/civil_time.h"
#include "app/i18n/app_language.h"
#include "app/shell/tax_office_field.h"
#include "app/shell/ui/about_tolvek.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/date_picker.h"
#include "app/shell/ui/focus_keeper.h"
#include "app/shell/ui/program_icons.h"
#include "app/store/ledger.h"
#include "app/store/ui/backup_page.h"
#include "host/engine_window.h"
#include "support/data_root.h"
#include "support/mnemonic_checks.h"
#include "support/qt_app.h"

namespace {

QRect workArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Runs check on the next modal window (other than the one open, `after`)
// once the window manager has shown and activated it; check closes it.
// The watcher is returned, to be deleted when no window is to come.
QTimer* onNextWindow(std::function<void(QWidget&)> check, bool* ran, QWidget* after = nullptr) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, check = std::move(check), ran, after] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible() || window == after) return;
        timer->stop();
        timer->deleteLater();
        // Active, framed and placed by the manager before it is looked at.
        (void)QTest::qWaitForWindowActive(window, 3000);
        // The window manager frames and places the window on its own time,
        // and nothing tells when it is done: it is given a moment.
        QTest::qWait(100);
        *ran = true;
        check(*window);
    });
    timer->start();
    return timer;
}

void expectUsableWindow(QWidget& window, const QString& title, QSize least) {
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(window.graphicsProxyWidget(), nullptr) << "drawn into the zoomed page";
    EXPECT_EQ(window.windowTitle(), title);
    EXPECT_TRUE(window.isActiveWindow()) << "has no keyboard";
    EXPECT_GE(window.width(), least.width());
    EXPECT_GE(window.height(), least.height());
    const QRect frame = window.frameGeometry();
    EXPECT_GT(frame.height(), window.height()) << "no frame of the window manager";
    EXPECT_TRUE(workArea().contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width()
                                            << "x" << frame.height();
}

QString buttonText(QDialogButtonBox* box, QDialogButtonBox::StandardButton which) {
    QPushButton* button = box ? box->button(which) : nullptr;
    return button ? test::unmarked(button->text()) : QString();
}

class DesktopWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run through tools/x_session.sh";
        app::AppLanguage::loadTables(TOLVEK_SOURCE_DIR "/assets");
        {
            app::Ledger ledger = app::Ledger::open();
            ledger.saveBusiness(app::Business{"Oficina Sato", std::nullopt, app::Usage::commercial});
        }
        window_ = std::make_unique<app::AccountingApp>();
        window_->resize(1120, 900);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get(), 20000));
        app::AccountingHome& home = *window_->home();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !home.loading(); }, 10000));
        app::AppLanguage::select("pt");
    }
    void TearDown() override {
        window_.reset();
        app::AppLanguage::select("pt");
    }

    app::AccountingHome& home() { return *window_->home(); }

    TempDataRoot root_;
    std::unique_ptr<app::AccountingApp> window_;
};

TEST_F(DesktopWindows, FileChoosersAreTitledWindowsInTheLanguageInUse) {
    struct Case {
        const char* language;
        QString cancel;
    };
    const Case cases[] = {{"pt", "Cancelar"}, {"ja", QString::fromUtf8("キャンセル")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        app::AppLanguage::select(c.language);
        home().showInfo(app::AppInfo::backup);
        auto* page = home().findChild<app::BackupPage*>();
        ASSERT_NE(page, nullptr);
        // The page reads the backup status on the runner first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 5000));
        const QString saveTitle = QString::fromStdString(app::tr("Salvar backup"));
        const QString openTitle = QString::fromStdString(app::tr("Restaurar backup"));
        bool ran = false;
        onNextWindow(
            [&](QWidget& window) {
                EXPECT_NE(qobject_cast<QFileDialog*>(&window), nullptr);
                expectUsableWindow(window, openTitle, {600, 400});
                EXPECT_TRUE(window.isAncestorOf(QApplication::focusWidget()));
                EXPECT_EQ(buttonText(window.findChild<QDialogButtonBox*>(), QDialogButtonBox::Cancel), c.cancel)
                    << "Qt's own texts follow the language";
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            },
            &ran);
        QTest::mouseClick(page->findChild<QPushButton*>("backup-restore"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran && !QApplication::activeModalWidget(); }, 5000));
        // Saving asks first whether to use a password, then for the place.
        bool asked = false, chosen = false;
        onNextWindow(
            [&](QWidget& window) {
                onNextWindow(
                    [&](QWidget& chooser) {
                        expectUsableWindow(chooser, saveTitle, {600, 400});
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                    },
                    &chosen);
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Return);
            },
            &asked);
        QTest::mouseClick(page->findChild<QPushButton*>("backup-save"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return chosen && !QApplication::activeModalWidget(); }, 8000));
        EXPECT_TRUE(asked);
        home().chooseSection(0);
        drainEvents(); // the page is deleted later
    }
}

TEST_F(DesktopWindows, BackupPasswordFieldsShowWhenTheOptionIsTicked) {
    home().showInfo(app::AppInfo::backup);
    auto* page = home().findChild<app::BackupPage*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 5000));
    bool ran = false;
    onNextWindow(
        [&](QWidget& window) {
            expectUsableWindow(window, "Criar backup", {200, 80});
            auto* option = window.findChild<QCheckBox*>("backup-use-password");
            ASSERT_NE(option, nullptr);
            EXPECT_EQ(QApplication::focusWidget(), option);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            // The fields appear and the dialog grows to hold them on later turns.
            const auto shownWhole = [&window](const char* name) {
                auto* widget = window.findChild<QWidget*>(name);
                return widget != nullptr && widget->isVisible() &&
                       widget->visibleRegion().boundingRect().size() == widget->size();
            };
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return option->isChecked() && shownWhole("backup-password") && shownWhole("backup-password-repeat") &&
                       shownWhole("backup-continue") && shownWhole("backup-cancel");
            }, 5000));
            EXPECT_TRUE(option->isChecked());
            for (const char* name : {"backup-password", "backup-password-repeat", "backup-continue", "backup-cancel"}) {
                auto* widget = window.findChild<QWidget*>(name);
                ASSERT_NE(widget, nullptr) << name;
                const QRect shown(widget->mapTo(&window, QPoint(0, 0)), widget->size());
                EXPECT_TRUE(window.rect().contains(shown)) << name << " is cut off";
                EXPECT_EQ(widget->visibleRegion().boundingRect().size(), widget->size()) << name << " is cut off";
            }
            EXPECT_TRUE(workArea().contains(window.frameGeometry()));
            EXPECT_EQ(QApplication::focusWidget(), window.findChild<QLineEdit*>("backup-password"));
            // Return runs the checks of the main button and keeps the dialog open.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChild<QWidget*>("backup-password-error")->isVisible(); }, 5000));
            EXPECT_TRUE(window.isVisible());
            EXPECT_TRUE(window.findChild<QWidget*>("backup-password-error")->isVisible());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        },
        &ran);
    QTest::mouseClick(page->findChild<QPushButton*>("backup-save"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran && !QApplication::activeModalWidget(); }, 5000));
    EXPECT_TRUE(page->message().isEmpty()) << "cancelling ends without a message";
}

TEST_F(DesktopWindows, DialogsTakeTheKeyboardInTheirFirstField) {
    // Register a supplier: typing goes straight into the name.
    home().chooseSection(2);
    auto* directory = home().findChild<app::DirectoryView*>("directory-suppliers");
    ASSERT_NE(directory, nullptr);
    bool ran = false, asked = false;
    onNextWindow(
        [&](QWidget& window) {
            expectUsableWindow(window, "Cadastrar fornecedor", {200, 100});
            auto* name = window.findChild<QLineEdit*>("contact-name");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(QApplication::focusWidget(), name);
            QTest::keyClicks(QApplication::focusWidget(), "Auto Pecas");
            EXPECT_EQ(name->text(), "Auto Pecas");
            // What was typed is thrown away only after the question.
            onNextWindow(
                [&](QWidget& question) {
                    EXPECT_EQ(question.windowTitle(), QString::fromUtf8("Descartar o que foi preenchido?"));
                    QTest::mouseClick(question.findChild<QPushButton*>("discard-confirm"), Qt::LeftButton);
                },
                &asked, &window);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        },
        &ran);
    QTest::mouseClick(directory->findChild<QPushButton*>("directory-register"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran && asked && !QApplication::activeModalWidget(); }, 5000));
    EXPECT_TRUE(home().books().contacts.empty()) << "Escape cancels";

    // The date picker: arrows move the day at once, Return picks it.
    ran = false;
    const QDate start(2026, 3, 10);
    onNextWindow(
        [&](QWidget& window) {
            expectUsableWindow(window, "Data", {200, 120});
            auto* calendar = window.findChild<QCalendarWidget*>("date-picker");
            ASSERT_NE(calendar, nullptr);
            EXPECT_TRUE(calendar->isAncestorOf(QApplication::focusWidget()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        },
        &ran);
    const std::optional<QDate> picked =
        app::pickCalendarDate(&home(), QDate(1900, 1, 1), QDate(2100, 12, 31), start, "OK");
    EXPECT_TRUE(ran);
    EXPECT_EQ(picked, std::optional<QDate>(start.addDays(1)));

    // About: titled, and its answer to the update check is not cut off.
    ran = false;
    onNextWindow(
        [&](QWidget& window) {
            expectUsableWindow(window, QString::fromUtf8("Sobre o Tolvek"), {250, 120});
            QTest::keyClick(&window, Qt::Key_Escape);
        },
        &ran);
    app::showAboutTolvek(&home());
    EXPECT_TRUE(ran);
}

// Return in an open list takes the item; Return in the dialog then saves.
TEST_F(DesktopWindows, ReturnInAnOpenListKeepsTheChoice) {
    app::Entry loose;
    loose.description = "Compra sem classe";
    loose.amount = 300;
    loose.date = core::DateTime::nowLocal();
    app::Ledger ledger = *home().ledger();
    const std::string id = ledger.addEntry(loose).id;
    home().refreshAccounting();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home().busy() && home().books().entries.size() == 1; }, 10000));
    home().chooseSection(1);
    auto* history = home().findChild<app::HistoryView*>();
    ASSERT_NE(history, nullptr);
    // The rows are laid out in batches.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !history->controlRect(QString::fromStdString("entry-complete-" + id)).isEmpty(); }, 10000));
    const QRect complete = history->controlRect(QString::fromStdString("entry-complete-" + id));
    ASSERT_FALSE(complete.isEmpty());
    bool ran = false;
    onNextWindow(
        [&](QWidget& window) {
            expectUsableWindow(window, QString::fromUtf8("Completar classificação"), {200, 120});
            auto* key = window.findChild<QComboBox*>("complete-category");
            ASSERT_NE(key, nullptr);
            key->setFocus();
            key->showPopup();
            QWidget* popup = key->view()->window();
            ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
            QTest::keyClick(key->view(), Qt::Key_Down);
            QTest::keyClick(key->view(), Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }, 2000));
            EXPECT_TRUE(window.isVisible()) << "Return in the list closed the dialog";
            EXPECT_EQ(key->currentIndex(), 1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        },
        &ran);
    QTest::mouseClick(history->list()->viewport(), Qt::LeftButton, {}, complete.center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran && !QApplication::activeModalWidget(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !home().books().entries.empty() && home().books().entries.front().category.has_value(); },
        10000))
        << "Return saved the choice";
}

TEST_F(DesktopWindows, ListsOpenAsWindowsNoTallerThanTheirLimit) {
    auto* activity = home().findChild<QComboBox*>("entry-activity");
    ASSERT_NE(activity, nullptr);
    ASSERT_GT(activity->count(), 20);
    activity->showPopup();
    QWidget* popup = activity->view()->window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
    EXPECT_EQ(popup->graphicsProxyWidget(), nullptr) << "drawn into the zoomed page";
    EXPECT_LE(popup->height(), 300 + 8);
    EXPECT_TRUE(workArea().contains(popup->frameGeometry()));
    activity->hidePopup();
}

// What the screen shows where the window stands, read from the root window
// as the X server holds it (whatever lies on top shows, not the window's own
// picture).
QImage shownOnScreen(QWidget* window) {
    const QPoint at = window->mapToGlobal(QPoint(0, 0)) - window->screen()->geometry().topLeft();
    return window->screen()
        ->grabWindow(0, at.x(), at.y(), window->width(), window->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// What the X server shows of a window matches what the window paints now:
// no region is left with an earlier picture. A few pixels may differ where
// a caret or a hover blinks.
bool showsItsPaintedRows(QWidget* window) {
    const QImage shown = shownOnScreen(window);
    const QImage painted = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != painted.size() || shown.isNull()) return false;
    qsizetype differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) differing += a[x] != b[x];
    }
    return differing * 200 < shown.width() * shown.height();
}

// The one shown widget of that name (pages keep hidden copies of their
// forms; the zoomed home is no child of the window that draws it).
template <class T>
T* shownWidget(const char* name) {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* candidate = qobject_cast<T*>(widget); candidate && candidate->objectName() == name && candidate->isVisible())
            return candidate;
    return nullptr;
}

// Most of what the screen shows of the window is light.
bool mostlyLight(QWidget* window) {
    const QImage shown = shownOnScreen(window);
    qsizetype light = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) light += qGray(shown.pixel(x, y)) > 160;
    return light * 2 > qsizetype(shown.width()) * shown.height();
}

// The first start as a user meets it: a name
// typed, then "Preencher Dados Fiscais"; the questionnaire that opens over
// the dark declaration page is drawn on the screen, not left a black window.
void expectTheFirstQuestionnaireDrawn() {
    QLineEdit* name = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (name = shownWidget<QLineEdit>("business-name")) != nullptr; }, 20000))
        << "the first start shows the profile";
    QTest::keyClicks(name, "Oficina Sol");
    auto* fill = shownWidget<QPushButton>("save-and-fill-fiscal");
    ASSERT_NE(fill, nullptr);

    bool drawn = false;
    bool seen = false;
    auto* watcher = new QTimer;
    watcher->setInterval(20);
    QObject::connect(watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != "questionnaire" || !modal->isVisible()) return;
        watcher->stop();
        seen = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(modal, 5000));
        EXPECT_TRUE(QTest::qWaitForWindowActive(modal, 5000));
        // On the screen as painted, and painted in the program's light look
        // (a black picture painted black would match itself).
        drawn = QTest::qWaitFor([&] { return showsItsPaintedRows(modal) && mostlyLight(modal); }, 5000);
        if (auto* cancel = modal->findChild<QPushButton*>("questionnaire-cancel")) cancel->click();
    });
    watcher->start();
    QTest::mouseClick(fill, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen; }, 20000)) << "the questionnaire opens on first use";
    delete watcher;
    EXPECT_TRUE(drawn) << "the questionnaire stays black on the screen";
    // Cancelled on first use, the page closes back to the home.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 10000));
}

TEST(DesktopFirstStart, TheQuestionnaireOverTheDeclarationPageIsDrawnOnScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run through tools/x_session.sh";
    app::AppLanguage::loadTables(TOLVEK_SOURCE_DIR "/assets");
    app::AppLanguage::select("pt");
    // As the program starts: with the list of tax offices that the
    // questionnaire's office fields offer.
    app::loadTaxOffices(TOLVEK_SOURCE_DIR "/assets");
    TempDataRoot root;
    app::AccountingApp window;
    window.resize(1120, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 20000));
    expectTheFirstQuestionnaireDrawn();
}

// The same in the program's own window: the host's window with the
// application library it loads.
TEST(DesktopFirstStart, TheQuestionnaireIsDrawnInTheProgramsWindow) {
    TempDataRoot root;
    auto project = engine::EngineProject::fromDataFolder(TOLVEK_PROGRAM_DATA);
    host::EngineWindow window(project);
    ASSERT_TRUE(window.open("Tolvek", host::desktopSize));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
    expectTheFirstQuestionnaireDrawn();
}

void wheelDown(QWidget* target, int notches) {
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

// The drop-downs of the home's own pages show their true rows after every
// scroll, by wheel or by arrow keys, as those inside a dialog do.
TEST_F(DesktopWindows, ScrolledDropDownsShowTheirTrueRows) {
    for (const char* name : {"entry-activity", "entry-category"}) {
        SCOPED_TRACE(name);
        auto* list = home().findChild<QComboBox*>(name);
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->count(), 15);
        list->setFocus();
        list->showPopup();
        QWidget* popup = list->view()->window();
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, 2000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return showsItsPaintedRows(popup); }, 2000)) << "the first page";
        QScrollBar* bar = list->view()->verticalScrollBar();
        wheelDown(list->view()->viewport(), 3);
        ASSERT_GT(bar->value(), 0) << "the wheel scrolled";
        EXPECT_TRUE(QTest::qWaitFor([&] { return showsItsPaintedRows(popup); }, 2000)) << "after the wheel";
        const int scrolled = bar->value();
        for (int step = 0; step < 12; ++step) QTest::keyClick(list->view(), Qt::Key_Down);
        ASSERT_NE(bar->value(), scrolled) << "the arrows scrolled";
        EXPECT_TRUE(QTest::qWaitFor([&] { return showsItsPaintedRows(popup); }, 2000)) << "after the arrows";
        list->hidePopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }, 2000));
    }
}

// Keys go where the X server sends them: to the open popup when one is shown.
void typeKey(Qt::Key key, char text = 0) {
    QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    if (text) QTest::keyClick(target, text);
    else QTest::keyClick(target, key);
}

// The known names under the supplier field follow what is typed, letter by
// letter, and Down in the empty field lists them all.
TEST_F(DesktopWindows, NameSuggestionsFollowTheTypingSteadily) {
    {
        app::Ledger ledger = *home().ledger();
        for (const char* name : {"Auto Pecas Sato", "Auto Pintura Ito", "Borracharia Kato"}) {
            app::Entry entry;
            entry.description = "Compra";
            entry.amount = 100;
            entry.date = core::DateTime::nowLocal();
            entry.contact = name;
            entry.category = "仕入金額";
            ledger.addEntry(entry);
        }
    }
    home().refreshAccounting();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home().busy() && home().books().contacts.size() == 3; }, 10000));
    auto* field = home().findChild<QLineEdit*>("entry-contact");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->completer(), nullptr);
    QAbstractItemView* popup = field->completer()->popup();
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    typeKey(Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000)) << "Down in the empty field";
    EXPECT_EQ(field->completer()->completionCount(), 3);
    typeKey(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }, 2000));
    struct Step {
        char letter;
        int names;
    };
    for (const Step step : {Step{'a', 3}, Step{'u', 2}, Step{'t', 2}, Step{'o', 2}, Step{' ', 2}, Step{'p', 2},
                            Step{'e', 1}}) {
        SCOPED_TRACE(field->text().toStdString() + step.letter);
        typeKey(Qt::Key_unknown, step.letter);
        EXPECT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000)) << "the list blinked out";
        // Still shown a moment later: it does not close on its own turn.
        QTest::qWait(50);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(field->completer()->completionCount(), step.names);
    }
    EXPECT_EQ(field->text(), QString("auto pe"));
    typeKey(Qt::Key_Escape);
}

// How far the dialog reaches below its lowest control: the empty space a
// dialog not sized to its content keeps.
int emptyBelow(QWidget& dialog) {
    int lowest = 0;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->visibleRegion().isEmpty()) continue;
        bool leaf = true;
        for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) leaf &= !child->isVisible();
        if (leaf) lowest = std::max(lowest, widget->mapTo(&dialog, QPoint(0, widget->height())).y());
    }
    return dialog.height() - lowest;
}

// A filled vehicle form asks before Escape throws it away; an untouched one
// closes at once.
TEST_F(DesktopWindows, EscapeAsksBeforeAFilledFormIsDiscarded) {
    home().openVehicles();
    QWidget* page = home().vehiclesPage();
    ASSERT_NE(page, nullptr);
    QPushButton* add = nullptr;
    const bool ready = QTest::qWaitFor([&] { add = page->findChild<QPushButton*>("vehicles-add"); return add && add->isVisible() && add->isEnabled(); }, 10000);
    ASSERT_TRUE(ready);
    bool ran = false, asked = false, discarded = false;
    onNextWindow(
        [&](QWidget& form) {
            auto* name = form.findChild<QLineEdit*>("vehicle-field-name");
            ASSERT_NE(name, nullptr);
            name->setFocus();
            QTest::keyClicks(name, "Corolla 2019");
            onNextWindow(
                [&](QWidget& question) {
                    EXPECT_EQ(question.windowTitle(), QString::fromUtf8("Descartar o que foi preenchido?"));
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &question,
                                    Qt::Key_Escape);
                },
                &asked, &form);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_TRUE(QTest::qWaitFor([&] { return asked && QApplication::activeModalWidget() == &form; }, 5000));
            EXPECT_TRUE(form.isVisible()) << "Escape discarded the typed form";
            EXPECT_EQ(name->text(), "Corolla 2019");
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == name; }, 3000))
                << "the keyboard is back in the form";
            // Now discarded on purpose.
            onNextWindow(
                [&](QWidget& question) {
                    QTest::mouseClick(question.findChild<QPushButton*>("discard-confirm"), Qt::LeftButton);
                },
                &discarded, &form);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        },
        &ran);
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran && discarded && !QApplication::activeModalWidget(); }, 10000));
    // Untouched: Escape closes it without a question.
    ran = false;
    bool questioned = false;
    QPointer<QTimer> questionWatch;
    onNextWindow([&](QWidget& form) {
        questionWatch = onNextWindow([&](QWidget& question) { question.close(); }, &questioned, &form);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Escape);
    }, &ran);
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran && !QApplication::activeModalWidget(); }, 5000));
    EXPECT_FALSE(questioned);
    delete questionWatch.data();
}

// The account editor rebuilt for the chosen kind keeps the keyboard on the
// kind's list, and is as tall as its content.
TEST_F(DesktopWindows, AccountEditorKeepsTheFocusAndFitsItsContent) {
    home().showInfo(app::AppInfo::finance);
    QWidget* page = home().findChild<QWidget*>("finance-page");
    ASSERT_NE(page, nullptr);
    auto* add = page->findChild<QPushButton*>("finance-new-account");
    ASSERT_TRUE(QTest::qWaitFor([&] { return add && add->isVisible() && add->isEnabled(); }, 10000));
    bool ran = false;
    onNextWindow(
        [&](QWidget& dialog) {
            // The list keeps its own room (48 px) for its back-to-top button.
            // Measured once the window manager has shown every part of it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return emptyBelow(dialog) <= 90; }, 10000))
                << emptyBelow(dialog) << " px empty under the content";
            auto* kind = dialog.findChild<QComboBox*>("account-kind");
            ASSERT_NE(kind, nullptr);
            const int chosen = kind->currentIndex() + 1;
            kind->setFocus();
            kind->showPopup();
            ASSERT_TRUE(QTest::qWaitFor([&] { return kind->view()->window()->isVisible(); }, 2000));
            QTest::keyClick(kind->view(), Qt::Key_Down);
            QTest::keyClick(kind->view(), Qt::Key_Return);
            QComboBox* rebuilt = nullptr;
            EXPECT_TRUE(QTest::qWaitFor([&] {
                rebuilt = dialog.findChild<QComboBox*>("account-kind");
                return rebuilt && rebuilt != kind && rebuilt->isVisible() && QApplication::focusWidget() == rebuilt;
            }, 3000)) << "focus went to " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
            if (rebuilt) {
                EXPECT_EQ(rebuilt->currentIndex(), chosen);
            }
            QTest::keyClick(&dialog, Qt::Key_Escape);
        },
        &ran);
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran && !QApplication::activeModalWidget(); }, 5000));
}

QImage iconPicture(const QIcon& icon) { return icon.pixmap(QSize(20, 20)).toImage(); }

// The program's own icons where the screens draw one: the vehicles button,
// the first due date's calendar, the save-anyway choice (not the style's
// arrow) and the pencil and bin of the history rows.
TEST_F(DesktopWindows, ScreensDrawTheProgramsIcons) {
    struct Case {
        const char* name;
        app::ProgramIcon icon;
        QColor colour;
    };
    for (const Case& c : {Case{"home-vehicles", app::ProgramIcon::car, Qt::white},
                          Case{"entry-first-due", app::ProgramIcon::calendar, QColor(0x42, 0x42, 0x42)},
                          Case{"save-pending-anyway", app::ProgramIcon::save, QColor(0x42, 0x42, 0x42)}}) {
        SCOPED_TRACE(c.name);
        auto* button = home().findChild<QAbstractButton*>(c.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(iconPicture(button->icon()), iconPicture(app::programIcon(c.icon, c.colour)));
    }

    app::Entry entry;
    entry.description = "Compra de pecas";
    entry.amount = 300;
    entry.date = core::DateTime::nowLocal();
    entry.category = "仕入金額";
    app::Ledger ledger = *home().ledger();
    const std::string id = ledger.addEntry(entry).id;
    home().refreshAccounting();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home().busy() && home().books().entries.size() == 1; }, 10000));
    home().chooseSection(1);
    auto* history = home().findChild<app::HistoryView*>();
    ASSERT_NE(history, nullptr);
    for (const char* prefix : {"entry-edit-", "entry-delete-"}) {
        SCOPED_TRACE(prefix);
        const QString key = QString::fromStdString(prefix + id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !history->controlRect(key).isEmpty(); }, 10000));
        const QRect button = history->controlRect(key);
        const QImage row = history->list()->viewport()->grab(button).toImage();
        // The icon stands in the button's first fifth, left of the centred label.
        const QColor ink = history->list()->palette().color(QPalette::Link);
        int inked = 0;
        for (int y = 3; y < row.height() - 3; ++y) {
            for (int x = 3; x < std::min(row.width() / 5, 28); ++x) {
                const QColor pixel = row.pixelColor(x, y);
                inked += std::abs(pixel.red() - ink.red()) + std::abs(pixel.green() - ink.green()) +
                             std::abs(pixel.blue() - ink.blue()) < 120;
            }
        }
        EXPECT_GT(inked, 6) << "no icon before the label";
    }
}

// The faces that draw a one-line text in a font, as the X server's font
// database gives them, glyph by glyph.
QSet<QString> drawingFamilies(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QSet<QString> families;
    for (const QGlyphRun& run : layout.glyphRuns()) families.insert(run.rawFont().familyName());
    return families;
}

QImage drawnText(const QFont& font, const QString& text) {
    QImage image(QFontMetrics(font).size(0, text) + QSize(4, 4), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(2, 2 + QFontMetrics(font).ascent()), text);
    return image;
}

// In Chinese every label is drawn in the one Simplified-Chinese face, in
// both weights: also those styled before the language was chosen (the
// navigation's bold choice among them), which used to keep the Latin face
// and take each character from whichever face has it (仪 heavy, 表板 light).
TEST_F(DesktopWindows, ChineseLabelsDrawEveryCharacterInOneFace) {
    app::AppLanguage::select("zh");
    home().chooseSection(0);
    drainEvents();
    const QString chinese = QString::fromUtf8("Noto Sans CJK SC");
    int looked = 0;
    for (QWidget* widget : home().findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
            if (Qt::mightBeRichText(text)) {
                QTextDocument document;
                document.setHtml(text);
                text = document.toPlainText();
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = test::unmarked(button->text());
        }
        if (text.trimmed().isEmpty() || !widget->isVisible()) continue;
        ++looked;
        for (const QFont::Weight weight : {widget->font().weight(), QFont::DemiBold, QFont::Bold}) {
            QFont font = widget->font();
            font.setWeight(weight);
            EXPECT_EQ(drawingFamilies(font, text), QSet<QString>{chinese})
                << widget->objectName().toStdString() << " \"" << text.toStdString() << "\" weight " << weight;
        }
    }
    EXPECT_GT(looked, 20);
    // The navigation's chosen section, bold, is drawn as the face itself draws it.
    auto* chosen = home().findChild<QToolButton*>("home-section-0");
    ASSERT_NE(chosen, nullptr);
    ASSERT_TRUE(chosen->isChecked());
    EXPECT_EQ(test::unmarked(chosen->text()), QString::fromUtf8("仪表板"));
    QFont drawn = chosen->font();
    drawn.setWeight(QFont::DemiBold);
    QFont alone = drawn;
    alone.setFamilies({chinese});
    EXPECT_EQ(drawnText(drawn, chosen->text()), drawnText(alone, chosen->text()));
}

// The main window with its frame inside the work area: the title bar is on
// the screen and the content is not cut at the bottom.
TEST(DesktopMainWindow, FrameFitsTheWorkArea) {
    auto project = engine::EngineProject::fromDataFolder(HOST_FIXTURE_DATA);
    host::EngineWindow window(project);
    ASSERT_TRUE(window.open("Tolvek", host::desktopSize));
    // Shown once the application drew its first frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
    // The manager frames the window after it is mapped; the window then refits.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.frameGeometry().height() > window.height() && workArea().contains(window.frameGeometry()); },
        5000))
        << "frame " << window.frameGeometry().y() << " height " << window.frameGeometry().height();
    EXPECT_GT(window.height(), workArea().height() * 9 / 10) << "uses the height it has";
}

// A maximise of the fixed-width window gives it the work area's height
// and keeps the frame around the content, with no band beside it.
TEST(DesktopMainWindow, AMaximiseFillsTheHeightAndKeepsTheFrameOnTheContent) {
    auto project = engine::EngineProject::fromDataFolder(HOST_FIXTURE_DATA);
    host::EngineWindow window(project);
    ASSERT_TRUE(window.open("Tolvek", host::desktopSize));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().height() > window.height(); }, 5000));
    const int width = window.width();
    const int sides = window.frameGeometry().width() - window.width();
    // The user drags the height down, then maximises.
    window.resize(width, workArea().height() / 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.height() < workArea().height() * 2 / 3; }, 5000));
    window.showMaximized();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !window.isMaximized() && window.height() > workArea().height() * 9 / 10 &&
                   workArea().contains(window.frameGeometry());
        },
        5000))
        << "maximised " << window.isMaximized() << ", height " << window.height();
    EXPECT_EQ(window.width(), width);
    EXPECT_EQ(window.frameGeometry().width() - window.width(), sides) << "a band beside the content";
    ASSERT_NE(window.content(), nullptr);
    EXPECT_EQ(window.content()->geometry(), window.rect());
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// A key pressed as the keyboard sends it: to the window that has the focus.
void pressKey(Qt::Key key) {
    QWindow* window = QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr) << "no window has the keyboard";
    QTest::keyClick(window, key);
}

std::string nameOf(const QWidget* widget) {
    if (!widget) return "nothing";
    if (widget->isWindow()) return widget->windowTitle().toStdString();
    return std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString();
}

// A file named in Qt's file window with its list of names open (Return
// takes the file as the list shows): the import that opened it is the
// active window again, the keyboard on the button that opened it.
TEST_F(DesktopWindows, AfterTheFileWindowTheImportHasTheKeyboardAgain) {
    home().setAssetsPath(TOLVEK_PROGRAM_DATA "/assets");
    home().showInfo(app::AppInfo::finance);
    QWidget* finance = home().findChild<QWidget*>("finance-page");
    ASSERT_NE(finance, nullptr);
    auto* open = finance->findChild<QPushButton*>("finance-import");
    ASSERT_TRUE(QTest::qWaitFor([&] { return open && open->isVisible() && open->isEnabled(); }, 10000));
    bool ran = false, chosen = false;
    std::string activeAfter, focusAfter;
    onNextWindow(
        [&](QWidget& page) {
            auto* choose = page.findChild<QPushButton*>("import-choose");
            ASSERT_TRUE(QTest::qWaitFor([&] { return choose && choose->isVisible() && choose->isEnabled(); }, 10000));
            choose->setFocus(Qt::TabFocusReason);
            onNextWindow(
                [&](QWidget& chooser) {
                    auto* name = chooser.findChild<QLineEdit*>("fileNameEdit");
                    ASSERT_NE(name, nullptr);
                    name->setFocus(Qt::TabFocusReason);
                    QTest::keyClicks(name, TOLVEK_SOURCE_DIR "/tests/desktop/journey_data/bank_statement.csv");
                    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000))
                        << "the names list did not open";
                    pressKey(Qt::Key_Return);
                },
                &chosen, &page);
            pressKey(Qt::Key_Space);
            EXPECT_TRUE(QTest::qWaitFor([&] { return chosen && QApplication::activeModalWidget() == &page; }, 10000));
            (void)QTest::qWaitFor([&] { return page.isActiveWindow() && choose->isEnabled() && choose->hasFocus(); }, 10000);
            activeAfter = nameOf(QApplication::activeWindow());
            focusAfter = nameOf(QApplication::focusWidget());
            QTest::mouseClick(page.findChild<QToolButton*>("import-back"), Qt::LeftButton);
        },
        &ran);
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran && !QApplication::activeModalWidget(); }, 20000));
    EXPECT_EQ(activeAfter, "Importar extrato");
    EXPECT_EQ(focusAfter, "QPushButton import-choose");
}

// The control that has the keyboard inside the zoomed home: the page's own
// focused control, none when the page itself holds the focus.
QWidget* keyboardControl() {
    QWidget* focused = QApplication::focusWidget();
    auto* view = qobject_cast<QGraphicsView*>(focused);
    if (!view || !view->scene()) return focused;
    auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(view->scene()->focusItem());
    if (!proxy || !proxy->widget()) return nullptr;
    QWidget* inner = proxy->widget()->focusWidget();
    return inner && inner != proxy->widget() && inner->isVisible() ? inner : nullptr;
}

// The keyboard left where it reaches no control of the zoomed home: the
// control that had it drawn away by a redraw of its page (as a page reading
// the books again after a dialog rebuilds its buttons), or the page itself
// given it. It goes on to a control of the page, not to nothing.
TEST_F(DesktopWindows, TheKeyboardLeftOnNoControlOfThePageGoesOnToOne) {
    struct Case {
        const char* how;
        std::function<void(QPushButton& drawn)> leave;
    };
    const Case cases[] = {
        {"drawn away", [](QPushButton& drawn) { delete &drawn; }},
        {"the page itself", [](QPushButton& drawn) { app::giveFocus(drawn.window(), Qt::OtherFocusReason); }},
    };
    home().showInfo(app::AppInfo::finance);
    QWidget* finance = home().findChild<QWidget*>("finance-page");
    ASSERT_NE(finance, nullptr);
    auto* open = finance->findChild<QPushButton*>("finance-import");
    ASSERT_TRUE(QTest::qWaitFor([&] { return open && open->isVisible() && open->isEnabled(); }, 10000));
    ASSERT_NE(qobject_cast<QGraphicsView*>(QApplication::focusWidget()), nullptr) << "the home is drawn zoomed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QPointer<QPushButton> drawn = new QPushButton("Importar extrato", open->parentWidget());
        drawn->show();
        app::giveFocus(drawn, Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return keyboardControl() == drawn; }, 5000));
        c.leave(*drawn);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            QWidget* control = keyboardControl();
            return control && control != drawn && home().isAncestorOf(control);
        }, 5000)) << "the keyboard rests on " << nameOf(keyboardControl());
        delete drawn.data();
    }
}

// Whether every scrolling area holding the control shows some of it.
bool inItsView(const QWidget* control) {
    QRect area = control->rect();
    for (const QWidget* at = control; !at->isWindow(); at = at->parentWidget()) {
        area.translate(at->pos());
        area &= at->parentWidget()->rect();
        if (area.isEmpty()) return false;
    }
    return true;
}

// Dialogs the keyboard journey does not open: Tab from the first control
// goes round every control, each shown in its view and drawing the focus.
TEST_F(DesktopWindows, TabWalksEveryControlOfTheDialogsShownAndFocused) {
    struct Case {
        const char* title;
        std::function<void(app::AccountingHome& home)> open;
    };
    const Case cases[] = {
        {"Cadastrar fornecedor",
         [](app::AccountingHome& home) {
             home.chooseSection(2);
             auto* directory = home.findChild<app::DirectoryView*>("directory-suppliers");
             ASSERT_NE(directory, nullptr);
             QTest::mouseClick(directory->findChild<QPushButton*>("directory-register"), Qt::LeftButton);
         }},
        {"Criar backup",
         [](app::AccountingHome& home) {
             home.showInfo(app::AppInfo::backup);
             auto* page = home.findChild<app::BackupPage*>();
             ASSERT_NE(page, nullptr);
             ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, 5000));
             QTest::mouseClick(page->findChild<QPushButton*>("backup-save"), Qt::LeftButton);
         }},
        {"Sobre o Tolvek", [](app::AccountingHome& home) { app::showAboutTolvek(&home); }},
        {"Descartar o que foi preenchido?", [](app::AccountingHome& home) { (void)app::confirmDiscard(&home); }},
        {"Data",
         [](app::AccountingHome& home) {
             (void)app::pickCalendarDate(&home, QDate(1900, 1, 1), QDate(2100, 12, 31), QDate(2026, 3, 10), "OK");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        bool ran = false;
        QStringList faults;
        onNextWindow(
            [&](QWidget& window) {
                EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.title));
                QSet<QWidget*> passed;
                for (int step = 0; step < 100; ++step) {
                    QWidget* now = QApplication::focusWidget();
                    if (!now || !window.isAncestorOf(now)) {
                        faults << "the keyboard left the window";
                        break;
                    }
                    if (passed.contains(now)) break;
                    passed.insert(now);
                    const std::string name = nameOf(now);
                    if (!QTest::qWaitFor([&] { return inItsView(now); }, 2000))
                        faults << QString::fromStdString("out of view: " + name);
                    const QImage focused = now->grab().toImage();
                    const QPointer<QWidget> left(now);
                    pressKey(Qt::Key_Tab);
                    if (left && left->isVisible() && !left->hasFocus() && left->grab().toImage() == focused)
                        faults << QString::fromStdString("draws no focus: " + name);
                }
                EXPECT_GE(passed.size(), 2) << "Tab reached one control only";
                QTest::keyClick(&window, Qt::Key_Escape);
                if (window.isVisible()) static_cast<QDialog&>(window).reject();
            },
            &ran);
        c.open(home());
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran && !QApplication::activeModalWidget(); }, 10000));
        EXPECT_TRUE(faults.isEmpty()) << faults.join("; ").toStdString();
        home().chooseSection(0);
        drainEvents();
    }
}
