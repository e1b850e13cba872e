// The whole journey of a used-car dealer and repair shop on a real X server
// with a window manager (tools/x_session.sh), in the program's own window
// with the application library the host loads: from an empty data folder to
// the 2026 return with its PDF, confirmed through the local tax backend,
// kept in a backup and restored into a fresh folder still confirmed,
// clicked and typed as a user does. Each
// step checks what the screen shows and leaves a picture of it under the
// build folder (journey/NN-name.png).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QRadioButton>
#include <QToolButton>
#include <QTest>

#include "bench/support/heartbeat.h"
#include "host/engine_window.h"
#include "journey_driver.h"
#include "journey_household.h"
#include "support/mnemonic_checks.h"
#include "journey_return.h"
#include "tools/translation_gaps/translation_scan.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;

// A home folder of its own for the walk: the data folder and the device's
// key of the local tax backend live there, not in the user's.
class WalkFolders {
public:
    WalkFolders() : base_(fs::temp_directory_path() / ("journey-" + std::to_string(::getpid()))) {
        fs::remove_all(base_);
        fs::create_directories(base_ / "state");
        setenv("XDG_STATE_HOME", (base_ / "state").c_str(), 1);
        useData("first");
    }
    ~WalkFolders() {
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }
    // The program's data folder moves to a fresh one (a second computer's,
    // or a reinstalled one's) under the same device.
    void useData(const std::string& name) {
        fs::create_directories(base_ / name);
        setenv("LOCALAPPDATA", (base_ / name).c_str(), 1);
        data_ = base_ / name / "RezivoZerazozu";
    }
    const fs::path& data() const { return data_; }
    fs::path base() const { return base_; }
    QString state() const { return QString::fromStdString((base_ / "state").string()); }

private:
    fs::path base_;
    fs::path data_;
};

// The program's window as its host opens it.
std::unique_ptr<host::EngineWindow> startProgram() {
    auto project = engine::EngineProject::fromDataFolder(TOLVEK_PROGRAM_DATA);
    auto window = std::make_unique<host::EngineWindow>(project);
    EXPECT_TRUE(window->open("Tolvek", host::desktopSize));
    EXPECT_TRUE(waitFor([&] { return window->isVisible(); }));
    // A window manager busy at the mapping may leave the new window without
    // the focus; asking once more is what a user's click would do.
    bool active = QTest::qWaitForWindowActive(window.get(), 20000);
    if (!active) {
        window->activateWindow();
        active = QTest::qWaitForWindowActive(window.get(), 20000);
    }
    EXPECT_TRUE(active);
    return window;
}

struct Entry {
    bool income;
    const char* description;
    const char* category; // as the classification list shows it
    const char* contact;
    const char* amount;   // as typed
    QDate day;
    int instalments = 0;  // on credit when set
};

// A dozen entries of the shop in 2026. Sales and services 1,052,000 yen
// (85,000 + 42,000 + 30,000 + 840,000 on credit + 55,000); expenses
// 721,700 yen: rent 2 x 120,000, fuel 8,500 + 9,200, parts 36,000 +
// 68,000, wages 2 x 180,000.
const Entry kEntries[] = {
    {true, "Serviço de reparo - Fit 2015", "Vendas", "Tanaka", "85000", {2026, 1, 20}},
    {false, "Aluguel da oficina - janeiro", "Aluguel", "Imobiliária Sato", "120000", {2026, 1, 31}},
    {false, "Salário do funcionário - janeiro", "Salários", "Abe Hiroshi", "180000", {2026, 1, 25}},
    {false, "Combustível do guincho", "Viagens", "Posto Central", "8500", {2026, 2, 10}},
    {false, "Peças para reparo - pastilhas", "Compras", "Auto Peças Mori", "36000", {2026, 2, 12}},
    {true, "Serviço de reparo - freios", "Vendas", "Suzuki", "42000", {2026, 2, 14}},
    {false, "Salário do funcionário - fevereiro", "Salários", "Abe Hiroshi", "180000", {2026, 2, 25}},
    {false, "Aluguel da oficina - fevereiro", "Aluguel", "Imobiliária Sato", "120000", {2026, 2, 28}},
    {true, "Venda de peças usadas", "Vendas", "Ito", "30000", {2026, 3, 5}},
    {false, "Peças para reparo - motor", "Compras", "Auto Peças Mori", "68000", {2026, 4, 8}},
    {true, "Serviço de reparo - motor do caminhão", "Vendas", "Transportes Kato", "840000", {2026, 4, 10}, 3},
    {false, "Combustível do guincho", "Viagens", "Posto Central", "9200", {2026, 4, 15}},
    {true, "Inspeção veicular", "Vendas", "Yamada", "55000", {2026, 5, 22}},
};

