// Two devices of one user on a real X server with a window manager
// (tools/x_session.sh): the first keeps a small book and a 2026 declaration
// draft under the extra password; the second, a process of its own over its
// own data folder and device key, is linked to it by the PIN the first one
// shows, both users compare the confirmation code and confirm, and the
// second then shows the entries and opens the draft with the password. The
// devices meet through the project's relay on 127.0.0.1 as the program does.
// Each step checks what the screens show and leaves a picture under the
// build folder (journey/pairing-NN-name.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "host/engine_window.h"
#include "journey_driver.h"
#include "pairing_journey_devices.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;
using pairing::Handover;

// Both devices carry the same business name: devices pair only within one
// set of books.
const QString kBusiness = QString::fromUtf8("Oficina Kato");
const QString kDeclarant = QString::fromUtf8("カトウ ハルト");
const QString kPassword = QStringLiteral("lua-cheia-2026");
const char* const kSecondDeviceVariable = "PAIRING_JOURNEY_SECOND_DEVICE";

struct BookEntry {
    bool income;
    const char* description;
    const char* category; // as the classification list shows it
    const char* amount;   // as typed
    QDate day;
    const char* shown;    // the amount as the history writes it
};

// Income 82,500 (18,500 + 64,000), expenses 7,200.
const BookEntry kBook[] = {
    {true, "Troca de óleo e filtro", "Vendas", "18500", {2026, 3, 4}, "¥ 18.500"},
    {false, "Combustível da caminhonete", "Viagens", "7200", {2026, 3, 9}, "−¥ 7.200"},
    {true, "Revisão completa - Corolla", "Vendas", "64000", {2026, 4, 2}, "¥ 64.000"},
};

// The social insurance paid in the year, typed into the draft on the first
// device; the second shows it only if the draft came across.
const char* const kSocialPaid = "120000";
const char* const kSocialShown = "120.000";

// The program's window as its host opens it, placed at x so that the two
// devices' windows overlap as little as the screen allows.
std::unique_ptr<host::EngineWindow> openProgram(int x) {
    auto project = engine::EngineProject::fromDataFolder(TOLVEK_PROGRAM_DATA);
    auto window = std::make_unique<host::EngineWindow>(project);
    EXPECT_TRUE(window->open("Tolvek", host::desktopSize));
    EXPECT_TRUE(waitFor([&] { return window->isVisible(); }));
    window->move(x, 0);
    // The second window is given the keyboard by the manager as it maps.
    (void)QTest::qWaitForWindowActive(window.get(), 20000);
    return window;
}

// The first start: the profile asks for the business's name.
void startTheBooks() {
    type(await<QLineEdit>("business-name"), kBusiness);
    click(await<QPushButton>("save-business-only"));
    EXPECT_TRUE(waitFor([] {
        auto* title = shown<QLabel>("home-title-name");
        return title && title->toolTip() == kBusiness && shown<QWidget>("entry-form");
    })) << "the home does not show the business after the first start";
}

void enter(const BookEntry& entry) {
    SCOPED_TRACE(entry.description);
    click(await<QPushButton>(entry.income ? "entry-type-income" : "entry-type-expense"));
    type(await<QLineEdit>("entry-description"), QString::fromUtf8(entry.description));
    ASSERT_TRUE(choose(await<QComboBox>("entry-category"), QString::fromUtf8(entry.category)));
    type(await<QLineEdit>("entry-amount"), entry.amount);
    journey::pickDay(await<QPushButton>("entry-date"), entry.day);
    click(await<QPushButton>("entry-save"));
    EXPECT_TRUE(waitFor([] {
        auto* field = shown<QLineEdit>("entry-description");
        return field && field->isEnabled() && field->text().isEmpty();
    })) << "the form was not cleared after saving";
}

void fromMenu(const QString& item) {
    ASSERT_TRUE(chooseFromMenu(await<QToolButton>("home-menu"), item));
}

