// The real program on big books, driven as a user drives it: for each size
// it writes realistic books (tour_books), times the start up to the home
// painted with the books (the program's own start-up probe) against
// `ledger -f J bal` on the same transactions, then opens the program's
// window in a process of its own (the host and the application library, as
// the desktop journey does), opens every item of the main menu, the dialogs
// of the screens that have them, and the vehicle operations, each step with
// a heartbeat on the UI thread. Reported per size: each step's longest
// UI-thread stall (wall and CPU), each vehicle operation as the user waits
// for it (save pressed, dialog closed, card updated), memory after the tour
// against the home's, and the ratios.
//
// Usage (on an X server: tools/x_session.sh; or QT_QPA_PLATFORM=offscreen):
//   program_tour [--sizes 20000,100000] [--runs 3] [--work /tmp/tolvek-tour]
// TOLVEK_TOUR_ONLY=vehicles runs the vehicle steps alone.
// Exit status 1 when a step did not find what it looks for.
#include <algorithm>
#include <chrono>
#include <clocale>
#include <locale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "bench/support/heartbeat.h"
#include "bench/support/ledger_journal.h"
#include "host/engine_window.h"
#include "desktop/journey_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::char_traits<char>::length(field));
    return 0;
}

// ---------------------------------------------------------------- the tour

struct TourArguments {
    int size = 0;
    fs::path home;
    fs::path report;
};
TourArguments tourArguments;

// What the tour measured, one line per figure: "KIND\tNAME\tVALUE[\tVALUE]".
std::ofstream& report() {
    static std::ofstream out = [] {
        std::ofstream file(tourArguments.report, std::ios::binary);
        file.imbue(std::locale::classic());
        return file;
    }();
    return out;
}

// Turns the event loop until it has run quiet (no turn over 40 ms) for
// quietMs, or until limitMs: what a screen does after it shows (its worker's
// result applied, a second paint) is part of its opening.
void settle(int quietMs = 1500, int limitMs = 60000) {
    QElapsedTimer total, quiet;
    total.start();
    quiet.start();
    while (quiet.elapsed() < quietMs && total.elapsed() < limitMs) {
        QElapsedTimer turn;
        turn.start();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (turn.elapsed() > 40) quiet.restart();
        QTest::qWait(5);
    }
}

// One step: its longest stall from the moment it begins to the moment it
// has settled.
class Step {
public:
    explicit Step(std::string name) : name_(std::move(name)), heartbeat_(std::make_unique<bench::Heartbeat>()) {}
    void done() {
        if (!heartbeat_) return;
        report() << "stall\t" << name_ << '\t' << heartbeat_->longestMs() << '\t' << heartbeat_->longestCpuMs() << '\n';
        heartbeat_.reset();
        // What the step left resident: a screen that keeps its data after it
        // closes shows here.
        report() << "resident\t" << name_ << '\t' << statusKb("VmRSS:") / 1024.0 << '\n';
    }
    ~Step() { done(); }

private:
    std::string name_;
    std::unique_ptr<bench::Heartbeat> heartbeat_;
};

// The modal windows shown now.
QSet<QWidget*> shownModals() {
    QSet<QWidget*> open;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isModal()) open.insert(window);
    return open;
}

// Runs act on the next modal window to open, from inside its own event loop;
// cancelled when no window opened.
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(QWidget&)> act) : act_(std::move(act)), before_(shownModals()) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* window = QApplication::activeModalWidget();
            if (!window || !window->isVisible() || before_.contains(window)) return;
            timer_.stop();
            opened_ = window;
            act_(*window);
        });
        timer_.start();
    }

private:
    std::function<void(QWidget&)> act_;
    QSet<QWidget*> before_;
    QTimer timer_;
    QPointer<QWidget> opened_;
};

// A dialog closed as a user leaves it without saving: Escape, and the
// question about typed data answered "discard" when it comes.
void leave(QWidget& dialog) {
    QPointer<QWidget> open(&dialog);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    if (!waitFor([&] { return !open || !open->isVisible(); }, 3000) && open) {
        if (auto* asked = qobject_cast<QDialog*>(open.data())) asked->reject();
        else open->close();
    }
}