void enter(const Entry& entry) {
    SCOPED_TRACE(entry.description);
    click(await<QPushButton>(entry.income ? "entry-type-income" : "entry-type-expense"));
    type(await<QLineEdit>("entry-description"), QString::fromUtf8(entry.description));
    ASSERT_TRUE(choose(await<QComboBox>("entry-category"), QString::fromUtf8(entry.category)));
    type(await<QLineEdit>("entry-contact"), QString::fromUtf8(entry.contact));
    press(Qt::Key_Escape); // the names list
    type(await<QLineEdit>("entry-amount"), entry.amount);
    pickDay(await<QPushButton>("entry-date"), entry.day);
    auto* onTerm = await<QCheckBox>("entry-on-term");
    if (onTerm->isChecked() != (entry.instalments > 0)) click(onTerm);
    if (entry.instalments > 0) type(await<QLineEdit>("entry-instalments"), QString::number(entry.instalments));
    click(await<QPushButton>("entry-save"));
    EXPECT_TRUE(waitFor([] {
        auto* field = shown<QLineEdit>("entry-description");
        return field && field->isEnabled() && field->text().isEmpty();
    })) << "the form was not cleared after saving";
}


// Opens an item of the main menu.
void fromMenu(const char* item) {
    auto* menu = await<QToolButton>("home-menu");
    ASSERT_NE(menu, nullptr) << describe(nullptr);
    ASSERT_TRUE(chooseFromMenu(menu, QString::fromUtf8(item)));
}

// The bank statement: an account registered for it from the import screen,
// the file chosen in Qt's file window, and each of its three lines reviewed:
// the electricity bill (14,300) and a customer's transfer (66,000) become
// entries, the transfer to savings is finished without one.
void importStatement() {
    fromMenu("Contas e pagamentos");
    auto* open = await<QPushButton>("finance-import");
    ASSERT_NE(open, nullptr) << describe(nullptr);
    inWindow([&] { click(open); }, [&](QWidget& page) {
        EXPECT_EQ(page.windowTitle(), "Importar extrato");
        inWindow([&] { click(await<QPushButton>("import-create-account", &page)); },
                 [&](QWidget& dialog) {
                     type(lineIn(dialog, "account-name"), "Banco Sakura - conta corrente");
                     EXPECT_TRUE(choose(await<QComboBox>("account-kind", &dialog), "Banco"));
                     type(lineIn(dialog, "account-opening"), "500000");
                     pickDay(await<QPushButton>("account-opening-date", &dialog), {2026, 1, 1});
                     click(await<QPushButton>("finance-dialog-save", &dialog));
                 });
        EXPECT_TRUE(waitFor([&] {
            auto* account = shown<QComboBox>("import-account", &page);
            return account && account->currentText().contains("Banco Sakura");
        })) << describe(&page);
        inWindow([&] { click(await<QPushButton>("import-choose", &page)); },
                 [&](QWidget& chooser) { chooseFile(chooser, JOURNEY_FIXTURES "/bank_statement.csv"); });
        EXPECT_TRUE(awaitText("bank_statement.csv · 3 linhas", &page)) << describe(&page);
        snap("04-statement-columns");
        click(await<QPushButton>("import-start", &page));
        struct Line {
            const char* item;
            const char* action;
            const char* category;
        };
        for (const Line& line : {Line{"Item 1 de 3", "Registrar operação nova", "Água, luz e gás"},
                                 Line{"Item 2 de 3", "Registrar operação nova", "Vendas e serviços"},
                                 Line{"Item 3 de 3", "Concluir sem criar lançamento", nullptr}}) {
            SCOPED_TRACE(line.item);
            ASSERT_TRUE(awaitText(QString::fromUtf8(line.item), &page)) << describe(&page);
            EXPECT_TRUE(choose(await<QComboBox>("csv-review-action", &page), QString::fromUtf8(line.action)));
            if (line.category) {
                EXPECT_TRUE(choose(await<QComboBox>("csv-review-category", &page), QString::fromUtf8(line.category)));
            }
            if (line.item[5] == '2') snap("05-statement-review");
            click(await<QPushButton>("csv-review-confirm", &page));
        }
        EXPECT_TRUE(awaitText("Importação concluída", &page)) << describe(&page);
        EXPECT_TRUE(awaitText("2 registros salvos", &page));
        snap("06-statement-done");
        click(await<QToolButton>("import-back", &page));
    });
}