// The history's rows once they hold every entry of the book, each with its
// amount to the yen.
QStringList awaitBookInHistory() {
    click(await<QToolButton>("home-section-1"));
    QStringList rows;
    const bool whole = waitFor([&] {
        rows = pairing::historyRows();
        for (const BookEntry& entry : kBook) {
            const QString description = QString::fromUtf8(entry.description);
            const bool listed = std::any_of(rows.begin(), rows.end(), [&](const QString& row) {
                return row == description + " · " + QString::fromUtf8(entry.shown);
            });
            if (!listed) return false;
        }
        return rows.size() == int(std::size(kBook));
    });
    EXPECT_TRUE(whole) << "the history shows:\n" << rows.join('\n').toStdString();
    rows.sort();
    return rows;
}

// Unfolds the page's further deductions and, in them, the social insurance
// (the page folds them again when it builds itself anew); true once the
// social insurance's rows show.
bool unfoldSocialInsurance(QWidget& page) {
    for (const char* name : {"information-toggle", "deduction-social"}) {
        auto* header = shown<QToolButton>(name, &page);
        if (!header) return false;
        if (!header->isChecked()) click(header);
    }
    return shownNamed("add-social", &page) != nullptr;
}

// Whether the page lists the draft's social insurance row with its amount.
bool showsSocialRow(QWidget& page) {
    if (!unfoldSocialInsurance(page)) return false;
    auto* row = shownNamed("social-row-0", &page);
    return row && showsText(kSocialShown, row);
}

// The text of the declaration mirror of 2026 in this process's data folder
// once it is sealed under the extra password (what the sync carries), or
// nothing.
std::optional<std::string> sealedMirror() {
    const fs::path file = fs::path(std::getenv("LOCALAPPDATA")) / "RezivoZerazozu" / "declaracao-2026.json";
    if (!fs::exists(file)) return std::nullopt;
    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    if (text.str().find("fiscal_envelope") == std::string::npos) return std::nullopt;
    return text.str();
}

// Whether a mirror shows anything of the draft in plain.
void expectNothingPlain(const std::string& mirror) {
    EXPECT_EQ(mirror.find(kDeclarant.toStdString()), std::string::npos) << "the mirror holds the draft in plain";
    EXPECT_EQ(mirror.find(kSocialPaid), std::string::npos) << "the mirror holds the draft in plain";
}