// Opens a dialog with trigger; the opening's stall, then the closing's.
// False when no window opened within openMs.
bool dialogStep(const std::string& name, const std::function<void()>& trigger, int openMs = 60000) {
    auto opening = std::make_shared<Step>(name);
    bool shown = false;
    ModalWatch watch([&](QWidget& dialog) {
        shown = true;
        settle();
        opening->done();
        Step closing(name + " (fechar)");
        leave(dialog);
    });
    const QWidget* outer = QApplication::activeModalWidget();
    trigger();
    if (!waitFor([&] { return shown; }, openMs)) {
        report() << "nowindow\t" << name << '\n';
        return false;
    }
    waitFor([&] { return QApplication::activeModalWidget() == outer; }, 60000);
    settle(800);
    return true;
}

// Back to the home from a page, the closing measured.
void backHome(const std::string& name) {
    Step closing(name + " (voltar)");
    if (auto* back = shown<QToolButton>("home-back")) click(back);
    settle();
}

QMenu* openMenu() {
    click(await<QToolButton>("home-menu"));
    QMenu* menu = nullptr;
    waitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 10000);
    return menu;
}

// Items that leave the program (a browser, a file saved) or change the
// window itself are not screens of the program.
bool leavesTheProgram(const QString& text) {
    static const char* const outside[] = {"Manual ilustrado", "Salvar diagnóstico", "Prévia de celular",
                                          "Voltar ao tamanho de PC", "Sincronizar agora"};
    for (const char* item : outside)
        if (text.startsWith(QString::fromUtf8(item))) return true;
    return false;
}

// Every item of the main menu: a page opened and left, or a dialog opened
// and closed.
void everyMenuItem() {
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr) << describe(nullptr);
    QStringList items;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isEnabled() && !action->menu()) items << QString(action->text()).remove('&');
    menu->close();
    settle(300);
    for (const QString& item : items) {
        if (leavesTheProgram(item)) {
            report() << "skipped\t" << item.toStdString() << '\n';
            continue;
        }
        const std::string name = item.toStdString();
        auto opening = std::make_shared<Step>(name);
        bool dialog = false;
        ModalWatch watch([&](QWidget& window) {
            dialog = true;
            settle();
            opening->done();
            Step closing(name + " (fechar)");
            leave(window);
        });
        ASSERT_TRUE(chooseFromMenu(await<QToolButton>("home-menu"), item)) << name;
        if (dialog) {
            waitFor([] { return QApplication::activeModalWidget() == nullptr; }, 60000);
            settle(800);
            continue;
        }
        settle();
        opening->done();
        backHome(name);
    }
}

// The dialogs a screen opens with a button: each opened and left.
void screenDialogs() {
    const struct {
        const char* menu;
        const char* button;
        const char* name;
    } dialogs[] = {
        {"Bens e depreciação", "assets-add", "Bens: novo bem"},
        {"Backup e restauração", "backup-save", "Backup: criar backup"},
    };
    for (const auto& row : dialogs) {
        ASSERT_TRUE(chooseFromMenu(await<QToolButton>("home-menu"), QString::fromUtf8(row.menu)));
        auto* button = await<QPushButton>(row.button);
        ASSERT_NE(button, nullptr) << describe(nullptr);
        settle();
        dialogStep(row.name, [&] { click(button); });
        backHome(row.menu);
    }
}

// The buttons of the declaration page that open its dialogs: the
// declarant's questionnaire, the regime, the protection, the review, what
// is pending, the wages, and each section's and deduction's editor.
bool opensADialog(const QString& name) {
    static const char* const fixed[] = {"declarant-edit", "declaration-regime", "declaration-protection",
                                        "declaration-preview", "pending-action", "employee-wages"};
    for (const char* item : fixed)
        if (name == QLatin1String(item)) return true;
    return name.startsWith("section-") || name.startsWith("deduction-") || name.startsWith("detail-") ||
           name.startsWith("add-");
}