// A car bought into stock for 1,800,000 and sold for 5,200,000 with an
// older van taken in trade at 150,000: the sale counts at its full price,
// the van becomes a card of its own with its purchase of 150,000.
void buyAndSellACar() {
    fromMenu("Veículos • estoque e fichas");
    auto* add = await<QPushButton>("vehicles-add");
    ASSERT_NE(add, nullptr) << describe(nullptr);
    QWidget* vehicles = add->window();
    inWindow([&] { click(add); }, [&](QWidget& form) {
        EXPECT_EQ(form.windowTitle(), "Cadastrar veículo");
        type(lineIn(form, "vehicle-field-name"), "Sedã compacto prata 2017");
        type(lineIn(form, "vehicle-field-chassis"), "NZE161-301234");
        type(lineIn(form, "vehicle-field-year"), "2017");
        type(lineIn(form, "vehicle-field-price"), "1800000");
        type(lineIn(form, "vehicle-field-seller"), "Leilão Norte");
        pickDay(awaitButton("Data de compra / entrada no estoque", &form, true), {2026, 3, 10});
        click(await<QPushButton>("vehicle-form-save", &form));
    });
    // The new card opens at once, with its purchase.
    EXPECT_TRUE(waitFor([&] {
        auto* name = shown<QLabel>("vehicle-name", vehicles);
        return name && name->text() == QString::fromUtf8("Sedã compacto prata 2017");
    })) << describe(vehicles);
    EXPECT_TRUE(awaitText(QString::fromUtf8("Aquisição / base do estoque: ¥ 1.800.000"), vehicles));
    auto* sell = await<QPushButton>("vehicle-op-sale", vehicles);
    ASSERT_NE(sell, nullptr) << describe(vehicles);
    inWindow([&] { click(sell); }, [&](QWidget& form) {
        EXPECT_EQ(form.windowTitle(), "Registrar venda / troca");
        type(lineIn(form, "vehicle-field-description"), "Venda com troca");
        type(lineIn(form, "vehicle-field-amount"), "5200000");
        type(lineIn(form, "vehicle-field-contact"), "Nakamura Kenji");
        pickDay(awaitButton("Data da venda / entrega", &form, true), {2026, 5, 15});
        click(await<QCheckBox>("vehicle-trade-in", &form));
        type(lineIn(form, "vehicle-field-tradeName"), "Minivan branca 2012");
        type(lineIn(form, "vehicle-field-tradeValue"), "150000");
        snap("07-vehicle-sale-with-trade-in");
        click(await<QPushButton>("vehicle-form-save", &form));
    });
    // Sold: its card shows the sale beside the purchase and the margin.
    EXPECT_TRUE(awaitText(QString::fromUtf8("Vendas / serviços: ¥ 5.200.000"), vehicles)) << describe(vehicles);
    // The margin: 5,200,000 - 1,800,000.
    EXPECT_TRUE(awaitText(QString::fromUtf8("antes das despesas gerais e impostos: ¥ 3.400.000"), vehicles));
    snap("08-vehicle-sold");
    click(await<QPushButton>("vehicle-back", vehicles));
    EXPECT_TRUE(waitFor([&] {
        auto* list = vehicles->findChild<QListView*>("vehicles-list");
        if (!list || !list->isVisible()) return false;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (list->model()->index(row, 0).data().toString().contains("Minivan branca 2012")) return true;
        return false;
    })) << "the van taken in trade has its own card" << describe(vehicles);
    snap("08-vehicle-list");
    click(await<QToolButton>("home-back"));
}

// A computer of 240,000 bought on 1 April 2026 for the office, four years
// straight line: 240,000 x 0.250 x 9/12 = 45,000 of depreciation in 2026.
void registerTheComputer() {
    fromMenu("Bens e depreciação");
    auto* add = await<QPushButton>("assets-add");
    ASSERT_NE(add, nullptr) << describe(nullptr);
    inWindow([&] { click(add); }, [&](QWidget& editor) {
        type(await<QLineEdit>("asset-name", &editor), "Computador do escritório");
        EXPECT_TRUE(choose(await<QComboBox>("asset-kind", &editor), "Computador")) << describe(&editor);
        type(await<QLineEdit>("asset-cost", &editor), "240000");
        pickDay(await<QPushButton>("asset-purchase-date", &editor), {2026, 4, 1});
        pickDay(await<QPushButton>("asset-use-date", &editor), {2026, 4, 1});
        snap("09-asset-editor");
        click(await<QPushButton>("asset-save", &editor));
    });
    EXPECT_TRUE(awaitText(QString::fromUtf8("Depreciação profissional calculada · ¥ 45.000"))) << describe(nullptr);
    snap("10-assets");
}

