// The declaration page through its screen on a real data folder, with the
// real local tax backend and a salaried household with a side business.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "app/declaration/declaration_drafts.h"
#include "app/declaration/etax_access.h"
#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_pending.h"
#include "app/declaration/etax_profile_input.h"
#include "app/declaration/etax_readiness.h"
#include "app/store/fiscal_envelope.h"
#include "app/i18n/formats.h"
#include "app/declaration/ui/declaration_editors.h"
#include "app/declaration/ui/etax_declaration_page.h"

#include "declaration_page_fixture.h"
#include "app/i18n/app_language.h"
#include "core/crypto.h"
#include "core/json.h"
#include "support/dialogs.h"
#include "support/pdf_tools.h"
#include "support/qt_app.h"

namespace app {
namespace {

// The named child on screen: a body the page replaced may linger hidden until it is deleted.
template <class T>
T* shownChild(QWidget& page, const char* name) {
    for (T* found : page.findChildren<T*>(name))
        if (found->isVisible()) return found;
    return nullptr;
}

TEST_F(DeclarationPageTest, FirstUseWritesNothingAndShowsTheBooks) {
    EtaxDeclarationPage& page = open();
    ASSERT_EQ(page.state().body(), PageBody::ready);
    EXPECT_FALSE(fs::exists(page.state().file()));
    EXPECT_FALSE(fs::exists(base_ / "data" / "declaracao-2026.json"));
    EXPECT_EQ(find<QLabel>("declarant-name")->text().toStdString(), "Nome ainda não informado");
    EXPECT_EQ(find<QLabel>("metric-label-0")->text().toStdString(), "Receitas anuais");
    EXPECT_EQ(find<QLabel>("metric-amount-0")->text().toStdString(), yen(400000));
    EXPECT_EQ(find<QToolButton>("declaration-lock")->isVisible(), false) << "no extra password";
}

// A name of blanks only, the ideographic space too, is no name yet.
TEST_F(DeclarationPageTest, ADeclarantOfBlanksOnlyIsNotNamedYet) {
    draft_["input"]["identity"]["name"] = "\u3000\u3000";
    storeDraft(draft_);
    open();
    EXPECT_EQ(find<QLabel>("declarant-name")->text().toStdString(), "Nome ainda não informado");
}

// Japanese shows the era in Japanese; below 650 wide the figures take a row
// each at a smaller size. TOLVEK_KEEP_SHOTS names a folder for the pictures.
TEST_F(DeclarationPageTest, FollowsTheLanguageAndTheWidth) {
    storeDraft(draft_);
    EtaxDeclarationPage& page = open();
    const char* keep = std::getenv("TOLVEK_KEEP_SHOTS");
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        for (int width : {1000, 649, 650}) {
            dialog_->resize(width, 800);
            page.resize(width, 800);
            const QString era = std::string(language) == "ja" ? "令和8年" : "Reiwa 8";
            const QString size = width < 650 ? "font-size: 24px" : "font-size: 28px";
            EXPECT_TRUE(waitUntil([&] {
                auto* year = find<QLabel>("declaration-year-line");
                auto* amount = find<QLabel>("metric-amount-0");
                return year && amount && year->isVisible() && year->text().contains(era) &&
                       amount->styleSheet().contains(size);
            }, 10000)) << language << " " << width;
            if (keep && width != 650)
                page.grab().save(QString("%1/page-%2-%3.png").arg(keep, language).arg(width));
        }
    }
    AppLanguage::select("pt");
}

// The title on the page's bar is drawn in an ink that stands out from the
// bar behind it (it was pale grey on pale grey).
TEST_F(DeclarationPageTest, TheTitleStandsOutFromItsBar) {
    open();
    auto* title = find<QLabel>("declaration-title");
    ASSERT_TRUE(waitUntil([&] { return title->isVisible() && !title->size().isEmpty(); }));
    const QRect area(title->mapTo(dialog_.get(), QPoint(0, 0)), title->size());
    const QImage shot = dialog_->grab(area).toImage();
    int palest = 0;
    int darkest = 255;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const int grey = qGray(shot.pixel(x, y));
            palest = std::max(palest, grey);
            darkest = std::min(darkest, grey);
        }
    }
    EXPECT_GT(palest - darkest, 120) << "ink " << darkest << " on " << palest;
}