void declarationPage() {
    click(await<QToolButton>("home-section-6"));
    auto* open = await<QPushButton>("workspace-declaration");
    ASSERT_NE(open, nullptr) << describe(nullptr);
    settle();
    auto opening = std::make_shared<Step>("Declaração 2026 (abrir)");
    bool pageShown = false;
    ModalWatch watch([&](QWidget& page) {
        pageShown = true;
        const bool figures = waitFor([&] { return shown<QLabel>("metric-amount-0", &page) != nullptr; });
        EXPECT_TRUE(figures) << describe(&page);
        settle();
        opening->done();
        if (auto* more = shown<QToolButton>("information-toggle", &page)) {
            Step unfolding("Declaração: outras deduções e opções");
            click(more);
            settle();
        }
        QStringList names;
        // What a folded part shows once unfolded joins the list.
        const auto addShown = [&] {
            for (QAbstractButton* button : page.findChildren<QAbstractButton*>())
                if (button->isVisible() && button->isEnabled() && opensADialog(button->objectName()) &&
                    !names.contains(button->objectName()))
                    names << button->objectName();
        };
        addShown();
        for (qsizetype at = 0; at < names.size(); ++at) {
            const QString name = names[at];
            // A dialog's save rebuilds the page, its optional part folded.
            QAbstractButton* button = shown<QAbstractButton>(name, &page);
            auto* more = shown<QToolButton>("information-toggle", &page);
            if (!button && more && !more->isChecked()) {
                click(more);
                settle(500);
                button = shown<QAbstractButton>(name, &page);
            }
            if (!button) {
                report() << "gone\t" << name.toStdString() << '\n';
                continue;
            }
            const std::string label = "Declaração: " + name.toStdString() + " \"" + shownText(button).left(40).toStdString() + "\"";
            if (!dialogStep(label, [button] { click(button); }, 5000)) addShown();
        }
        Step closing("Declaração 2026 (fechar)");
        click(await<QToolButton>("declaration-back", &page));
        waitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 60000);
        settle();
    });
    click(open);
    EXPECT_TRUE(waitFor([&] { return pageShown && QApplication::activeModalWidget() == nullptr; }, 600000));
    settle();
}

// A vehicle operation as the user waits for it: from the click on save to
// the dialog closed and the card showing what was saved.
void timedOperation(const std::string& name, QPushButton* opener, const std::function<void(QWidget&)>& fill,
                    const std::function<bool()> cardUpdated) {
    Clock::time_point saved;
    const bool ran = inWindow([&] { click(opener); }, [&](QWidget& form) {
        settle(500);
        fill(form);
        auto* save = await<QPushButton>("vehicle-form-save", &form);
        // The measure starts at the press: what follows it is the program's.
        saved = Clock::now();
        QTest::mouseClick(save, Qt::LeftButton);
    });
    const double closedMs = msSince(saved);
    EXPECT_TRUE(ran) << name;
    const bool updated = waitFor(cardUpdated, 60000);
    const double updatedMs = msSince(saved);
    EXPECT_TRUE(updated) << name << ": the card never showed it";
    report() << "operation\t" << name << '\t' << closedMs << '\t' << updatedMs << '\n';
    settle();
}

void vehicleOperations() {
    {
        Step opening("Veículos: lista");
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(chooseFromMenu(await<QToolButton>("home-menu"), QString::fromUtf8("Veículos • estoque e fichas")));
        const bool listed = waitFor([] {
            auto* list = shown<QListView>("vehicles-list");
            return list && list->model()->rowCount() > 0;
        });
        report() << "shown\tVeículos: lista\t" << msSince(start) << '\n';
        EXPECT_TRUE(listed) << describe(nullptr);
        settle();
    }
    auto* add = await<QPushButton>("vehicles-add");
    ASSERT_NE(add, nullptr) << describe(nullptr);
    QWidget* vehicles = add->window();
    const auto cardShows = [vehicles](const char* text) {
        return [vehicles, text] { return showsText(QString::fromUtf8(text), vehicles); };
    };
    timedOperation("compra (novo veículo)", add, [](QWidget& form) {
        type(lineIn(form, "vehicle-field-name"), "Sedã da volta");
        type(lineIn(form, "vehicle-field-chassis"), "TOUR-000001");
        type(lineIn(form, "vehicle-field-year"), "2018");
        type(lineIn(form, "vehicle-field-price"), "1234000");
        type(lineIn(form, "vehicle-field-seller"), "Leilão da volta");
        pickDay(awaitButton("Data de compra / entrada no estoque", &form, true), {2026, 3, 10});
    }, cardShows("Aquisição / base do estoque: ¥ 1.234.000"));
    timedOperation("gasto", await<QPushButton>("vehicle-op-cost", vehicles), [](QWidget& form) {
        type(lineIn(form, "vehicle-field-description"), "Funilaria da volta");
        type(lineIn(form, "vehicle-field-amount"), "56000");
        pickDay(awaitButton("Data", &form, true), {2026, 3, 20});
    }, cardShows("Funilaria da volta"));
    timedOperation("venda com troca", await<QPushButton>("vehicle-op-sale", vehicles), [](QWidget& form) {
        type(lineIn(form, "vehicle-field-description"), "Venda da volta");
        type(lineIn(form, "vehicle-field-amount"), "2468000");
        type(lineIn(form, "vehicle-field-contact"), "Cliente da volta");
        pickDay(awaitButton("Data da venda / entrega", &form, true), {2026, 5, 15});
        click(await<QCheckBox>("vehicle-trade-in", &form));
        type(lineIn(form, "vehicle-field-tradeName"), "Troca da volta");
        type(lineIn(form, "vehicle-field-tradeValue"), "99000");
    }, cardShows("Vendas / serviços: ¥ 2.468.000"));
    {
        Step closing("Veículos: ficha (voltar)");
        click(await<QPushButton>("vehicle-back", vehicles));
        settle();
    }
    backHome("Veículos");
}