// The Fiscal data of the year: the figures of the official notices that
// the books cannot give, typed as they stand on the paper.
void fillFiscalData() {
    fromMenu("Dados fiscais do ano");
    // The save button is there from the start but takes clicks only once a
    // figure was typed.
    QPushButton* save = nullptr;
    EXPECT_TRUE(waitFor([&] { return (save = shown<QPushButton>("fiscal-save")) != nullptr; }));
    ASSERT_NE(save, nullptr) << describe(nullptr);
    EXPECT_FALSE(save->isEnabled()) << "nothing typed yet, nothing to save";
    QWidget* screen = save->window();
    EXPECT_TRUE(choose(await<QComboBox>("fiscal-profile", screen), QString::fromUtf8("Trabalho por conta própria")));
    // The year's gross revenue as the books hold it: 1,052,000 of entries,
    // 66,000 from the statement and the car's 5,200,000.
    type(await<QLineEdit>("fiscal:businessGross", screen), "6318000");
    click(awaitButton(QString::fromUtf8("Imposto de renda nacional · 所得税"), screen));
    type(await<QLineEdit>("fiscal:nationalSocial", screen), "490120");
    type(await<QLineEdit>("fiscal:nationalLife", screen), "40000");
    snap("11-fiscal-data");
    EXPECT_TRUE(waitFor([&] { return save->isEnabled(); }));
    click(save);
    EXPECT_TRUE(awaitText("Dados fiscais salvos.", screen)) << describe(screen);
}

// Types into a field of the questionnaire by the name of its answer.
void answer(QWidget& window, const char* key, const QString& text) {
    auto* field = shown<QLineEdit>(QString("profile-") + key, &window);
    ASSERT_NE(field, nullptr) << key << "\n" << describe(&window);
    type(field, text);
}

// The declaration questionnaire of a first use: who files, where, and the
// blue return; its save opens the blue-return settings, where the 650,000
// deduction is chosen with its conditions.
void answerTheQuestionnaire(QWidget& questionnaire) {
    snap("13-questionnaire");
    click(await<QRadioButton>("regime-aoiro", &questionnaire));
    answer(questionnaire, "name", QString::fromUtf8("ソル リカルド"));
    answer(questionnaire, "address", QString::fromUtf8("静岡県磐田市国府台57-7"));
    answer(questionnaire, "name_kana", QString::fromUtf8("ソル リカルド"));
    answer(questionnaire, "birth", "1985-04-12");
    answer(questionnaire, "occupation", QString::fromUtf8("Mecânico"));
    answer(questionnaire, "postal_code", "4380077");
    answer(questionnaire, "business_address", QString::fromUtf8("静岡県磐田市国府台57-7"));
    answer(questionnaire, "jan1_address", QString::fromUtf8("静岡県磐田市国府台57-7"));
    answer(questionnaire, "activity_from", "2026-01-01");
    answer(questionnaire, "activity_to", "2026-12-31");
    answer(questionnaire, "filing_date", "2027-03-01");
    answer(questionnaire, "tel1", "0538");
    answer(questionnaire, "tel2", "32");
    answer(questionnaire, "tel3", "2111");
    answer(questionnaire, "office_name", QString::fromUtf8("磐田"));
    answer(questionnaire, "office_code", "06219");
    // The van taken in trade is the stock at the year's end, but the books
    // value vehicles in stock themselves: the stock asked for here is what
    // the vehicle book does not hold, none.
    for (const char* zero : {"opening_inventory", "closing_inventory", "household_consumption", "bad_debts", "prepayments"})
        answer(questionnaire, zero, "0");
    if (auto* scope = shown<QCheckBox>("scope", &questionnaire); scope && !scope->isChecked()) click(scope);
    snap("14-questionnaire-filled");
}

// The blue-return settings that the questionnaire's save opens: looked at
// and left for now.
void lookAtTheBlueSettings(QWidget& settings) {
    EXPECT_EQ(settings.windowTitle(), QString::fromUtf8("Regime fiscal — Shiroiro / Aoiro"));
    const bool built = waitFor([&] { return shown<QComboBox>("blue-regime", &settings) != nullptr; }, 15000);
    EXPECT_TRUE(built) << describe(&settings);
    snap("15-blue-settings");
    click(awaitButton("Cancelar", &settings));
}

// Everything done on the declaration page of 2026.
void declareOnThePage(QWidget& page) {
    // The questionnaire; saved with the blue return, it opens the blue
    // settings once it has closed.
    std::shared_ptr<bool> blue;
    inWindow([&] { click(await<QPushButton>("declarant-edit", &page)); },
             [&](QWidget& questionnaire) {
                 answerTheQuestionnaire(questionnaire);
                 blue = whenWindow(lookAtTheBlueSettings);
                 click(await<QPushButton>("questionnaire-save", &questionnaire));
             });
    ASSERT_TRUE(blue);
    EXPECT_TRUE(waitFor([&] { return *blue && QApplication::activeModalWidget() == page.window(); }))
        << "the blue settings never opened or closed";
    EXPECT_TRUE(waitFor([&] {
        auto* name = shown<QLabel>("declarant-name", &page);
        auto* year = shown<QLabel>("declaration-year-line", &page);
        return name && year && name->text() == QString::fromUtf8("ソル リカルド");
    })) << describe(&page);
    snap("16-declaration-with-declarant");
}

