/*
 * Drives the forms viewer through its own buttons and labels, found by object name, with page
 * images made in memory or reads that fail on purpose. Image reads and PDF output end some time
 * after the call that starts them, so a test waits for outputSettled, then reads the status line.
 * A dialog is settled before it is destroyed: Viewer does this in its destructor, and tests that
 * build the dialog themselves call settle. Language and save location are set outside the dialog,
 * so they are chosen before the step that depends on them.
 */
#include "app/forms/ui/graphic_viewer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/i18n/app_language.h"
#include "app/shell/ui/document_save_native.h"
#include "core/errors.h"
#include "support/qt_app.h"

namespace app {
namespace {

// Gives the same small picture for any asset name, at about a tenth of the page's 1132 × 1600. The
// lambda shares no state, so reads may overlap.
AssetBytes whiteAssets() {
    return [](std::string_view) {
        QImage image(113, 160, QImage::Format_RGB32);
        image.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
}

// The pages share one asset path and one text; only their titles, 第1表, 第2表 and so on, tell them
// apart.
std::vector<FiscalGraphicPage> pages(int count) {
    std::vector<FiscalGraphicPage> list;
    for (int i = 0; i < count; ++i) {
        FiscalGraphicPage page{"第" + std::to_string(i + 1) + "表", "assets/etax/2026/r/p.png", 1132, 1600, {}};
        page.texts.push_back({"1,000", 100, 100, 200, 25, 18, true});
        list.push_back(page);
    }
    return list;
}

// Every page image read on a worker is handed over before a test ends.
void settle(GraphicFormsViewer& dialog) {
    // The wait runs the event loop, so results posted to this thread can arrive. Both flags are
    // needed, as an output can end while the page's image is still being read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.loadingImage() && !dialog.busy(); }, 20000));
    finishWorkers(); // the superseded reads too
}

// Holds a dialog of a fixed size over plain white pages. The destructor's body runs before the
// members are destroyed, so the dialog is still whole while it settles.
struct Viewer {
    explicit Viewer(int count) : dialog(pages(count), {}, false, whiteAssets()) { dialog.resize(700, 900); }
    ~Viewer() { settle(dialog); }
    template <class T>
    T* find(const char* name) {
        // Both the name and the widget type must match, or findChild gives null.
        return dialog.findChild<T*>(name);
    }
    bool previous() { return find<QToolButton>("graphic-previous")->isEnabled(); }
    bool next() { return find<QToolButton>("graphic-next")->isEnabled(); }
    GraphicFormsViewer dialog;
};

TEST(GraphicFormsViewer, PageButtonsFollowThePosition) {
    qtApp();
    Viewer one(1);
    EXPECT_FALSE(one.previous());
    EXPECT_FALSE(one.next());

    Viewer three(3);
    const auto* list = three.find<QComboBox>("graphic-page-list");
    ASSERT_EQ(list->count(), 3);
    // Rows count from 0 but their labels from 1, so row 1 reads "2." before its title.
    EXPECT_EQ(list->itemText(1).toStdString(), "2. 第2表");
    EXPECT_FALSE(three.previous());
    EXPECT_TRUE(three.next());
    three.find<QToolButton>("graphic-next")->click();
    EXPECT_EQ(three.dialog.index(), 1);
    EXPECT_TRUE(three.previous());
    EXPECT_TRUE(three.next());
    three.find<QToolButton>("graphic-next")->click();
    EXPECT_EQ(three.dialog.index(), 2);
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_TRUE(three.previous());
    EXPECT_FALSE(three.next());
}

TEST(GraphicFormsViewer, ZoomIsResetByAnotherPageAndByFit) {
    qtApp();
    Viewer viewer(2);
    auto* zoom = viewer.find<QToolButton>("graphic-zoom");
    zoom->click();
    zoom->click();
    // Each click scales by 1.25, so two give 1.25 × 1.25 = 1.5625.
    EXPECT_DOUBLE_EQ(viewer.dialog.pageView()->transform().m11(), 1.5625);
    auto* list = viewer.find<QComboBox>("graphic-page-list");
    list->setCurrentIndex(1);
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // the test emits it itself.
    emit list->activated(1);
    EXPECT_EQ(viewer.dialog.index(), 1);
    EXPECT_TRUE(viewer.dialog.pageView()->transform().isIdentity());
    zoom->click();
    viewer.find<QToolButton>("graphic-fit")->click();
    EXPECT_TRUE(viewer.dialog.pageView()->transform().isIdentity());
    // The zoom stops at eight times.
    for (int i = 0; i < 20; ++i) zoom->click();
    // Without a limit, twenty steps of 1.25 would reach about 86 times.
    EXPECT_LE(viewer.dialog.pageView()->transform().m11(), FormPageView::maximumScale);
}

// Chooses where the save dialog writes, or cancels it.
struct SaveTo {
    // An empty optional stands for a cancelled dialog. The chooser keeps its own copy of the path.
    explicit SaveTo(std::optional<std::filesystem::path> chosen) {
        setSaveLocationChooser([chosen](const std::string&, const std::vector<FileTypeGroup>&) { return chosen; });
    }
    // Clears the chooser at the end of the scope, even when an assertion leaves the test early, so
    // later saves don't write to this path.
    ~SaveTo() { setSaveLocationChooser({}); }
};

std::string saveAndWait(Viewer& viewer) {
    // The spy is connected before the click, so the signal can't be missed.
    QSignalSpy settled(&viewer.dialog, &GraphicFormsViewer::outputSettled);
    viewer.find<QPushButton>("graphic-save")->click();
    // The click only starts the save. The signal has to come later, from the event loop, because
    // wait() counts only emissions made after it is called.
    EXPECT_TRUE(viewer.dialog.busy());
    EXPECT_FALSE(viewer.find<QPushButton>("graphic-save")->isEnabled());
    EXPECT_TRUE(settled.wait(30000));
    EXPECT_FALSE(viewer.dialog.busy());
    return viewer.find<QLabel>("graphic-status")->text().toStdString();
}

TEST(GraphicFormsViewer, SavingSaysSavedOnlyWhenWrittenAndShowsFailures) {
    qtApp();
    AppLanguage::select("pt");
    QTemporaryDir dir;
    Viewer viewer(2);
    const std::filesystem::path target = dir.filePath("forms.pdf").toStdString();
    {
        SaveTo save(target);
        EXPECT_EQ(saveAndWait(viewer), "PDF salvo.");
        std::ifstream file(target, std::ios::binary);
        std::string head(5, '\0');
        file.read(head.data(), 5);
        EXPECT_EQ(head, "%PDF-");
    }
    {
        SaveTo cancel(std::nullopt);
        // The same viewer still showed "PDF salvo." from the save before, so an empty text means
        // that cancelling cleared it.
        EXPECT_EQ(saveAndWait(viewer), "");
    }
    {
        // A folder that does not exist: nothing is written, and the user is told.
        SaveTo save(std::filesystem::path(dir.path().toStdString()) / "missing" / "forms.pdf");
        EXPECT_EQ(saveAndWait(viewer), "Não foi possível salvar o PDF. Nada foi gravado.");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path().toStdString()) / "missing"));
    }
    EXPECT_TRUE(viewer.find<QPushButton>("graphic-save")->isEnabled());
}

