/*
 * Shows the books as a filterable history and turns clicks on its rows into ledger changes.
 * showBooks is the single refresh: it rewrites the texts, selectors, totals, lists and review card
 * from the home's current state. Choosing a year or filter only writes the shared selection, and
 * the list follows when the home signals that change. Row buttons and keys meet in onAction, which
 * leads to a dialog whose result is written through the runner. An active review takes part in the
 * same refresh, while its reasons are worked out separately and arrive later.
 */
#include "app/home/ui/history_view.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/ui/row_keys.h"
#include "app/books/classifications.h"
#include "app/books/ui/entry_edit_dialog.h"
#include "app/i18n/formats.h"
#include "app/i18n/app_language.h"
#include "app/home/entry_form_rules.h"
#include "app/home/review_marks.h"
#include "app/home/ui/home_context.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/failure.h"
#include "app/home/ui/entry_form.h"
#include "app/home/ui/history_model.h"
#include "app/shell/ui/labelled_field.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "app/home/ui/home_panel.h"
#include "app/home/ui/year_selector.h"
#include "app/shell/ui/wrapping_row.h"
#include "app/vehicles/vehicle_ledger.h"
#include "app/shell/ui/card_style.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace {

QLabel* wrapped(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

void fillFilter(QComboBox* box, const std::vector<FilterOption>& options, const std::optional<std::string>& value) {
    box->clear();
    for (const FilterOption& option : options) {
        QString label = qs(option.label);
        // A label of 61 characters or more keeps its first 59 and gains an ellipsis, 60 in all,
        // and one of exactly 60 stays whole. The full value travels as item data, so shortening a
        // label does not affect what is matched.
        if (label.size() > 60) label = label.left(59) + QChar(0x2026);
        box->addItem(label, option.value ? QVariant(qs(*option.value)) : QVariant());
    }
    // No value selects the first row. A value that is not among the options makes findData return
    // -1, which also ends on the first row.
    const int index = value ? box->findData(qs(*value)) : 0;
    box->setCurrentIndex(index < 0 ? 0 : index);
}

QLabel* titleLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet("font-weight: bold; font-size: 15px;");
    label->setWordWrap(true);
    return label;
}

} // namespace