// The draft of 2026 records the confirmed operation: sealed to the device
// in its own file, and in the year's plain mirror that backups and sync
// carry.
void expectTheDraftRecords(const fs::path& data, const QString& operation) {
    ASSERT_FALSE(operation.isEmpty());
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string sealed = read(data / "declaracao-2026.dpapi");
    EXPECT_TRUE(sealed.starts_with("TDK1:")) << sealed.substr(0, 16);
    EXPECT_EQ(sealed.find(operation.toStdString()), std::string::npos) << "the sealed draft shows the operation";
    // The records lie in the root, or in the generation a restore made active.
    const std::string generation = read(data / ".active-generation");
    const std::string mirror = read(data / generation / "declaracao-2026.json");
    const QJsonObject draft = QJsonDocument::fromJson(QByteArray::fromStdString(mirror)).object().value("draft").toObject();
    EXPECT_EQ(draft.value("last_operation").toString(), operation) << mirror.substr(0, 80);
    EXPECT_FALSE(draft.value("confirmed_stamp").toString().isEmpty());
}

// The backup's password, typed on saving and on restoring.
constexpr const char* kBackupPassword = "Sol-oficina-2026";

// The entries the data folder holds, as record files.
int entryFiles(const fs::path& data) {
    int count = 0;
    for (const auto& file : fs::directory_iterator(data))
        if (file.path().filename().string().starts_with("lancamento-")) ++count;
    return count;
}

// A backup with a password from the Backup and Restore screen, named in Qt's
// file window; the screen says where it went.
void saveABackup(const fs::path& file) {
    fromMenu("Backup e restauração");
    auto* save = await<QPushButton>("backup-save");
    ASSERT_NE(save, nullptr) << describe(nullptr);
    QWidget* screen = save->window();
    std::shared_ptr<bool> named;
    inWindow([&] { click(save); }, [&](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Criar backup");
        tick(dialog, "backup-use-password");
        type(lineIn(dialog, "backup-password"), kBackupPassword);
        type(lineIn(dialog, "backup-password-repeat"), kBackupPassword);
        snap("25-backup-password");
        // The file window opens once the archive is sealed.
        named = whenWindow([&file](QWidget& chooser) { chooseFile(chooser, QString::fromStdString(file.string())); });
        click(await<QPushButton>("backup-continue", &dialog));
    });
    ASSERT_TRUE(named);
    EXPECT_TRUE(awaitText("Backup salvo no destino escolhido.", screen)) << describe(screen);
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
    snap("26-backup-saved");
    click(await<QToolButton>("home-back"));
}

// The backup restored on a first start over an empty data folder: the file
// from Qt's file window, its password, then the replacement confirmed with
// the counts the backup holds.
void restoreTheBackup(const fs::path& file, int entries) {
    ASSERT_NE(await<QLineEdit>("business-name"), nullptr) << "an empty folder starts with the profile";
    fromMenu("Backup e restauração");
    auto* restore = await<QPushButton>("backup-restore");
    ASSERT_NE(restore, nullptr) << describe(nullptr);
    QWidget* screen = restore->window();
    std::shared_ptr<bool> asked;
    std::shared_ptr<bool> confirmed;
    inWindow([&] { click(restore); }, [&](QWidget& chooser) {
        asked = whenWindow([&](QWidget& password) {
            EXPECT_EQ(password.windowTitle(), "Senha do backup");
            type(lineIn(password, "backup-password"), kBackupPassword);
            confirmed = whenWindow([&](QWidget& question) {
                auto* counts = await<QLabel>("backup-confirm-text", &question);
                EXPECT_TRUE(counts && counts->text().contains(QString("%1 lançamentos").arg(entries)))
                    << describe(&question);
                snap("27-restore-confirm");
                click(await<QPushButton>("backup-restore-confirm", &question));
            });
            click(await<QPushButton>("backup-continue", &password));
        });
        chooseFile(chooser, QString::fromStdString(file.string()));
    });
    EXPECT_TRUE(waitFor([&] { return asked && *asked && confirmed && *confirmed; })) << describe(nullptr);
    EXPECT_TRUE(awaitText("Backup restaurado.", screen)) << describe(screen);
    EXPECT_TRUE(waitFor([] {
        auto* title = shown<QLabel>("home-title-name");
        return title && title->toolTip() == QString::fromUtf8("Auto Mecânica Sol");
    })) << "the restored business is the one shown";
    snap("28-restored");
}

