/*
 * Runs the about view against a real HTTP server on this machine. The fixture starts the server
 * and puts its address in TOLVEK_SITE_ROOT, from where the view takes both the manifest and the
 * install page. A test first sets the server's answer or silence, then clicks the check button and
 * reads the state, texts and buttons after checkFinished. Where the time limit itself is tested,
 * ManualTimers replaces the real clock, while the network still runs in real time.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/i18n/app_language.h"
#include "app/shell/ui/about_tolvek.h"
#include "support/manual_timers.h"
#include "support/qt_app.h"

namespace app {
namespace {

// A manifest server on 127.0.0.1 that answers every request with one fixed
// answer, or never answers while silent.
class ManifestServer {
public:
    ManifestServer() {
        // Port 0 lets the system pick a free port, which root() reads back, so root() is valid
        // only after this call.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // A request may arrive in pieces, so they are gathered until the blank line that
                // ends the headers. The bytes are kept even while silent, which lets a test see
                // that the request has gone out.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n") || silent_) return;
                    socket->write(answer_);
                    // Closes only after the written bytes have been sent, so the answer is not cut
                    // off.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString root() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    // Call this before each check that needs an answer. Old request bytes left in place would
    // already hold a blank line, and the next request would be answered at its first piece.
    void answer(int status, const QByteArray& body) {
        silent_ = false;
        request_.clear();
        answer_ = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    void stayQuiet() {
        request_.clear();
        silent_ = true;
    }
    QByteArray request() const { return request_; }

private:
    QTcpServer server_;
    QByteArray answer_;
    QByteArray request_;
    bool silent_ = false;
};

class AboutDialogTest : public ::testing::Test {
protected:
    // The order matters: the application must exist before the sockets, and the server must listen
    // before its address, with the chosen port, goes into the environment.
    void SetUp() override {
        qtApp();
        AppLanguage::loadTables(std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets");
        AppLanguage::select("pt");
        ASSERT_TRUE(server_ = std::make_unique<ManifestServer>());
        setenv("TOLVEK_SITE_ROOT", server_->root().toUtf8().constData(), 1);
    }
    void TearDown() override {
        unsetenv("TOLVEK_SITE_ROOT");
        AppLanguage::select("pt");
        // Other screens' tests expect the Portuguese texts of empty tables.
        AppLanguage::loadTables(std::filesystem::temp_directory_path() / "no-translation-tables");
    }

    // A short limit, and the install page noted instead of opened.
    AboutServices services() {
        AboutServices services;
        // Real milliseconds, unless a test passes ManualTimers. It is far below the 5000 that
        // runCheck waits, so an answer that fails to come shows up as offline and not as a failed
        // wait.
        services.checkLimit = std::chrono::milliseconds(400);
        services.openUrl = [this](const QUrl& url) {
            opened_.push_back(url.toString());
            return true;
        };
        return services;
    }

    // Gives null for an unknown name, and the callers use the result unchecked, so these names
    // must match the object names set in the view.
    static QPushButton* button(QWidget& view, const char* name) {
        return view.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static QString status(QWidget& view) { return view.findChild<QLabel*>(QStringLiteral("about-status"))->text(); }

    // Clicks "Verificar atualização" and waits for the outcome.
    static void runCheck(AboutView& view) {
        // The spy must exist before the click, or an early signal would be missed.
        QSignalSpy finished(&view, &AboutView::checkFinished);
        QTest::mouseClick(button(view, "about-check"), Qt::LeftButton);
        EXPECT_FALSE(button(view, "about-check")->isEnabled()) << "no second check while one runs";
        EXPECT_TRUE(view.findChild<QProgressBar*>(QStringLiteral("about-progress"))->isVisibleTo(&view));
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_TRUE(button(view, "about-check")->isEnabled());
        EXPECT_FALSE(view.findChild<QProgressBar*>(QStringLiteral("about-progress"))->isVisibleTo(&view));
    }

    std::unique_ptr<ManifestServer> server_;
    std::vector<QString> opened_;
};

TEST_F(AboutDialogTest, ChecksTheManifestOverHttpAndReportsEachOutcome) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        const char* installedBuild;
        UpdateCheck expected;
    };
    // Each failing case that carries a build has 99 against an installed 1, so it would read as
    // available if the status or the encoding were ignored. Without a build field the number comes
    // from the file name: build22 is 22, above 21. In the last case the byte C3 opens a two-byte
    // character that the quote after it cannot complete.
    const std::vector<Case> cases{
        {"newer build", 200, R"({"version":"0.4.0","build":21})", "20", UpdateCheck::available},
        {"same build", 200, R"({"version":"0.4.0","build":21})", "21", UpdateCheck::current},
        {"older build", 200, R"({"version":"0.4.0","build":21})", "22", UpdateCheck::current},
        {"build from the windows file", 200, R"({"version":"0.4.0","windows":{"url":"https://x/t-build22.msix"}})",
         "21", UpdateCheck::available},
        {"no build anywhere", 200, R"({"version":"0.4.0","windows":{"url":"https://x/t.msix"}})", "1",
         UpdateCheck::offline},
        {"not found", 404, R"({"version":"0.4.0","build":99})", "1", UpdateCheck::offline},
        {"not JSON", 200, "<html></html>", "1", UpdateCheck::offline},
        {"an array", 200, R"([1,2])", "1", UpdateCheck::offline},
        {"not UTF-8", 200, "{\"version\":\"\xc3\",\"build\":99}", "1", UpdateCheck::offline},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->answer(c.status, c.body);
        AboutView view(PackageInfo{"0.3.0", c.installedBuild}, nullptr, services());
        view.show();
        // Showing the view starts no check; only the click does.
        EXPECT_EQ(view.state(), UpdateCheck::idle);
        EXPECT_TRUE(status(view).isEmpty());
        runCheck(view);
        // The space after the name is part of the check: the path must end there, with no query
        // behind it.
        EXPECT_TRUE(server_->request().startsWith("GET /vehicle-downloads.json "));
        EXPECT_EQ(view.state(), c.expected);
        EXPECT_EQ(button(view, "about-download")->isVisibleTo(&view), c.expected == UpdateCheck::available);
        const char* text = c.expected == UpdateCheck::available ? "Nova versão disponível"
                           : c.expected == UpdateCheck::current ? "Você já está usando a versão mais recente."
                                                                : "Não foi possível verificar agora.";
        // Only the beginning is compared, because the text for a new version goes on with its
        // number and build.
        EXPECT_TRUE(status(view).startsWith(QString::fromUtf8(text))) << status(view).toStdString();
    }
}

TEST_F(AboutDialogTest, ASlowAnswerBeyondTheLimitIsOfflineAndANewCheckCanFollow) {
    using std::chrono::milliseconds;
    server_->stayQuiet();
    // Declared before the view so that it outlives it.
    ManualTimers timers;
    AboutView view(PackageInfo{"0.3.0", "23"}, nullptr, services(), timers);
    view.show();
    QSignalSpy finished(&view, &AboutView::checkFinished);
    QTest::mouseClick(button(view, "about-check"), Qt::LeftButton);
    // The clock stands still until the request has arrived, so the limit is sure to pass while an
    // answer is awaited and not before anything was sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server_->request().isEmpty(); }, 5000)) << "the request is out";
    timers.advance(milliseconds(399));
    drainEvents();
    EXPECT_EQ(finished.count(), 0) << "the check waits until its limit";
    EXPECT_EQ(view.state(), UpdateCheck::busy);
    // 399 + 1 reaches the limit of 400 exactly.
    timers.advance(milliseconds(1));
    // The signal may already have come during advance(), and wait() sees only signals that arrive
    // after it starts, so the count is looked at first.
    ASSERT_TRUE(finished.count() == 1 || finished.wait(5000));
    EXPECT_EQ(view.state(), UpdateCheck::offline);
    EXPECT_TRUE(button(view, "about-check")->isEnabled());
    EXPECT_EQ(timers.running(), 0);

    server_->answer(200, R"({"version":"0.4.0","build":30})");
    // The same view is used again, and its clock no longer moves, so the limit cannot end this
    // second check.
    runCheck(view);
    EXPECT_EQ(view.state(), UpdateCheck::available);
    EXPECT_EQ(status(view), QString::fromUtf8("Nova versão disponível: 0.4.0 (build 30)."));
}

TEST_F(AboutDialogTest, DownloadOpensTheInstallPageOfTheSelectedLanguage) {
    AppLanguage::select("ja");
    server_->answer(200, R"({"version":"0.4.0","build":99})");
    AboutView view(std::nullopt, nullptr, services());
    view.show();
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("about-version"))->text().right(1), QStringLiteral("—"));
    runCheck(view);
    ASSERT_EQ(view.state(), UpdateCheck::available) << "without package information the installed build is 0";
    QTest::mouseClick(button(view, "about-download"), Qt::LeftButton);
    ASSERT_EQ(opened_.size(), 1u);
    // The language code is part of the path, and the root is the one set in the environment.
    EXPECT_EQ(opened_[0], server_->root() + "/ja/veiculos/instalar/");
    EXPECT_TRUE(view.isVisible()) << "the dialog stays open";
    EXPECT_NE(button(view, "about-check")->text(), QString::fromUtf8("Verificar atualização")) << "translated";
}

TEST_F(AboutDialogTest, ClosingDuringACheckDropsTheResult) {
    server_->stayQuiet();
    ManualTimers timers;
    // Made with new so that the test can delete it in the middle of a check.
    auto* view = new AboutView(PackageInfo{"0.3.0", "23"}, nullptr, services(), timers);
    view->show();
    QTest::mouseClick(button(*view, "about-check"), Qt::LeftButton);
    ASSERT_EQ(timers.running(), 1) << "the check runs against its limit";
    delete view;
    EXPECT_EQ(timers.running(), 0) << "the limit goes with the check";
    // Past the limit: nothing may report to the deleted view.
    timers.advance(std::chrono::milliseconds(1000));
    // Delivers what is still queued, so a late report to the deleted view would happen here,
    // inside the test.
    drainEvents();
    EXPECT_EQ(timers.running(), 0);
}

TEST_F(AboutDialogTest, DialogShowsTheProductAndClosesWithFechar) {
    bool seen = false;
    // showAboutTolvek() returns only once the dialog is closed, so the checks are queued
    // beforehand and run from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (!dialog || !dialog->isVisible()) continue;
            seen = true;
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Sobre o Tolvek"));
            auto* view = dialog->findChild<AboutView*>();
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("about-version"))->text(),
                      QString::fromUtf8("Versão: %1 (build %2)")
                          .arg(QString::fromStdString(packageInfo().version),
                               QString::fromStdString(packageInfo().buildNumber)));
            // This click lets showAboutTolvek() return; without it the test would hang.
            QTest::mouseClick(button(*view, "about-close"), Qt::LeftButton);
        }
    });
    showAboutTolvek(nullptr, services());
    // Without this the test would pass even if no dialog had appeared and nothing had been
    // compared.
    EXPECT_TRUE(seen);
}

} // namespace
} // namespace app