std::unique_ptr<host::EngineWindow> startProgram() {
    auto project = engine::EngineProject::fromDataFolder(TOLVEK_PROGRAM_DATA);
    auto window = std::make_unique<host::EngineWindow>(project);
    EXPECT_TRUE(window->open("Tolvek", host::desktopSize));
    EXPECT_TRUE(waitFor([&] { return window->isVisible(); }));
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 20000));
    return window;
}

TEST(ProgramTour, EveryScreenDialogAndVehicleOperation) {
    const fs::path home = tourArguments.home;
    setenv("LOCALAPPDATA", home.c_str(), 1);
    setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    std::unique_ptr<host::EngineWindow> window;
    {
        Step opening("Início (abrir)");
        window = startProgram();
        ASSERT_NE(await<QToolButton>("home-menu"), nullptr) << describe(nullptr);
        // The books are read on a worker while the event loop runs quiet: the
        // menu offers the books' screens only once the home shows them.
        ASSERT_TRUE(waitFor([] { return shown<QWidget>("home-body") != nullptr; }, 600000)) << describe(nullptr);
        settle(3000);
    }
    const long homeKb = statusKb("VmRSS:");
    // TOLVEK_TOUR_ONLY=vehicles: the vehicle steps alone, to profile them.
    const char* only = std::getenv("TOLVEK_TOUR_ONLY");
    if (!only || std::string(only) != "vehicles") {
        everyMenuItem();
        screenDialogs();
        declarationPage();
    } else {
        // The menu offers the vehicles once the books are open.
        QTest::qWait(20000);
    }
    vehicleOperations();
    settle(3000);
    report() << "memory\thome\t" << homeKb / 1024.0 << '\n'
             << "memory\tafter\t" << statusKb("VmRSS:") / 1024.0 << '\n'
             << "memory\tpeak\t" << statusKb("VmHWM:") / 1024.0 << '\n';
    report().flush();
    window->close();
}

// ---------------------------------------------------------------- the run

std::vector<double> split(const std::string& line, std::string* kind, std::string* name) {
    std::istringstream in(line);
    std::getline(in, *kind, '\t');
    std::getline(in, *name, '\t');
    std::vector<double> values;
    for (std::string value; std::getline(in, value, '\t');) {
        std::istringstream number(value);
        number.imbue(std::locale::classic());
        double parsed = 0;
        number >> parsed;
        values.push_back(parsed);
    }
    return values;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The real program from its start to the home painted with the books.
double startToHomeMs(const fs::path& home) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LOCALAPPDATA", QString::fromStdString(home.string()));
    environment.insert("XDG_STATE_HOME", QString::fromStdString((home / "state").string()));
    environment.insert("TOLVEK_STARTUP_PROBE", "quit");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const Clock::time_point start = Clock::now();
    program.start(QString::fromUtf8(TOLVEK_PROGRAM), {});
    double painted = -1;
    while (painted < 0 && program.waitForReadyRead(120000)) {
        while (program.canReadLine())
            if (program.readLine().startsWith("tolvek-startup painted")) painted = msSince(start);
    }
    if (!program.waitForFinished(30000)) program.kill();
    if (painted < 0) throw std::runtime_error("the program never painted its home");
    return painted;
}