// The declaration page of 2026 from the navigation's 確定申告, its figures
// shown: revenue 6,318,000 (entries 1,052,000, statement 66,000, the car
// 5,200,000); expenses 677,000 (rent 240,000, wages 360,000, fuel 17,700,
// electricity 14,300, the computer's depreciation 45,000).
void onTheDeclarationPage(const std::function<void(QWidget& page)>& act) {
    click(await<QToolButton>("home-section-6"));
    auto* declaration = await<QPushButton>("workspace-declaration");
    ASSERT_NE(declaration, nullptr) << describe(nullptr);
    inWindow([&] { click(declaration); }, [&](QWidget& page) {
        EXPECT_TRUE(waitFor([&] {
            auto* revenue = shown<QLabel>("metric-amount-0", &page);
            auto* expenses = shown<QLabel>("metric-amount-1", &page);
            return revenue && expenses && revenue->text() == QString::fromUtf8("¥ 6.318.000") &&
                   expenses->text() == QString::fromUtf8("¥ 677.000");
        })) << describe(&page);
        act(page);
        click(await<QToolButton>("declaration-back", &page));
    });
}

// The walk from the first start to the return of 2026 confirmed through the
// local tax backend, its PDF saved at pdf (the form pages' names come back).
void walkToTheConfirmedReturn(const fs::path& data, const QString& pdf, QStringList& formPages) {
    // First start: the profile asks for the business's name.
    auto* name = await<QLineEdit>("business-name");
    ASSERT_NE(name, nullptr) << "the first start shows the profile";
    snap("01-first-start");
    type(name, "Auto Mecânica Sol");
    click(await<QPushButton>("save-business-only"));
    ASSERT_TRUE(waitFor([] {
        // The name is drawn elided; its whole text is the tooltip.
        auto* title = shown<QLabel>("home-title-name");
        return title && title->toolTip() == QString::fromUtf8("Auto Mecânica Sol") && shown<QWidget>("entry-form");
    })) << "the home shows the business after the profile\n" << describe(nullptr);
    EXPECT_TRUE(fs::exists(data / "empresa.json"));
    snap("02-home-with-profile");

    // The entries, one by one through the new-entry form.
    for (const Entry& entry : kEntries) {
        enter(entry);
        if (::testing::Test::HasFatalFailure()) return;
    }
    snap("03-entries-saved");

    for (void (*step)() : {importStatement, buyAndSellACar, registerTheComputer, fillFiscalData}) {
        step();
        if (::testing::Test::HasFatalFailure()) return;
    }

    onTheDeclarationPage([&](QWidget& page) {
        snap("12-declaration-page");
        declareOnThePage(page);
        if (::testing::Test::HasFatalFailure()) return;
        declareTheFamilyAndDeductions(page);
        if (::testing::Test::HasFatalFailure()) return;
        setUpTheBlueReturn(page);
        if (::testing::Test::HasFatalFailure()) return;
        settleTheWagesAndTheRent(page);
        if (::testing::Test::HasFatalFailure()) return;
        formPages = reviewSavePdfAndConfirm(page, pdf);
        if (::testing::Test::HasFatalFailure()) return;
        expectTheLocalConfirmation(page, "24-confirmed");
        if (::testing::Test::HasFatalFailure()) return;
        expectTheDeclaredFamily(page);
    });
}

class Journey : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run through tools/x_session.sh"; }

    WalkFolders folders_;
};

TEST_F(Journey, FromFirstStartToTheReturnRestoredFromABackup) {
    // Reported, not asserted: the longest the UI thread went without turning
    // its event loop anywhere on the walk.
    bench::Heartbeat heartbeat;
    setAfterOwnWork([&heartbeat] { heartbeat.skipGap(); });
    struct Unset {
        ~Unset() { setAfterOwnWork({}); }
    } unset;
    auto window = startProgram();

    const QString pdf = QString::fromStdString((folders_.base() / "Tolvek-2026.pdf").string());
    QStringList formPages;
    walkToTheConfirmedReturn(folders_.data(), pdf, formPages);
    if (HasFatalFailure()) return;
    expectTheSavedPdf(pdf, formPages);
    QString operation;
    expectTheConfirmationRecord(folders_.state(), operation);
    expectTheDraftRecords(folders_.data(), operation);

    // A backup with a password, restored on a first start over a fresh
    // data folder of the same device: the return is still there, and still
    // the one the device's backend confirmed.
    const fs::path backup = folders_.base() / "Tolvek.rovezidurera";
    saveABackup(backup);
    if (HasFatalFailure()) return;
    const int entries = entryFiles(folders_.data());
    window.reset();
    folders_.useData("second");
    window = startProgram();
    restoreTheBackup(backup, entries);
    if (HasFatalFailure()) return;
    onTheDeclarationPage([&](QWidget& page) {
        snap("29-declaration-restored");
        expectTheDeclaredFamily(page);
        expectTheLocalConfirmation(page, "30-restored-confirmed");
    });
    // Read, not confirmed again.
    QString restoredOperation;
    expectTheConfirmationRecord(folders_.state(), restoredOperation);
    EXPECT_EQ(restoredOperation, operation);
    expectTheDraftRecords(folders_.data(), operation);
    const long stallMs = std::lround(heartbeat.longestMs());
    const long stallCpuMs = std::lround(heartbeat.longestCpuMs());
    std::printf("longest UI-thread stall of the walk: %ld ms (%ld ms of its CPU)\n", stallMs, stallCpuMs);
    RecordProperty("stall_ms", static_cast<int>(stallMs));
}