// WCAG's contrast ratio of two colours (1 to 21).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The page's dark look draws every icon of its buttons in an ink that stands
// out from the button it sits on (3:1, as for any part of a control).
TEST_F(DeclarationPageTest, TheIconsOfTheDarkPageStandOutFromTheirButtons) {
    open();
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("declarant-edit") && find<QWidget>("declarant-edit")->isVisible(); }));
    int measured = 0;
    for (QAbstractButton* button : page_->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->icon().isNull() || button->size().isEmpty()) continue;
        // The strongest stroke of the icon as drawn at the button's size.
        const QImage icon = button->icon().pixmap(button->iconSize()).toImage();
        QColor ink(0, 0, 0, 0);
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                if (const QColor pixel = icon.pixelColor(x, y); pixel.alpha() > ink.alpha()) ink = pixel;
        const QRect area(button->mapTo(dialog_.get(), QPoint(0, 0)), button->size());
        const QColor ground = dialog_->grab(area).toImage().pixelColor(area.width() / 2, 4);
        ++measured;
        EXPECT_GE(contrast(ink, ground), 3.0)
            << button->objectName().toStdString() << ": " << ink.name().toStdString() << " on " << ground.name().toStdString();
    }
    EXPECT_GE(measured, 5);
}

// At a phone's width the whole page fits the window in one column, with
// nothing cut at the right (the regime button's caption wraps).
TEST_F(DeclarationPageTest, FitsAPhonesWidth) {
    storeDraft(draft_);
    EtaxDeclarationPage& page = open();
    dialog_->resize(430, 800);
    page.resize(430, 800);
    // The page builds itself anew for the narrow width: its parts are found again.
    int shown = 0;
    int room = 0;
    EXPECT_TRUE(waitUntil([&] {
        auto* list = find<QScrollArea>("declaration-list");
        if (!list || !list->widget() || !find<QWidget>("declaration-regime") || !page.idle()) return false;
        shown = list->widget()->width();
        room = list->viewport()->width();
        return room < 430 && shown <= room;
    }, 10000)) << shown << " wide in " << room;
}

// Over a phone's window the review, the guide and the pending list fit its
// width, and the review's buttons go on further lines instead of past the edge.
TEST_F(DeclarationPageTest, ItsDialogsFitAPhonesWidth) {
    Json incomplete = draft_;
    incomplete["input"]["profile"]["phone"]["tel2"] = "";
    storeDraft(incomplete);
    EtaxDeclarationPage& page = open();
    dialog_->resize(430, 800);
    page.resize(430, 800);
    ASSERT_TRUE(waitUntil([&] { return find<QPushButton>("declaration-preview") && page.idle(); }, 10000));
    std::map<std::string, int> narrowest;
    bool rowFits = false;
    whenDialog(
        [&](QDialog& review) {
            narrowest["review"] = review.minimumSizeHint().width();
            review.resize(430, 700);
            QApplication::processEvents();
            auto* row = child<QWidget>(review, "review-buttons");
            rowFits = row && !row->findChildren<QPushButton*>().isEmpty();
            for (QPushButton* button : row ? row->findChildren<QPushButton*>() : QList<QPushButton*>{})
                rowFits = rowFits && button->geometry().right() < row->width() && button->isVisibleTo(&review);
            review.reject();
        },
        [&] { find<QPushButton>("declaration-preview")->click(); });
    ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
    whenDialog([&](QDialog& guide) {
        narrowest["guide"] = guide.minimumSizeHint().width();
        guide.reject();
    }, [&] { find<QPushButton>("declaration-guide")->click(); });
    whenDialog([&](QDialog& pending) {
        narrowest["pending"] = pending.minimumSizeHint().width();
        pending.reject();
    }, [&] { find<QPushButton>("pending-action")->click(); });
    ASSERT_EQ(narrowest.size(), 3u);
    for (const auto& [name, width] : narrowest) EXPECT_LE(width, 430) << name;
    EXPECT_TRUE(rowFits);
}

TEST_F(DeclarationPageTest, LockAndUnlockWithTheExtraPassword) {
    fiscal_->vault.hold("sol de inverno");
    fiscal_->vault.setExtraPasswordOn(true);
    storeDraft(draft_);
    EtaxDeclarationPage& page = open();
    ASSERT_EQ(page.state().body(), PageBody::ready);
    EXPECT_EQ(find<QLabel>("declarant-name")->text().toStdString(), "山本 太郎");
    ASSERT_TRUE(find<QToolButton>("declaration-lock")->isVisible());
    find<QToolButton>("declaration-lock")->click();
    EXPECT_EQ(page.state().body(), PageBody::unavailable);
    EXPECT_FALSE(fiscal_->vault.password());
    ASSERT_TRUE(waitUntil([&] { return find<QPushButton>("declaration-open") != nullptr; }));

    // A wrong password keeps the draft closed with the load's text; the right one opens it.
    for (const char* password : {"errada", "sol de inverno"}) {
        whenDialog(
            [password](QDialog& dialog) {
                child<QLineEdit>(dialog, "fiscal-password")->setText(password);
                child<QPushButton>(dialog, "fiscal-password-continue")->click();
            },
            [&] { find<QPushButton>("declaration-open")->click(); });
        ASSERT_TRUE(waitUntil([&] { return page.idle() && page.state().body() != PageBody::loading; }));
        if (std::string(password) == "errada") {
            EXPECT_EQ(page.state().body(), PageBody::unavailable);
            EXPECT_EQ(page.state().errorText(), DeclarationState::loadFailureText());
        }
    }
    EXPECT_EQ(page.state().body(), PageBody::ready);
    EXPECT_EQ(page.state().draft(), draft_);
}