// Builds each widget once and leaves nearly all wording to showBooks, called at the end, so a
// change of language needs a refresh and no rebuilding.
HistoryView::HistoryView(HomeContext& home, QWidget* parent) : QWidget(parent), home_(home) {
    setObjectName("history");
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel;
    title_->setStyleSheet("font-weight: bold; font-size: 16px;");
    layout->addWidget(title_);
    frameAsPanel(this, layout);

    personalToggle_ = new QToolButton;
    personalToggle_->setObjectName("history-personal");
    personalToggle_->setCheckable(true);
    personalToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    personalToggle_->setArrowType(Qt::RightArrow);
    personalSubtitle_ = wrapped("history-personal-subtitle");
    personalModel_ = new PersonalRowsModel(this);
    personalList_ = new QListView;
    personalList_->setObjectName("history-personal-list");
    personalList_->setModel(personalModel_);
    personalList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row and reuse the size, which holds only while the rows of this
    // list share one height.
    personalList_->setUniformItemSizes(true);
    personalList_->hide();
    // Handles only the click itself. showBooks reads the checked state again, so an opened list
    // stays open across refreshes.
    connect(personalToggle_, &QToolButton::toggled, this, [this](bool open) {
        personalToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        personalList_->setVisible(open);
    });
    layout->addWidget(personalToggle_);
    layout->addWidget(personalSubtitle_);
    layout->addWidget(personalList_);

    reviewCard_ = new QFrame;
    reviewCard_->setObjectName("history-review");
    auto* card = new QVBoxLayout(reviewCard_);
    reviewCount_ = wrapped("history-review-count");
    reviewCount_->setStyleSheet("font-weight: bold;");
    reviewHint_ = wrapped("history-review-hint");
    reviewBack_ = new QPushButton;
    reviewBack_->setObjectName("history-review-back");
    reviewToggle_ = new QPushButton;
    reviewToggle_->setObjectName("history-review-clear");
    reviewToggle_->setFlat(true);
    card->addWidget(reviewCount_);
    card->addWidget(reviewHint_);
    card->addWidget(reviewBack_);
    card->addWidget(reviewToggle_);
    connect(reviewBack_, &QPushButton::clicked, this, [this] {
        if (review_.record && !home_.busy()) emit backToDeclaration(review_.record->year);
    });
    // Only the flag changes here. The list is drawn again with the marks already known, without
    // asking for new reasons.
    connect(reviewToggle_, &QPushButton::clicked, this, [this] {
        review_.onlyPending = !review_.onlyPending;
        showBooks();
    });
    layout->addWidget(reviewCard_);

    // The year and the two filters side by side, wrapping onto further lines
    // (the phone's width) so every label shows whole.
    auto* filters = new WrappingRow(nullptr, 12);
    // Takes the member pointers by reference and fills them, so the connections below must come
    // after these calls.
    const auto labelled = [&](QLabel*& label, QComboBox*& box, const char* name) {
        label = new QLabel;
        box = new QComboBox;
        box->setObjectName(name);
        filters->addWidget(new LabelledField(label, box));
    };
    labelled(yearLabel_, year_, "history-year");
    labelled(activityLabel_, activityFilter_, "history-activity-filter");
    labelled(categoryLabel_, categoryFilter_, "history-category-filter");
    // QComboBox emits activated only for a choice by the user, not for setCurrentIndex, so
    // refilling the boxes is not taken for a choice.
    connect(year_, &QComboBox::activated, this, &HistoryView::chooseYear);
    connect(activityFilter_, &QComboBox::activated, this, [this](int index) { chooseFilter(true, index); });
    connect(categoryFilter_, &QComboBox::activated, this, [this](int index) { chooseFilter(false, index); });
    layout->addLayout(filters);

    incomeTotal_ = wrapped("history-income-total");
    expenseTotal_ = wrapped("history-expense-total");
    activityHint_ = wrapped("history-activity-hint");
    empty_ = wrapped("history-empty");
    for (QLabel* label : {incomeTotal_, expenseTotal_, activityHint_, empty_}) layout->addWidget(label);

    model_ = new HistoryModel(this);
    delegate_ = new HistoryDelegate(this);
    list_ = new QListView;
    list_->setObjectName("history-list");
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lays out the rows 200 at a time and lets events through between batches, so a long list does
    // not freeze the window while it is being laid out.
    list_->setLayoutMode(QListView::Batched);
    list_->setBatchSize(200);
    // Rows take the list's width; laid out again when the vertical scroll
    // bar takes its room, so nothing ends up beneath it.
    list_->setResizeMode(QListView::Adjust);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMouseTracking(true);
    connect(delegate_, &HistoryDelegate::actionClicked, this,
            [this](int row, RowAction action) { onAction(row, static_cast<int>(action)); });
    // By keyboard: the current row's buttons in their order on screen.
    RowKeys::attach(
        list_,
        [this](const QModelIndex& index) {
            // The codes come from the geometry the delegate gives for this row's rectangle, text
            // and font, so keys offer the buttons laid out for that row. They are RowAction
            // values, which onAction casts back.
            std::vector<int> codes;
            const RowGeometry geometry =
                delegate_->geometry(list_->visualRect(index), model_->rowText(index.row()), list_->font());
            for (RowAction action : geometry.buttons()) codes.push_back(static_cast<int>(action));
            return codes;
        },
        [this](const QModelIndex& index, int action) { onAction(index.row(), action); },
        static_cast<int>(RowAction::remove));
    layout->addWidget(list_, 1);

    // Slots run in the order they were connected: the new books are shown first with the marks
    // already held, then fresh reasons are requested, and their arrival causes a second refresh.
    connect(&home_, &HomeContext::booksChanged, this, &HistoryView::showBooks);
    connect(&home_, &HomeContext::booksChanged, this, &HistoryView::requestReviewMarks);
    connect(&home_, &HomeContext::opened, this, &HistoryView::showBooks);
    connect(&home_, &HomeContext::selectionChanged, this, &HistoryView::selectionMoved);
    // The row buttons are painted by the delegate and are not widgets, so the viewport has to be
    // repainted for their busy look to change.
    connect(&home_, &HomeContext::busyChanged, this, [this](bool busy) {
        delegate_->setBusy(busy);
        reviewBack_->setEnabled(!busy);
        list_->viewport()->update();
    });
    languageListener_ = AppLanguage::addListener([this] {
        // Queued, so the refresh runs from the event loop after the listener has returned. With
        // this view as its context, a call still waiting is discarded if the view is destroyed.
        QMetaObject::invokeMethod(this, [this] { showBooks(); }, Qt::QueuedConnection);
    });
    showBooks();
}