// The same walk by the keys alone, as a user without a mouse: no press of
// the mouse anywhere, every control Tab passes shown with its focus drawn,
// the keyboard never left on nothing, no window left without it.
TEST_F(Journey, ByTheKeysAloneFromFirstStartToTheConfirmedReturn) {
    const MouseWatch mouse;
    useHands(Hands::Keys);
    struct Back {
        ~Back() { useHands(Hands::Mouse); }
    } back;
    auto window = startProgram();
    const QString pdf = QString::fromStdString((folders_.base() / "Tolvek-2026.pdf").string());
    QStringList formPages;
    walkToTheConfirmedReturn(folders_.data(), pdf, formPages);
    EXPECT_EQ(mouse.events(), 0) << "the walk needed the mouse";
    if (HasFatalFailure()) return;
    expectTheSavedPdf(pdf, formPages);
    QString operation;
    expectTheConfirmationRecord(folders_.state(), operation);
    expectTheDraftRecords(folders_.data(), operation);
}

// Picks the item of the menu a button opens with its own event loop.
void chooseFromOwnMenu(QAbstractButton* button, const QString& item) {
    ASSERT_NE(button, nullptr);
    bool picked = false;
    QStringList offered;
    auto* watcher = new QTimer;
    watcher->setInterval(20);
    QObject::connect(watcher, &QTimer::timeout, [&, watcher] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        watcher->stop();
        for (QAction* action : menu->actions()) {
            offered << action->text();
            // The item as shown, without its Alt key's mark.
            if (test::unmarked(action->text()) != item) continue;
            picked = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
        menu->close();
    });
    watcher->start();
    click(button);
    EXPECT_TRUE(waitFor([&] { return picked && !QApplication::activePopupWidget(); }, 20000))
        << item.toStdString() << " among: " << offered.join(", ").toStdString();
    delete watcher;
}

// A Japanese household's white return, walked in Japanese: a salary, two
// pensions, a let flat, goods lost in a typhoon and a share sale, and the return
// checked on its review, its paper's items and its PDF.
TEST_F(Journey, TheHouseholdsWhiteReturnInJapanese) {
    auto window = startProgram();
    ASSERT_NE(await<QLineEdit>("business-name"), nullptr);
    // The language is the program's own choice, kept from an earlier walk
    // of this process; the walk leaves it as it found it.
    static const QRegularExpression japanese(QString::fromUtf8("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]"));
    const QString before = shownText(await<QPushButton>("save-business-only"));
    const bool wasJapanese = japanese.match(before).hasMatch();
    if (!wasJapanese) {
        chooseFromOwnMenu(await<QToolButton>("language-menu"), QString::fromUtf8("日本語"));
        ASSERT_TRUE(waitFor([&] { return shownText(await<QPushButton>("save-business-only")) != before; }));
    }
    struct Restore {
        bool japanese;
        ~Restore() {
            if (!japanese) chooseFromOwnMenu(shown<QToolButton>("language-menu"), QString::fromUtf8("Português"));
        }
    } restore{wasJapanese};
    type(await<QLineEdit>("business-name"), QString::fromUtf8("山田家"));
    click(await<QPushButton>("save-business-only"));
    ASSERT_NE(await<QWidget>("entry-form"), nullptr);
    enterTheHouseholdsBooks();
    if (HasFatalFailure()) return;
    const QString pdf = QString::fromStdString((folders_.base() / "Yamada-2026.pdf").string());
    QStringList formPages;
    click(await<QToolButton>("home-section-6"));
    auto* declaration = await<QPushButton>("workspace-declaration");
    ASSERT_NE(declaration, nullptr) << describe(nullptr);
    inWindow([&] { click(declaration); }, [&](QWidget& page) {
        declareTheHousehold(page);
        if (HasFatalFailure()) return;
        formPages = reviewTheHouseholdsReturn(page, pdf);
        click(await<QToolButton>("declaration-back", &page));
    });
    if (HasFatalFailure()) return;
    expectTheHouseholdsPdf(pdf, formPages);
}