TEST(GraphicFormsViewer, ABuildFailureIsShown) {
    qtApp();
    AppLanguage::select("pt");
    auto none = [](std::string_view) -> QByteArray { throw core::FileSystemException("Asset not found", "x"); };
    // Built without Viewer, which would supply working images.
    GraphicFormsViewer dialog(pages(1), {}, false, none);
    // The page's own image fails too: that read ends first, so the print's
    // message is the last one written.
    settle(dialog);
    QSignalSpy settled(&dialog, &GraphicFormsViewer::outputSettled);
    dialog.findChild<QPushButton*>("graphic-print")->click();
    ASSERT_TRUE(settled.wait(30000));
    settle(dialog);
    EXPECT_EQ(dialog.findChild<QLabel*>("graphic-status")->text().toStdString(),
              "Não foi possível gerar o PDF dos formulários.");
}

// The page's image read ends after the print has failed: the failure stays
// on the status line, where the user looks for why nothing printed.
TEST(GraphicFormsViewer, AnImageReadEndingAfterAPrintFailureLeavesTheFailureShown) {
    qtApp();
    AppLanguage::select("pt");
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    // The counter and the shared future are copied with the lambda, so its copies count in one
    // place and wait for one release.
    auto reads = std::make_shared<std::atomic<int>>(0);
    // The first read (the page's own image) waits until released; every
    // read after it (the PDF's) fails at once. Both fail in the end.
    auto held = [released, reads](std::string_view) -> QByteArray {
        // fetch_add gives the value before the addition, so just one caller sees 0 and waits, even
        // if two reads start together.
        if (reads->fetch_add(1) == 0) released.wait();
        throw core::FileSystemException("Asset not found", "x");
    };
    GraphicFormsViewer dialog(pages(1), {}, false, held);
    // The page's read must take number 0 before the click. Otherwise the print's read could be the
    // one held, and the output would not settle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads->load() >= 1; }, 20000));
    QSignalSpy settled(&dialog, &GraphicFormsViewer::outputSettled);
    dialog.findChild<QPushButton*>("graphic-print")->click();
    ASSERT_TRUE(settled.wait(30000));
    auto* status = dialog.findChild<QLabel*>("graphic-status");
    EXPECT_EQ(status->text().toStdString(), "Não foi possível gerar o PDF dos formulários.");
    // Shows that the order is the wanted one: the print has failed while the image read is still
    // held.
    EXPECT_TRUE(dialog.loadingImage());
    release.set_value();
    settle(dialog);
    EXPECT_EQ(status->text().toStdString(), "Não foi possível gerar o PDF dos formulários.");
}