// A newly linked device holds only the sealed mirror: a mistyped password
// opens nothing, is forgotten and seals nothing; the right one then opens
// the draft received.
TEST_F(DeclarationPageTest, AWrongPasswordOnALinkedDeviceOpensAndSealsNothing) {
    ledger_.saveDeclarationMirror(2026, sealMirror(draft_, "sol de inverno", 2026));
    const std::string mirror = core::compactJson(*ledger_.readDeclarationMirror(2026));
    for (const char* password : {"sol de invernp", "sol de inverno"}) {
        onNextDialog([password](QDialog& dialog) {
            child<QLineEdit>(dialog, "fiscal-password")->setText(password);
            child<QPushButton>(dialog, "fiscal-password-continue")->click();
        });
        EtaxDeclarationPage& page = open();
        if (std::string(password) == "sol de invernp") {
            EXPECT_EQ(page.state().body(), PageBody::unavailable);
            EXPECT_EQ(page.state().errorText(), DeclarationState::loadFailureText());
            EXPECT_FALSE(fiscal_->vault.password());
            // Nothing to save on: the page has no draft loaded.
            Json typed = draft_;
            typed["input"]["identity"]["name"] = "Outro";
            page.state().save(typed);
            ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
            EXPECT_FALSE(fs::exists(fiscalDraftFile(ledger_, 2026)));
            EXPECT_EQ(core::compactJson(*ledger_.readDeclarationMirror(2026)), mirror);
            page_.reset();
            dialog_.reset();
        } else {
            ASSERT_EQ(page.state().body(), PageBody::ready);
            EXPECT_EQ(page.state().draft()["input"]["identity"], draft_["input"]["identity"]);
        }
    }
}

// What happened to a draft received from another device is told once, on
// the page; a draft that was never received tells nothing.
TEST_F(DeclarationPageTest, AReceivedDraftThatWasNotTakenIsToldOnce) {
    fiscal_->vault.hold("sol de inverno");
    fiscal_->vault.setExtraPasswordOn(true);
    storeDraft(draft_);
    Json plain = draft_;
    plain["input"]["identity"]["name"] = "Sem senha";
    ledger_.saveDeclarationMirror(2026, plain);
    std::vector<std::string> told;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        auto* text = dialog->findChild<QLabel*>("declaration-message-text");
        told.push_back(text ? text->text().toStdString() : dialog->objectName().toStdString());
        dialog->reject();
    });
    watcher.start();
    for (int opening = 0; opening < 2; ++opening) {
        EtaxDeclarationPage& page = open();
        ASSERT_EQ(page.state().body(), PageBody::ready);
        EXPECT_EQ(page.state().draft()["input"]["identity"], draft_["input"]["identity"]);
        page_.reset();
        dialog_.reset();
    }
    ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
    EXPECT_NE(told[0].find("não substituiu"), std::string::npos) << told[0];
}

TEST_F(DeclarationPageTest, APendingItemOpensItsTargetAndTheListComesBack) {
    Json incomplete = draft_;
    incomplete["input"]["profile"]["phone"]["tel2"] = "";
    storeDraft(incomplete);
    std::vector<std::vector<std::string>> opened;
    DeclarationEditors editors;
    editors.questionnaire = [&](EtaxDeclarationPage&, const std::vector<std::string>& marked) { opened.push_back(marked); };
    open(std::move(editors));
    ASSERT_NE(find<QWidget>("attention-card"), nullptr);
    int shown = 0;
    std::function<void(QDialog&)> answer = [&](QDialog& dialog) {
        ++shown;
        EXPECT_EQ(dialog.objectName(), "pending-dialog");
        if (shown == 1) {
            child<QPushButton>(dialog, "pending-open-information")->click();
            onNextDialog(answer);
        } else {
            child<QPushButton>(dialog, "pending-close")->click();
        }
    };
    onNextDialog(answer);
    find<QPushButton>("pending-action")->click();
    ASSERT_TRUE(waitUntil([&] { return shown == 2; }));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(std::find(opened[0].begin(), opened[0].end(), "tel2"), opened[0].end()) << ::testing::PrintToString(opened[0]);
}