// The listener holds a bare pointer to this view and must not outlive it.
HistoryView::~HistoryView() { AppLanguage::removeListener(languageListener_); }

// Shows the review at once with the marks it came with, then asks for current ones. The number has
// to grow before the request: work begun under 4 finds 5 on its return and is ignored, while the
// new request captures 5.
void HistoryView::setReview(HistoryReview review) {
    review_ = std::move(review);
    ++reviewNumber_;
    showBooks();
    requestReviewMarks();
}

// Without an active review or an open ledger there is nothing to work out, so work still pending
// is dropped as well. Past this test the record is dereferenced without a further check, so an
// active review must carry one.
void HistoryView::requestReviewMarks() {
    if (!review_.active() || !home_.ledger()) {
        reviewMarks_.drop();
        return;
    }
    reviewMarks_.start(
        [ledger = *home_.ledger(), record = *review_.record] { return pendingReviewReasons(ledger, record); },
        [this, number = reviewNumber_](std::map<std::string, EntryGap> reasons) {
            if (number != reviewNumber_ || !review_.active()) return;
            applyReviewReasons(review_, std::move(reasons));
            showBooks();
        },
        [this](std::exception_ptr failure) {
            reportFailure("tolvek.home", "working out the declaration's review reasons", failure);
            home_.notice(qs(app::tr("Não foi possível atualizar a contabilidade na tela.")));
        });
}

void HistoryView::selectionMoved() {
    // The section and the directory's search move the selection too; the
    // list of tens of thousands of rows is rebuilt only when it would change.
    const HomeSelection& selection = home_.selection();
    // These fields must match, in content and order, the ones showBooks stores in shownSelection_.
    // A new selection field that affects the list has to be added in both places, or a change to
    // it alone would leave the old rows on screen.
    if (std::tuple(home_.year(), selection.allYears, selection.activityFilter, selection.categoryFilter) !=
        shownSelection_) {
        showBooks();
    }
}

// showing_ stays set while the selectors are refilled, and chooseYear and chooseFilter ignore
// calls during that time. An early return added between the two assignments would have to clear
// it, or the selectors would stop responding.
void HistoryView::showBooks() {
    showing_ = true;
    const HomeBooks& books = home_.books();
    const HomeSelection& selection = home_.selection();
    shownSelection_ = {home_.year(), selection.allYears, selection.activityFilter, selection.categoryFilter};
    const ActivityMap activities = activityMapOf(home_.activities());
    title_->setText(t("Histórico neste aparelho"));

    const std::vector<std::size_t> personal = personalEntries(books.entries);
    personalToggle_->setText(qs(app::tr("Consultar registros pessoais preservados")));
    personalSubtitle_->setText(qs(app::tr("Somente consulta. Estes valores não são convertidos em receitas ou despesas comerciais.")));
    personalToggle_->setVisible(!personal.empty());
    personalSubtitle_->setVisible(!personal.empty());
    // Two conditions apply: there are personal entries, and the user has opened the section. The
    // toggled handler does not run when only the books change, so visibility is settled again
    // here.
    personalList_->setVisible(!personal.empty() && personalToggle_->isChecked());
    personalModel_->show(books.entries, personal);

    yearLabel_->setText(t("Ano"));
    // Zero stands for all years in the selector, and chooseYear reads it back the same way.
    yearSelector(*year_, books, selection.allYears ? 0 : home_.year(), true);
    activityLabel_->setText(t("Filtrar por atividade ou item"));
    fillFilter(activityFilter_, activityFilterOptions(books.entries, activities), selection.activityFilter);
    categoryLabel_->setText(qs(localizedJapaneseLabel("Filtrar por classificação fiscal (区分)")));
    fillFilter(categoryFilter_, categoryFilterOptions(books.entries), selection.categoryFilter);

    std::vector<std::size_t> listed = listedEntries(books.entries, activities, selection, home_.year(), review_);
    // Totals and list rest on the same chosen entries. The summary has to read them before they
    // are moved into the model below.
    const HistorySummary summary = historySummary(books.entries, listed, activities, selection, review_);
    const auto showText = [](QLabel* label, const std::string& text) {
        label->setText(qs(text));
        label->setVisible(!text.empty());
    };
    showText(incomeTotal_, summary.incomeTotal);
    showText(expenseTotal_, summary.expenseTotal);
    showText(activityHint_, summary.activityHint);
    showText(empty_, summary.emptyText);
    model_->show(books, activities, review_, std::move(listed));
    reviewBar();
    showing_ = false;
}