// The questionnaire's name, a social insurance row and the extra password,
// on the declaration page of 2026; hands over the page's figures as shown.
void prepareTheProtectedDraft(const Handover& handover) {
    click(await<QToolButton>("home-section-6"));
    auto* open = await<QPushButton>("workspace-declaration");
    ASSERT_NE(open, nullptr);
    inWindow([&] { click(open); }, [&](QWidget& page) {
        EXPECT_TRUE(waitFor([&] {
            auto* revenue = shown<QLabel>("metric-amount-0", &page);
            auto* expenses = shown<QLabel>("metric-amount-1", &page);
            return revenue && expenses && revenue->text() == QString::fromUtf8("¥ 82.500") &&
                   expenses->text() == QString::fromUtf8("¥ 7.200");
        })) << "the page does not sum the book: " << shownTexts(&page).join(" | ").toStdString();
        if (::testing::Test::HasFailure()) return;
        inWindow([&] { click(await<QPushButton>("declarant-edit", &page)); }, [&](QWidget& questionnaire) {
            type(await<QLineEdit>("profile-name", &questionnaire), kDeclarant);
            click(await<QPushButton>("questionnaire-save", &questionnaire));
        });
        EXPECT_TRUE(waitFor([&] {
            auto* name = shown<QLabel>("declarant-name", &page);
            return name && name->text() == kDeclarant;
        })) << "the declarant's name was not saved into the draft";

        ASSERT_TRUE(waitFor([&] { return unfoldSocialInsurance(page); }))
            << "no social insurance on the page: " << shownTexts(&page).join(" | ").toStdString();
        inWindow([&] { click(await<QPushButton>("add-social", &page)); }, [&](QWidget& row) {
            type(await<QLineEdit>("paid", &row), kSocialPaid);
            type(await<QLineEdit>("issuer", &row), QString::fromUtf8("Prefeitura de Iwata"));
            EXPECT_TRUE(choose(await<QComboBox>("kind", &row), QString::fromUtf8("Pensão nacional")));
            // The receipts checked: the row is kept only with that said.
            click(await<QCheckBox>("fiscal-row-confirm", &row));
            click(await<QPushButton>("fiscal-row-conclude", &row));
        });
        EXPECT_TRUE(waitFor([&] { return showsSocialRow(page); }))
            << "the social insurance is not on the page: " << shownTexts(&page).join(" | ").toStdString();

        // The extra password: chosen in the window that the protection
        // settings open once they have closed.
        std::shared_ptr<bool> chosen;
        inWindow([&] { click(await<QToolButton>("declaration-protection", &page)); }, [&](QWidget& settings) {
            chosen = whenWindow([](QWidget& password) {
                type(await<QLineEdit>("fiscal-password", &password), kPassword);
                type(await<QLineEdit>("fiscal-password-repeat", &password), kPassword);
                click(await<QPushButton>("fiscal-password-continue", &password));
            });
            click(await<QPushButton>("fiscal-protection-password", &settings));
        });
        ASSERT_TRUE(chosen);
        EXPECT_TRUE(waitFor([&] { return *chosen && shown<QToolButton>("declaration-lock", &page); }))
            << "the extra password is not on";
        EXPECT_TRUE(waitFor([&] { return showsSocialRow(page); }));
        std::optional<std::string> mirror;
        EXPECT_TRUE(waitFor([&] { return (mirror = sealedMirror()).has_value(); }))
            << "the draft's mirror was not sealed under the password";
        if (mirror) expectNothingPlain(*mirror);
        snap("pairing-02-a-draft-under-password");
        handover.put("figures", pairing::declarationFigures(page).join('\n'));
        click(await<QToolButton>("declaration-back", &page));
    });
}

// The six digits of "PIN: 123456".
QString pinDigits(const QString& shown) {
    const QRegularExpressionMatch match = QRegularExpression("^PIN: ([0-9]{6})$").match(shown);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The confirmation code a pairing page shows; empty when it shows none.
QString comparisonOn(const QWidget& page) {
    auto* code = shown<QLabel>("pairing-comparison", &page);
    if (!code) return {};
    const QRegularExpressionMatch match = QRegularExpression("([0-9]{6})$").match(code->text());
    return match.hasMatch() ? match.captured(1) : QString();
}

// Compares this page's confirmation code with the other device's, as the
// two users read them to each other, then confirms.
void compareAndConfirm(QWidget& page, const Handover& handover, const std::string& mine, const std::string& theirs) {
    QString code;
    EXPECT_TRUE(waitFor([&] { return !(code = comparisonOn(page)).isEmpty(); }))
        << "no confirmation code; the page says: " << shownTexts(&page).join(" | ").toStdString();
    // The other device's profile, the same business name.
    awaitText(QString::fromUtf8("Perfil: ") + kBusiness, &page);
    handover.put(mine, code);
    const std::optional<QString> other = handover.await(theirs);
    ASSERT_TRUE(other) << "the other device never showed a code";
    EXPECT_EQ(code.toStdString(), other->toStdString()) << "the two devices show different codes";
    pairing::snapWindow(page, QString::fromStdString("pairing-04-" + mine));
    click(await<QPushButton>("pairing-approve", &page));
}

fs::path walkBase() { return fs::temp_directory_path() / ("pairing-journey-" + std::to_string(::getpid())); }

// The second device: a process of this same test program, with its own
// data folder and device key, started once the first shows its PIN.
class SecondDevice {
public:
    SecondDevice(const fs::path& base, const Handover& handover, const QString& endpoint) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LOCALAPPDATA", QString::fromStdString((base / "second").string()));
        environment.insert("XDG_STATE_HOME", QString::fromStdString((base / "second-state").string()));
        environment.insert("TOLVEK_SYNC_ENDPOINT", endpoint);
        environment.insert(kSecondDeviceVariable, QString::fromStdString(handover.folder().string()));
        fs::create_directories(base / "second");
        fs::create_directories(base / "second-state");
        process_.setProcessEnvironment(environment);
        // Its test report goes where this one's goes.
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QCoreApplication::applicationFilePath(), {});
        EXPECT_TRUE(process_.waitForStarted(20000)) << "the second device did not start";
    }
    ~SecondDevice() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(10000);
    }

    // Waits for it to end, keeping this device's own work going meanwhile.
    bool finished() {
        return waitFor([&] { return process_.state() == QProcess::NotRunning; }, 2 * kLongWait);
    }
    int exitCode() const { return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1; }