// A refused restore says why in its own words and leaves the draft.
TEST_F(DeclarationPageTest, ARefusedRestoreSaysWhy) {
    storeDraft(draft_);
    EtaxDeclarationPage& page = open();
    ASSERT_EQ(page.state().body(), PageBody::ready);
    Json other = draft_;
    other["input"]["identity"]["name"] = "Outra pessoa";
    struct Case {
        Json draft;
        std::string password;
        std::string said;
    };
    const std::vector<Case> cases = {{other, "", "Perfil diferente: use o cadastro fiscal correspondente."},
                                     {draft_, "certa", "Senha incorreta ou arquivo alterado."}};
    for (const Case& item : cases) {
        const fs::path file = base_ / "chosen.zuvirizadevi";
        const core::Bytes bytes = FiscalDraftBackup::encrypt(item.draft, item.password);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        std::string said;
        onNextDialog([&](QDialog& chooser) {
            static_cast<QFileDialog&>(chooser).selectFile(QString::fromStdString(file.string()));
            onNextDialog([&](QDialog& next) {
                if (auto* field = next.findChild<QLineEdit*>("fiscal-password")) {
                    field->setText("errada");
                    onNextDialog([&](QDialog& told) {
                        said = child<QLabel>(told, "declaration-message-text")->text().toStdString();
                        told.reject();
                    }, &next);
                    child<QPushButton>(next, "fiscal-password-continue")->click();
                    return;
                }
                said = child<QLabel>(next, "declaration-message-text")->text().toStdString();
                next.reject();
            }, &chooser);
            chooser.accept();
        });
        find<QPushButton>("fiscal-backup-restore")->click();
        ASSERT_TRUE(waitUntil([&] { return !said.empty() && page.idle(); }));
        EXPECT_EQ(said, item.said);
        EXPECT_EQ(page.state().draft(), draft_);
        EXPECT_FALSE(page.state().errorText());
    }
}

TEST_F(DeclarationPageTest, ReviewsACompleteReturnWithItsFormsAndPdf) {
    storeDraft(draft_);
    open();
    bool fields = false;
    whenDialog(
        [&](QDialog& review) {
            EXPECT_EQ(review.objectName(), "fiscal-review");
            EXPECT_EQ(review.findChild<QWidget*>("draft-preview-notice"), nullptr);
            EXPECT_NE(review.findChild<QPushButton*>("review-forms"), nullptr);
            onNextDialog([&](QDialog& list) {
                fields = list.objectName() == "review-field-list" && !list.findChildren<QLabel*>().isEmpty();
                list.reject();
            }, &review);
            child<QPushButton>(review, "review-fields")->click();
            child<QPushButton>(review, "review-save-pdf")->click();
            EXPECT_TRUE(waitUntil([&] { return !savedPdf_.isEmpty(); }));
            review.reject();
        },
        [&] { find<QPushButton>("declaration-preview")->click(); });
    EXPECT_TRUE(fields);
    EXPECT_EQ(savedName_, "Tolvek-2026.pdf");
    ASSERT_TRUE(waitUntil([&] { return page_->idle(); }));
    QTemporaryDir dir;
    const QString path = writePdf(dir, savedPdf_, "review.pdf");
    EXPECT_GE(pdfPages(path), 2);
    runTool("pdftoppm", {"-png", "-r", "20", "-f", "1", "-l", "1", path, dir.filePath("page")});
    EXPECT_FALSE(QDir(dir.path()).entryList({"page*.png"}).isEmpty()) << "poppler renders the first page";
}

// The field list shows every amount the form pages show as one, the
// business statement's as well as the first sheet's.
TEST_F(DeclarationPageTest, TheFieldListShowsTheStatementsAmountsAsAmounts) {
    storeDraft(draft_);
    open();
    QStringList shown;
    whenDialog(
        [&](QDialog& review) {
            onNextDialog([&](QDialog& list) {
                for (QLabel* label : list.findChildren<QLabel*>()) shown << label->text();
                list.reject();
            }, &review);
            child<QPushButton>(review, "review-fields")->click();
            review.reject();
        },
        [&] { find<QPushButton>("declaration-preview")->click(); });
    ASSERT_TRUE(waitUntil([&] { return page_->idle(); }));
    ASSERT_FALSE(shown.isEmpty());
    // The year's sales, on the first sheet and on the business statement.
    EXPECT_FALSE(shown.contains("400000")) << shown.join(" | ").toStdString();
    EXPECT_GE(shown.count(QString::fromStdString(yen(400000))), 2) << shown.join(" | ").toStdString();
}