// Draws the card in one of two states. With two pending ids it is yellow, counts 2 and hides the
// way back; with none left it is green and offers the way back to the declaration. The toggle
// stays available in both.
void HistoryView::reviewBar() {
    reviewCard_->setVisible(review_.active());
    if (!review_.active()) return;
    const bool pending = !review_.pendingIds.empty();
    // The selector has to match the object name given to the card in the constructor, or the
    // background would not apply.
    reviewCard_->setStyleSheet(lightCardSheet("#history-review", pending ? "background: #FFF0C2; border-radius: 8px"
                                                                         : "background: #E0F2E0; border-radius: 8px"));
    if (pending) {
        const std::string count = std::to_string(review_.pendingIds.size());
        reviewCount_->setText(qs(AppLanguage::isJapanese() ? "確認が必要な取引: " + count + "件"
                                                           : app::tr("Lançamentos pendentes: ") + count));
    } else {
        reviewCount_->setText(qs(app::tr("Todos os lançamentos pendentes foram corrigidos")));
    }
    reviewHint_->setText(qs(app::tr("Mostrando somente os lançamentos indicados pela declaração. Toque em Editar para corrigir; o lançamento "
        "corrigido sai desta lista.")));
    // The hint speaks of a list narrowed to the pending entries, so it is hidden once all entries
    // are shown or none is pending.
    reviewHint_->setVisible(pending && review_.onlyPending);
    reviewBack_->setText(QStringLiteral("← ") +
                         qs(app::tr("Voltar para Declaração de Imposto")));
    reviewBack_->setVisible(!pending);
    reviewBack_->setEnabled(!home_.busy());
    reviewToggle_->setIcon(programIcon(review_.onlyPending ? ProgramIcon::filterOff : ProgramIcon::filter));
    reviewToggle_->setText(qs(review_.onlyPending ? app::tr("Mostrar todos os lançamentos")
                                                  : app::tr("Mostrar somente os pendentes")));
}

// Item data 2024 clears allYears and selects 2024. Item data 0 sets allYears and leaves
// selectedYear untouched, so the year chosen last is kept in the selection.
void HistoryView::chooseYear(int index) {
    if (showing_ || index < 0) return;
    const int value = year_->itemData(index).toInt();
    HomeSelection selection = home_.selection();
    selection.allYears = value == 0;
    if (value != 0) selection.selectedYear = value;
    home_.setSelection(selection);
}

void HistoryView::chooseFilter(bool activity, int index) {
    if (showing_ || index < 0) return;
    QComboBox* box = activity ? activityFilter_ : categoryFilter_;
    const QVariant data = box->itemData(index);
    HomeSelection selection = home_.selection();
    // A reference into the local copy: only the filter that was used changes, and the year and the
    // other filter go back as they were. An item with invalid data, such as an option without a
    // value, clears the filter.
    auto& filter = activity ? selection.activityFilter : selection.categoryFilter;
    filter = data.isValid() ? std::optional(data.toString().toStdString()) : std::nullopt;
    home_.setSelection(selection);
}