// What a Japanese screen must not show: a text of the program left in
// Portuguese, Qt's own English button texts, or a key of the tables.
class JapaneseCheck {
public:
    JapaneseCheck() {
        for (const tools::i18n::SourceText& text : tools::i18n::scanTree(TOLVEK_SOURCE_DIR "/app")) {
            const QString portuguese = QString::fromStdString(text.text).trimmed();
            // Words, not codes, amounts or names kept the same in every language.
            if (portuguese.size() > 3 && portuguese.contains(QRegularExpression("[a-zà-ú]{3} [a-zà-ú]{2,}")))
                portuguese_.insert(portuguese);
        }
    }

    // The texts of the open windows that break the rule, each with why.
    QStringList faults() const {
        static const QStringList toolkit{"OK", "Cancel", "Open", "Save", "Close", "Yes", "No", "Apply", "Discard",
                                         "Look in:", "File name:", "Files of type:"};
        static const QRegularExpression rawKey("^[a-z0-9_]+(\\.[a-z0-9_]+)+$");
        QStringList found;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) continue;
            for (const QString& text : shownTexts(window)) {
                const QString shown = text.trimmed();
                for (const QString& line : shown.split('\n')) {
                    if (portuguese_.contains(line.trimmed())) found << "Portuguese: " + line.trimmed();
                }
                if (portuguese_.contains(shown)) found << "Portuguese: " + shown;
                if (toolkit.contains(shown)) found << "toolkit English: " + shown;
                if (rawKey.match(shown).hasMatch()) found << "raw key: " + shown;
            }
        }
        found.removeDuplicates();
        return found;
    }

private:
    QSet<QString> portuguese_;
};

// The same program in Japanese: the first start, the home with its entry
// form, the history, the vehicle book and the declaration page with its
// questionnaire show every text in Japanese.
TEST_F(Journey, JapaneseScreensShowNoPortugueseEnglishOrRawKeys) {
    auto window = startProgram();
    const JapaneseCheck check;
    ASSERT_NE(await<QLineEdit>("business-name"), nullptr);
    const QString portugueseSave = shownText(await<QPushButton>("save-business-only"));
    EXPECT_FALSE(check.faults().isEmpty()) << "the check does not see the Portuguese of the first start";
    chooseFromOwnMenu(await<QToolButton>("language-menu"), QString::fromUtf8("日本語"));
    EXPECT_TRUE(waitFor([&] { return shownText(await<QPushButton>("save-business-only")) != portugueseSave; }))
        << "the screen did not follow the language";
    EXPECT_TRUE(check.faults().isEmpty()) << "first start:\n" << check.faults().join('\n').toStdString();
    snap("ja-01-first-start");
    type(await<QLineEdit>("business-name"), QString::fromUtf8("ソル自動車"));
    click(await<QPushButton>("save-business-only"));
    ASSERT_NE(await<QWidget>("entry-form"), nullptr);
    EXPECT_TRUE(check.faults().isEmpty()) << "home:\n" << check.faults().join('\n').toStdString();
    snap("ja-02-home");
    click(await<QToolButton>("home-section-1"));
    ASSERT_NE(await<QWidget>("history"), nullptr) << describe(nullptr);
    EXPECT_TRUE(check.faults().isEmpty()) << "history:\n" << check.faults().join('\n').toStdString();
    snap("ja-03-history");
    click(await<QToolButton>("home-section-6"));
    auto* declaration = await<QPushButton>("workspace-declaration");
    ASSERT_NE(declaration, nullptr) << describe(nullptr);
    EXPECT_TRUE(check.faults().isEmpty()) << "declaration workspace:\n" << check.faults().join('\n').toStdString();
    inWindow([&] { click(declaration); }, [&](QWidget& page) {
        ASSERT_NE(await<QLabel>("declarant-name", &page), nullptr) << describe(&page);
        EXPECT_TRUE(check.faults().isEmpty()) << "declaration page:\n" << check.faults().join('\n').toStdString();
        snap("ja-04-declaration");
        inWindow([&] { click(await<QPushButton>("declarant-edit", &page)); }, [&](QWidget& questionnaire) {
            EXPECT_TRUE(check.faults().isEmpty()) << "questionnaire:\n" << check.faults().join('\n').toStdString();
            snap("ja-05-questionnaire");
            click(await<QPushButton>("questionnaire-cancel", &questionnaire));
        });
        click(await<QToolButton>("declaration-back", &page));
    });
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