TEST_F(DeclarationPageTest, ConfirmsThroughTheBackendUnlessTheDataChanged) {
    storeDraft(draft_);
    EtaxDeclarationPage& page = open();
    ASSERT_TRUE(declarationReady(*page.state().projection()));
    std::string title;
    whenDialog([&](QDialog& dialog) {
        title = dialog.windowTitle().toStdString();
        dialog.reject();
    }, [&] { page.state().authorize("a stamp of other books", {}); });
    EXPECT_EQ(title, "Os dados mudaram");
    ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
    EXPECT_FALSE(page.state().draft().contains("last_operation"));

    const std::string reviewed = page.state().projection()->confirmedStamp();
    page.state().authorize(reviewed, {});
    ASSERT_TRUE(waitUntil([&] { return page.idle() && page.state().draft().contains("last_operation"); }));
    EXPECT_FALSE(page.state().errorText());
    EXPECT_EQ(page.state().draft()["confirmed_stamp"], reviewed) << "the state of the books that was confirmed";
    ASSERT_NE(find<QPushButton>("declaration-history"), nullptr);
    // The page says plainly that the data are confirmed, and how to reopen them.
    auto* confirmedLine = find<QLabel>("declaration-confirmed-text");
    ASSERT_NE(confirmedLine, nullptr);
    EXPECT_EQ(confirmedLine->text().toStdString(),
              "✔ Dados confirmados neste aparelho. Para reabrir, altere qualquer informação e confirme de novo em "
              "\"Visualizar declaração / PDF\".");
    std::string history;
    whenDialog([&](QDialog& dialog) {
        history = child<QLabel>(dialog, "declaration-message-text")->text().toStdString();
        dialog.reject();
    }, [&] { find<QPushButton>("declaration-history")->click(); });
    EXPECT_EQ(history, "Estado local: dados confirmados neste aparelho\nNenhum comprovante oficial disponível.");
    // Nothing can be sent yet: the button is off and says why.
    auto* send = find<QPushButton>("etax-send");
    ASSERT_NE(send, nullptr);
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(send->toolTip().toStdString(), "A declaração ainda não foi transmitida. O envio oficial está indisponível.");

    // A change after the confirmation leaves it behind, and the page says so.
    Json renamed = page.state().draft();
    renamed["input"]["identity"]["name"] = "Outro Nome";
    page.state().save(renamed, {});
    ASSERT_TRUE(waitUntil([&] {
        auto* line = shownChild<QLabel>(page, "declaration-confirmed-text");
        return page.idle() && line && line->text().startsWith(QString::fromUtf8("⚠"));
    }, 20000));
    EXPECT_EQ(shownChild<QLabel>(page, "declaration-confirmed-text")->text().toStdString(),
              "⚠ Os dados mudaram depois da confirmação. Confira e confirme de novo em \"Visualizar declaração / PDF\".");

    // The draft travels to a device whose backend never saw the operation.
    page_.reset();
    dialog_.reset();
    const Json confirmed = DeclarationDrafts(ledger_, 2026, fiscal_->access).open().draft;
    useStateFolder("other-device");
    fs::remove(fiscalDraftFile(ledger_, 2026));
    EtaxDeclarationPage& other = open();
    ASSERT_EQ(other.state().draft()["last_operation"], confirmed["last_operation"]);
    whenDialog([&](QDialog& dialog) {
        history = child<QLabel>(dialog, "declaration-message-text")->text().toStdString();
        dialog.reject();
    }, [&] { find<QPushButton>("declaration-history")->click(); });
    EXPECT_NE(history.find("outro aparelho"), std::string::npos) << history;
}

// A save keeps the user's place: the information card opened by hand stays
// open and the page stays scrolled where it was.
TEST_F(DeclarationPageTest, ASaveKeepsTheUsersPlace) {
    storeDraft(draft_);
    EtaxDeclarationPage& page = open();
    QToolButton* toggle = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (toggle = shownChild<QToolButton>(page, "information-toggle")) != nullptr; }, 10000));
    ASSERT_FALSE(toggle->isChecked());
    toggle->click();
    auto* list = shownChild<QScrollArea>(page, "declaration-list");
    ASSERT_NE(list, nullptr);
    // Opened, the card makes the page taller than the window.
    ASSERT_TRUE(waitUntil([&] { return list->verticalScrollBar()->maximum() > 100; }, 10000))
        << list->verticalScrollBar()->maximum();
    const int place = 100;
    list->verticalScrollBar()->setValue(place);
    const QPointer<QScrollArea> before(list);
    page.state().save(page.state().draft(), {});
    const auto shownList = [&] { return shownChild<QScrollArea>(page, "declaration-list"); };
    ASSERT_TRUE(waitUntil([&] {
        return page.idle() && shownList() && shownList() != before.data() && shownList()->verticalScrollBar()->value() == place;
    }, 20000)) << (shownList() ? shownList()->verticalScrollBar()->value() : -1) << " for " << place;
    QToolButton* again = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (again = shownChild<QToolButton>(page, "information-toggle")) != nullptr; }, 10000));
    EXPECT_TRUE(again->isChecked());
    EXPECT_NE(shownChild<QWidget>(page, "information-0"), nullptr);
}