// Splits the key into prefix and entry id: "entry-edit-42" looks up the row of "42" and returns
// its edit rectangle. No prefix begins another, so their order does not matter. An unknown prefix
// gives an empty rectangle.
QRect HistoryView::controlRect(const QString& key) const {
    static const std::pair<QString, RowAction> prefixes[] = {{"entry-edit-", RowAction::edit},
                                                            {"entry-delete-", RowAction::remove},
                                                            {"entry-complete-", RowAction::complete},
                                                            {"entry-asset-", RowAction::asset}};
    for (const auto& [prefix, action] : prefixes) {
        if (!key.startsWith(prefix)) continue;
        const int row = model_->rowOf(key.mid(prefix.size()).toStdString());
        if (row < 0) return {};
        const QRect rect = list_->visualRect(model_->index(row));
        const RowGeometry geometry = delegate_->geometry(rect, model_->rowText(row), list_->font());
        switch (action) {
        case RowAction::edit: return geometry.edit;
        case RowAction::remove: return geometry.remove;
        case RowAction::asset: return geometry.asset;
        case RowAction::complete: return geometry.complete;
        }
    }
    return {};
}

// Shared end of mouse and keyboard actions. Entries without an id are refused, since the changes
// below address the ledger by id.
void HistoryView::onAction(int row, int action) {
    const Entry* found = model_->entryAt(row);
    if (!found || found->id.empty() || home_.busy()) return;
    // Copied because events keep running while a dialog is open, and a refresh in that time could
    // replace the model's data behind the pointer.
    const Entry entry = *found;
    switch (static_cast<RowAction>(action)) {
    case RowAction::edit: editEntry(entry); break;
    case RowAction::remove: deleteEntry(entry); break;
    case RowAction::complete: completeEntry(entry); break;
    case RowAction::asset: home_.editAssetFor(entry, this); break;
    }
}

