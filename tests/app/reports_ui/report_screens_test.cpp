/*
 * Drives the report screens as a user would, through named child widgets, typed keys and dialogs,
 * and checks what they show, what reaches a temporary ledger and what text the PDFs hold. Tests
 * about stored books build a Store and pass its context() to the screen; others hand entries
 * straight to the screen. Reading, figures and output finish later, so a test acts, waits with
 * settles(), waitForFigures() or QTest::qWaitFor, and then asserts. A modal dialog blocks the call
 * that opens it, so its handler is registered with onNextDialog beforehand. The language and the
 * save chooser are process-wide: tests select their language first, and SaveTo resets the chooser
 * when it goes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <iostream>
#include <fstream>
#include <mutex>

#include "app/shell/balance_style.h"
#include "app/i18n/app_language.h"
#include "app/reports/blue_tax_mirror.h"
#include "app/reports/preparation_rules.h"
#include "app/reports/report_entries.h"
#include "app/reports/tax_worksheet.h"
#include "app/shell/ui/program_icons.h"
#include "app/reports/ui/declaration_form.h"
#include "app/reports/ui/entry_lines.h"
#include "app/reports/ui/fiscal_details.h"
#include "app/reports/ui/mirror_pdf.h"
#include "app/reports/ui/mirror_preview.h"
#include "app/shell/ui/link_text_view.h"
#include "app/reports/ui/report_filter_dialog.h"
#include "app/reports/ui/report_output.h"
#include "app/reports/ui/reports_workspace.h"
#include "app/reports/ui/tax_preparation.h"
#include "app/shell/ui/document_save_native.h"
#include "app/shell/ui/pdf_document.h"
#include "app/store/ledger.h"
#include "app/vehicles/vehicle_book_fixture.h"
#include "app/vehicles/vehicle_ledger.h"
#include "core/log.h"
#include "support/mnemonic_checks.h"
#include "support/painted_colour.h"
#include "support/data_root.h"
#include "support/dialogs.h"
#include "support/pdf_tools.h"
#include "support/qt_app.h"
#include "support/held_store.h"
#include "support/typing.h"

namespace app {
namespace {

using test::bookEntry;

// The store of a temporary data folder with its runner, as a screen gets it.
struct Store {
    // Declared first so the temporary folder is in place when Ledger::open() runs on the next
    // line. Members are destroyed in reverse, so the runner goes first, then the ledger, and the
    // folder last.
    TempDataRoot root{"report-screens"};
    std::optional<Ledger> ledger = Ledger::open();
    std::vector<std::string> notices;
    // The callback holds `this`, so a Store must stay where it was built and must not be moved.
    // `notices` stands before the runner because the runner's messages land in it for as long as
    // the runner lives.
    BackgroundRunner runner{ledger, {}, [this](const std::string& m) { notices.push_back(m); }};
    // The context carries pointers into this Store, so a screen built from it must be destroyed
    // before the Store. The tests ensure this by declaring the Store ahead of the dialog.
    PageContext context() {
        return PageContext{&ledger, &runner, [this](const QString& t) { notices.push_back(t.toStdString()); }};
    }
};

// Where the save dialog "chose" to write, and what it suggested.
struct SaveTo {
    // The chooser is a process-wide hook, and a save calls it at some point after the click. The
    // object must therefore live until the output has ended, which is why the tests wait inside
    // its scope.
    explicit SaveTo(std::filesystem::path chosen) {
        setSaveLocationChooser([this, chosen](const std::string& name, const std::vector<FileTypeGroup>& groups) {
            suggested = name;
            offered = groups;
            // The path is returned exactly as given, with no extension added. When a test picks
            // "marco" and then finds "marco.pdf", the suffix came from the code under test.
            return std::optional(chosen);
        });
    }
    // The installed chooser holds `this`, so it has to be replaced before the object goes. Two
    // overlapping SaveTo objects would not work: the first to end would clear the chooser of the
    // other.
    ~SaveTo() { setSaveLocationChooser({}); }
    // Both members stay empty until a save has asked for a location, so an empty `suggested` also
    // means that the chooser did not run.
    std::string suggested;
    std::vector<FileTypeGroup> offered;
};

// A plain logo picture as the business record keeps it.
core::Bytes logoPng(int width, int height) {
    // RGB32 has no transparency, so the PNG holds one plain opaque picture. The size is the
    // caller's, which lets a test find the picture again in a PDF by its pixel dimensions.
    QImage logo(width, height, QImage::Format_RGB32);
    logo.fill(QColor(0x1565C0));
    QByteArray png;
    QBuffer buffer(&png);
    // QImage::save needs a device open for writing; the encoded bytes then collect in `png`, which
    // the result copies.
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    return core::Bytes(png.begin(), png.end());
}

template <class Screen>
bool settles(Screen& screen) {
    // The spy sees emissions from here on. The caller must not let the event loop run between the
    // action and this call, or a settled signal sent in that gap is missed and the wait runs its
    // full 20 seconds.
    QSignalSpy spy(&screen, &Screen::settled);
    return spy.wait(20000);
}

// Passes a filter for March 2026 expenses, then picks the first choice for month and type. That
// choice has to come back as an absent value rather than as a month or a side of its own.
TEST(ReportFilterDialogTest, AllMonthsAndBothSidesGiveAFilterWithNeither) {
    qtApp();
    AppLanguage::select("pt");
    Entry withActivity = bookEntry(true, 10, "売上（収入）金額", 2026);
    // Gives the activity drop-down something to offer: with the choice for all activities in
    // front, the list has two items and index 1 is this one.
    withActivity.activityId = "act-1";
    QWidget parent;
    // Registered before chooseReportFilter, because that call returns only once its dialog has
    // closed. The first two checks show that the dialog starts from the filter it was given.
    onNextDialog([](QDialog& dialog) {
        auto* month = child<QComboBox>(dialog, "filter-month");
        auto* type = child<QComboBox>(dialog, "filter-type");
        auto* activity = child<QComboBox>(dialog, "filter-activity");
        EXPECT_EQ(month->currentText(), "3月");
        EXPECT_EQ(type->currentData().toString(), "expense");
        ASSERT_EQ(activity->count(), 2);
        month->setCurrentIndex(0);
        type->setCurrentIndex(0);
        activity->setCurrentIndex(1);
        // The years are listed as passed, {2026, 2025}, so index 1 is 2025.
        child<QComboBox>(dialog, "filter-year")->setCurrentIndex(1);
        child<QPushButton>(dialog, "filter-apply")->click();
    });
    const auto chosen = chooseReportFilter(&parent, ReportFilter{2026, 3, false}, {2026, 2025}, {withActivity},
                                           [](const Entry&) { return std::string("Loja"); },
                                           [](const Entry& e) { return *e.category; });
    // A fatal check, since the lines below dereference the optional.
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->year, 2025);
    EXPECT_FALSE(chosen->month);
    EXPECT_FALSE(chosen->isIncome);
    EXPECT_EQ(chosen->activityId, "act-1");
    EXPECT_FALSE(chosen->category);

    // Cancelling yields no filter at all, which a caller can tell apart from a filter without
    // restrictions. With no entries passed there is nothing to name, so the naming functions can
    // be empty.
    onNextDialog([](QDialog& dialog) { child<QPushButton>(dialog, "filter-cancel")->click(); });
    EXPECT_FALSE(chooseReportFilter(&parent, ReportFilter{2026}, {2026}, {}, {}, {}));
}

// Takes one page through an empty month, a month with entries, a save, a refused print, a print
// and a clear, in that order. Each step relies on the state the one before it left.
TEST(ReportsPageTest, GeneratesSavesAndPrintsTheCashFlowReport) {
    qtApp();
    AppLanguage::select("pt");
    QTemporaryDir dir;
    std::vector<std::string> notices;
    // The expense is dated a week before the income, yet the report must list the income first.
    // The result is 1,000 - 2,500 = -1,500.
    const std::vector<Entry> cash{bookEntry(false, 2'500, "地代家賃", 2026, 3, 2),
                                  bookEntry(true, 1'000, "売上（収入）金額", 2026, 3, 9)};
    ReportsWorkspace page(WorkspacePage::reports, cash, [](const Entry&) { return std::string("Loja"); },
                          [](const Entry& e) { return *e.category; }, {}, cash);
    page.setBusiness(Business{"Oficina Sol", logoPng(64, 32)});
    // The page prints through the services it is given.
    PageServices services;
    // There is no ledger and no runner here: the page works from the entries it was given. It gets
    // the address of `services`, so hooks changed on that object later in the test take effect
    // without a new context.
    page.setPageContext(PageContext{nullptr, nullptr, [&](const QString& t) { notices.push_back(t.toStdString()); }, &services});
    page.show();
    EXPECT_FALSE(child<QPushButton>(page, "report-clear")->isEnabled());

    // April has no entries. The period is still shown, but there is nothing to export and saving
    // stays off.
    page.generate(ReportFilter{2026, 4});
    page.waitForFigures();
    EXPECT_EQ(child<QLabel>(page, "report-period")->text(), "04/2026");
    EXPECT_FALSE(page.canExport());
    EXPECT_FALSE(child<QPushButton>(page, "report-save")->isEnabled());

    // The same page is asked again, which shows that an empty report does not block the next one.
    page.generate(ReportFilter{2026, 3});
    page.waitForFigures();
    // A fatal check, because front() on an empty report would be undefined.
    ASSERT_EQ(page.report()->size(), 2u);
    EXPECT_TRUE(page.report()->front().isIncome);
    // The screen writes the true minus sign (U+2212), while the PDF text checked further down has
    // an ASCII hyphen. The two expected strings differ on purpose and can't share a constant.
    EXPECT_EQ(child<QLabel>(page, "report-result")->text(), QString::fromUtf8("Resultado −¥ 1.500"));
    EXPECT_TRUE(paintsColour(*child<QLabel>(page, "report-result"), QColor::fromRgba(negativeBalanceColour)));
    EXPECT_TRUE(child<QPushButton>(page, "report-print")->isEnabled());

    {
        SaveTo save(std::filesystem::path(dir.path().toStdString()) / "marco");
        page.outputReport(false);
        // No notice has been given so far, so the first one to arrive marks the end of the save.
        // The PDF is read only after it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.empty(); }, 20000));
        EXPECT_EQ(save.suggested, "relatorio-2026-03.pdf");
        EXPECT_EQ(notices.back(), "Relatório salvo em PDF.");
        const std::string text = pdfText(dir.filePath("marco.pdf"));
        EXPECT_NE(text.find("Resultado -¥ 1.500"), std::string::npos) << text;
        EXPECT_NE(text.find("Oficina Sol"), std::string::npos);
        // pdfimages lists the pixel width and height of each embedded picture. Finding 64 by 32
        // shows that the logo went in at its own resolution and was not resampled.
        const std::string images = runTool("pdfimages", {"-list", dir.filePath("marco.pdf")});
        EXPECT_NE(images.find("   64    32"), std::string::npos) << "the logo heads the page: " << images;
    }

    QString job;
    QByteArray printed;
    // Stands in for the system's print dialog. It gets a function that lays the report out for a
    // given page rather than a finished PDF, so the paper can be picked first and the layout made
    // for it.
    services.print.printLayout = [&](const PdfLayout& layout, double margin, const QString& name, QWidget*) {
        job = name;
        printed = layout(pdf::PageFormat{612, 792, margin}); // the dialog chose US Letter
        return true;
    };
    // With printing reported as unavailable the page answers at once with a notice and never calls
    // printLayout, so no waiting is needed before the two checks.
    services.print.available = [] { return false; };
    page.outputReport(true);
    EXPECT_EQ(notices.back(), "A impressão do sistema está indisponível. Use Salvar PDF.");
    EXPECT_TRUE(job.isEmpty());
    // An empty hook does not count as unavailable: the next print goes through to printLayout.
    services.print.available = nullptr;
    page.outputReport(true);
    // `job` is set inside the print hook, so it tells that the hook ran. The earlier notice could
    // not serve as the sign, as the list is no longer empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !job.isEmpty(); }, 20000));
    EXPECT_EQ(job, "relatorio-2026-03.pdf");
    const QString letter = writePdf(dir, printed, "letter.pdf");
    EXPECT_EQ(pdfPageSize(letter), std::make_pair(612.0, 792.0)) << "laid out for the paper, not scaled from A4";
    EXPECT_NE(pdfText(letter).find("Oficina Sol"), std::string::npos);
    services.print.printLayout = nullptr;

    // The report goes but the filter remains, so the wait looks at report() alone.
    child<QPushButton>(page, "report-clear")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.report(); }, 2000));
    EXPECT_EQ(page.filter().month, 3); // the filter stays
}

// Captures what the code reports to the log while it lives.
class CapturedLog {
public:
    // Installing the sink returns the one that was there, which is kept for the destructor. Lines
    // are stored as the category, a space and the message, the form the expected prefixes are
    // written in.
    CapturedLog()
        : previous_(core::setLogSink([this](std::string_view category, std::string_view message) {
              // Messages can come from worker threads while the test thread reads, so both sides
              // take the lock.
              std::lock_guard lock(mutex_);
              lines_.push_back(std::string(category) + " " + std::string(message));
          })) {}
    // Puts the former sink back before the members go; a sink left in place would write into a
    // destroyed vector.
    ~CapturedLog() { core::setLogSink(std::move(previous_)); }
    // Returns a copy made under the lock, so the caller can go through it while more messages
    // arrive.
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    // Must stay the last member. Its initialiser installs the sink, which may be called straight
    // away and then needs mutex_ and lines_ to be constructed already.
    core::LogSink previous_;
};

// A save or print that fails shows why it did not happen, never "saved", and
// leaves the cause in the log.
TEST(ReportsPageTest, AFailedSaveOrPrintShowsTheFailureAndLogsItsCause) {
    qtApp();
    AppLanguage::select("pt");
    QTemporaryDir dir;
    // A folder that is a file: nothing can be written below it, not even by root.
    const std::filesystem::path blocker = std::filesystem::path(dir.path().toStdString()) / "not-a-folder";
    { std::ofstream(blocker) << "x"; }
    std::vector<std::string> notices;
    const std::vector<Entry> cash{bookEntry(false, 2'500, "地代家賃", 2026, 3, 2)};
    ReportsWorkspace page(WorkspacePage::reports, cash, [](const Entry&) { return std::string("Loja"); },
                          [](const Entry& e) { return *e.category; }, {}, cash);
    // The page prints through the services it is given.
    PageServices services;
    page.setPageContext(PageContext{nullptr, nullptr, [&](const QString& t) { notices.push_back(t.toStdString()); }, &services});
    page.show();
    page.generate(ReportFilter{2026, 3});
    page.waitForFigures();
    ASSERT_TRUE(page.canExport());

    // One failing output. `logged` is the start of the log line and not the whole of it, as the
    // rest of a file system message depends on the path and the system.
    struct Case {
        const char* name;
        bool print;
        const char* shown;
        const char* logged;
    };
    const std::vector<Case> cases{
        {"save to a path that cannot be written", false, "Não foi possível salvar o PDF.",
         "tolvek.reports saving the cash-flow report failed: FileSystemException: "},
        {"printer that fails", true, "Não foi possível abrir a impressão.",
         "tolvek.reports printing the cash-flow report failed: Error: the printer went away"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew in each round, so a line logged by the save can't satisfy the check for the
        // print.
        CapturedLog log;
        notices.clear();
        // The chosen path lies below a regular file, so the write fails. The print case does not
        // use it.
        SaveTo save(blocker / "marco");
        // Set in both rounds, though only the print round reaches it. The text thrown here is the
        // tail of the logged line expected for that round.
        services.print.printLayout = [](const PdfLayout&, double, const QString&, QWidget*) -> bool {
            throw std::runtime_error("the printer went away");
        };
        services.print.available = [] { return true; };
        page.outputReport(c.print);
        // Waits for the notice and also for canExport(), which says that the page has left its
        // busy state. Without the second condition the next round could start while the page still
        // refuses output.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.empty() && page.canExport(); }, 20000));
        services.print.printLayout = nullptr;
        services.print.available = nullptr;
        // Compares the whole list, so a "saved" notice before or after the failure would fail the
        // test as well.
        EXPECT_EQ(notices, std::vector<std::string>{c.shown});
        EXPECT_FALSE(std::filesystem::exists(blocker / "marco.pdf"));
        const std::vector<std::string> lines = log.lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.rfind(c.logged, 0) == 0; }))
            << (lines.empty() ? std::string("nothing logged") : lines.back());
    }
    // The page takes the next action.
    notices.clear();
    // The same page and a writable folder: a failure must not leave the page stuck. The notices
    // were cleared above because the wait below ends at the first one.
    SaveTo save(std::filesystem::path(dir.path().toStdString()) / "marco");
    page.outputReport(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.empty(); }, 20000));
    EXPECT_EQ(notices.back(), "Relatório salvo em PDF.");
}

// Inputs are named "fiscal:" followed by the key they are stored under, so a test can use one key
// for both the field and the stored value.
QLineEdit* fiscalInput(FiscalDetails& screen, const char* key) {
    return child<QLineEdit>(screen, (std::string("fiscal:") + key).c_str());
}

// The year's record is shared: this screen owns some keys and the preparation owns others. A save
// has to merge its own fields into what is stored at that moment, not write back the copy it
// loaded.
TEST(FiscalDetailsTest, SavingKeepsKeysOtherWritersStoredMeanwhile) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    // One key is a field of this screen and the other belongs to the preparation. The second is
    // what a careless save would overwrite.
    store.ledger->saveFiscalYear(2026, core::Json{{"salaryGross", 100}, {"preparation.white.adjustment.ownUse", 5}});
    FiscalDetails screen(store.context(), 2026, {}, std::nullopt, std::nullopt, 0);
    ASSERT_TRUE(settles(screen));
    ASSERT_TRUE(screen.loaded());
    EXPECT_EQ(fiscalInput(screen, "salaryGross")->text(), "100");
    EXPECT_FALSE(child<QComboBox>(screen, "fiscal-year")->isEnabled()); // one year only
    EXPECT_FALSE(child<QPushButton>(screen, "fiscal-save")->isEnabled()); // nothing unsaved

    // The preparation (or another device) writes while the screen is open.
    store.ledger->saveFiscalYear(2026, core::Json{{"salaryGross", 100},
                                                  {"preparation.white.adjustment.ownUse", 7},
                                                  {"preparation.blue.assetAuto", 1}});
    // setText puts the spaces in as they are, and the save has to trim them to arrive at 250.
    fiscalInput(screen, "salaryGross")->setText(" 250 ");
    fiscalInput(screen, "businessNet")->setText("-40");
    EXPECT_FALSE(child<QPushButton>(screen, "fiscal-national-save")->isEnabled()); // unsaved edits
    screen.save();
    // Waiting right after save() is what makes the settled signal certain to be seen; the stored
    // record is read only then.
    ASSERT_TRUE(settles(screen));
    EXPECT_EQ(screen.message(), "Dados fiscais salvos.");
    const core::Json stored = store.ledger->readFiscalYear(2026);
    EXPECT_EQ(stored.value("salaryGross", 0), 250);
    EXPECT_EQ(stored.value("businessNet", 0), -40);
    // The fallback of -1 differs from the expected 0, so the check tells a stored zero from a
    // missing key.
    EXPECT_EQ(stored.value("incomeProfile", -1), 0);
    // The screen loaded 5 and the other writer stored 7 meanwhile. Finding 7 shows that the save
    // read the record again before writing.
    EXPECT_EQ(stored.value("preparation.white.adjustment.ownUse", 0), 7);
    EXPECT_EQ(stored.value("preparation.blue.assetAuto", 0), 1);
    EXPECT_EQ(fiscalInput(screen, "salaryGross")->text(), "250");

    // An emptied field removes its key. Zero is a figure in its own right, so blank and zero must
    // not be stored alike.
    fiscalInput(screen, "salaryGross")->clear();
    screen.save();
    ASSERT_TRUE(settles(screen));
    EXPECT_FALSE(store.ledger->readFiscalYear(2026).contains("salaryGross"));
}

// Checks two kinds of refusal, a figure that does not read as whole yen and two figures that
// exclude each other, and that neither leaves a file behind.
TEST(FiscalDetailsTest, RefusedFiguresWriteNothing) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    // With a second year passed in, the year drop-down has a choice to offer and is enabled.
    FiscalDetails screen(store.context(), 2026, {2025}, std::nullopt, std::nullopt, 0);
    ASSERT_TRUE(settles(screen));
    EXPECT_TRUE(child<QComboBox>(screen, "fiscal-year")->isEnabled());
    // A negative where none is allowed, a grouping dot and a decimal comma. setText is used
    // because typed keys are filtered: keyClicks with "-50" leaves "50" in this field, as the next
    // test shows.
    for (const char* typed : {"-1", "1.000", "1,5"}) {
        fiscalInput(screen, "salaryGross")->setText(typed);
        screen.save();
        // A refused save never becomes busy: the check comes before any work is handed over, so no
        // waiting is needed here.
        EXPECT_FALSE(screen.busy()) << typed;
        bool shown = false;
        // The screen is never shown in this test, so isVisible() would be false for each label.
        // isHidden() tells whether the label itself was switched off.
        for (auto* problem : screen.findChildren<QLabel*>("fiscal-field-problem"))
            shown |= !problem->isHidden() && problem->text() == "Informe um valor inteiro em ienes.";
        EXPECT_TRUE(shown) << typed;
    }
    fiscalInput(screen, "salaryGross")->clear();
    // Tax due and a refund exclude each other even when one is 0. Being filled in is what counts,
    // not being above zero.
    fiscalInput(screen, "nationalDue")->setText("10");
    fiscalInput(screen, "nationalRefund")->setText("0");
    screen.save();
    EXPECT_EQ(screen.message(), QString::fromUtf8("Preencha apenas imposto a pagar ou restituição."));
    finishWorkers(); // a write it had started would be on disk now
    // No record was ever saved for 2026 in this store, so the file's absence is the proof that
    // neither refusal wrote anything.
    EXPECT_FALSE(std::filesystem::exists(store.ledger->file("fiscal-2026.json")));
}

// The figures are amount inputs like every other: what is typed is filtered
// as it is typed, the sign kept only where a figure may be negative.
TEST(FiscalDetailsTest, FiguresTakeOnlyWhatAnAmountTakes) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    FiscalDetails screen(store.context(), 2026, {}, std::nullopt, std::nullopt, 0);
    ASSERT_TRUE(settles(screen));
    struct Case {
        const char* key;
        const char* typed;
        const char* shown;
    };
    // salaryGross drops the sign while businessNet keeps it, so "-50" becomes 50 and "-4o0"
    // becomes -40. Letters and spaces are left out in both.
    for (const Case& c : {Case{"salaryGross", "12a3x", "123"}, Case{"salaryGross", "-50", "50"},
                          Case{"businessNet", "-4o0", "-40"}, Case{"nationalDue", "1 2x", "12"}}) {
        SCOPED_TRACE(std::string(c.key) + " " + c.typed);
        QLineEdit* input = fiscalInput(screen, c.key);
        // The first two cases use the same field, so the text of the one before has to go first.
        input->clear();
        // Real key events are needed, since the filtering works key by key.
        QTest::keyClicks(input, QString::fromUtf8(c.typed));
        EXPECT_EQ(input->text(), QString::fromUtf8(c.shown));
    }
}

// Builds the resident sheet and the national form from one saved record and checks that each
// carries its own figures and leaves out the other's.
TEST(FiscalDetailsTest, ConferenceSheetListsSavedIncomeAndItsOwnSection) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    QTemporaryDir dir;
    // One figure of each kind: income, national and resident. The three amounts are distinct, so
    // finding one in a PDF's text tells which kind was printed.
    store.ledger->saveFiscalYear(2025, core::Json{{"salaryGross", 4'000'000}, {"nationalMedical", 12'000},
                                                  {"residentFinal", 98'765}});
    FiscalDetails screen(store.context(), 2025, {}, std::nullopt, std::nullopt, 0);
    ASSERT_TRUE(settles(screen));
    EXPECT_TRUE(child<QPushButton>(screen, "fiscal-national-mirror")->isEnabled());
    SaveTo save(std::filesystem::path(dir.path().toStdString()) / "juminzei");
    // The sheet is made for the resident section; `false` saves it where `true` would print, as
    // with outputReport.
    screen.conferenceSheet(FiscalSection::resident, false);
    ASSERT_TRUE(settles(screen));
    EXPECT_EQ(save.suggested, "juminzei-conferencia-2025.pdf");
    const std::string text = pdfText(dir.filePath("juminzei.pdf"));
    EXPECT_NE(text.find("¥ 4.000.000"), std::string::npos) << text;
    EXPECT_NE(text.find("¥ 98.765"), std::string::npos);
    EXPECT_EQ(text.find("¥ 12.000"), std::string::npos); // a national figure
    // Builds the same document directly, because gaps, padding and rules can't be read from the
    // text of a PDF.
    const auto sheet = fiscalConferenceSheetDocument(FiscalSection::resident, 2025, screen.saved());
    // The table has to be the last block; std::get throws when it is of another kind, so adding a
    // block after the table breaks this line.
    const auto& rows = std::get<pdf::Table>(sheet.blocks.back());
    EXPECT_TRUE(rows.plainRows) << "rows only: no header row, no frame";
    EXPECT_EQ(rows.columnGap, 14);
    EXPECT_EQ(rows.padding, 6);
    EXPECT_EQ(rows.ruleColor, 0xFFE0E0E0u);
    EXPECT_EQ(rows.ruleWidth, 1);
    // Two rows, the salary and the resident figure. The national medical amount would make a
    // third.
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[1][1].text, "¥ 98.765");

    const QString mirror = writePdf(dir, nationalMirror2025Pdf(screen.saved()), "kakutei.pdf");
    EXPECT_EQ(pdfPages(mirror), 1);
    const std::string figures = pdfText(mirror);
    // The form prints plain digits, whereas the conference sheet writes "¥ 12.000". The searches
    // therefore use different spellings of the same amounts.
    EXPECT_NE(figures.find("12000"), std::string::npos) << figures;
    EXPECT_NE(figures.find("4000000"), std::string::npos);
    EXPECT_EQ(figures.find("98765"), std::string::npos); // resident figures are not on the first sheet
}

// Builds the screen inside a dialog of its own and shows it. The returned pointer owns everything,
// so callers put it into a unique_ptr; `screen` is a child of the dialog and must not be used
// after it. The screen is still reading when this returns, so the caller has to wait before
// checking it.
QDialog* preparationDialog(Store& store, std::vector<Entry> entries, int year, TaxPreparation*& screen) {
    auto* dialog = new QDialog;
    screen = new TaxPreparation(*dialog, std::move(entries), year, Business{"Oficina Sol"}, store.context(), {});
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(screen);
    // A fixed size gives the tests about positions and visibility the same geometry each time.
    dialog->resize(900, 900);
    dialog->show();
    return dialog;
}

// A blank amount means "not answered yet" and keeps the screen from being ready, while a typed 0
// answers it. Fields that hold something are left alone, so stored values survive. It takes the
// fields that exist at the time, so it must run after the screen has settled.
void confirmEveryManualLine(TaxPreparation& screen) {
    for (auto* field : screen.findChildren<QLineEdit*>())
        if (field->objectName().startsWith("amount:") && field->text().isEmpty()) field->setText("0");
}

TEST(TaxPreparationTest, TheCloseButtonIsTheProgramsCrossClearOfTheEdgeAndTheTitle) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    TaxPreparation* screen = nullptr;
    std::unique_ptr<QDialog> dialog(preparationDialog(store, {}, 2026, screen));
    ASSERT_TRUE(settles(*screen));
    auto* close = screen->findChild<QToolButton*>("preparation-close");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->text().isEmpty());
    // QIcon objects have no comparison, so both icons are drawn at the same size and their pixels
    // compared.
    EXPECT_EQ(close->icon().pixmap(QSize(24, 24)).toImage(),
              app::programIcon(app::ProgramIcon::close).pixmap(QSize(24, 24)).toImage());
    // The button's own geometry is relative to its parent. Mapping to the screen gives coordinates
    // that can be measured against the edge and the title.
    const QRect shown(close->mapTo(screen, QPoint(0, 0)), close->size());
    EXPECT_GE(shown.left(), 8);
    EXPECT_GE(shown.top(), 6);
    for (auto* label : screen->findChildren<QLabel*>()) {
        if (label->text() != "Preparar para levar à Receita") continue;
        // Both values are in the screen's coordinates, so the difference is the gap between the
        // button and the title.
        EXPECT_GE(label->mapTo(screen, QPoint(0, 0)).x() - shown.right(), 8);
    }
}

// Holds the store from outside so that a save stays unfinished for as long as the test needs, then
// checks that the screen can't be closed under it.
TEST(TaxPreparationTest, WhileASaveRunsTheCloseButtonIsOffAndTheScreenStays) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    TaxPreparation* screen = nullptr;
    std::unique_ptr<QDialog> dialog(preparationDialog(store, {}, 2026, screen));
    ASSERT_TRUE(settles(*screen));
    auto* close = child<QToolButton>(*screen, "preparation-close");
    ASSERT_TRUE(close->isEnabled());
    // A second holder of the same folder. The save cannot go through until it is released below.
    auto other = std::make_unique<HeldStore>(store.root.folder());
    child<QPushButton>(*screen, "preparation-save")->click();
    // Waiting until the save is queued behind the holder makes the busy state certain, where a
    // plain delay might look too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->waitedOn(); }, 10000));
    EXPECT_TRUE(screen->busy());
    EXPECT_FALSE(close->isEnabled()) << "the close button looks usable while the save runs";
    // click() on a disabled button does nothing. Events are drained before the check so that a
    // close which had been posted would have taken effect.
    close->click();
    drainEvents();
    EXPECT_TRUE(dialog->isVisible());
    // Lets the save go on. settles() follows directly, so its spy is in place before the event
    // loop can deliver the end of the save.
    other.reset();
    ASSERT_TRUE(settles(*screen));
    EXPECT_TRUE(close->isEnabled());
    close->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 2000));
}

// Follows a white preparation from loading to the worksheet and back to incomplete, checking the
// stored record along the way for keys that belong to others.
TEST(TaxPreparationTest, LoadsSavesOnlyItsRegimeKeysAndWritesTheWorksheet) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    QTemporaryDir dir;
    store.ledger->addEntry(bookEntry(true, 500'000, "売上（収入）金額", 2026));
    store.ledger->addEntry(bookEntry(false, 120'000, "仕入金額", 2026));
    // Three owners in one record: the fiscal screen's businessGross, a white adjustment and a blue
    // value. The white preparation may load and rewrite just the middle one.
    store.ledger->saveFiscalYear(2026, core::Json{{"businessGross", 42},
                                                  {"preparation.white.adjustment.depreciation", 1'000},
                                                  {"preparation.blue.blue.capital", -3}});
    // The list handed to the screen is empty while the store has two entries, so sales of 500,000
    // can only come from reading the store.
    TaxPreparation* screen = nullptr;
    std::unique_ptr<QDialog> dialog(preparationDialog(store, {}, 2026, screen));
    ASSERT_TRUE(settles(*screen));
    EXPECT_EQ(screen->adjustments().at(DeclarationLine::depreciation), 1'000);
    EXPECT_TRUE(screen->blueValues().empty()); // the other regime's keys stay out
    EXPECT_EQ(screen->summary().value(DeclarationLine::sales), 500'000); // the store's entries, not the view's
    // Lines that were never answered are still blank, which holds back both ready() and the review
    // box.
    EXPECT_FALSE(screen->ready());
    EXPECT_FALSE(child<QCheckBox>(*screen, "preparation-reviewed")->isEnabled());
    EXPECT_TRUE(screen->findChild<QLabel*>("preparation-no-official-form"));

    // Answers each blank line with 0. The depreciation of 1,000 that was loaded is not blank and
    // stays.
    confirmEveryManualLine(*screen);
    EXPECT_TRUE(screen->ready());
    child<QCheckBox>(*screen, "preparation-reviewed")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->reviewed(); }, 2000));
    {
        // The chosen name already ends in ".PDF". The file is then read under this same name, so
        // the upper-case ending is accepted and no second one added.
        SaveTo save(std::filesystem::path(dir.path().toStdString()) / "folha.PDF");
        child<QPushButton>(*screen, "preparation-worksheet-save")->click();
        ASSERT_TRUE(settles(*screen));
        EXPECT_EQ(save.suggested, "shiro-folha-de-conferencia-2026.pdf");
        const std::string text = pdfText(dir.filePath("folha.PDF"));
        EXPECT_NE(text.find("Oficina Sol"), std::string::npos) << text;
        // Sales of 500,000 less purchases of 120,000. The depreciation of 1,000 is not part of
        // this figure.
        EXPECT_NE(text.find("¥ 380.000"), std::string::npos) << text;
    }
    // The worksheet saved the preparation first: the white keys, nothing else touched.
    const core::Json stored = store.ledger->readFiscalYear(2026);
    EXPECT_EQ(stored.value("businessGross", 0), 42);
    EXPECT_EQ(stored.value("preparation.blue.blue.capital", 0), -3);
    // A line confirmed as 0 is stored as 0. The fallback of -1 would show up if the key were
    // missing.
    EXPECT_EQ(stored.value("preparation.white.adjustment.ownUse", -1), 0);
    EXPECT_EQ(stored.value("preparation.white.assetAuto", -1), 0); // no registered assets

    // A blank field is pending again and disappears from the map on save.
    for (auto* field : screen->findChildren<QLineEdit*>())
        if (field->objectName().contains("Estoque final")) field->clear();
    // A review covers the figures as they were, so blanking one withdraws it along with readiness.
    EXPECT_FALSE(screen->reviewed());
    EXPECT_FALSE(screen->ready());
    // An incomplete preparation can still be saved; being ready matters for the worksheet, not for
    // keeping the work done so far.
    screen->savePreparation();
    ASSERT_TRUE(settles(*screen));
    EXPECT_FALSE(store.ledger->readFiscalYear(2026).contains("preparation.white.adjustment.closingInventory"));
    // Searched through the whole list because the worksheet's save came earlier and may have added
    // notices of its own.
    EXPECT_NE(std::find(store.notices.begin(), store.notices.end(), "Preparação do ano salva neste aparelho."),
              store.notices.end());
}

// The amount fields of the screen, in the keyboard's order from the top.
std::vector<QWidget*> tabbedFromTheTop(QDialog& dialog, TaxPreparation& screen);

// A key typed into an adjustment moves the figures that follow it at once,
// while everything else on the screen stays as it was: the same controls in
// the same keyboard order, the field keeping its focus and text.
TEST(TaxPreparationTest, AKeyTypedShowsItsFiguresAtOnceAndLeavesTheRestInPlace) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    store.ledger->addEntry(bookEntry(true, 500'000, "売上（収入）金額", 2026));
    store.ledger->addEntry(bookEntry(false, 120'000, "仕入金額", 2026));
    TaxPreparation* screen = nullptr;
    std::unique_ptr<QDialog> dialog(preparationDialog(store, {}, 2026, screen));
    ASSERT_TRUE(settles(*screen));
    QLineEdit* closing = nullptr;
    for (auto* field : screen->findChildren<QLineEdit*>())
        if (field->objectName().contains("Estoque final")) closing = field;
    ASSERT_NE(closing, nullptr);
    confirmEveryManualLine(*screen);
    // The helper filled this field too, so it is emptied again. It is then the one blank line
    // left, and what the screen shows next depends on it alone.
    closing->clear();
    drainEvents();
    auto* result = child<QLabel>(*screen, "preparation-white-result");
    auto* reviewed = child<QCheckBox>(*screen, "preparation-reviewed");
    auto* save = child<QPushButton>(*screen, "preparation-worksheet-save");
    // isVisibleTo() asks whether the label is switched on inside the dialog, whatever its scroll
    // position or the state of the window.
    EXPECT_FALSE(result->isVisibleTo(dialog.get())) << "a blank adjustment: no result yet";
    EXPECT_FALSE(reviewed->isEnabled());
    // Taken before typing, as widget pointers and not names. A control that was made again would
    // differ even if it looked the same.
    const std::vector<QWidget*> chain = tabbedFromTheTop(*dialog, *screen);

    // Key events follow the focus, and the later checks want the focus still here.
    closing->setFocus();
    // There is no wait between the keys and the checks, so the figures must follow each key at
    // once: 500,000 - (120,000 - 30) = 380,030.
    QTest::keyClicks(closing, "30");
    // Purchases 120,000 less a closing stock of 30 against sales of 500,000.
    EXPECT_TRUE(result->isVisibleTo(dialog.get()));
    EXPECT_TRUE(result->text().endsWith(QString::fromUtf8("¥ 380.030"))) << result->text().toStdString();
    EXPECT_TRUE(reviewed->isEnabled());
    EXPECT_FALSE(save->isEnabled()) << "not reviewed yet";
    EXPECT_EQ(dialog->focusWidget(), closing);
    EXPECT_EQ(closing->text(), "30");

    reviewed->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->reviewed(); }, 2000));
    EXPECT_TRUE(save->isEnabled());
    // Turns 30 into 300 and the result into 500,000 - (120,000 - 300) = 380,300. It also changes a
    // reviewed figure, which has to undo the review and block the worksheet again.
    QTest::keyClick(closing, Qt::Key_0);
    EXPECT_TRUE(result->text().endsWith(QString::fromUtf8("¥ 380.300"))) << result->text().toStdString();
    EXPECT_FALSE(screen->reviewed()) << "a figure changed after the review";
    EXPECT_FALSE(reviewed->isChecked());
    EXPECT_FALSE(save->isEnabled());

    // Three keys for the three digits of 300; the line is then blank again and the result must
    // disappear.
    QTest::keyClick(closing, Qt::Key_Backspace);
    QTest::keyClick(closing, Qt::Key_Backspace);
    QTest::keyClick(closing, Qt::Key_Backspace);
    EXPECT_TRUE(closing->text().isEmpty());
    EXPECT_FALSE(result->isVisibleTo(dialog.get()));
    EXPECT_FALSE(reviewed->isEnabled());
    // Runs whatever the screen has posted, so a rebuild put off to a later turn would be caught by
    // the comparison below.
    drainEvents();
    EXPECT_EQ(tabbedFromTheTop(*dialog, *screen), chain) << "the same controls, in the same order";
    EXPECT_EQ(dialog->focusWidget(), closing);
}

// The home hands down the books it read with the store's mark of that read:
// while the store still shows it, the screen takes those books instead of
// reading every record again; once the store changed, it reads them.
// An operation of a vehicle the books hold no record of (deleted, or not yet
// received from another device) counts neither on the workspace's statement
// grid nor on the Prepare screen: both show the books without it.
TEST(TaxPreparationTest, AnOperationOfAVehicleWithoutItsRecordCountsOnNeitherScreen) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    const VehicleLedger vehicles(*store.ledger);
    const Vehicle civic = vehicle_test::vehicleOf('1', VehiclePurpose::resale, "Civic");
    const Vehicle gone = vehicle_test::vehicleOf('2', VehiclePurpose::resale, "Corolla");
    // Both cars are saved first so that their operations are accepted as ordinary ones; the record
    // of one is taken away afterwards.
    for (const Vehicle& car : {civic, gone}) vehicles.saveVehicle(car);
    vehicles.saveVehicleOperations({vehicle_test::operationOf(civic, "purchase", 800'000, vehicle_test::at(2026, 3, 1)),
                                    vehicle_test::operationOf(gone, "purchase", 500'000, vehicle_test::at(2026, 3, 2))},
                                   {}, {});
    store.ledger->addEntry(bookEntry(true, 2'000'000, "売上（収入）金額", 2026));
    // The Corolla's record is gone; its purchase stays.
    std::filesystem::remove(store.ledger->file(gone.id));
    // Read after the record was removed, so the grid works from the same state that the
    // preparation will read from the store.
    const std::vector<Entry> books = store.ledger->readEntries();

    ReportsWorkspace grid(WorkspacePage::declaration, books, [](const Entry&) { return std::string(); },
                          [](const Entry& e) { return e.category.value_or(""); }, {}, books, {},
                          vehicles.readVehicles());
    grid.waitForFigures();
    auto* form = grid.findChild<DeclarationForm*>();
    ASSERT_TRUE(form);
    // Finds the text the grid paints for a line. The canvas draws its cells itself, so there is no
    // label to look up; "(none)" makes a missing cell show plainly in a failure message.
    const auto shown = [&](DeclarationLine line) {
        for (const GridCell& cell : form->canvas()->cells())
            if (cell.kind == GridCell::Kind::amount && cell.line == line) return cell.text;
        return std::string("(none)");
    };
    // 800,000 and not 1,300,000: the purchase of 500,000 for the car without a record is left out.
    EXPECT_EQ(shown(DeclarationLine::purchases), "¥ 800.000");
    // The remaining car was bought for resale and not sold, so its whole price is also the stock
    // at the end of the year.
    EXPECT_EQ(shown(DeclarationLine::closingInventory), "¥ 800.000");

    TaxPreparation* screen = nullptr;
    std::unique_ptr<QDialog> dialog(preparationDialog(store, {}, 2026, screen));
    ASSERT_TRUE(settles(*screen));
    // The same two figures from the other screen, this time read from the store. Counting the
    // orphaned purchase on one side only would make the two screens disagree.
    EXPECT_EQ(screen->summary().value(DeclarationLine::purchases), 800'000);
    EXPECT_EQ(screen->summary().value(DeclarationLine::closingInventory), 800'000);
}

TEST(TaxPreparationTest, BooksTheHomeReadAreTakenWhileTheStoreKeepsTheirMark) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    store.ledger->addEntry(bookEntry(true, 500'000, "売上（収入）金額", 2026));
    PageContext context = store.context();
    // Stands for the moment at which the books were read. It is copied into the callback, so it
    // stays the old mark after the store changes.
    const std::string mark = store.ledger->changeMark();
    context.knownFinance = [mark] { return std::optional(MarkedFinance{mark, FinanceBook()}); };
    QDialog dialog;
    // Books as the home read them: they differ from the folder only to show
    // which of the two the figures come from.
    TaxPreparation screen(dialog, {bookEntry(true, 700'000, "売上（収入）金額", 2026)}, 2026, Business{"Oficina Sol"},
                          context, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.loading(); }, 20000));
    // 700,000 is the amount handed in; the folder holds 500,000. Seeing the first shows that the
    // store's entries were not read again.
    EXPECT_EQ(screen.summary().value(DeclarationLine::sales), 700'000);

    // Changes the store, so its mark no longer matches the one in the callback.
    store.ledger->addEntry(bookEntry(true, 30'000, "売上（収入）金額", 2026));
    screen.reloadAssets();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.busy() && !screen.loading(); }, 20000));
    // 500,000 + 30,000 from the folder. The handed-in 700,000 must be gone altogether and not
    // added to.
    EXPECT_EQ(screen.summary().value(DeclarationLine::sales), 530'000);
}

TEST(TaxPreparationTest, BlueRegimeReadsItsOwnKeysAndSwitchingDiscardsAStaleLoad) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    store.ledger->addEntry(bookEntry(true, 800'000, "売上（収入）金額", 2026));
    store.ledger->addEntry(bookEntry(false, 90'000, "専従者給与", 2026));
    // ownUse is 11 under white and 22 under blue, so one look at the value tells which regime's
    // read was applied.
    store.ledger->saveFiscalYear(2026, core::Json{{"preparation.white.adjustment.ownUse", 11},
                                                  {"preparation.blue.blue.capital", -3},
                                                  {"preparation.blue.adjustment.ownUse", 22}});
    TaxPreparation* screen = nullptr;
    std::unique_ptr<QDialog> dialog(preparationDialog(store, {}, 2026, screen));
    // Switch before the first read ends: only the blue read may apply.
    screen->changePeriod(2026, TaxRegime::blue);
    // The stored capital makes blueValues() non-empty once the blue read is in. Watching loading()
    // alone could stop at a moment when no blue values have been applied.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading() && !screen->blueValues().empty(); }, 20000));
    EXPECT_EQ(screen->adjustments().at(DeclarationLine::ownUse), 22);
    EXPECT_EQ(screen->blueValues().at("capital"), -3);
    // Family-worker salary stays off the blue statement: nothing left to classify.
    EXPECT_TRUE(screen->summary().unclassified().empty());
    EXPECT_EQ(screen->summary().value(DeclarationLine::sales), 800'000);
    // 専従者控除 is a line of the white form, so no input for it may remain after the switch.
    for (auto* field : screen->findChildren<QLineEdit*>())
        EXPECT_FALSE(field->objectName().contains(QString::fromUtf8("専従者控除"))) << field->objectName().toStdString();
}

// The form type starts at the regime of the year's declaration (its mirror
// record), with that regime's saved values; nothing filed starts at white.
TEST(TaxPreparationTest, TheFormTypeStartsAtTheRegimeTheDeclarationWasFiledUnder) {
    qtApp();
    AppLanguage::select("pt");
    // The two drafts differ in one key, "aoiro" against "aoiro_inactive", and carry the same
    // deduction. A deduction being present is therefore not enough to make a declaration blue.
    const core::Json blueDraft = core::Json::parse(R"({"input":{"extra":{"extensions2026":{"aoiro":{"deduction":650000}}}}})");
    const core::Json whiteDraft = core::Json::parse(R"({"input":{"extra":{"extensions2026":{"aoiro_inactive":{"deduction":650000}}}}})");
    struct Case {
        const char* name;
        std::optional<core::Json> mirror;
        TaxRegime shown;
    };
    for (const Case& c : {Case{"no declaration", std::nullopt, TaxRegime::white},
                          Case{"blue declaration", blueDraft, TaxRegime::blue},
                          Case{"white declaration", whiteDraft, TaxRegime::white}}) {
        SCOPED_TRACE(c.name);
        // A new store in each round, so that a mirror saved for one case does not decide the next.
        Store store;
        store.ledger->addEntry(bookEntry(true, 800'000, "売上（収入）金額", 2026));
        store.ledger->saveFiscalYear(2026, core::Json{{"preparation.white.adjustment.ownUse", 11},
                                                      {"preparation.blue.adjustment.ownUse", 22}});
        // In the first case no mirror is written at all, which stands for a year without a
        // declaration.
        if (c.mirror) store.ledger->saveDeclarationMirror(2026, *c.mirror);
        TaxPreparation* screen = nullptr;
        std::unique_ptr<QDialog> dialog(preparationDialog(store, {}, 2026, screen));
        ASSERT_TRUE(settles(*screen));
        auto* regimes = child<QComboBox>(*screen, "preparation-regime");
        ASSERT_NE(regimes, nullptr);
        EXPECT_EQ(regimes->currentText().toStdString(),
                  std::string(regimeLabel(c.shown)) + " · " + std::string(regimeFormName(c.shown)));
        // The drop-down alone could be right with the wrong values loaded; 22 or 11 shows that the
        // values belong to the regime on display.
        EXPECT_EQ(screen->adjustments().at(DeclarationLine::ownUse), c.shown == TaxRegime::blue ? 22 : 11);
    }
}

// The rental section of the year's stored return, read with the books from
// the store: its rent and the repair linked to it are the rental statement's,
// so Prepare neither counts the repair nor asks to classify the rent.
TEST(TaxPreparationTest, TheStoredReturnsRentalSectionLeavesTheBusinessFigures) {
    qtApp();
    AppLanguage::select("pt");
    for (const bool withSection : {false, true}) {
        SCOPED_TRACE(withSection ? "with the rental section" : "without it");
        Store store;
        store.ledger->addEntry(bookEntry(true, 800'000, "売上（収入）金額", 2026));
        store.ledger->addEntry(bookEntry(true, 300'000, "賃貸料", 2026));
        // The stored entry is kept because the ledger gives it the id that the rental section
        // refers to.
        const Entry repair = store.ledger->addEntry(bookEntry(false, 20'000, "修繕費", 2026));
        // Without the section the draft still exists, so the two rounds differ in the rental part
        // and not in whether a return is stored.
        core::Json draft = core::Json::parse(R"({"input":{"extra":{"extensions2026":{}}}})");
        if (withSection)
            draft["input"]["extra"]["extensions2026"]["rental"] = {{"expense_entry_ids", {repair.id}},
                                                                  {"asset_ids", core::Json::array()}};
        store.ledger->saveDeclarationMirror(2026, draft);
        TaxPreparation* screen = nullptr;
        std::unique_ptr<QDialog> dialog(preparationDialog(store, {}, 2026, screen));
        ASSERT_TRUE(settles(*screen));
        EXPECT_EQ(screen->summary().value(DeclarationLine::sales), 800'000);
        // value_or covers a line that has no figure. The repair of 20,000 counts for the business
        // until the rental section claims it.
        EXPECT_EQ(screen->summary().value(DeclarationLine::repairs).value_or(0), withSection ? 0 : 20'000);
        // Rent has no line on the business form, so without the section it is the one entry left
        // to classify; with it, nothing is.
        EXPECT_EQ(screen->summary().unclassified().size(), withSection ? 0u : 1u) << "the rent";
    }
}

// Picking another regime or year over typed values not yet saved asks
// first; keeping them leaves the period and the typing as they were.
TEST(TaxPreparationTest, PickingAnotherRegimeOverUnsavedTypingAsksFirst) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    store.ledger->addEntry(bookEntry(true, 800'000, "売上（収入）金額", 2026));
    TaxPreparation* screen = nullptr;
    std::unique_ptr<QDialog> dialog(preparationDialog(store, {}, 2026, screen));
    ASSERT_TRUE(settles(*screen));
    // Every question asked is answered by keeping the typing, and noted.
    std::vector<std::string> questions;
    // The question is modal and blocks the code that caused it, so a timer answers from within the
    // question's own event loop.
    QTimer answers;
    answers.setInterval(10);
    QObject::connect(&answers, &QTimer::timeout, [&] {
        // Null when nothing modal is open. The preparation's own dialog and one not yet visible
        // are passed over, so each question is noted while it is really on screen.
        auto* question = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!question || question == dialog.get() || !question->isVisible()) return;
        questions.push_back(question->windowTitle().toStdString());
        QTest::mouseClick(question->findChild<QPushButton*>("discard-keep-editing"), Qt::LeftButton);
    });
    answers.start();
    // The pick of a regime in the drop-down; a period changed is read anew.
    const auto pick = [&](TaxRegime regime) {
        // Set up before the pick, since the read may well end within the 200 ms pause below; the
        // check then accepts a signal already received.
        QSignalSpy settled(screen, &TaxPreparation::settled);
        auto* regimes = child<QComboBox>(*screen, "preparation-regime");
        // Relies on the drop-down listing the regimes in the order of the enum: white at 0, blue
        // at 1.
        const int index = static_cast<int>(regime);
        regimes->setCurrentIndex(index);
        // QComboBox sends activated() for a choice made by the user, not for setCurrentIndex, so
        // the test sends it itself.
        emit regimes->activated(index);
        // Leaves the event loop time to show the question and the 10 ms timer time to answer it.
        QTest::qWait(200);
        if (screen->regime() == regime) {
            EXPECT_TRUE(!settled.isEmpty() || settled.wait(20000));
        }
    };
    // Nothing typed: no question.
    pick(TaxRegime::blue);
    EXPECT_EQ(screen->regime(), TaxRegime::blue);
    EXPECT_TRUE(questions.empty());

    QLineEdit* typed = nullptr;
    for (auto* field : screen->findChildren<QLineEdit*>())
        if (!typed && field->objectName().startsWith("amount:") && field->isEnabled()) typed = field;
    ASSERT_NE(typed, nullptr);
    // Kept by name, because the field is looked up again after the pick and might then be another
    // object.
    const QString typedName = typed->objectName();
    typed->setText("4321");
    pick(TaxRegime::white);
    EXPECT_EQ(questions, std::vector<std::string>{"Descartar o que foi preenchido?"});
    EXPECT_EQ(screen->regime(), TaxRegime::blue);
    // The drop-down had already moved to white, so keeping the typing also has to set it back to
    // blue.
    EXPECT_EQ(child<QComboBox>(*screen, "preparation-regime")->currentIndex(), 1);
    EXPECT_EQ(child<QLineEdit>(*screen, typedName.toUtf8().constData())->text(), "4321");

    // Saved, the values stay with their regime: the switch asks nothing.
    screen->savePreparation();
    ASSERT_TRUE(settles(*screen));
    pick(TaxRegime::white);
    EXPECT_EQ(screen->regime(), TaxRegime::white);
    // Still the one question from before: a switch after saving added none.
    EXPECT_EQ(questions.size(), 1u);
}

TEST(TaxPreparationTest, EntriesToReviewShowTheirDateAndAccount) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    store.ledger->addEntry(bookEntry(true, 800'000, "売上（収入）金額", 2026));
    // No account at all, dated month 2, day 3. It has to appear as 03/02/2026 with a text saying
    // that it is unclassified.
    Entry missing = bookEntry(false, 1'200, std::nullopt, 2026, 2, 3);
    missing.description = "Sem conta";
    // This one has an account, but one the form has no line for, so its own name is shown in place
    // of that text.
    Entry other = bookEntry(false, 3'400, "Outra conta", 2026, 4, 5);
    other.description = "Conta de outro modelo";
    store.ledger->addEntry(missing);
    store.ledger->addEntry(other);
    TaxPreparation* screen = nullptr;
    std::unique_ptr<QDialog> dialog(preparationDialog(store, {}, 2026, screen));
    ASSERT_TRUE(settles(*screen));
    auto* review = screen->findChild<QListView*>("preparation-unclassified");
    ASSERT_TRUE(review);
    const QAbstractItemModel& rows = *review->model();
    ASSERT_EQ(rows.rowCount(), 2);
    // Joins the three texts a row is painted from. They come from the model because the list has
    // no labels to read.
    const auto row = [&](int at) {
        const QModelIndex index = rows.index(at, 0);
        return index.data().toString() + " | " + index.data(EntryLinesModel::SubtitleRole).toString() + " | " +
               index.data(EntryLinesModel::AmountRole).toString();
    };
    // In the summary's order, whatever the store gave.
    const bool missingFirst = screen->summary().unclassified().front().description == "Sem conta";
    EXPECT_EQ(row(missingFirst ? 0 : 1), QString::fromUtf8("Sem conta | 03/02/2026 · Sem classificação fiscal | ¥ 1.200"));
    EXPECT_EQ(row(missingFirst ? 1 : 0), QString::fromUtf8("Conta de outro modelo | 05/04/2026 · Outra conta | ¥ 3.400"));
    // The list has two rows, so a height of one row or less would cut the second off.
    EXPECT_GT(review->height(), review->sizeHintForRow(0));
}

// Each registered asset the report cannot count is a row of its own, named
// and with its problem, whatever their number; the others are not listed.
TEST(TaxPreparationTest, AssetsToReviewAreRowsWithTheirProblem) {
    qtApp();
    AppLanguage::select("pt");
    // Makes asset number `n`. The id is padded to 32 digits with 31 zeros and the number, so `n`
    // must be a single digit.
    const auto asset = [](int n, bool linked) {
        core::Json map{{"id", "bem-" + std::string(31, '0') + std::to_string(n) + ".json"},
                       {"name", "Bem " + std::to_string(n)}, {"kind", "computer"}, {"cost", 300'000},
                       {"purchaseDate", "2025-10-01"}, {"useDate", "2025-10-15"}, {"life", 4},
                       {"method", "linear"}, {"confirmed", true}};
        // A payment the books no longer hold.
        if (linked) map["purchaseEntryIds"] = core::Json::array({"lancamento-" + std::string(32, 'f') + ".json"});
        return FixedAsset::fromJson(map);
    };
    QDialog dialog;
    // An empty context means no store: entries and assets are the ones passed here. Assets 1 and 3
    // refer to a payment that is not among the entries; asset 2 has no link.
    TaxPreparation screen(dialog, {bookEntry(true, 800'000, "売上（収入）金額", 2026)}, 2026, Business{"Oficina Sol"},
                          PageContext{}, {asset(1, true), asset(2, false), asset(3, true)});
    (new QVBoxLayout(&dialog))->addWidget(&screen);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.loading(); }, 20000));
    auto* review = screen.findChild<QListView*>("preparation-asset-problem");
    ASSERT_NE(review, nullptr);
    const QAbstractItemModel& rows = *review->model();
    // Two rows for three assets: the sound one is left out.
    ASSERT_EQ(rows.rowCount(), 2);
    const QString missing = QString::fromStdString(
        app::tr("Um pagamento vinculado foi excluído ou ainda não chegou pela sincronização. Confira o vínculo."));
    for (const auto& [row, name] : {std::pair{0, "Bem 1"}, std::pair{1, "Bem 3"}}) {
        // Names are compared in order, so the rows must also follow the order of the assets.
        EXPECT_EQ(rows.index(row, 0).data().toString(), name);
        EXPECT_EQ(rows.index(row, 0).data(EntryLinesModel::SubtitleRole).toString(), missing);
    }
    drainEvents();
    EXPECT_GT(review->height(), review->sizeHintForRow(0));
    // The page itself scrolls, so the list has to be as tall as its rows. A scroll range here
    // would mean one scrolling area inside another.
    EXPECT_EQ(review->verticalScrollBar()->maximum(), 0) << "every row shows on the page, which scrolls";
}

// A year of purchases, one per day of the month, each named for its place.
std::vector<Entry> purchases(int count) {
    // One income entry comes first, so the result has count + 1 entries, of which `count` are
    // purchases.
    std::vector<Entry> entries{bookEntry(true, 900'000, "売上（収入）金額", 2026)};
    for (int i = 0; i < count; ++i) {
        // Days stop at 28, so each date exists in each month. For i = 2999 the month is 1 + 11 =
        // 12, the day 1 + 3 = 4 and the amount 3,099, the last row expected below.
        entries.push_back(bookEntry(false, 100 + i, "仕入金額", 2026, 1 + i % 12, 1 + i % 28));
        entries.back().description = "Compra " + std::to_string(i);
    }
    return entries;
}

// The rubric dialog of a declaration line, opened as a click on its row.
void openRubric(TaxPreparation& screen, const char* japanese) {
    // The lines follow the figures, worked out off the UI thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.loading(); }, 20000));
    // A row is a button with labels inside. The Japanese name is matched at the end of a label,
    // which leaves room for text in front of it. The first match is clicked and ends the search.
    for (auto* row : screen.findChildren<QPushButton*>("preparation-line"))
        for (auto* label : row->findChildren<QLabel*>())
            if (label->text().endsWith(QString::fromUtf8(japanese))) return row->click();
    ADD_FAILURE() << japanese;
}

TEST(EntryDialogsTest, ThousandsOfEntriesArePaintedRowsThatScrollInsideTheDialog) {
    qtApp();
    AppLanguage::select("pt");
    // Large enough that a widget per entry would show in the label count, and that the list can't
    // fit in a dialog without scrolling.
    constexpr int count = 3000;
    const std::vector<Entry> book = purchases(count);
    auto* rubricHost = new QDialog;
    std::unique_ptr<QDialog> hostOwner(rubricHost);
    // No store in the context, so the rubrics are filled from `book` alone.
    auto* preparation = new TaxPreparation(*rubricHost, book, 2026, Business{"Oficina Sol"}, PageContext{}, {});
    (new QVBoxLayout(rubricHost))->addWidget(preparation);
    rubricHost->resize(900, 900);
    rubricHost->show();
    DeclarationForm form(DeclarationSummary(book, 2026, {}));
    form.resize(900, 900);
    form.show();

    // One way to open a dialog of entries and what it should then list. `note` is set for the
    // dialog that has no entries and shows a sentence in place of a list.
    struct Case {
        const char* name;
        std::function<void()> open;
        const char* list; // empty when the dialog lists nothing
        QString first, last; // title | subtitle | amount of the first and the last row
        const char* note = nullptr;
    };
    const std::vector<Case> cases{
        {"rubric", [&] { openRubric(*preparation, "仕入金額"); }, "preparation-source-line",
         QString::fromUtf8("Compra 0 | 01/01/2026 | ¥ 100"), QString::fromUtf8("Compra 2999 | 04/12/2026 | ¥ 3.099")},
        {"value", [&] { form.showValue(DeclarationLine::purchases); }, "declaration-value-entries",
         QString::fromUtf8("Compra 0 |  | ¥ 100"), QString::fromUtf8("Compra 2999 |  | ¥ 3.099")},
        {"empty rubric", [&] { openRubric(*preparation, "その他の収入"); }, "", {}, {},
         "Nenhum lançamento nesta rubrica."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        // The handler refers to locals of this round, so the round may not end before it has run;
        // the wait on `seen` below takes care of that.
        onNextDialog([&](QDialog& dialog) {
            seen = true;
            // Lets the dialog finish its layout, without which the heights and the scroll range
            // read below would not be final.
            QApplication::processEvents();
            // With 3,000 entries a dialog that built labels per row would have thousands, while
            // rows painted by a view leave just the few labels of the frame.
            EXPECT_LT(dialog.findChildren<QLabel*>().size(), 10) << "a label per entry";
            const QRect screen = dialog.screen()->availableGeometry();
            EXPECT_LE(dialog.height(), screen.height());
            auto* list = dialog.findChild<EntryLinesView*>();
            if (c.note) {
                EXPECT_EQ(list, nullptr);
                bool noted = false;
                for (auto* label : dialog.findChildren<QLabel*>()) noted |= label->text() == c.note;
                EXPECT_TRUE(noted);
            } else {
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(list->objectName(), c.list);
                const QAbstractItemModel& rows = *list->model();
                ASSERT_EQ(rows.rowCount(), count);
                // Same three texts as in the rows to review; the value dialog leaves the middle
                // one empty, hence the double space between its separators.
                const auto row = [&](int at) {
                    const QModelIndex index = rows.index(at, 0);
                    return index.data().toString() + " | " + index.data(EntryLinesModel::SubtitleRole).toString() +
                           " | " + index.data(EntryLinesModel::AmountRole).toString();
                };
                EXPECT_EQ(row(0), c.first);
                EXPECT_EQ(row(count - 1), c.last);
                EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the list scrolls inside the dialog";
                // A scrolling list could still be squeezed to a line or two, so a minimum of eight
                // rows is asked for.
                EXPECT_GE(list->height(), 8 * list->sizeHintForRow(0)) << "room for more than a sliver";
            }
            dialog.reject();
        }, rubricHost);
        c.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen; }, 5000));
        QApplication::processEvents();
    }
}

// The list takes the first focus in the value dialog, so it receives Return before the dialog
// does. The key still has to reach the action that copies.
TEST(EntryDialogsTest, ReturnInTheValueDialogStillCopiesTheValue) {
    qtApp();
    AppLanguage::select("pt");
    DeclarationForm form(DeclarationSummary(purchases(40), 2026, {}));
    form.show();
    // Anything left on the clipboard by another test could otherwise pass for the copied value.
    QApplication::clipboard()->clear();
    onNextDialog([](QDialog& dialog) {
        // The list takes the first focus, so the arrows scroll it.
        ASSERT_TRUE(dialog.focusWidget());
        EXPECT_TRUE(qobject_cast<EntryLinesView*>(dialog.focusWidget()));
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    });
    form.showValue(DeclarationLine::purchases);
    // Forty purchases of 100 to 139: 4,000 + 780 = 4,780. The copy is plain digits, without the
    // currency sign or a separator.
    EXPECT_EQ(QApplication::clipboard()->text(), "4780");
}

// Whether `widget` sits in the screen's blue inputs, after the button that
// confirms the remaining balances: inside the balance block, not the tail.
bool afterConfirmZeros(TaxPreparation& screen, QWidget* widget) {
    auto* zeros = child<QPushButton>(screen, "preparation-confirm-zeros");
    QWidget* inputs = zeros->parentWidget();
    // A null widget or one outside the inputs counts as not after the button, so callers can pass
    // the result of a lookup directly.
    if (!widget || !inputs->isAncestorOf(widget)) return false;
    auto* layout = inputs->layout();
    int zerosAt = layout->indexOf(zeros), at = -1;
    // indexOf() knows only direct items of a layout and gives -1 for a nested widget. Climbing
    // from the widget to its parents ends at the item that holds it, whose place can be compared
    // with the button's.
    for (QWidget* w = widget; w && at < 0; w = w->parentWidget()) at = layout->indexOf(w);
    return at > zerosAt;
}

TEST(TaxPreparationTest, BlueChecksFollowTypingInsideTheBalanceBlock) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    store.ledger->addEntry(bookEntry(true, 800'000, "売上（収入）金額", 2026));
    // Above the 100,000 that the tier chosen at the end allows, so that the hint has a reason to
    // appear. No tier is stored with it.
    store.ledger->saveFiscalYear(2026, core::Json{{"preparation.blue.blue.deduction", 900'000}});
    TaxPreparation* screen = nullptr;
    std::unique_ptr<QDialog> dialog(preparationDialog(store, {}, 2026, screen));
    ASSERT_TRUE(settles(*screen));
    screen->changePeriod(2026, TaxRegime::blue);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading() && !screen->blueValues().empty(); }, 20000));
    auto* tier = child<QComboBox>(*screen, "preparation-deduction-tier");
    EXPECT_EQ(tier->currentIndex(), -1) << "no tier stored: none shown";
    // The totals mean nothing while accounts are blank, so their label does not exist until all
    // have been answered.
    EXPECT_EQ(screen->findChild<QLabel*>("preparation-balance"), nullptr) << "balance still incomplete";

    confirmEveryManualLine(*screen); // every balance account too
    auto* balance = screen->findChild<QLabel*>("preparation-balance");
    ASSERT_NE(balance, nullptr);
    EXPECT_TRUE(afterConfirmZeros(*screen, balance));
    auto* opening = screen->findChild<QLabel*>("preparation-balance-opening");
    ASSERT_NE(opening, nullptr);
    EXPECT_TRUE(afterConfirmZeros(*screen, opening));
    // Every account was just answered with 0, so both sides of the opening balance are 0.
    EXPECT_EQ(opening->text(), QString::fromUtf8("Abertura · Ativos ¥ 0 · Dívidas e capital ¥ 0"));
    EXPECT_NE(screen->findChild<QLabel*>("preparation-balance-closing"), nullptr);

    // Typing capital changes the totals in place, the field keeps its focus.
    QLineEdit* capital = nullptr;
    for (auto* field : screen->findChildren<QLineEdit*>())
        if (field->objectName().contains(QString::fromUtf8("元入金"))) capital = field;
    ASSERT_NE(capital, nullptr);
    // Capital stands on the side of debts and capital. Raising it to 5 while the assets stay at 0
    // puts the balance out by 5 and brings up the message checked below.
    capital->setText("5");
    // One label and not two: the old total must be replaced or rewritten, not left beside the new
    // one.
    EXPECT_EQ(screen->findChildren<QLabel*>("preparation-balance-opening").size(), 1);
    EXPECT_EQ(screen->findChild<QLabel*>("preparation-balance-opening")->text(),
              QString::fromUtf8("Abertura · Ativos ¥ 0 · Dívidas e capital ¥ 5"));
    EXPECT_EQ(screen->findChild<QLabel*>("preparation-balance")->text(),
              "Os totais do balanço estão diferentes. Confira contas, capital, retiradas e recursos do titular.");

    // A deduction above what the chosen tier allows: the hint closes the blue inputs.
    tier->setCurrentIndex(1);
    // Sent by hand, since setCurrentIndex does not emit the signal that stands for a user's
    // choice.
    emit tier->activated(1);
    auto* hint = screen->findChild<QLabel*>("preparation-deduction-hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(afterConfirmZeros(*screen, hint));
    // The chosen tier is kept as its limit in yen among the blue values. The 900,000 read from the
    // store exceeds it, which is what the hint reports.
    EXPECT_EQ(screen->blueValues().at("deductionLimit"), 100'000);
}

// The amount fields of the screen, in the keyboard's order from the top.
std::vector<QWidget*> tabbedFromTheTop(QDialog& dialog, TaxPreparation& screen) {
    // Limits the result to what scrolls; controls of the head around it are not part of the
    // comparison.
    const QWidget* content = child<QScrollArea>(screen, "preparation-scroll")->widget();
    std::vector<QWidget*> chain;
    // The focus chain is a ring through the widgets of the window, so coming back to the dialog
    // ends the walk. What is kept is each visible stop for Tab, buttons and boxes as well as
    // amount fields.
    for (QWidget* w = dialog.nextInFocusChain(); w != &dialog; w = w->nextInFocusChain())
        if (content->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&dialog)) chain.push_back(w);
    return chain;
}

// The blue return's fields arrive section by section after the regime is
// chosen: once the screen settles every one is there once, Tab walks the
// screen from top to bottom, and a field typed into keeps its focus and
// text while the books are read again and their figures worked out.
TEST(TaxPreparationTest, BlueFieldsArriveInTurnsAllThereInOrderAndKeepWhatIsTyped) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    store.ledger->addEntry(bookEntry(true, 800'000, "売上（収入）金額", 2026));
    store.ledger->saveFiscalYear(2026, core::Json{{"preparation.blue.blue.ownerDeposits", 4'321}});
    TaxPreparation* screen = nullptr;
    std::unique_ptr<QDialog> dialog(preparationDialog(store, {}, 2026, screen));
    ASSERT_TRUE(settles(*screen));
    // Serves as the measure for the next check: the count just after the switch is compared with
    // it.
    const int whiteFields = screen->findChildren<QLineEdit*>(QRegularExpression("^amount:")).size();
    {
        // The spy has to exist before changePeriod, because the sections are built over several
        // turns of the event loop and settled follows the last of them.
        QSignalSpy settled(screen, &TaxPreparation::settled);
        screen->changePeriod(2026, TaxRegime::blue);
        // Read straight after the call, with no event loop turn in between. Fewer than ten fields
        // above the white count means that the full blue set was not built in one go.
        EXPECT_LT(screen->findChildren<QLineEdit*>(QRegularExpression("^amount:")).size(), whiteFields + 10)
            << "the sections come in turns";
        ASSERT_TRUE(settled.wait(20000));
    }
    drainEvents();
    const QList<QLineEdit*> fields = screen->findChildren<QLineEdit*>(QRegularExpression("^amount:"));
    // Computed from the same tables the form is defined by, so a new account does not break the
    // test. Assets and liabilities count twice, for the start and the end of the year.
    const std::size_t expected = manualLines(TaxRegime::blue, false).size() + blueClosingFields().size() +
                                 2 * (blueAssets().size() + blueLiabilities().size()) + 3;
    EXPECT_EQ(static_cast<std::size_t>(fields.size()), expected);
    // Names identify fields, so a set as large as the list means that no field was built twice.
    QSet<QString> names;
    for (QLineEdit* field : fields) names.insert(field->objectName());
    EXPECT_EQ(names.size(), fields.size()) << "each field once";
    QLineEdit* deposits = nullptr;
    for (QLineEdit* field : fields)
        if (field->objectName().contains(QString::fromUtf8("事業主借"))) deposits = field;
    ASSERT_NE(deposits, nullptr);
    EXPECT_EQ(deposits->text(), "4321") << "the saved value reaches the field built after it was read";

    // Walks the tab stops and fails at the first one that lies higher than the one before. Equal
    // heights are fine, as fields may stand side by side.
    const auto inOrder = [&] {
        const std::vector<QWidget*> chain = tabbedFromTheTop(*dialog, *screen);
        int y = std::numeric_limits<int>::min();
        for (QWidget* w : chain) {
            // Positions are taken in the dialog's coordinates, since the fields sit in different
            // parents.
            const int top = w->mapTo(dialog.get(), QPoint(0, 0)).y();
            if (top < y) return testing::AssertionFailure() << w->objectName().toStdString() << " comes back up";
            y = top;
        }
        // There are buttons and boxes besides the amounts, so a complete chain is longer than the
        // list of fields. This keeps a nearly empty chain from passing as well ordered.
        return static_cast<qsizetype>(chain.size()) > fields.size() ? testing::AssertionSuccess()
                                            : testing::AssertionFailure() << "only " << chain.size() << " stops";
    };
    EXPECT_TRUE(inOrder());

    // Typed, then the blank balances confirmed: the values reach the
    // fields in place, the one typed into keeps its focus and text.
    QLineEdit* capital = nullptr;
    QLineEdit* cash = nullptr;
    for (QLineEdit* field : fields) {
        if (field->objectName().contains(QString::fromUtf8("元入金"))) capital = field;
        // The first field for the start of the year is one of the blank balances; the confirm
        // button has to fill it.
        if (!cash && field->objectName().contains("Início do ano")) cash = field;
    }
    ASSERT_NE(capital, nullptr);
    ASSERT_NE(cash, nullptr);
    const QString capitalName = capital->objectName(), cashName = cash->objectName();
    capital->setFocus();
    QTest::keyClicks(capital, "1500");
    // The button asks before it fills the blanks. The handler has to be in place first, because
    // the question holds up the click() on the next line.
    onNextDialog([](QDialog& question) { child<QPushButton>(question, "dialog-confirm")->click(); });
    child<QPushButton>(*screen, "preparation-confirm-zeros")->click();
    // The confirmed zeros join the values already there, so a count above three tells that they
    // have arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->blueValues().size() > 3; }, 5000));
    drainEvents();
    // Looked up again by name: a field made anew is another object.
    QLineEdit* cashNow = screen->findChild<QLineEdit*>(cashName);
    QLineEdit* capitalNow = screen->findChild<QLineEdit*>(capitalName);
    ASSERT_NE(cashNow, nullptr);
    ASSERT_NE(capitalNow, nullptr);
    // Pointer equality shows that the field was updated and not replaced; the text alone could not
    // tell the two apart.
    EXPECT_EQ(cashNow, cash);
    EXPECT_EQ(cashNow->text(), "0");
    // Replacing this field would lose the focus and the cursor in the middle of typing.
    EXPECT_EQ(capitalNow, capital);
    EXPECT_EQ(dialog->focusWidget(), capitalNow);
    EXPECT_EQ(capitalNow->text(), "1500");
    EXPECT_EQ(screen->blueValues().at("capital"), 1'500);
    // Parts of the form were rebuilt around fields that stayed, which is where the keyboard order
    // could come apart.
    EXPECT_TRUE(inOrder()) << "after the head and the tail were made again";
}

TEST(TaxPreparationTest, AmountsTakePastesAndInputMethodDigitsAndBlueLabelsReadOnceInJapanese) {
    qtApp();
    // The Japanese texts come from tables in the assets folder and have to be loaded before the
    // language is selected.
    AppLanguage::loadTables(std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets");
    AppLanguage::select("ja");
    Store store;
    store.ledger->addEntry(bookEntry(true, 800'000, "売上（収入）金額", 2026));
    TaxPreparation* screen = nullptr;
    std::unique_ptr<QDialog> dialog(preparationDialog(store, {}, 2026, screen));
    ASSERT_TRUE(settles(*screen));
    {
        QSignalSpy settled(screen, &TaxPreparation::settled);
        screen->changePeriod(2026, TaxRegime::blue);
        ASSERT_TRUE(settled.wait(20000));
    }
    drainEvents();
    QStringList texts;
    for (QLabel* label : screen->findChildren<QLabel*>()) texts << label->text();
    const QString balance = QString::fromStdString(app::tr("Balanço de abertura e fechamento"));
    EXPECT_TRUE(texts.contains(balance)) << balance.toStdString();
    // The section is named once by its translated title. The Japanese name in front of it would
    // say the same thing twice.
    for (const QString& text : texts) EXPECT_FALSE(text.startsWith(QString::fromUtf8("貸借対照表 · "))) << text.toStdString();

    // The label is the translation alone: it names 元入金 already.
    const QString capitalLabel = QString::fromStdString(app::tr("Capital de abertura, mantido no fim do ano"));
    ASSERT_TRUE(capitalLabel.contains(QString::fromUtf8("元入金")));
    auto* capital = screen->findChild<QLineEdit*>("amount:" + capitalLabel);
    ASSERT_NE(capital, nullptr);
    // "amount:" has seven characters, so mid(7) leaves the label, which the problem text of the
    // same field is named after.
    QLabel* problem = screen->findChild<QLabel*>("amount-problem:" + capital->objectName().mid(7));
    ASSERT_NE(problem, nullptr);
    ASSERT_TRUE(capital->isEnabled());
    // The currency sign is dropped and the commas stay in the field, while the value behind it is
    // the plain number 1,500,000.
    pasteInto(capital, QString::fromUtf8("¥ 1,500,000"));
    EXPECT_EQ(capital->text(), "1,500,000");
    ASSERT_EQ(screen->blueValues().count("capital"), 1u);
    EXPECT_EQ(screen->blueValues().at("capital"), 1'500'000);
    EXPECT_TRUE(problem->isHidden());
    // Full-width digits, as an input method commits them, are read as the number 123 and replace
    // what was pasted.
    commitThroughInputMethod(capital, QString::fromUtf8("１２３"));
    EXPECT_EQ(screen->blueValues().at("capital"), 123);
    pasteInto(capital, "12.5");
    // A text that is not whole yen removes the value instead of keeping the old 123 or storing 0,
    // so the line counts as unanswered.
    EXPECT_EQ(screen->blueValues().count("capital"), 0u) << "pending until it reads as whole yen";
    EXPECT_FALSE(problem->isHidden());
    // The language outlives the test, so it is set back to the one the other tests use.
    AppLanguage::select("pt");
}

// The white preview from the preparation: its texts, the page it draws with
// its fields, the page choice, and the save run by the preparation (which
// saves its own state first) while the preview waits, busy, and stays open.
TEST(TaxPreparationTest, MirrorPreviewShowsItsPagesAndSavesThroughThePreparation) {
    qtApp();
    AppLanguage::select("pt");
    Store store;
    QTemporaryDir dir;
    store.ledger->addEntry(bookEntry(true, 300'000, "売上（収入）金額", 2026));
    TaxPreparation* screen = nullptr;
    std::unique_ptr<QDialog> dialog(preparationDialog(store, {}, 2026, screen));
    ASSERT_TRUE(settles(*screen));
    confirmEveryManualLine(*screen);
    // The locals from here on are used by the chooser and the dialog handler, both of which run
    // while this function waits further down.
    std::string suggested;
    bool busyWhileSaving = false;
    MirrorPreview* preview = nullptr;
    // Installed directly and not through SaveTo, because the moment the chooser is called is when
    // the preview has to be looked at: the save is under way and nothing has been written yet.
    setSaveLocationChooser([&](const std::string& name, const std::vector<FileTypeGroup>&) {
        suggested = name;
        // The preview is still open, its outputs off and its close refused.
        busyWhileSaving = preview && preview->state().busy() && !child<QPushButton>(*preview, "mirror-save")->isEnabled() &&
                          !child<QPushButton>(*preview, "mirror-print")->isEnabled();
        // Tries to close the preview during the save. That it was refused is checked after the
        // save, where the dialog must still be visible.
        if (preview) child<QToolButton>(*preview, "mirror-close")->click();
        return std::optional(std::filesystem::path(dir.path().toStdString()) / "espelho");
    });
    bool sawPreview = false, closed = false;
    onNextDialog([&](QDialog& shown) {
        preview = shown.findChild<MirrorPreview*>();
        ASSERT_TRUE(preview);
        sawPreview = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->loading(); }, 20000));
        EXPECT_TRUE(preview->pageView()->hasImage());
        EXPECT_EQ(child<QLabel>(shown, "mirror-title")->text(), QString::fromUtf8("Espelho · 白色申告"));
        EXPECT_EQ(child<QLabel>(shown, "mirror-heading")->text(), QString::fromUtf8("収支内訳書 · 2026"));
        EXPECT_TRUE(child<QLabel>(shown, "mirror-body")->text().startsWith("Use o espelho ao lado"));
        // The balance warning belongs to the blue return and must stay away here.
        EXPECT_FALSE(child<QLabel>(shown, "mirror-balance-warning")->isVisible());
        EXPECT_TRUE(child<LinkText>(shown, "mirror-source")->plainText().contains("nta.go.jp"));
        // Collects the texts drawn on the page currently shown, so the same call gives other
        // results after the page choice.
        const auto texts = [&] {
            std::vector<std::string> out;
            for (const MirrorField& field : preview->pageView()->page()->fields) out.push_back(field.text);
            return out;
        };
        ASSERT_TRUE(preview->pageView()->page());
        // 2026 is the eighth year of Reiwa: 2026 - 2018 = 8.
        EXPECT_EQ(texts().front(), "8") << "the era year of 2026";
        EXPECT_NE(std::find(texts().begin(), texts().end(), "300,000"), texts().end());
        child<QPushButton>(shown, "mirror-page-2")->click();
        EXPECT_EQ(preview->state().page(), 2);
        EXPECT_EQ(preview->pageView()->page()->image, WhiteTaxMirror::asset(2));
        EXPECT_EQ(texts().front(), "300,000") << "page 2 starts with the sales";
        // The page is drawn in the form's proportions at the window's width.
        EXPECT_NEAR(preview->pageView()->height(), preview->pageView()->width() * 794.0 / 1123.0, 2);

        // The spy stands before the click, so the end of the output can't be missed.
        QSignalSpy ended(preview, &MirrorPreview::outputEnded);
        child<QPushButton>(shown, "mirror-save")->click();
        ASSERT_TRUE(ended.wait(20000));
        EXPECT_TRUE(shown.isVisible()) << "the close waited for the save";
        EXPECT_TRUE(child<QPushButton>(shown, "mirror-save")->isEnabled());
        // With the output over, the same button that was refused before now closes the dialog.
        child<QToolButton>(shown, "mirror-close")->click();
        closed = true;
    }, dialog.get());
    child<QPushButton>(*screen, "preparation-open-mirror")->click();
    // The button opens the preview on the next turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 30000));
    // The chooser refers to locals of this test, so it has to be taken out before they go.
    setSaveLocationChooser({});
    ASSERT_TRUE(sawPreview);
    EXPECT_TRUE(busyWhileSaving);
    EXPECT_EQ(suggested, "shiro-espelho-2026.pdf");
    EXPECT_EQ(pdfPages(dir.filePath("espelho.pdf")), 2);
    // Zeros that were only typed are now in the store: the preparation saved its own state as part
    // of saving the mirror.
    EXPECT_EQ(store.ledger->readFiscalYear(2026).value("preparation.white.adjustment.ownUse", -1), 0);
}

// The blue preview: four pages, the balance warning while the deduction
// needs a balance sheet that is not balanced, and while a print runs its
// page choice, outputs and close are off; the print gets the four pages.
TEST(MirrorPreviewTest, BluePreviewWarnsOfTheBalanceAndLocksWhilePrinting) {
    qtApp();
    AppLanguage::select("pt");
    const std::vector<Entry> year{bookEntry(true, 600'000, "売上（収入）金額", 2026)};
    // The lines are answered and a deduction of 650,000 is claimed, but no balance accounts are
    // filled in. That combination is what makes the warning due, and the next check confirms the
    // premise.
    const BlueTaxMirror mirror({{DeclarationLine::depreciation, 0}, {DeclarationLine::badDebt, 0}}, {}, "Oficina Sol",
                               {{"reversals", 0}, {"allocations", 0}, {"deduction", 650'000}}, year, 2026);
    ASSERT_TRUE(mirror.requiresBalance());
    QWidget parent;
    parent.resize(430, 800);
    parent.show();
    std::vector<bool> asked;
    // Keeps the preview's completion callback, so the test itself decides when the print has ended
    // and can look at the locked state for as long as it likes.
    std::function<void()> finish;
    bool checked = false;
    onNextDialog([&](QDialog& shown) {
        auto* preview = shown.findChild<MirrorPreview*>();
        ASSERT_TRUE(preview);
        auto* warning = child<QLabel>(shown, "mirror-balance-warning");
        EXPECT_TRUE(warning->isVisible());
        EXPECT_EQ(warning->text().toStdString(),
                  "Balanço pendente de preenchimento ou conferência. Confira os totais de abertura e fechamento.");
        EXPECT_EQ(child<QLabel>(shown, "mirror-title")->text(), QString::fromUtf8("Espelho · 青色申告"));
        EXPECT_EQ(::test::drawnText(child<QPushButton>(shown, "mirror-page-4")->text()), QString::fromUtf8("Página 4"));
        child<QPushButton>(shown, "mirror-page-4")->click();
        EXPECT_EQ(preview->pageView()->page()->stamp.x, 982);
        child<QPushButton>(shown, "mirror-print")->click();
        // The request arrives within the click, with `true` for a print. The list has exactly one
        // item, which the second click below must not change.
        ASSERT_EQ(asked, std::vector<bool>{true});
        for (const char* name : {"mirror-page-1", "mirror-save", "mirror-print"})
            EXPECT_FALSE(child<QPushButton>(shown, name)->isEnabled()) << name;
        EXPECT_FALSE(child<QToolButton>(shown, "mirror-close")->isEnabled());
        child<QPushButton>(shown, "mirror-print")->click();
        EXPECT_EQ(asked.size(), 1u) << "one output at a time";
        // Escape closes a dialog by another way than the close button, so locking the button alone
        // would not be enough.
        QTest::keyClick(&shown, Qt::Key_Escape);
        EXPECT_TRUE(shown.isVisible()) << "Escape waits for the print too";
        // Ends the print from the preview's point of view; page choice and close have to come back
        // at once, without another event loop turn.
        finish();
        EXPECT_TRUE(child<QPushButton>(shown, "mirror-page-1")->isEnabled());
        EXPECT_TRUE(child<QToolButton>(shown, "mirror-close")->isEnabled());
        checked = true;
        child<QToolButton>(shown, "mirror-close")->click();
    });
    // Returns after the dialog has closed, so `checked` can be tested directly below without
    // waiting.
    showBlueTaxMirrorPreview(&parent, mirror, [&](bool print, std::function<void()> done) {
        asked.push_back(print);
        finish = std::move(done);
    });
    EXPECT_TRUE(checked);
}

} // namespace
} // namespace app

namespace app {
namespace {

// With TOLVEK_KEEP_PDFS set, pictures of the screens and their PDFs in
// Portuguese and Japanese go to that folder, to look at.
TEST(ReportScreensTest, PicturesOfTheScreensWhenAsked) {
    // Without the variable the test is skipped, so an ordinary run neither takes the time nor
    // writes files.
    const char* kept = std::getenv("TOLVEK_KEEP_PDFS");
    if (!kept) GTEST_SKIP() << "TOLVEK_KEEP_PDFS not set";
    const QString folder = QString::fromLocal8Bit(kept);
    qtApp();
    AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
    Store store;
    std::vector<Entry> books;
    // Twelve months with sales rising from 181,000 to 192,000, a fixed purchase and a bill whose
    // account alternates between odd and even months, so the forms have several lines filled.
    for (int m = 1; m <= 12; ++m) {
        books.push_back(store.ledger->addEntry(bookEntry(true, 180'000 + 1000 * m, "売上（収入）金額", 2025, m)));
        books.push_back(store.ledger->addEntry(bookEntry(false, 260'000, "仕入金額", 2025, m)));
        books.push_back(store.ledger->addEntry(bookEntry(false, 8'000, m % 2 ? "水道光熱費" : "通信費", 2025, m)));
    }
    // Two entries to review, one without an account and one of another form.
    books.push_back(store.ledger->addEntry(bookEntry(false, 3'000, std::nullopt, 2025, 4)));
    books.push_back(store.ledger->addEntry(bookEntry(true, 12'500, "Outra conta", 2025, 5)));
    store.ledger->saveFiscalYear(2025, core::Json{{"salaryGross", 3'200'000}, {"nationalMedical", 45'000},
                                                  {"nationalDue", 12'300}, {"residentFinal", 98'700}});
    // The fatal check inside ends just this lambda, not the test, so one file that can't be
    // written does not stop the others.
    auto keep = [&](const QByteArray& pdf, const QString& name) {
        QFile out(folder + "/" + name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pdf);
    };
    // The height is far beyond a normal window so that a whole page fits into one picture. Events
    // are processed before the grab because layout and painting follow the resize.
    auto shoot = [&](QWidget& widget, const QString& name) {
        widget.resize(1000, 2600);
        widget.show();
        QApplication::processEvents();
        widget.grab().save(folder + "/" + name + ".png");
    };
    // All pictures are made once per language, with the language as part of each file name so that
    // the two runs don't overwrite each other.
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        const QString lang = QString::fromLatin1(language);
        ReportsWorkspace reports(WorkspacePage::reports, books, [](const Entry&) { return std::string("Oficina"); },
                                 [](const Entry& e) { return e.category.value_or("Sem classificação fiscal"); }, {},
                                 books);
        reports.setBusiness(Business{"Oficina Sol", logoPng(120, 60)});
        reports.generate(ReportFilter{2025, 3});
        reports.waitForFigures();
        shoot(reports, "reports-" + lang);
        {
            SaveTo save(std::filesystem::path(folder.toStdString()) / ("cash-flow-" + lang.toStdString() + ".pdf"));
            reports.outputReport(false);
            // canExport() turns true again when the save has ended. This has to happen inside the
            // block, while the chooser still exists.
            EXPECT_TRUE(QTest::qWaitFor([&] { return reports.canExport(); }, 20000));
        }
        for (const TaxRegime regime : {TaxRegime::white, TaxRegime::blue}) {
            TaxPreparation* screen = nullptr;
            std::unique_ptr<QDialog> dialog(preparationDialog(store, books, 2025, screen));
            settles(*screen);
            // The screen starts at white because no declaration is stored for the year, so just
            // the blue round has to switch and wait a second time.
            if (regime == TaxRegime::blue) {
                screen->changePeriod(2025, TaxRegime::blue);
                settles(*screen);
            }
            confirmEveryManualLine(*screen);
            const QString code = QString::fromLatin1(regimeFileCode(regime).data());
            // Tall enough to show the form without scrolling; the window is put back to an
            // ordinary size before the preview is opened.
            dialog->resize(1000, 3600);
            QApplication::processEvents();
            dialog->grab().save(folder + "/prepare-" + code + "-" + lang + ".png");
            // The preview through its button, at the desktop's width and the
            // phone's, and the PDF saved from it.
            dialog->resize(1600, 1000);
            QApplication::processEvents();
            bool shownOnce = false;
            // Lives until the end of the round, beyond the preview, since the chooser is asked
            // while the preview saves.
            SaveTo save(std::filesystem::path(folder.toStdString()) /
                        ("preview-" + code.toStdString() + "-" + lang.toStdString() + ".pdf"));
            onNextDialog([&](QDialog& shown) {
                auto* preview = shown.findChild<MirrorPreview*>();
                ASSERT_TRUE(preview);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->loading(); }, 20000));
                // The wide and the narrow layout are photographed from the same open dialog, so
                // both show identical content.
                for (const int width : {1600, 430}) {
                    // A full-window dialog keeps at least its window's size.
                    shown.setMinimumSize(0, 0);
                    shown.resize(width, 1000);
                    drainEvents();
                    shown.grab().save(folder + QStringLiteral("/preview-%1-%2-%3.png").arg(code, lang).arg(width));
                }
                // Waits for the PDF before closing, as the preview does not close while an output
                // runs.
                QSignalSpy ended(preview, &MirrorPreview::outputEnded);
                child<QPushButton>(shown, "mirror-save")->click();
                EXPECT_TRUE(ended.wait(20000));
                child<QToolButton>(shown, "mirror-close")->click();
                shownOnce = true;
            }, dialog.get());
            child<QPushButton>(*screen, "preparation-open-mirror")->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return shownOnce; }, 30000));
            // The same form written straight from the screen's data, next to the file saved
            // through the preview, so the two can be compared.
            keep(regime == TaxRegime::blue ? blueMirrorPdf(screen->blueMirror()) : whiteMirrorPdf(screen->whiteMirror()),
                 "mirror-" + code + "-" + lang + ".pdf");
            // The blue mirror is passed as a pointer to a temporary that lives until the end of
            // this statement, so the finished sheet must not refer to it afterwards.
            const pdf::Document sheet = taxWorksheetDocument(
                "Oficina Sol", regime,
                worksheetRows(screen->summary(), regime, screen->blueValues(),
                              regime == TaxRegime::blue ? std::make_unique<BlueTaxMirror>(screen->blueMirror()).get()
                                                        : nullptr),
                2025);
            keep(renderPdf(sheet, PdfTheme::standard()), "worksheet-" + code + "-" + lang + ".pdf");
        }
        FiscalDetails fiscal(store.context(), 2025, {2025}, std::nullopt, std::nullopt, 0);
        settles(fiscal);
        shoot(fiscal, "fiscal-" + lang);
        keep(nationalMirror2025Pdf(fiscal.saved()), "national-" + lang + ".pdf");
        keep(fiscalConferenceSheetPdf(FiscalSection::national, 2025, fiscal.saved()), "conference-" + lang + ".pdf");
    }
    // Leaves the process in Portuguese, as the loop ended in Japanese.
    AppLanguage::select("pt");
}

} // namespace
} // namespace app