// A draft that cannot be written is not a generic failure: the page says
// what failed and that what was typed is kept, the editors get the typed
// draft back, the stored draft is the one before, and once the cause is
// gone the next save writes what was typed.
TEST_F(DeclarationPageTest, AFailedSaveOfTheDraftSaysWhatFailedAndKeepsWhatWasTyped) {
    storeDraft(draft_);
    EtaxDeclarationPage& page = open();
    // A folder where the draft's new text must go: no write gets through.
    const fs::path blocker = page.state().file().string() + ".pending";
    fs::create_directories(blocker / "held");
    Json typed = page.state().draftCopy();
    typed["input"]["identity"]["address"] = "東京都新宿区西新宿2-8-1";
    bool saved = true;
    page.state().save(typed, [&](bool ok) { saved = ok; });
    ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
    EXPECT_FALSE(saved);
    QLabel* error = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (error = shownChild<QLabel>(page, "declaration-error")) != nullptr; }, 10000));
    EXPECT_EQ(error->text().toStdString(),
              "O rascunho não foi salvo: o arquivo do rascunho não pôde ser gravado na pasta de dados. O que você "
              "preencheu continua nesta tela; salve de novo depois de resolver.");
    EXPECT_EQ(page.state().draftCopy()["input"]["identity"]["address"], "東京都新宿区西新宿2-8-1");
    {
        DeclarationDrafts drafts(ledger_, 2026, fiscal_->access);
        EXPECT_EQ(drafts.open().draft["input"]["identity"]["address"], draft_["input"]["identity"]["address"]);
    }

    fs::remove_all(blocker);
    page.state().save(page.state().draftCopy(), [&](bool ok) { saved = ok; });
    ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
    EXPECT_TRUE(saved);
    EXPECT_EQ(shownChild<QLabel>(page, "declaration-error"), nullptr);
    DeclarationDrafts drafts(ledger_, 2026, fiscal_->access);
    EXPECT_EQ(drafts.open().draft["input"]["identity"]["address"], "東京都新宿区西新宿2-8-1");
}

// The year's check says why a disposal is refused in that refusal's own
// words: a word such as "estoque" in it does not make it the stock's hint.
TEST_F(DeclarationPageTest, TheDisposalCheckSaysTheRefusalOfTheDisposalItself) {
    useHousehold("disposal_of_a_truck");
    const std::string truck = "bem-00000000000000000000000000000031.json";
    draft_["dispositions"][truck]["confirmed"] = false;
    storeDraft(draft_);
    open(declarationEditors());
    auto* check = find<QWidget>("disposal-check");
    ASSERT_NE(check, nullptr);
    QString shown;
    for (const QLabel* label : check->findChildren<QLabel*>()) shown += label->text() + "\n";
    EXPECT_TRUE(shown.contains("Confirme o bem depreciável ordinário: sem estoque, imóvel, valores mobiliários, "
                               "dedução imediata ou regime especial."))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains("Confirme os valores do estoque inicial e final")) << shown.toStdString();
}

// The business part of the page opens the business dialogs and stores
// their answers in the page's draft; a cancelled dialog stores nothing.
TEST_F(DeclarationPageTest, TheDisposalTileReviewsTheYearsDisposalIntoTheDraft) {
    useHousehold("disposal_of_a_truck");
    const std::string truck = "bem-00000000000000000000000000000031.json";
    Json stored = draft_["dispositions"][truck];
    draft_["dispositions"]["bem-other.json"] = {{"kind", "scrap"}};
    storeDraft(draft_);
    EtaxDeclarationPage& page = open(declarationEditors());
    auto* check = find<QWidget>("disposal-check");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(check), nullptr) << "the year's check only informs: nothing to click";
    EXPECT_TRUE(check->findChildren<QLabel*>().size() >= 2) << "its title and its figures";
    ASSERT_EQ(find<QPushButton>("disposal-1"), nullptr) << "one asset left the business this year";
    const Json before = page.state().draft();

    // Cancelled, from the tile or from a pending item: nothing changes.
    PendingItem item;
    item.target = PendingTarget::disposal;
    for (const std::function<void()>& trigger : std::vector<std::function<void()>>{
             [&] { find<QPushButton>("disposal-0")->click(); }, [&] { EXPECT_TRUE(page.openPending(item)); }}) {
        whenDialog([](QDialog& dialog) { child<QPushButton>(dialog, "disposal-cancel")->click(); }, trigger);
        ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
        EXPECT_EQ(page.state().draft(), before);
    }

    bool reopened = false;
    whenDialog(
        [&](QDialog& dialog) {
            // The stored answer comes back, to be confirmed once more.
            auto* buyer = child<QLineEdit>(dialog, "disposal-buyer_name");
            reopened = buyer && buyer->text() == "中古車センター";
            child<QCheckBox>(dialog, "disposal-confirmed")->setChecked(true);
            child<QPushButton>(dialog, "disposal-save")->click();
            if (dialog.isVisible()) {
                ADD_FAILURE() << child<QLabel>(dialog, "disposal-error")->text().toStdString();
                dialog.reject();
            }
        },
        [&] { find<QPushButton>("disposal-0")->click(); });
    EXPECT_TRUE(reopened);
    ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
    EXPECT_FALSE(page.state().errorText());
    const Json& saved = page.state().draft()["dispositions"];
    EXPECT_EQ(saved[truck]["buyer_name"], "中古車センター");
    EXPECT_EQ(saved[truck]["confirmed"], true);
    EXPECT_EQ(saved["bem-other.json"], (Json{{"kind", "scrap"}})) << "other assets' answers stay";
    const Json reread = DeclarationDrafts(ledger_, 2026, fiscal_->access).open().draft;
    EXPECT_EQ(reread["dispositions"], saved) << "stored, not only shown";
}