// Each viewer is built after its language is selected. The earlier ones stay open but are not
// checked again, so this covers the texts at construction, not a change under an open dialog.
TEST(GraphicFormsViewer, TextsFollowTheLanguage) {
    qtApp();
    AppLanguage::select("ja");
    Viewer japanese(1);
    EXPECT_EQ(japanese.find<QPushButton>("graphic-save")->text().toStdString(), "PDF保存");
    EXPECT_EQ(japanese.find<QToolButton>("graphic-next")->toolTip().toStdString(), "次のページ");
    AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
    AppLanguage::select("en");
    Viewer english(1);
    EXPECT_EQ(english.find<QToolButton>("graphic-zoom")->toolTip().toStdString(), "Zoom in");
    AppLanguage::select("pt");
    Viewer portuguese(1);
    EXPECT_EQ(portuguese.find<QLabel>("graphic-notice")->text().toStdString(),
              "Confira os formulários antes de confirmar sua declaração.");
}

} // namespace
} // namespace app

namespace app {
namespace {

// Over a phone's window the viewer opens inside it, the page still wide.
TEST(GraphicFormsViewer, OpensInsideThePhonesWindow) {
    qtApp();
    QWidget window;
    window.setGeometry(0, 0, 430, 720);
    window.show();
    // Declared after its parent window, so it is destroyed first; a parent that went first would
    // try to delete this stack object.
    GraphicFormsViewer viewer(pages(2), {}, false, whiteAssets(), &window);
    viewer.show();
    // Lets the pending show and layout events run before the geometry is read.
    QCoreApplication::processEvents();
    const QRect shown = viewer.frameGeometry();
    EXPECT_TRUE(window.frameGeometry().contains(shown))
        << shown.width() << "x" << shown.height() << " at " << shown.x() << "," << shown.y();
    EXPECT_GT(viewer.pageView()->width(), 300) << "the page keeps most of the width";
    settle(viewer);
}

} // namespace
} // namespace app