private:
    QProcess process_;
};

class PairingJourney : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run through tools/x_session.sh";
        fs::remove_all(base_);
        fs::create_directories(base_ / "first");
        fs::create_directories(base_ / "first-state");
        setenv("LOCALAPPDATA", (base_ / "first").c_str(), 1);
        setenv("XDG_STATE_HOME", (base_ / "first-state").c_str(), 1);
    }
    void TearDown() override {
        pairing::closeLeftWindows();
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }

    fs::path base_ = walkBase();
};

TEST_F(PairingJourney, SecondDeviceLinkedByPinShowsTheBooksAndOpensTheDraftWithThePassword) {
    pairing::RelayProcess relay(TOLVEK_RELAY);
    ASSERT_FALSE(relay.endpoint().isEmpty()) << "the relay did not start";
    setenv("TOLVEK_SYNC_ENDPOINT", relay.endpoint().toUtf8().constData(), 1);
    const Handover handover(base_ / "handover");

    auto window = openProgram(0);
    startTheBooks();
    for (const BookEntry& entry : kBook) {
        enter(entry);
        if (HasFatalFailure()) return;
    }
    handover.put("history", awaitBookInHistory().join('\n'));
    snap("pairing-01-a-book");
    prepareTheProtectedDraft(handover);
    if (HasFatalFailure()) return;

    std::unique_ptr<SecondDevice> second;
    inWindow([&] { fromMenu(QString::fromUtf8("Vincular aparelhos")); }, [&](QWidget& page) {
        EXPECT_EQ(page.windowTitle(), QString::fromUtf8("Vincular aparelhos"));
        click(await<QPushButton>("pairing-invite", &page));
        QString pin;
        EXPECT_TRUE(waitFor([&] {
            auto* shownPin = shown<QLabel>("pairing-pin", &page);
            return shownPin && !(pin = pinDigits(shownPin->text())).isEmpty();
        })) << "no PIN shown; the page says: " << shownTexts(&page).join(" | ").toStdString();
        ASSERT_FALSE(pin.isEmpty());
        EXPECT_NE(shown<QLabel>("pairing-qr", &page), nullptr) << "no QR code beside the PIN";
        snap("pairing-03-a-shows-pin");
        handover.put("pin", pin);
        second = std::make_unique<SecondDevice>(base_, handover, relay.endpoint());
        compareAndConfirm(page, handover, "a-code", "b-code");
    });
    awaitText(QString::fromUtf8("Aparelho vinculado."));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->finished()) << "the second device did not finish its walk";
    EXPECT_EQ(second->exitCode(), 0) << "the second device's walk failed (its report is above)";
}