TEST_F(DeclarationPageTest, TheWagesTileStoresRowsAndSendsAnEntryBackToClassification) {
    const std::string wage = "lancamento-00000000000000000000000000000009.json";
    std::ofstream(base_ / "data" / wage) << core::compactJson(
        Json{{"description", "Folha de maio"}, {"amount", 300000}, {"isIncome", false},
             {"date", "2026-05-25T03:00:00.000Z"}, {"usage", "commercial"}, {"category", "給料賃金"},
             {"wifiRevision", 1}});
    draft_["input"]["extra"]["business_details"]["wage_rows"] =
        Json::array({{{"id", "WAGE-1"}, {"year", 2026}, {"name", "Sato"}, {"age", 30}, {"months", 12},
                      {"salary", 300000}, {"bonus", 0}, {"withholding", 0}}});
    storeDraft(draft_);
    EtaxDeclarationPage& page = open(declarationEditors());
    ASSERT_TRUE(find<QPushButton>("employee-wages")->isEnabled());

    whenDialog(
        [](QDialog& dialog) {
            child<QCheckBox>(dialog, "wage-not-family")->setChecked(true);
            child<QPushButton>(dialog, "wage-save")->click();
        },
        [&] { find<QPushButton>("employee-wages")->click(); });
    ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
    const Json rows = page.state().draft()["input"]["extra"]["business_details"]["wage_rows"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["not_family_confirmed"], true);
    EXPECT_EQ(rows[0]["salary"], 300000);

    // Sent back: the page's classification opens instead and only it is stored.
    whenDialog(
        [&](QDialog& dialog) {
            onNextDialog([](QDialog& lines) { child<QPushButton>(lines, "line-outsourcing")->click(); }, &dialog);
            child<QPushButton>(dialog, ("wage-entry-" + wage).c_str())->click();
        },
        [&] { find<QPushButton>("employee-wages")->click(); });
    ASSERT_TRUE(waitUntil([&] { return page.idle() && page.state().draft().contains("classifications"); }));
    EXPECT_EQ(page.state().draft()["classifications"][wage], "外注工賃");
    EXPECT_EQ(page.state().draft()["input"]["extra"]["business_details"]["wage_rows"], rows);
}

// A blue return whose wages go partly to a family worker and partly to an
// employee: the employee rows are kept on the wages tile, reconciled with
// the share the family links leave, and a shortfall opens them, not the
// blue settings.
TEST_F(DeclarationPageTest, ABlueReturnsEmployeeWagesAreOnTheWagesTile) {
    struct Case {
        const char* household;
        bool viaPending;
        bool differs;
    };
    for (const Case& c : {Case{"blue_repair_shop_with_an_employee", false, false},
                          Case{"blue_repair_shop_employee_short", true, true}}) {
        SCOPED_TRACE(c.household);
        useHousehold(c.household);
        storeDraft(draft_);
        EtaxDeclarationPage& page = open(declarationEditors());
        ASSERT_NE(find<QPushButton>("employee-wages"), nullptr);
        std::string opened;
        std::optional<bool> differs;
        auto readWages = [&](QDialog& dialog) {
            opened = dialog.objectName().toStdString();
            if (auto* totals = dialog.findChild<QLabel*>("wage-totals")) differs = totals->property("differs").toBool();
            dialog.reject();
        };
        if (c.viaPending) {
            // The list comes back after the editor: closed the second time.
            int listed = 0;
            std::function<void(QDialog&)> answer = [&](QDialog& pending) {
                if (++listed == 1) {
                    onNextDialog(
                        [&](QDialog& editor) {
                            readWages(editor);
                            onNextDialog(answer, &editor);
                        },
                        &pending);
                    child<QPushButton>(pending, "pending-open-wages")->click();
                } else {
                    child<QPushButton>(pending, "pending-close")->click();
                }
            };
            onNextDialog(answer);
            find<QPushButton>("pending-action")->click();
            ASSERT_TRUE(waitUntil([&] { return listed == 2; }));
        } else {
            EXPECT_EQ(find<QWidget>("attention-card"), nullptr) << "the wages leave nothing pending";
            whenDialog(readWages, [&] { find<QPushButton>("employee-wages")->click(); });
        }
        EXPECT_EQ(opened, "wage");
        // The book's share is the wages line less the family workers' pay.
        EXPECT_EQ(differs, std::optional<bool>(c.differs));
        ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
        page_.reset();
        dialog_.reset();
    }
}