int runSize(const std::string& self, int size, const fs::path& work, int runs) {
    const fs::path home = work / std::to_string(size);
    const fs::path journal = home / "books.ledger";
    if (!fs::exists(journal)) {
        std::printf("writing the books of %d entries...\n", size);
        std::fflush(stdout);
        QProcess books;
        books.setProcessChannelMode(QProcess::ForwardedChannels);
        books.start(QString::fromUtf8(TOUR_BOOKS), {QString::number(size), QString::fromStdString(home.string())});
        if (!books.waitForFinished(-1) || books.exitCode() != 0) {
            std::fprintf(stderr, "the books of %d entries were not written\n", size);
            return 1;
        }
    }
    std::vector<double> program, ledger;
    for (int i = 0; i < runs; ++i) {
        program.push_back(startToHomeMs(home));
        ledger.push_back(bench::ledgerBalMs(journal));
    }

    const fs::path reportFile = home / "tour-report.tsv";
    fs::remove(reportFile);
    QProcess tour;
    tour.setProcessChannelMode(QProcess::ForwardedChannels);
    tour.start(QString::fromStdString(self), {"--one", QString::number(size), QString::fromStdString(home.string()),
                                              QString::fromStdString(reportFile.string())});
    tour.waitForFinished(-1);
    const int tourFailed = tour.exitStatus() != QProcess::NormalExit || tour.exitCode() != 0;

    std::printf("\n== %d entries (500 vehicles, 200 assets, a 2026 draft)\n", size);
    const double programMs = median(program), ledgerMs = median(ledger);
    std::printf("start -> home painted %8.0f ms   ledger bal %8.0f ms   x_ledger %.2f\n", programMs, ledgerMs,
                ledgerMs > 0 ? programMs / ledgerMs : 0);
    std::ifstream in(reportFile);
    double homeMb = 0, afterMb = 0, peakMb = 0, worst = 0, residentMb = 0;
    std::string worstName;
    std::vector<std::pair<double, std::string>> kept;
    std::printf("%-52s %10s %10s\n", "step", "stall_ms", "cpu_ms");
    for (std::string line; std::getline(in, line);) {
        std::string kind, name;
        const std::vector<double> v = split(line, &kind, &name);
        if (kind == "stall" && v.size() == 2) {
            std::printf("%-52s %10.0f %10.0f\n", name.c_str(), v[0], v[1]);
            if (name != "Início (abrir)" && v[0] > worst) {
                worst = v[0];
                worstName = name;
            }
        } else if (kind == "shown" && !v.empty()) {
            std::printf("%-52s shown after %.0f ms\n", name.c_str(), v[0]);
        } else if (kind == "operation" && v.size() == 2) {
            std::printf("vehicle %-44s dialog closed %6.0f ms   card updated %6.0f ms\n", name.c_str(), v[0], v[1]);
        } else if (kind == "resident" && !v.empty()) {
            if (residentMb > 0 && v[0] - residentMb >= 5) kept.emplace_back(v[0] - residentMb, name);
            residentMb = v[0];
        } else if (kind == "memory" && !v.empty()) {
            (name == "home" ? homeMb : name == "after" ? afterMb : peakMb) = v[0];
        } else if (kind == "gone") {
            std::printf("%-52s no longer shown\n", name.c_str());
        } else if (kind == "nowindow") {
            std::printf("%-52s opened no window\n", name.c_str());
        } else if (kind == "skipped") {
            std::printf("%-52s not opened (leaves the program)\n", name.c_str());
        }
    }
    std::printf("longest stall after the home: %.0f ms (%s)\n", worst, worstName.c_str());
    std::sort(kept.rbegin(), kept.rend());
    for (const auto& [grown, step] : kept) std::printf("resident after %-44s +%.0f MB\n", step.c_str(), grown);
    std::printf("memory: home %.0f MB, after the tour %.0f MB (x_home %.2f), peak %.0f MB\n", homeMb, afterMb,
                homeMb > 0 ? afterMb / homeMb : 0, peakMb);
    std::fflush(stdout);
    return tourFailed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--one") {
        tourArguments = {std::atoi(argv[2]), argv[3], argv[4]};
        QApplication application(argc, argv);
        int gtestArgc = 1;
        ::testing::InitGoogleTest(&gtestArgc, argv);
        return RUN_ALL_TESTS();
    }
    std::string sizes = "20000,100000";
    int runs = 3;
    fs::path work = fs::temp_directory_path() / "tolvek-tour";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--sizes") sizes = argv[i + 1];
        else if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--work") work = argv[i + 1];
    }
    QCoreApplication application(argc, argv);
    // The figures are printed with a decimal point whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    int failed = 0;
    std::istringstream list(sizes);
    for (std::string size; std::getline(list, size, ',');) {
        try {
            failed |= runSize(argv[0], std::atoi(size.c_str()), work, runs);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", size.c_str(), error.what());
            failed = 1;
        }
    }
    return failed;
}