void HistoryView::deleteEntry(const Entry& entry) {
    if (home_.busy() || entry.id.empty()) return;
    // The sign shows the direction: an income of 5000 is passed as 5000, an expense of 5000 as
    // -5000.
    const std::string amount = yen(entry.isIncome ? entry.amount : -entry.amount);
    const QVariant answer = showAppDialog(this, [&](QDialog& dialog) {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->addWidget(titleLabel(t("Excluir lançamento?")));
        auto* text = new QLabel(t("{0}\n{1} · {2}\n\nO lançamento será removido do Histórico e dos totais. A exclusão "
                                  "também será enviada ao aparelho vinculado.",
                                  {entry.description, amount, compactDate(entry.date).toStdString()}));
        text->setWordWrap(true);
        layout->addWidget(text);
        auto* buttons = new QHBoxLayout;
        auto* cancel = new QPushButton(t("Cancelar"));
        cancel->setObjectName("dialog-cancel");
        auto* confirm = new QPushButton(t("Excluir"));
        confirm->setObjectName("dialog-confirm");
        setMainButton(confirm);
        buttons->addStretch(1);
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        layout->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        connect(confirm, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        return content;
    });
    // Only the confirm button closes with true. An invalid answer also converts to false, so
    // nothing is deleted without confirmation.
    if (!answer.toBool()) return;
    // The action may run after this function has returned, so it carries its own copy of the id
    // and no reference to the entry.
    const std::string id = entry.id;
    home_.run([id](Ledger& ledger) { VehicleLedger(ledger).deleteEntry(id); }, app::tr("Não foi possível excluir o lançamento."),
              [this] {
                  home_.notice(t("Lançamento excluído."));
              });
}

// Fills in only what the entry lacks: an activity if it has none, and a key if it is commercial
// and has none. A part that was not asked for, or was left blank, goes to the ledger as nullopt,
// unless an activity or a suggestion supplies it.
void HistoryView::completeEntry(const Entry& entry) {
    if (home_.busy() || entry.id.empty()) return;
    const ActivityMap activities = activityMapOf(home_.activities());
    const bool needsKey = entry.usage == Usage::commercial && (!entry.category || entry.category->empty());
    struct Choice {
        std::optional<std::string> activity;
        std::optional<std::string> key;
    };
    // Shared, because the handlers capture by copy and still have to write to one choice, which is
    // read after the dialog has closed.
    auto choice = std::make_shared<Choice>();
    // An entry that has its activity but no key starts with the key suggested from that activity
    // and its description, so Save can be enabled from the beginning.
    if (needsKey && entry.activityId && activities.count(*entry.activityId)) {
        const std::string key = suggestActivityCategory(activities.at(*entry.activityId), entry.description);
        if (!key.empty()) choice->key = key;
    }
    // A classification may fix a key the list does not offer (a rental one
    // fixes 賃貸料): it gets its row, so the list shows what will be saved.
    const auto offerKey = [isIncome = entry.isIncome](QComboBox* box, const std::optional<std::string>& key) {
        if (box && key && box->findData(qs(*key)) < 0) box->addItem(qs(categoryLabel(isIncome, *key)), qs(*key));
    };
    const QVariant answer = showAppDialog(this, [&](QDialog& dialog) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->addWidget(titleLabel(t(needsKey ? "Completar classificação" : "Categoria opcional do lançamento")));
        layout->addWidget(new QLabel(qs(entry.description)));
        QComboBox* activityBox = nullptr;
        QComboBox* keyBox = nullptr;
        auto* save = new QPushButton(t("Salvar"));
        save->setObjectName("complete-save");
        setMainButton(save);
        // Either part is enough to save; the button is disabled only while both are blank.
        const auto update = [choice, save] { save->setEnabled(choice->activity || choice->key); };
        if (!entry.activityId) {
            layout->addWidget(new QLabel(t(entry.isIncome ? "Classificação da receita" : "Classificação da despesa")));
            activityBox = new QComboBox;
            activityBox->setObjectName("complete-activity");
            // The blank first row has invalid data and stands for no choice. Lookups that find
            // nothing fall back to it at index 0.
            activityBox->addItem(QString(), QVariant());
            for (const Activity& activity : commercialActivities(home_.activities(), entry.isIncome)) {
                activityBox->addItem(qs(activity.classificationLabel()), qs(activity.id));
            }
            layout->addWidget(activityBox);
        }
        if (needsKey) {
            layout->addWidget(new QLabel(qs(localizedJapaneseLabel("Classificação fiscal (区分)"))));
            keyBox = new QComboBox;
            keyBox->setObjectName("complete-category");
            keyBox->addItem(QString(), QVariant());
            for (const auto& [key, description] : categoriesFor(entry.isIncome)) {
                keyBox->addItem(qs(categoryLabel(entry.isIncome, key)), qs(key));
            }
            offerKey(keyBox, choice->key);
            if (choice->key) keyBox->setCurrentIndex(std::max(0, keyBox->findData(qs(*choice->key))));
            layout->addWidget(keyBox);
        }
        // Accepts a null box, since each box exists only when its part is missing. setCurrentIndex
        // does not emit activated, so the two handlers below can set each other's box without
        // calling one another in a loop.
        const auto select = [](QComboBox* box, const std::optional<std::string>& value) {
            if (box) box->setCurrentIndex(value ? std::max(0, box->findData(qs(*value))) : 0);
        };
        if (activityBox) {
            connect(activityBox, &QComboBox::activated, &dialog,
                    [=, &activities, description = entry.description](int index) {
                        const QVariant data = activityBox->itemData(index);
                        choice->activity = data.isValid() ? std::optional(data.toString().toStdString()) : std::nullopt;
                        // A newly chosen activity replaces the current key with its suggestion,
                        // even one picked by hand, and clears it when there is no suggestion.
                        // Going back to the blank activity leaves the key alone.
                        if (needsKey && choice->activity && activities.count(*choice->activity)) {
                            const std::string key =
                                suggestActivityCategory(activities.at(*choice->activity), description);
                            choice->key = key.empty() ? std::nullopt : std::optional(key);
                            offerKey(keyBox, choice->key);
                            select(keyBox, choice->key);
                        }
                        update();
                    });
        }
        if (keyBox) {
            connect(keyBox, &QComboBox::activated, &dialog,
                    [=, &activities, description = entry.description, noActivity = !entry.activityId](int index) {
                        const QVariant data = keyBox->itemData(index);
                        choice->key = data.isValid() ? std::optional(data.toString().toStdString()) : std::nullopt;
                        // The opposite direction: the key leads to an activity, with the present
                        // choice passed along. It is skipped when the entry already has an
                        // activity, because that one is not up for change here.
                        if (noActivity) {
                            choice->activity = activityForCategory(choice->key, choice->activity, activities, description);
                            select(activityBox, choice->activity);
                        }
                        update();
                    });
        }
        auto* buttons = new QHBoxLayout;
        auto* cancel = new QPushButton(t("Cancelar"));
        buttons->addStretch(1);
        buttons->addWidget(cancel);
        buttons->addWidget(save);
        layout->addLayout(buttons);
        // Sets the button's first state, before any choice: enabled only if a key was suggested
        // above.
        update();
        connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        connect(save, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        scroll->setWidget(content);
        return scroll;
    });
    if (!answer.toBool()) return;
    const std::string id = entry.id;
    // The values are copied out of the shared choice, so the action works on a fixed snapshot.
    const Choice chosen = *choice;
    home_.run([id, chosen](Ledger& ledger) { ledger.completeEntry(id, chosen.activity, chosen.key); },
              app::tr("Não foi possível atualizar o lançamento."), [this] {
                  home_.notice(t("Lançamento atualizado."));
              });
}

void HistoryView::editEntry(const Entry& entry) {
    if (home_.busy() || entry.id.empty() || !home_.ledger()) return;
    std::optional<EntryGap> gap;
    // A gap marked by the review takes precedence. Outside it, a commercial entry without a key,
    // or with an empty one, is opened with the classification gap.
    if (review_.isPending(entry)) {
        gap = review_.gapOf(entry);
    } else if (entry.usage == Usage::commercial && (!entry.category || entry.category->empty())) {
        gap = EntryGap::classification;
    }
    std::vector<Activity> activities;
    // Only activities of the entry's own usage are offered, so a commercial entry does not get
    // personal ones.
    for (const Activity& activity : home_.activities()) {
        if (activity.usage == entry.usage) activities.push_back(activity);
    }
    const HomeBooks& books = home_.books();
    const std::vector<std::string> customers = knownNames(books.contacts, true);
    const std::vector<std::string> suppliers = knownNames(books.contacts, false);
    const std::vector<MoneyAccount> accounts = books.finance.accounts();
    // The view may be destroyed while the dialog is open, so it is watched here and tested before
    // any member is used again.
    QPointer<HistoryView> alive(this);
    // Written on the runner's worker; the books are read again after it.
    BackgroundRunner* runner = home_.page().runner;
    // Captures the runner and not this view, so saving does not depend on the view still existing.
    // The answer is nullopt on success and a text on failure.
    const auto save = [runner](const Entry& edited,
                               std::function<void(const std::optional<std::string>&)> answer) {
        const std::string failureText = app::tr("Não foi possível atualizar o lançamento.");
        const bool started = runner && runner->run(
            nullptr,
            [edited, answer](Ledger& ledger) -> std::function<void()> {
                ledger.updateEntry(edited);
                // Success is handed back as a follow-up and not reported from inside the action.
                // If updateEntry throws, this line is not reached and no success is answered.
                return [answer] { answer(std::nullopt); };
            },
            failureText, [answer](const std::string& failure) { answer(failure); });
        // With no runner, or when it refuses the work, no callback would follow, so the failure is
        // answered at once.
        if (!started) answer(failureText);
    };
    const bool saved = app::editEntry(this, accounts, activities, entry.usage == Usage::commercial, customers, entry,
                                      gap, save, suppliers);
    if (!saved || !alive) return;
    home_.notice(t("Lançamento atualizado."));
}

} // namespace app