TEST_F(DeclarationPageTest, TheCustomerListTakesTheBooksAndEditsRowsInThePagesRowEditor) {
    storeDraft(draft_);
    EtaxDeclarationPage& page = open(declarationEditors());
    ASSERT_NE(find<QWidget>("general-revenue_rows"), nullptr);
    ASSERT_NE(find<QWidget>("counterparty-totals"), nullptr);

    bool headed = false;
    whenDialog(
        [&](QDialog& list) {
            child<QPushButton>(list, "counterparty-pull")->click();
            QApplication::processEvents();
            // A row opens in the page's row editor, headed by the totals box.
            onNextDialog([&](QDialog& row) {
                headed = row.findChild<QWidget*>("counterparty-totals") != nullptr &&
                         row.findChild<QWidget*>("counterparty-field-name") != nullptr;
                child<QPushButton>(row, "fiscal-row-cancel")->click();
            }, &list);
            child<QToolButton>(list, "counterparty-edit-0")->click();
            EXPECT_TRUE(waitUntil([&] { return headed; }, 10000));
            child<QCheckBox>(list, "counterparty-confirm")->setChecked(true);
            child<QPushButton>(list, "counterparty-save")->click();
        },
        [&] { find<QPushButton>("add-revenue_rows")->click(); });
    EXPECT_TRUE(headed);
    ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
    const Json& rows = page.state().draft()["input"]["extra"]["business_details"]["revenue_rows"];
    ASSERT_EQ(rows.size(), 2u) << rows.dump();
    EXPECT_EQ(rows[0]["name"], "Cliente A");
    EXPECT_EQ(rows[0]["amount"], 250000);
    EXPECT_EQ(rows[1]["name"], "Cliente B");
}

// Without a disposal in the year, the disposal item opens the Assets screen;
// an asset's item opens that asset with its problem. The page reads the
// books again after either, so an asset recorded there shows.
TEST_F(DeclarationPageTest, TheAssetTargetsOpenTheAssetsScreenAndReadTheBooksAgain) {
    storeDraft(draft_);
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> opened;
    DeclarationEditors editors = declarationEditors();
    editors.openAssets = [&](EtaxDeclarationPage&, const std::optional<std::string>& id,
                             const std::optional<std::string>& problem) {
        opened.emplace_back(id, problem);
        std::ofstream(base_ / "data" / "bem-00000000000000000000000000000077.json") << core::compactJson(
            Json{{"id", "bem-00000000000000000000000000000077.json"}, {"name", "Elevador automotivo"},
                 {"kind", "autoWorkshop"}, {"cost", 1500000}, {"purchaseDate", "2026-04-01"},
                 {"useDate", "2026-04-01"}, {"life", 15}, {"method", "linear"}, {"confirmed", true},
                 {"wifiRevision", 1}});
    };
    EtaxDeclarationPage& page = open(std::move(editors));
    ASSERT_TRUE(page.state().projection()->assetReport().assets().empty());

    PendingItem disposal;
    disposal.target = PendingTarget::disposal;
    EXPECT_TRUE(page.openPending(disposal));
    PendingItem asset;
    asset.target = PendingTarget::assets;
    asset.row = "bem-00000000000000000000000000000077.json";
    asset.detail = "Informe a data de início de uso.";
    ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
    EXPECT_TRUE(page.openPending(asset));
    ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].first, std::nullopt) << "the Assets screen";
    EXPECT_EQ(opened[1].first, asset.row.get<std::string>());
    EXPECT_EQ(opened[1].second, asset.detail);
    EXPECT_EQ(page.state().projection()->assetReport().assets().size(), 1u) << "the books were read again";
}

// Saves, refreshes and the review stand on the books the page read once;
// a change in the store is read at the next refresh.
TEST_F(DeclarationPageTest, TheBooksAreReadOnceUntilTheStoreChanges) {
    storeDraft(draft_);
    auto reads = std::make_shared<std::atomic<int>>(0);
    auto books = std::make_shared<DeclarationBooksSource>(ledger_, 2026, std::nullopt, [reads](Ledger& ledger, int year) {
        ++*reads;
        return readDeclarationBooks(ledger, year);
    });
    EtaxDeclarationPage& page = open({}, books);
    ASSERT_EQ(*reads, 1);

    Json renamed = page.state().draftCopy();
    renamed["input"]["identity"]["name"] = "Kenji Suzuki";
    page.state().save(std::move(renamed));
    ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
    EXPECT_EQ(page.state().draft()["input"]["identity"]["name"], "Kenji Suzuki");
    EXPECT_FALSE(page.state().errorText());
    page.state().refreshFromBooks();
    ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
    whenDialog([](QDialog& review) { review.reject(); }, [&] { find<QPushButton>("declaration-preview")->click(); });
    ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
    EXPECT_EQ(*reads, 1) << "the save, the refresh and the review read the books again";

    Entry sale;
    sale.description = "Cartaz da loja";
    sale.amount = 100000;
    sale.isIncome = true;
    sale.date = core::DateTime::local(2026, 6, 1, 12);
    sale.category = "売上（収入）金額";
    ledger_.addEntry(sale);
    page.state().refreshFromBooks();
    ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
    EXPECT_EQ(*reads, 2);
    EXPECT_EQ(page.state().projection()->summary().value(DeclarationLine::sales), 500000);
}

} // namespace
} // namespace app
