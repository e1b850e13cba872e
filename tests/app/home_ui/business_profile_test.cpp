/*
 * Drives the business profile form through simulated clicks and keys, then checks what it shows,
 * which signals it sends and what reaches the ledger. The tests set up a temporary data root and
 * then the home, and wait for its loading to end before they build the view on the home's context.
 * Picking a logo and saving finish asynchronously, so the tests wait for the home to be idle or
 * for the saved signal before they look at results. Stored values are read through a separate
 * ledger opened on the same folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include "app/i18n/app_language.h"
#include "app/home/ui/accounting_app.h"
#include "app/home/ui/business_profile_view.h"
#include "core/crypto.h"
#include "support/mnemonic_checks.h"
#include "support/data_root.h"
#include "support/qt_app.h"

namespace fs = std::filesystem;

namespace {

class BusinessProfileDataRoot : public TempDataRoot {
public:
    BusinessProfileDataRoot() : TempDataRoot("profile-ui") {}
    // The views of a test choose the file that chooseLogo names.
    app::BusinessProfileView::ImageChooser chooser() {
        // The lambda reads chosen when it is called, so a test can build the view first and name
        // the picture later. It keeps a pointer to this root, which must therefore outlive the
        // view; the tests declare the root first.
        return [this](QWidget*) { return chosen; };
    }
    QString chosen;
};

QString picture(const fs::path& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    return QString::fromStdString(path.string());
}

QString fileOfSize(const fs::path& path, std::uintmax_t size) {
    { std::ofstream(path, std::ios::binary) << "not a picture"; }
    // The stream above is closed by the end of its block, so its text is on disk before the
    // resize. Growing the file pads it with zeros, which gives an exact size without writing
    // megabytes.
    fs::resize_file(path, size);
    return QString::fromStdString(path.string());
}

// Chooses the file as the logo and waits for the action to end.
void chooseLogo(BusinessProfileDataRoot& root, app::AccountingHome& home, app::BusinessProfileView& view, const QString& path) {
    root.chosen = path;
    QTest::mouseClick(view.findChild<QToolButton*>("business-logo"), Qt::LeftButton);
    // A failed assertion leaves this helper but not the calling test, so callers check
    // editedLogo() or the notice themselves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy(); }, 10000));
}

} // namespace

TEST(BusinessProfileView, SavesTheNameAndTheLogoAsPng) {
    qtApp();
    app::AppLanguage::select("pt");
    BusinessProfileDataRoot root;
    app::AccountingHome home;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.loading(); }, 10000));
    app::AppLanguage::select("pt"); // the opening follows the system's language
    app::BusinessProfileView view(home.context(), nullptr, root.chooser());
    view.resize(600, 500);
    view.show();
    QSignalSpy saved(&view, &app::BusinessProfileView::saved);
    QSignalSpy fiscal(&view, &app::BusinessProfileView::fiscalRequested);

    // The plain year selector "Ano": the years of the books, no "all years".
    auto* year = view.findChild<QComboBox*>("business-year");
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(year->currentData().toInt(), home.session().year());
    // No entry carries the value 0, and the next check looks for the text of such an entry as
    // well.
    EXPECT_EQ(year->findData(0), -1);
    EXPECT_EQ(year->findText("Todos os anos"), -1);
    bool labelled = false;
    for (auto* label : view.findChildren<QLabel*>()) labelled = labelled || (label->buddy() == year && ::test::drawnText(label->text()) == "Ano");
    EXPECT_TRUE(labelled);

    // An empty name keeps the form open with its message.
    QTest::mouseClick(view.findChild<QPushButton*>("save-and-fill-fiscal"), Qt::LeftButton);
    EXPECT_EQ(view.findChild<QLabel*>("business-name-error")->text(), "Informe um nome.");
    // The refusal is complete when the click returns: no save is running that could still end
    // later.
    EXPECT_FALSE(home.busy());
    EXPECT_EQ(saved.count(), 0);

    // The sides differ, so the size check at the end would notice a logo that was turned or made
    // square.
    chooseLogo(root, home, view, picture(root.path() / "logo.png", 40, 20));
    ASSERT_TRUE(view.editedLogo());
    // Typed with spaces at both ends; the ledger must hold the name without them.
    QTest::keyClicks(view.findChild<QLineEdit*>("business-name"), "  Oficina Sol ");
    QTest::mouseClick(view.findChild<QPushButton*>("save-and-fill-fiscal"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, 10000));
    EXPECT_EQ(home.lastNotice(), "Perfil salvo neste aparelho.");
    EXPECT_TRUE(saved[0][0].toBool()); // the first save
    EXPECT_EQ(fiscal.count(), 1);

    const auto stored = app::Ledger(root.folder()).readBusiness();
    ASSERT_TRUE(stored && stored->logo);
    EXPECT_EQ(stored->name, "Oficina Sol");
    QImage logo;
    // Naming the format rules out other decoders, so the load succeeds only if the stored bytes
    // are PNG.
    ASSERT_TRUE(logo.loadFromData(stored->logo->data(), static_cast<int>(stored->logo->size()), "PNG"));
    EXPECT_EQ(logo.size(), QSize(40, 20));
}

TEST(BusinessProfileView, RefusedPicturesKeepTheLogoChosenBefore) {
    qtApp();
    app::AppLanguage::select("pt");
    BusinessProfileDataRoot root;
    app::AccountingHome home;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.loading(); }, 10000));
    app::AppLanguage::select("pt"); // the opening follows the system's language
    app::BusinessProfileView view(home.context(), nullptr, root.chooser());
    view.show();
    chooseLogo(root, home, view, picture(root.path() / "first.png", 8, 8));
    ASSERT_TRUE(view.editedLogo());
    // A copy of the bytes, since the view's own logo may change with the choices that follow.
    const core::Bytes first = *view.editedLogo();

    struct Case {
        const char* name;
        QString path;
        QString notice;
    };
    // The first two pictures pass the side limit by one pixel on a single side. The third file is
    // no picture either, yet the notice is about its size, so the size is judged before decoding.
    // The fourth sits exactly on the limit, passes that check and fails at decoding instead.
    const std::vector<Case> cases{
        // A few kilobytes on disk, an enormous bitmap once decoded.
        {"wide", picture(root.path() / "wide.png", app::kMaxLogoSide + 1, 2),
         "Escolha uma imagem de até 4096 × 4096 pixels."},
        {"tall", picture(root.path() / "tall.png", 2, app::kMaxLogoSide + 1),
         "Escolha uma imagem de até 4096 × 4096 pixels."},
        {"over 4 MiB", fileOfSize(root.path() / "big.png", app::kMaxLogoFileBytes + 1),
         "Escolha uma imagem de até 4 MB."},
        {"exactly 4 MiB, not an image", fileOfSize(root.path() / "limit.png", app::kMaxLogoFileBytes),
         "Não foi possível abrir esta imagem."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooseLogo(root, home, view, c.path);
        EXPECT_EQ(home.lastNotice(), c.notice);
        ASSERT_TRUE(view.editedLogo());
        EXPECT_EQ(*view.editedLogo(), first);
    }
    // The largest accepted side still decodes.
    chooseLogo(root, home, view, picture(root.path() / "edge.png", app::kMaxLogoSide, 1));
    ASSERT_TRUE(view.editedLogo());
    EXPECT_NE(*view.editedLogo(), first);
}

// Return in the name saves the first profile, as in a dialog.
TEST(BusinessProfileView, ReturnInTheNameSavesTheProfile) {
    qtApp();
    BusinessProfileDataRoot root;
    app::AccountingHome home;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.loading(); }, 10000));
    app::AppLanguage::select("pt");
    app::BusinessProfileView view(home.context(), nullptr, root.chooser());
    view.resize(600, 500);
    view.show();
    QSignalSpy saved(&view, &app::BusinessProfileView::saved);
    auto* name = view.findChild<QLineEdit*>("business-name");
    // No logo is chosen here, so the name alone has to be enough for a save.
    QTest::keyClicks(name, "Oficina Sol");
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, 10000)) << "Return did not save";
    const auto stored = app::Ledger(root.folder()).readBusiness();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->name, "Oficina Sol");
}