// The second device's walk, run in its own process.
void walkTheSecondDevice(const Handover& handover) {
    auto window = openProgram(480);
    startTheBooks();
    if (::testing::Test::HasFatalFailure()) return;
    const std::optional<QString> pin = handover.await("pin");
    ASSERT_TRUE(pin);

    inWindow([&] { fromMenu(QString::fromUtf8("Vincular aparelhos")); }, [&](QWidget& page) {
        auto* field = await<QLineEdit>("pairing-pin-field", &page);
        type(field, *pin);
        // The page builds itself anew on the engine's changes: the field
        // shown now takes the Enter.
        auto* typed = await<QLineEdit>("pairing-pin-field", &page);
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->text(), *pin);
        QTest::keyClick(typed, Qt::Key_Return);
        compareAndConfirm(page, handover, "b-code", "a-code");
    });
    awaitText(QString::fromUtf8("Aparelho vinculado."));
    snap("pairing-05-linked");

    // The entries, to the yen, as the first device listed them.
    const std::optional<QString> history = handover.await("history");
    ASSERT_TRUE(history);
    EXPECT_EQ(awaitBookInHistory().join('\n').toStdString(), history->toStdString());
    snap("pairing-06-b-history");

    // The mirror of the draft arrives sealed under the password: nothing of
    // the draft is readable in the second device's folder.
    std::optional<std::string> mirror;
    ASSERT_TRUE(waitFor([&] { return (mirror = sealedMirror()).has_value(); }))
        << "the sealed declaration mirror never arrived";
    expectNothingPlain(*mirror);

    const std::optional<QString> figures = handover.await("figures");
    ASSERT_TRUE(figures);
    click(await<QToolButton>("home-section-6"));
    auto* open = await<QPushButton>("workspace-declaration");
    ASSERT_NE(open, nullptr);
    // The page asks for the password as it opens the draft, in a window of
    // its own over the page.
    const auto asked = pairing::whenModalShows("fiscal-password", [](QWidget& question) {
        snap("pairing-07-b-asks-for-the-password");
        type(await<QLineEdit>("fiscal-password", &question), kPassword);
        click(await<QPushButton>("fiscal-password-continue", &question));
    });
    const auto looked = pairing::whenModalShows("declaration-page", [&](QWidget& page) {
        EXPECT_TRUE(waitFor([&] {
            auto* name = shown<QLabel>("declarant-name", &page);
            return *asked && name && name->text() == kDeclarant;
        })) << "the draft did not open: " << shownTexts(&page).join(" | ").toStdString();
        EXPECT_TRUE(waitFor([&] { return showsSocialRow(page); })) << "the draft's social insurance is not on the page";
        // The figures the first device showed for the same books and draft.
        QString shownFigures;
        EXPECT_TRUE(waitFor([&] {
            shownFigures = pairing::declarationFigures(page).join('\n');
            return shownFigures == *figures;
        })) << "the page shows\n" << shownFigures.toStdString() << "\nthe first device showed\n" << figures->toStdString();
        if (auto* list = shown<QScrollArea>("declaration-list", &page)) {
            if (QWidget* row = shownNamed("social-row-0", &page)) list->ensureWidgetVisible(row);
        }
        snap("pairing-08-b-draft-opened");
        click(await<QToolButton>("declaration-back", &page));
    });
    click(open);
    EXPECT_TRUE(waitFor([&] { return *looked && !QApplication::activeModalWidget(); }))
        << "the declaration page never showed or never closed";
    EXPECT_TRUE(*asked) << "the page opened the draft without asking for the password";
    pairing::closeLeftWindows();
}

class SecondDeviceWalk : public ::testing::Test {
public:
    explicit SecondDeviceWalk(fs::path folder) : handover_(std::move(folder)) {}
    void TestBody() override { walkTheSecondDevice(handover_); }

private:
    Handover handover_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* folder = std::getenv(kSecondDeviceVariable)) {
        // The second device's process runs only its own walk.
        const fs::path handover(folder);
        ::testing::RegisterTest("SecondDevice", "JoinsByPinAndOpensTheDraft", nullptr, nullptr, __FILE__, __LINE__,
                                [handover]() -> SecondDeviceWalk* { return new SecondDeviceWalk(handover); });
        GTEST_FLAG_SET(filter, "SecondDevice.*");
    }
    return RUN_ALL_TESTS();
}
