/*
 * Shows the vehicle records in one widget with two views, a searchable list and the card of one
 * vehicle, and starts the changes made from them. load() reads on a worker, showLoaded() moves the
 * result into the page's members, and rebuild() throws the widgets away and makes the view again
 * from those members. A poll calls reload(), which ends early while the ledger's change mark is
 * the same. A change that was stored ends in changed(), which forgets the mark and reloads once
 * the runner is free. awaitingAction_ keeps further operations off a card that still shows the
 * records from before an action.
 */
#include "app/vehicles/ui/vehicles_page.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/ui/card_style.h"
#include "app/shell/ui/qt_text.h"
#include "app/books/classifications.h"
#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/shell/ui/table_viewport.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "app/shell/ui/wrapping_row.h"
#include "app/shell/ui/document_save_native.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/link_text_view.h"
#include "app/shell/ui/log_categories.h"
#include "app/shell/ui/notices.h"
#include "app/shell/ui/pdf_document.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/focus_keeper.h"
#include "app/store/ledger.h"
#include "app/store/transaction_ahead.h"
#include "app/store/ui/let_go.h"
#include "app/vehicles/mileage.h"
#include "app/vehicles/ui/vehicle_forms.h"
#include "app/vehicles/ui/vehicle_lifecycle_ui.h"
#include "app/vehicles/ui/vehicle_list.h"
#include "app/vehicles/ui/vehicle_sheet_output.h"
#include "app/vehicles/vehicle_sheet_pdf.h"
#include "app/vehicles/vehicle_account.h"
#include "app/vehicles/vehicle_ledger.h"
#include "app/vehicles/vehicle_lifecycle.h"
#include "app/vehicles/vehicle_operations.h"
#include "app/shell/failure.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace {

// The national tax agency's web site; the guide names its pages by path.
constexpr const char* kTaxAgencySite = "https://www.nta.go.jp";

QString pickVehiclesPage(std::string_view pt, std::string_view ja) { return qs(AppLanguage::pick(pt, ja)); }

// The style passed in is appended after the ink colour, so a colour of its own wins. money()
// relies on this to show negative amounts in red.
QLabel* text(const QString& value, QWidget* parent, const QString& style = {}) {
    auto* label = new QLabel(value, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A label with a sheet of its own is not given the light page's ink.
    if (!style.isEmpty()) label->setStyleSheet(QStringLiteral("color:%1;").arg(QLatin1String(kCardInk)) + style);
    return label;
}

QLabel* money(const QString& label, std::int64_t amount, QWidget* parent) {
    return text(label + ": " + qs(yen(amount)), parent,
                amount < 0 ? "font-weight:600;color:#C62828;" : "font-weight:600;");
}

bool isSold(const VehicleAccount& account) { return !account.sales().empty(); }

// An entry without a vehicleKind is tested as an empty kind, so it needs no case of its own.
bool hasPurchaseLike(const VehicleAccount& account) {
    return std::any_of(account.entries().begin(), account.entries().end(),
                       [](const Entry& e) { return isPurchaseLike(e.vehicleKind.value_or("")); });
}

// The current year and every entry's year, newest first.
std::vector<int> yearsOf(const std::vector<Entry>& entries) {
    // The set drops duplicates and sorts; reading it backwards gives the newest first. In 2024,
    // entries of 2021, 2023 and 2023 give 2024, 2023, 2021. With no entries at all, the current
    // year is still there to choose.
    std::set<int> years{core::DateTime::nowLocal().year()};
    for (const Entry& entry : entries) years.insert(entry.date.toLocal().year());
    return {years.rbegin(), years.rend()};
}

// The buttons in the toolkit's wrapping row: further lines at phone width.
QWidget* wrapRow(const std::vector<QPushButton*>& buttons, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new WrappingRow(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : buttons) layout->addWidget(button);
    return row;
}

// A button of the card that runs action when clicked, while parent lives.
QPushButton* button(QWidget* parent, const QString& label, const char* objectName, std::function<void()> action) {
    auto* b = new QPushButton(label, parent);
    b->setObjectName(objectName);
    QObject::connect(b, &QPushButton::clicked, parent, std::move(action));
    return b;
}

// The card's figures: what the vehicle cost and brought, and what is still open of it.
QFrame* figuresOf(const VehicleAccount& account, const FinanceBook& book, QWidget* parent) {
    auto* figures = new QFrame(parent);
    figures->setObjectName("vehicle-figures");
    figures->setFrameShape(QFrame::StyledPanel);
    auto* box = new QVBoxLayout(figures);
    box->addWidget(money(pickVehiclesPage("Aquisição / base do estoque", "取得・在庫評価額"), account.purchase(), figures));
    box->addWidget(money(pickVehiclesPage("Outros gastos", "その他の費用"), account.costs(), figures));
    box->addWidget(money(pickVehiclesPage("Vendas / serviços", "販売・作業売上"), account.revenue(), figures));
    if (account.revenue() > 0) {
        box->addWidget(money(pickVehiclesPage("Margem da ficha, antes das despesas gerais e impostos", "一般経費・税金控除前の台帳利益"),
                             account.margin(), figures));
    }
    // Entries marked as cash movements are skipped. What remains open of the others goes to one
    // side or the other: an income entry with 30,000 still open and a cost with 5,000 open show
    // 5,000 to pay and 30,000 to receive.
    std::int64_t payable = 0;
    std::int64_t receivable = 0;
    for (const Entry& entry : account.entries()) {
        if (entry.cashMovement) continue;
        (entry.isIncome ? receivable : payable) += book.remaining(entry);
    }
    box->addWidget(money(pickVehiclesPage("A pagar", "支払残高"), payable, figures));
    box->addWidget(money(pickVehiclesPage("A receber", "回収残高"), receivable, figures));
    return figures;
}

void showGuide(QWidget* parent) {
    showAppDialog(parent, [parent](QDialog& dialog) -> QWidget* {
        auto* body = new QWidget(&dialog);
        auto* layout = new QVBoxLayout(body);
        layout->setSpacing(12);
        auto* manual = new LinkText(qs(AppLanguage::siteUrl("/veiculos/manual/")), body);
        manual->setObjectName("vehicles-guide-manual");
        layout->addWidget(manual);
        for (const auto& [pt, ja] : std::vector<std::pair<const char*, const char*>>{
                 {"1. Cadastre o veículo. Para revenda, informe a compra na mesma tela e salve uma vez. Para carro de cliente, escolha Veículo do cliente.",
                  "1. 車両を登録します。販売用は同じ画面で仕入も入力して一度だけ保存します。お客様の車は「お客様の車両」を選びます。"},
                 {"2. Na ficha, use Adicionar gasto para peças, funilaria, pintura, frete e taxas. Custos de aquisição e preparação diretamente atribuíveis ao veículo ainda não vendido podem compor o estoque. Despesas do período ficam separadas.",
                  "2. 台帳の「費用を追加」で部品、板金、塗装、運賃、手数料を登録します。未販売車両の取得・販売準備に直接必要な費用は在庫原価、当期費用は別に扱います。"},
                 {"3. Registre a venda pelo preço total e a data da entrega. Se recebeu outro carro na troca, informe o valor atribuído a ele: o app cria a ficha e a compra desse carro, sem repetir a venda nem movimentar dinheiro que não recebeu.",
                  "3. 販売総額と引渡日を登録します。下取り車がある場合は評価額を入力します。下取り車の台帳と仕入を作成し、売上の重複や架空の入金を防ぎます。"},
                 {"4. Para parcelas, informe entrada, conta, quantidade e primeiro vencimento. Depois quite em Contas e pagamentos, sem lançar nova receita ou despesa. Juros e tarifas têm natureza própria e não devem ser somados ao principal como outra compra.",
                  "4. 分割払いは頭金、口座、回数、初回期日を入力します。その後「口座・支払い」で決済し、収入・費用を再登録しません。利息や手数料は元本と区別します。"},
                 {"5. Estoque das fichas é levado automaticamente aos demonstrativos branco e azul. Nos ajustes de estoque, informe apenas outros estoques, como peças ainda não consumidas, sem repetir os carros. O balanço azul também inclui o estoque das fichas.",
                  "5. 車両在庫は白色・青色の参考帳票に自動反映されます。在庫の手入力欄には未使用部品など車両以外の在庫だけを入力します。青色の貸借対照表にも車両在庫が反映されます。"},
                 {"6. Baixa documental e baixa do estoque são diferentes. Use Baixa de estoque somente para uma saída total comprovada, sem valor recuperável remanescente. Veículo de uso da empresa e equipamentos continuam em Bens e depreciação.",
                  "6. 登録の抹消と在庫除却は別です。在庫除却は残存回収価値のない証憑付きの全額払出しに限ります。自社使用車両や設備は「資産・減価償却」で管理します。"},
                 {"Reciclagem, valores de terceiros, exportação, consumo e operações especiais exigem tratamento próprio; a ficha não substitui a conferência fiscal aplicável.",
                  "リサイクル預託金、立替金、輸出、消費税等の特殊取引には個別の処理が必要です。台帳は適用税務の確認に代わるものではありません。"}}) {
            layout->addWidget(text(pickVehiclesPage(pt, ja), body));
        }
        for (const char* path : {"/taxes/shiraberu/taxanswer/shotoku/2200.htm",
                                 "/taxes/shiraberu/taxanswer/shotoku/2210.htm"}) {
            auto* agency = new LinkText(qs(std::string(kTaxAgencySite) + path), body);
            agency->setObjectName("vehicles-guide-agency");
            layout->addWidget(agency);
        }
        auto* close = new QPushButton(t("Fechar"), body);
        QObject::connect(close, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        // The body asks for 20 less than the scroll area around it, which leaves room for the
        // vertical bar. Sideways scrolling is off, so text under the bar could not be reached.
        body->setMinimumWidth(dialogBodyWidth(parent, 600));
        auto* scroll = new QScrollArea(&dialog);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(body);
        scroll->setMinimumWidth(dialogBodyWidth(parent, 620));
        return dialogContent(dialog, pickVehiclesPage("Como usar Tolvek Veículos", "Tolvek Veículosの使い方"), scroll, {close});
    });
}

} // namespace

// What one worker read hands to the page. When changed and failed are both false, the mark was the
// one already shown, the lists are empty and showLoaded() leaves the view alone. facts[i] belongs
// to vehicles[i], so the two have to be built, ordered and moved together.
struct VehiclesPage::Loaded {
    std::string mark;
    bool changed = false;
    bool failed = false;
    std::vector<Vehicle> vehicles; // by name
    std::vector<ListFacts> facts;
    EntryList entries;
    FinanceBook book;
    std::vector<Entry> vehicleEntries;
    std::vector<int> years;
};

// The context has to bring a ledger and timers, as both are used right here. The runner may be
// null, and the methods that need it test it first.
VehiclesPage::VehiclesPage(PageContext page, std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), page_(std::move(page)), ledger_(**page_.ledger), onChanged_(std::move(onChanged)), year_(core::DateTime::nowLocal().year()) {
    setObjectName("vehicles-page");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(20, 20, 20, 8);
    title_ = text(QString(), this, "font-size:20px;font-weight:bold;");
    title_->setObjectName("vehicles-title");
    top->addWidget(title_, 1);
    guide_ = new QToolButton(this);
    guide_->setObjectName("vehicles-guide");
    guide_->setText("?");
    connect(guide_, &QToolButton::clicked, this, [this] { showGuide(this); });
    top->addWidget(guide_);
    outer->addLayout(top);
    // Two panes share the space under the title, and rebuild() shows exactly one of them. The list
    // gets a pane without a scroll area because VehicleList scrolls itself; the card and the
    // loading sign go into scroll_.
    listPane_ = new QWidget(this);
    listContent_ = new QVBoxLayout(listPane_);
    listContent_->setContentsMargins(20, 0, 20, 20);
    outer->addWidget(listPane_, 1);
    auto* body = new QWidget;
    content_ = new QVBoxLayout(body);
    content_->setContentsMargins(20, 0, 20, 40);
    scroll_ = new ScrollToTopList(QMargins(), {body}, this);
    outer->addWidget(scroll_, 1);
    // The poll brings in changes that were not made on this page. A turn with nothing new costs
    // little, because load() returns as soon as it has compared the marks.
    poll_ = page_.timers->make(std::chrono::seconds(3), false, [this] { reload(); });
    poll_->start();
    language_ = new LanguageScope(this, [this] { rebuild(); });
    // Comes before reload(), so the page already has a view while the first read is on its way.
    rebuild();
    reload();
}

VehiclesPage::~VehiclesPage() { release(std::move(entries_), std::move(book_)); }

void VehiclesPage::release(EntryList entries, FinanceBook book) {
    // The page's own reading of a large ledger: freed on a worker, so that
    // closing the page or taking new books does not wait for it.
    letGoOnWorker(std::move(entries), std::move(book));
}

// Works from its arguments alone and touches no member of the page, which the UI thread may be
// using meanwhile. A failure while reading is caught, logged and returned as failed, so it reaches
// showLoaded() like any other result.
std::shared_ptr<VehiclesPage::Loaded> VehiclesPage::load(Ledger& ledger, const std::optional<std::string>& last,
                                                         const std::optional<MarkedFinance>& known) {
    auto loaded = std::make_shared<Loaded>();
    try {
        // Taken before the read: a change made meanwhile moves the mark on,
        // and the next poll reads again.
        loaded->mark = ledger.changeMark();
        // An empty last equals no mark, so the first read, and one after changed() has reset
        // mark_, always goes on to the books.
        if (last == loaded->mark) return loaded;
        // The home's books when they are of this very mark (brought up to
        // an operation made here, they are): nothing is read again.
        const bool current = known && known->mark == loaded->mark && known->vehicles;
        // One flag decides for the vehicles and the book together. Taking one from known and
        // reading the other could pair records of two different states.
        loaded->vehicles = current ? *known->vehicles : VehicleLedger(ledger).readVehicles();
        loaded->book = current ? known->book : ledger.readFinanceSharing(nullptr);
        loaded->entries = EntryList(loaded->book.sharedEntries());
        // What the list and the cards read, worked out here once: the
        // vehicles' own entries (an operation of a vehicle with no record
        // is valued nowhere) and the years of the books.
        loaded->vehicleEntries = bookedVehicleEntries(loaded->entries, loaded->vehicles);
        loaded->years = yearsOf(loaded->entries);
        // The list's order and what its search and filter read, here once
        // rather than on the UI thread at every key.
        std::vector<std::pair<std::u16string, std::size_t>> byName;
        // Names are converted once and sorted with their index, not converted again at each
        // comparison. The order is that of UTF-16 units, not of a language: "Z" comes before "a".
        // The stable sort keeps vehicles of equal name in the order they were read.
        byName.reserve(loaded->vehicles.size());
        for (std::size_t i = 0; i < loaded->vehicles.size(); ++i) byName.emplace_back(core::toUtf16(loaded->vehicles[i].name), i);
        std::stable_sort(byName.begin(), byName.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Vehicle> sorted;
        sorted.reserve(byName.size());
        // Each index occurs once in byName, so each vehicle is moved out exactly once. Until the
        // sorted list replaces it, loaded->vehicles holds emptied records and must not be read.
        for (const auto& [name, at] : byName) sorted.push_back(std::move(loaded->vehicles[at]));
        loaded->vehicles = std::move(sorted);
        loaded->facts.reserve(loaded->vehicles.size());
        for (const Vehicle& vehicle : loaded->vehicles) {
            const VehicleAccount account(vehicle, loaded->vehicleEntries);
            ListFacts facts;
            // Lower case here and in shownRows() makes the search ignore case. The fields are
            // joined by spaces, so a search can run across them: "van ab1" finds a vehicle named
            // "Van" with chassis "AB12".
            facts.haystack = core::toLowerUnicode(vehicle.name + " " + vehicle.chassis + " " + vehicle.plate);
            facts.sold = isSold(account);
            facts.disposed = std::any_of(account.entries().begin(), account.entries().end(),
                                         [](const Entry& e) { return e.vehicleKind == "disposal"; });
            loaded->facts.push_back(std::move(facts));
        }
        // Set last, so a failure halfway leaves it false and a half-filled result is never taken
        // for new books.
        loaded->changed = true;
    } catch (...) {
        logCaught(logStore(), "reading the vehicle records");
        loaded->failed = true;
    }
    return loaded;
}

void VehiclesPage::reload() {
    // reloading_ allows one read at a time. It is cleared when the result or a failure arrives,
    // and by changed() when it drops the request.
    if (reloading_ || !page_.runner || !page_.runner->hasLedger()) return;
    // While an action runs, the books it changed are on their way: a poll
    // now would read every record, and the action's end reloads anyway.
    if (page_.runner->busy()) return;
    reloading_ = true;
    // The worker reads through its own copy of the ledger and hands back
    // what it read; a request superseded by a change or an action is dropped.
    std::optional<MarkedFinance> known = page_.knownFinance ? page_.knownFinance() : std::nullopt;
    // mark_ and known go into the task by value, because the page may change both while the worker
    // reads.
    latest_.start([ledger = ledger_, last = mark_, known = std::move(known)]() mutable { return load(ledger, last, known); },
                  [this](std::shared_ptr<Loaded> loaded) { take(std::move(loaded)); },
                  [this](std::exception_ptr) {
                      // load() reports its own read failures as a result, so this is for what
                      // fails around it. Left set, the flag would stop every later poll; without
                      // the signal, waitForReload() would go on waiting.
                      reloading_ = false;
                      emit reloaded();
                  });
}

void VehiclesPage::take(std::shared_ptr<Loaded> loaded) {
    // Cleared before the signal goes out, because waitForReload() tests the flag when the signal
    // reaches it.
    reloading_ = false;
    showLoaded(*loaded);
    emit reloaded();
}

void VehiclesPage::showLoaded(Loaded& loaded) {
    // A failed read ends the wait too, or a single failure would leave the card refusing
    // operations. An unchanged result brings no new records and so leaves it as it is.
    if (loaded.failed || loaded.changed) awaitingAction_ = false;
    if (loaded.failed) {
        // The vehicles and mark_ stay as they were: the page goes on showing its last good read
        // under the error line, and the next poll compares against that read's mark.
        loading_ = false;
        error_ = pickVehiclesPage("Não foi possível atualizar as fichas. Os dados permanecem salvos.",
                      "台帳を更新できませんでした。保存済みのデータは保持されています。");
        rebuild();
    } else if (loaded.changed) {
        vehicles_ = std::move(loaded.vehicles);
        facts_ = std::move(loaded.facts);
        // The old entries and book are handed to the worker before the members take the new ones.
        // Assigned straight over, they would be freed here, on the UI thread.
        release(std::move(entries_), std::move(book_));
        entries_ = std::move(loaded.entries);
        book_ = std::move(loaded.book);
        vehicleEntries_ = std::move(loaded.vehicleEntries);
        years_ = std::move(loaded.years);
        mark_ = loaded.mark;
        // The operations made here start from a work folder of the books;
        // on a large book it is made in the background once the list is
        // shown, not by the first operation.
        if (loading_) transaction_ahead::prepareAhead(ledger_.root());
        loading_ = false;
        error_.clear();
        rebuild();
    }
}

void VehiclesPage::changed() {
    // Runs after the action that asked for it has returned: the rebuild
    // replaces the very button whose click is still being handled.
    QMetaObject::invokeMethod(this, [this] {
        // Without a mark, the next load() can't end early as unchanged.
        mark_.reset();
        // A poll on its way may have read before the change.
        latest_.drop();
        // The dropped request no longer reports back, so nobody else would clear the flag, and the
        // reload asked for next would return at once.
        reloading_ = false;
        // The home's books are brought up to the change before the runner is
        // free: read then, the page takes them instead of the records.
        if (page_.runner) page_.runner->whenFree(this, [this] { reload(); });
        else reload();
        // Told after the reload has been asked for, not after it has finished: the page may still
        // hold the old records at this point.
        if (onChanged_) onChanged_();
    }, Qt::QueuedConnection);
}

// Blocks in an event loop of its own until the read on its way has been shown, and returns at once
// when there is none.
void VehiclesPage::waitForReload() {
    // A change asked for is queued: it starts its reload first.
    QCoreApplication::processEvents();
    if (reloading_) {
        QEventLoop loop;
        // The flag is tested again because a handler that ran earlier on the same signal may have
        // started another read. With the loop as context, the connection ends with this call.
        connect(this, &VehiclesPage::reloaded, &loop, [this, &loop] {
            if (!reloading_) loop.quit();
        });
        loop.exec();
    }
}

// Makes the whole view again, so the search field shows the new text as well. Typing in the field
// takes the shorter way through fillList(), which leaves the field alone.
void VehiclesPage::setSearch(const QString& value) {
    search_ = value;
    rebuild();
}

void VehiclesPage::setFilter(const std::string& code) {
    filter_ = code;
    rebuild();
}

// An id that no vehicle has, such as that of one just deleted, is no error: rebuild() finds no
// match and shows the list, as it does for none.
void VehiclesPage::select(const std::optional<std::string>& vehicleId) {
    selected_ = vehicleId;
    rebuild();
}

// Returns positions that are good for both vehicles_ and facts_, until showLoaded() replaces the
// two. A vehicle has to pass the search and the filter; an empty search passes everything, and so
// does a filter code not tested here, such as "all".
std::vector<std::size_t> VehiclesPage::shownRows() const {
    const std::string needle = core::toLowerUnicode(search_.toStdString());
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < vehicles_.size(); ++i) {
        const Vehicle& vehicle = vehicles_[i];
        const ListFacts& facts = facts_[i];
        if (!needle.empty() && facts.haystack.find(needle) == std::string::npos) continue;
        // In stock means meant for resale and not sold; a business or personal vehicle without a
        // sale doesn't count.
        if (filter_ == "stock" && (vehicle.purpose != VehiclePurpose::resale || facts.sold)) continue;
        if (filter_ == "sold" && !facts.sold) continue;
        if (filter_ == "customer" && vehicle.purpose != VehiclePurpose::customer) continue;
        shown.push_back(i);
    }
    return shown;
}

std::vector<Vehicle> VehiclesPage::listed() const {
    std::vector<Vehicle> shown;
    for (std::size_t i : shownRows()) shown.push_back(vehicles_[i]);
    return shown;
}

namespace {

// Out of the page at once (lookups see only the new view), deleted later:
// the button whose click rebuilt the page may still be running.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // A nested layout is emptied before it is deleted with its item. Deleting a layout doesn't
        // delete the widgets in it, so they would otherwise stay on the page.
        if (QLayout* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

} // namespace

void VehiclesPage::rebuild() {
    // The control with the keyboard goes with the old view: the new view's
    // first control takes it, or the keys would reach nothing.
    const QWidget* focused = window()->focusWidget();
    const bool heldKeyboard = focused && isAncestorOf(focused);
    // A destructor gives the focus back because rebuild() returns from several places. It acts
    // only if the page held the keyboard before and no visible control of the page has it now, so
    // focus elsewhere in the window is not taken away.
    struct KeyboardBack {
        VehiclesPage* page;
        bool held;
        ~KeyboardBack() {
            if (!held) return;
            const QWidget* now = page->window()->focusWidget();
            if (!now || !now->isVisible() || !page->isAncestorOf(now)) giveFocus(firstFocusableIn(page));
        }
    } keyboardBack{this, heldKeyboard};
    // Reset before the widgets go: fillList() takes a null list_ to mean that no list is shown,
    // and both pointers would otherwise lead to discarded widgets.
    list_ = nullptr;
    emptyList_ = nullptr;
    clearLayout(content_);
    clearLayout(listContent_);
    title_->setText(pickVehiclesPage("Veículos • estoque e fichas", "車両・在庫台帳"));
    guide_->setToolTip(pickVehiclesPage("Como usar Veículos", "車両版の使い方"));
    guide_->setAccessibleName(guide_->toolTip());
    const auto found = std::find_if(vehicles_.begin(), vehicles_.end(),
                                    [this](const Vehicle& v) { return selected_ && v.id == *selected_; });
    // While the first books are loading neither view can be made, so the card's pane is used to
    // show the loading sign.
    const bool list = !loading_ && found == vehicles_.end();
    listPane_->setVisible(list);
    scroll_->setVisible(!list);
    if (loading_) {
        content_->addWidget(text(QStringLiteral("…"), this));
        content_->addStretch(1);
        return;
    }
    QVBoxLayout* place = list ? listContent_ : content_;
    if (!error_.isEmpty()) place->addWidget(text(error_, this, "color:#C62828;"));
    if (list) {
        listView();
        return;
    }
    card(*found);
    content_->addStretch(1);
}

void VehiclesPage::listView() {
    listContent_->addWidget(text(pickVehiclesPage("Registre a compra, os gastos e a venda na mesma ficha. Cada operação entra uma única vez no Histórico e nas contas.",
                                  "同じ台帳に仕入・費用・販売を登録します。各取引は履歴と口座に一度だけ反映されます。"),
                             this));
    auto* add = new QPushButton(pickVehiclesPage("Cadastrar veículo", "車両を登録"), this);
    add->setObjectName("vehicles-add");
    add->setIcon(programIcon(ProgramIcon::add));
    connect(add, &QPushButton::clicked, this, [this] {
        if (!page_.runner) return;
        const std::optional<std::string> id = showVehicleForm(this, ledger_, *page_.runner, book_, std::nullopt);
        if (!id) return;
        // vehicles_ doesn't hold the new vehicle yet, so a rebuild before the reload still shows
        // the list. Once the reload brings the record, the same id opens its card.
        selected_ = id;
        changed();
    });
    listContent_->addWidget(wrapRow({add}, this));
    listContent_->addWidget(text(pickVehiclesPage("Veículos usados pela empresa, máquinas, equipamentos, ferramentas, móveis e utensílios continuam em Menu → Bens e depreciação.",
                                  "自社使用車両、機械、設備、工具、家具・備品は、メニューの「資産・減価償却」で管理します。"),
                             this));
    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(text(t("Ano"), this));
    auto* year = new QComboBox(this);
    year->setObjectName("vehicles-year");
    for (int y : years_) year->addItem(QString::number(y), y);
    // findData() gives -1 for a year that is not in the list; max() turns that into the first row,
    // the newest year.
    year->setCurrentIndex(std::max(0, year->findData(year_)));
    // activated comes only from the user's choice, so setting the index above starts nothing. The
    // rebuild is queued because it takes away the very box that is sending the signal.
    connect(year, &QComboBox::activated, this, [this, year] {
        year_ = year->currentData().toInt();
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    yearRow->addWidget(year);
    yearRow->addStretch(1);
    listContent_->addLayout(yearRow);
    // The last microsecond of the year in local time: for 2024 it is 31 December 2024,
    // 23:59:59.999999. Midnight at the start of 31 December would leave out what was done during
    // that day.
    const core::DateTime yearEnd = core::DateTime::local(year_ + 1, 1, 1).addMicroseconds(-1);
    auto* stock = money(pickVehiclesPage("Estoque das fichas em", "台帳在庫") + " 31/12/" + QString::number(year_),
                        vehicleInventory(vehicleEntries_, yearEnd), this);
    stock->setObjectName("vehicles-stock");
    listContent_->addWidget(stock);
    listContent_->addWidget(text(pickVehiclesPage("Esse estoque é somado automaticamente aos demonstrativos. Não repita o valor nos ajustes manuais.",
                                  "この在庫は申告参考帳票に自動加算されます。手入力の調整額に重複入力しないでください。"),
                             this));
    // Starts from search_, so the text typed survives a rebuild that makes the field anew.
    auto* search = new QLineEdit(search_, this);
    search->setObjectName("vehicles-search");
    search->setPlaceholderText(pickVehiclesPage("Buscar modelo, chassi ou placa", "車名・車台番号・登録番号で検索"));
    // Only the list follows the search: the field keeps its focus and caret.
    connect(search, &QLineEdit::textEdited, this, [this](const QString& value) {
        search_ = value;
        fillList();
    });
    listContent_->addWidget(search);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(text(pickVehiclesPage("Mostrar", "表示"), this));
    auto* filter = new QComboBox(this);
    filter->setObjectName("vehicles-filter");
    // The item data are the codes that shownRows() compares. A code changed here alone would
    // silently stop filtering, as "all" does on purpose.
    filter->addItem(pickVehiclesPage("Todas as fichas", "すべて"), "all");
    filter->addItem(pickVehiclesPage("Em estoque", "在庫"), "stock");
    filter->addItem(pickVehiclesPage("Vendidos / baixados", "販売・除却済み"), "sold");
    filter->addItem(pickVehiclesPage("Veículos de clientes", "お客様の車両"), "customer");
    filter->setCurrentIndex(std::max(0, filter->findData(qs(filter_))));
    connect(filter, &QComboBox::activated, this, [this, filter] {
        filter_ = filter->currentData().toString().toStdString();
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    filterRow->addWidget(filter);
    filterRow->addStretch(1);
    listContent_->addLayout(filterRow);
    emptyList_ = text(pickVehiclesPage("Nenhum veículo nesta lista.", "該当する車両はありません。"), this);
    listContent_->addWidget(emptyList_);
    list_ = new VehicleList(this);
    list_->setObjectName("vehicles-list");
    list_->setAccessibleName(pickVehiclesPage("Fichas de veículos", "車両台帳の一覧"));
    connect(list_, &VehicleList::opened, this, [this](const std::string& id) {
        selected_ = id;
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    listContent_->addWidget(list_, 1);
    // Has to come after emptyList_ and list_ have both been made, since it shows one and hides the
    // other.
    fillList();
}

// Changes the rows alone and makes no widgets, so it can run at every key typed in the search
// field. Without a list on the page it does nothing.
void VehiclesPage::fillList() {
    if (!list_) return;
    std::vector<VehicleListRow> rows;
    for (std::size_t at : shownRows()) {
        const Vehicle& vehicle = vehicles_[at];
        const ListFacts& facts = facts_[at];
        QString status = qs(conditionLabel(vehicle.condition));
        // A sale takes the place of the condition in the row's status. The disposal is looked at
        // only for a vehicle that counts as sold, and then chooses between the two words.
        if (facts.sold) status = facts.disposed ? pickVehiclesPage("Baixado", "除却済み") : pickVehiclesPage("Vendido", "販売済み");
        // With neither chassis nor plate the joined text is a single space; trimmed, it is empty,
        // and the model then leaves it out of what a screen reader says.
        rows.push_back({vehicle.id, qs(vehicle.name), qs(vehicle.chassis + " " + vehicle.plate).trimmed(),
                        qs(purposeLabel(vehicle.purpose)) + " • " + status});
    }
    // Both visibilities are read from rows before it is moved into the model; afterwards its
    // content can't be relied on.
    emptyList_->setVisible(rows.empty());
    list_->setVisible(!rows.empty());
    list_->rows()->setRows(std::move(rows));
}

// vehicle refers into vehicles_, which the next load replaces while the card's buttons are still
// there. The handlers made for the card therefore capture copies, never the reference.
void VehiclesPage::card(const Vehicle& vehicle) {
    const VehicleAccount account(vehicle, vehicleEntries_);
    auto* back = new QPushButton("← " + pickVehiclesPage("Todas as fichas", "すべての台帳"), this);
    back->setObjectName("vehicle-back");
    back->setFlat(true);
    connect(back, &QPushButton::clicked, this, [this] {
        // Clearing the selection is enough to go back: rebuild() then matches no vehicle and shows
        // the list, with the search and filter as they were.
        selected_.reset();
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    content_->addWidget(wrapRow({back}, this));
    auto* name = text(qs(vehicle.name), this, "font-size:24px;font-weight:bold;");
    name->setObjectName("vehicle-name");
    content_->addWidget(name);
    content_->addWidget(text(qs(vehicle.chassis + "  " + vehicle.plate + "  " + vehicle.year + "  " +
                                formatMileage(std::to_string(vehicle.mileage)) + " km"),
                             this));
    content_->addWidget(text(qs(purposeLabel(vehicle.purpose)), this));
    // Only the last event counts. A change of purpose followed by an event of another kind can no
    // longer be undone from here.
    const bool undoable = !vehicle.events.empty() &&
                          core::stringAt(vehicle.events.back(), "kind") == std::optional<std::string>("purposeChange");
    if (undoable) {
        auto* undo = new QPushButton(pickVehiclesPage("Desfazer última mudança", "直前の用途変更を取り消す"), this);
        undo->setObjectName("vehicle-undo");
        connect(undo, &QPushButton::clicked, this, [this, vehicle] {
            confirmAndRun(pickVehiclesPage("Desfazer a última mudança de finalidade?", "直前の用途変更を取り消しますか？"),
                          [vehicle](Ledger& ledger) { return VehicleLifecycle(ledger).undoVehiclePurpose(vehicle); });
        });
        content_->addWidget(wrapRow({undo}, this));
    }
    for (const core::Json& event : vehicle.events) {
        // An event is shown even when parts of it are missing: a date that can't be parsed becomes
        // empty text, a missing note too, and a missing basis is shown as 0 yen.
        const std::optional<core::DateTime> date = core::DateTime::tryParse(core::stringAt(event, "date").value_or(""));
        content_->addWidget(text(qs((date ? reportDate(*date) : std::string()) + " • " +
                                    core::stringAt(event, "note").value_or("") + " • " +
                                    yen(core::intAt(event, "basis").value_or(0))),
                                 this));
    }
    if (vehicle.purpose == VehiclePurpose::personal) {
        content_->addWidget(text(pickVehiclesPage("Ficha particular: não integra estoque nem depreciação profissional. Use Alterar finalidade quando passar à atividade.",
                                      "私用車の台帳です。在庫・事業用減価償却には含みません。事業に転用する際は用途を変更してください。"),
                                 this));
    }
    content_->addWidget(text(qs(conditionLabel(vehicle.condition) + " • " + documentLabel(vehicle.document)), this));
    if (!vehicle.source.empty()) {
        content_->addWidget(text(pickVehiclesPage("Origem / leilão", "仕入先・オークション") + ": " + qs(vehicle.source + " " + vehicle.lot), this));
    }
    if (!vehicle.documentReference.empty()) {
        content_->addWidget(text(pickVehiclesPage("Documento / comprovante", "書類・証憑") + ": " + qs(vehicle.documentReference), this));
    }
    if (!vehicle.notes.empty()) content_->addWidget(text(qs(vehicle.notes), this));
    cardAttachments(vehicle);
    cardActions(vehicle, account);
    content_->addWidget(figuresOf(account, book_, this));
    cardOperations(vehicle, account);
}

void VehiclesPage::cardAttachments(const Vehicle& vehicle) {
    for (const VehicleAttachment& attachment : vehicle.attachments) {
        auto* row = new QWidget(this);
        row->setObjectName("vehicle-attachment");
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* open = new QPushButton((attachment.mime == "application/pdf" ? "📄 " : "🖼 ") + qs(attachment.name), row);
        open->setFlat(true);
        // The name starts at the icon's place, as every other line of the card.
        open->setStyleSheet("text-align: left;");
        // The attachment is copied into the handler and its bytes are asked for on the click, so
        // building a card with many pictures doesn't unpack them.
        connect(open, &QPushButton::clicked, this, [this, attachment] {
            const core::Bytes bytes = attachment.bytes();
            const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
            // Only the stored mime type decides here. Whatever is not a PDF is tried as a picture,
            // and the viewer says so when it can't be decoded.
            if (attachment.mime == "application/pdf") {
                try {
                    printPdf(data, qs(attachment.name), this);
                } catch (...) {
                    notice(qs(reportFailure("tolvek.vehicles", "printing an attachment",
                                            app::tr("Não foi possível abrir ou salvar o PDF."))));
                }
                return;
            }
            showAppDialog(this, [&](QDialog& dialog) -> QWidget* {
                QImage image;
                image.loadFromData(data);
                // Made before the picture is tested, because the message for an unreadable picture
                // and the viewer both end with this button.
                auto* close = new QPushButton(t("Fechar"), &dialog);
                QObject::connect(close, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
                if (image.isNull()) {
                    // Bytes no decoder reads (damaged, or a picture too large to
                    // hold): said, not an empty viewer. The copy can still be saved.
                    auto* unreadable = text(pickVehiclesPage("Não foi possível mostrar a imagem.",
                                                             "画像を表示できませんでした。"),
                                            &dialog);
                    unreadable->setObjectName("vehicle-attachment-unreadable");
                    return dialogContent(dialog, qs(attachment.name), unreadable, {close});
                }
                auto* area = new QScrollArea(&dialog);
                area->setObjectName("vehicle-attachment-view");
                area->setFixedSize(dialogBodyWidth(this, 700), 400);
                area->setWidgetResizable(true);
                area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                auto* picture = new QLabel;
                picture->setPixmap(QPixmap::fromImage(image));
                // The label is fixed at the picture's own size, the same size the viewport is
                // told, so zooming starts from one screen pixel per picture pixel.
                picture->setFixedSize(image.size());
                // The shared viewer zooms the picture and scrolls it sideways;
                // the wheel with Ctrl, the keys and a drag move it too.
                auto* viewer = new TableViewport(image.size(), picture);
                viewer->enablePictureControls();
                area->setWidget(viewer);
                return dialogContent(dialog, qs(attachment.name), area, {close});
            });
        });
        layout->addWidget(open, 1);
        auto* save = new QToolButton(row);
        save->setText("⬇");
        save->setToolTip(pickVehiclesPage("Salvar uma cópia do anexo", "添付ファイルを保存"));
        connect(save, &QToolButton::clicked, this, [this, attachment] { saveAttachment(attachment); });
        layout->addWidget(save);
        content_->addWidget(row);
    }
}

void VehiclesPage::cardActions(const Vehicle& vehicle, const VehicleAccount& account) {
    std::vector<QPushButton*> actions{button(this, pickVehiclesPage("Editar ficha", "台帳を編集"), "vehicle-edit", [this, vehicle] {
        if (!page_.runner) return;
        const std::optional<std::string> id = showVehicleForm(this, ledger_, *page_.runner, book_, vehicle);
        if (!id) return;
        selected_ = id;
        changed();
    })};
    // A customer's vehicle has no change of purpose, and the dialog offers no change to customer
    // either, so this button leads neither into nor out of that purpose.
    if (vehicle.purpose != VehiclePurpose::customer) {
        actions.push_back(button(this, pickVehiclesPage("Alterar finalidade", "用途を変更"), "vehicle-purpose", [this, vehicle] {
            if (page_.runner && showVehiclePurposeChange(this, ledger_, *page_.runner, vehicle)) changed();
        }));
    }
    // The assetId counts by itself: a vehicle no longer in business use can still have its asset,
    // and this button keeps it within reach.
    if (vehicle.purpose == VehiclePurpose::business || vehicle.assetId) {
        actions.push_back(button(this, pickVehiclesPage("Bens e depreciação", "資産・減価償却"), "vehicle-asset", [this, vehicle] {
            if (!page_.runner) return;
            // With neither option set, the vehicle's asset opens if the books have it; otherwise
            // one is proposed, with no payment recorded.
            editVehicleAsset(
                this, ledger_, *page_.runner, vehicle, {},
                [this](bool saved) {
                    if (saved) changed();
                },
                [this](const std::string& message) {
                    // The books could not be read: the card stays as it was.
                    notice(qs(reportFailure("tolvek.vehicles", "opening the vehicle's asset", vehicleBooksFailure(message))));
                });
        }));
    }
    // The account is copied into the handler: the one passed in belongs to card() and is gone by
    // the time of the click.
    actions.push_back(button(this, t("Salvar PDF"), "vehicle-pdf-save", [this, account] { sheet(account, false); }));
    actions.push_back(button(this, t("Imprimir"), "vehicle-pdf-print", [this, account] { sheet(account, true); }));
    content_->addWidget(wrapRow(actions, this));
}

// Purpose, purchase and sale decide what is offered. A resale vehicle without a purchase gets
// purchase and cost; once bought, cost, sale and disposal; once sold, cost alone. A customer's
// vehicle gets cost and service, one in business use only cost, and a personal one nothing.
void VehiclesPage::cardOperations(const Vehicle& vehicle, const VehicleAccount& account) {
    const bool resale = vehicle.purpose == VehiclePurpose::resale;
    const bool sold = isSold(account);
    const bool bought = hasPurchaseLike(account);
    std::vector<QPushButton*> operations;
    const auto op = [&](const QString& label, const char* name, const std::string& kind) {
        operations.push_back(button(this, label, name, [this, vehicle, kind] { operation(vehicle, kind); }));
    };
    if (resale && !bought) op(pickVehiclesPage("Registrar compra", "仕入を登録"), "vehicle-op-purchase", "purchase");
    if (vehicle.purpose != VehiclePurpose::personal) op(pickVehiclesPage("Adicionar gasto", "費用を追加"), "vehicle-op-cost", "cost");
    if (resale && !sold && bought) {
        op(pickVehiclesPage("Registrar venda / troca", "販売・下取りを登録"), "vehicle-op-sale", "sale");
        op(pickVehiclesPage("Baixa de estoque", "在庫除却"), "vehicle-op-disposal", "disposal");
    }
    if (vehicle.purpose == VehiclePurpose::customer) {
        op(pickVehiclesPage("Registrar serviço / receita", "作業売上を登録"), "vehicle-op-service", "service");
    }
    content_->addWidget(wrapRow(operations, this));
    content_->addWidget(text(pickVehiclesPage("Pagamentos e parcelas são quitados em Menu → Contas e pagamentos. A ficha e o Histórico usam os mesmos lançamentos.",
                                  "支払いや分割払いの決済はメニューの「口座・支払い」で登録します。台帳と履歴は同じ取引を使用します。"),
                             this));
    // Walked from the back, so the account's last entry stands at the top of the card.
    for (auto entry = account.entries().rbegin(); entry != account.entries().rend(); ++entry) {
        auto* row = new QFrame(this);
        row->setObjectName("vehicle-operation");
        row->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QHBoxLayout(row);
        auto* lines = new QVBoxLayout;
        lines->addWidget(text(qs(entry->description), row, "font-weight:600;"));
        lines->addWidget(text(qs(reportDate(entry->date) + " • " + entry->contact.value_or("")), row));
        lines->addWidget(text(qs(categoryLabel(entry->isIncome, entry->category.value_or(""))) + " " +
                                  (entry->vehicleStockCost ? pickVehiclesPage("• Custo de estoque", "・在庫原価") : QString()),
                              row));
        layout->addLayout(lines, 1);
        layout->addWidget(text(qs(yen(entry->amount)), row, "font-weight:600;"));
        auto* remove = new QToolButton(row);
        remove->setObjectName("vehicle-operation-delete");
        // The program's bin, not an emoji drawn in the font's own faint colours.
        remove->setIcon(programIcon(ProgramIcon::bin));
        remove->setToolTip(t("Excluir"));
        remove->setAccessibleName(t("Excluir"));
        // Only the id is kept. The iterator points into an account that ends with card(), long
        // before the click.
        connect(remove, &QToolButton::clicked, this, [this, id = entry->id] {
            confirmAndRun(pickVehiclesPage("Excluir operação desta ficha?", "この取引を削除しますか？"),
                          [id](Ledger& ledger) -> std::optional<RecordSet> {
                              return VehicleLedger(ledger).deleteVehicleOperation(id);
                          });
        });
        layout->addWidget(remove);
        content_->addWidget(row);
    }
    auto* drop = button(this, pickVehiclesPage("Excluir ficha sem operações", "取引のない台帳を削除"), "vehicle-delete", [this, id = vehicle.id] {
        confirmAndRun(pickVehiclesPage("Excluir ficha do veículo?", "車両台帳を削除しますか？"),
                      [id](Ledger& ledger) -> std::optional<RecordSet> { return VehicleLedger(ledger).deleteVehicle(id); });
    });
    drop->setFlat(true);
    content_->addWidget(wrapRow({drop}, this));
}

void VehiclesPage::operation(const Vehicle& vehicle, const std::string& kind) {
    // The card still shows the records from before the last action, so a form filled in from it
    // would start from old figures.
    if (awaitingAction_) return;
    if (page_.runner && showVehicleOperationForm(this, *page_.runner, vehicle, kind, book_, entries_)) changed();
}

// One runner task carries the whole job: rendering on the worker, then printing or asking for a
// path on the UI thread, then writing on the worker. If no task can be started, nothing happens.
void VehiclesPage::sheet(const VehicleAccount& account, bool print) {
    if (!page_.runner) return;
    const QString failed = pickVehiclesPage("Não foi possível gerar a ficha em PDF.", "台帳PDFを作成できませんでした。");
    const QPointer<VehiclesPage> self(this);
    const std::shared_ptr<RunnerTask> task =
        page_.runner->start(this, failed.toStdString(), [self, failed](const std::string&) {
            if (self) self->notice(failed);
        });
    if (!task) return;
    const std::string name = vehicleSheetFileName(account.vehicle().id);
    // Weak, because the closure below is handed to the task itself; a strong pointer in it would
    // let the task keep itself alive.
    const std::weak_ptr<RunnerTask> running = task;
    // Fonts and layout are read and built on the worker, from copies.
    task->step([self, running, account, book = book_, name, print](Ledger&) -> std::function<void()> {
        // Shared, so that the UI step and the writing step use the same bytes without copying the
        // document.
        auto bytes = std::make_shared<const QByteArray>(vehiclePdf(account, book));
        return [self, running, bytes, name, print] {
            const std::shared_ptr<RunnerTask> task = running.lock();
            if (!self || !task) return;
            if (print) {
                // The print toolkit runs on the UI thread.
                printPdf(*bytes, qs(name), self);
                // Printing starts no further step, so the task is ended by hand, as it is after a
                // cancelled choice of file. When a path was chosen, last() closes the task
                // instead.
                task->end();
                return;
            }
            const std::optional<QString> path = chooseVehicleSheetFile(name, self);
            if (!path) return task->end();
            task->last([self, bytes, path = path->toStdString()](Ledger&) -> std::function<void()> {
                writeDocumentFile(path, *bytes);
                return [self] {
                    if (self) self->notice(t("PDF salvo."));
                };
            }, false);
        };
    });
}

// The task is started before the user is asked for a place, so the runner is already reserved when
// the choice is made and the copy can be written straight away.
void VehiclesPage::saveAttachment(const VehicleAttachment& attachment) {
    if (!page_.runner) return;
    const QString failed = pickVehiclesPage("Não foi possível salvar o anexo.", "添付ファイルを保存できませんでした。");
    const QPointer<VehiclesPage> self(this);
    const std::shared_ptr<RunnerTask> task =
        page_.runner->start(this, failed.toStdString(), [self, failed](const std::string&) {
            if (self) self->notice(failed);
        });
    if (!task) return;
    const std::optional<std::filesystem::path> path = chooseSaveLocation(attachment.name);
    // The page may have been closed while the file chooser was open. In that case, as after a
    // cancel, the task has to be ended here because no step follows.
    if (!self || !path) return task->end();
    // Decoded and written on the worker.
    task->last([attachment, path = *path](Ledger&) -> std::function<void()> {
        const core::Bytes bytes = attachment.bytes();
        writeDocumentFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
        return {};
    }, false);
}

// Asks first, then runs the action on the runner. A busy runner is turned away before the
// question, so the user doesn't confirm something that can't start. The action must hold its own
// copies, since it runs after the click's handler has returned.
void VehiclesPage::confirmAndRun(const QString& question, BackgroundRunner::Writing action) {
    // The card shown until the records written are read again is not acted on.
    if (!page_.runner || page_.runner->busy() || awaitingAction_) return;
    const QPointer<VehiclesPage> self(this);
    const QVariant answer = showAppDialog(this, [&](QDialog& dialog) -> QWidget* {
        auto* body = text(pickVehiclesPage("A exclusão também será sincronizada. Clientes e fornecedores permanecem cadastrados.",
                               "削除は連携端末にも反映されます。得意先・仕入先の登録は残ります。"),
                          &dialog);
        auto* cancel = new QPushButton(t("Cancelar"), &dialog);
        auto* confirm = new QPushButton(t("Excluir"), &dialog);
        confirm->setObjectName("vehicles-confirm");
        confirm->setDefault(true);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        QObject::connect(confirm, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        return dialogContent(dialog, question, body, {cancel, confirm});
    });
    // The dialog turns the event loop, so the page may be gone by now. Closing the dialog without
    // pressing confirm counts as a no.
    if (!self || !answer.isValid() || !answer.toBool()) return;
    const std::string failure =
        pickVehiclesPage("Não foi possível excluir. Atualize a ficha e tente novamente.", "削除できませんでした。台帳を更新して再度お試しください。")
            .toStdString();
    // The books are brought up to what the action wrote; the card follows
    // them once the runner is free.
    page_.runner->runWriting(
        this, std::move(action), failure,
        [self, failure](const std::string& message) {
            // The runner hands back the fallback text when it has no better one. That text is
            // already in the user's language, while another message is still a key for tr().
            if (self) self->notice(message == failure ? qs(failure) : qs(app::tr(message)));
        },
        [self] {
            if (!self) return;
            // Set before changed(), so that from here until the new records are shown, operation()
            // and confirmAndRun() refuse to act on the old card. showLoaded() clears it.
            self->awaitingAction_ = true;
            self->changed();
        });
}

void VehiclesPage::notice(const QString& value) {
    // The message box is only the way out for when postNotice() doesn't take the text, so the
    // message is not lost.
    if (!postNotice(this, value)) QMessageBox::information(this, QString(), value);
}

void openVehiclesPage(QWidget* parent, PageContext page, std::function<void()> onChanged) {
    showAppDialog(parent, [&](QDialog& dialog) -> QWidget* {
        // As large as the window allows: the page is a screen of its own.
        if (parent) dialog.resize(parent->window()->size());
        auto* holder = new QWidget(&dialog);
        auto* layout = new QVBoxLayout(holder);
        auto* close = new QPushButton("← " + qs(app::tr("Fechar")), holder);
        close->setObjectName("vehicles-close");
        close->setFlat(true);
        QObject::connect(close, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        layout->addWidget(close, 0, Qt::AlignLeft);
        // The page belongs to holder, and so to the dialog: closing it destroys the page, whose
        // destructor hands the books to a worker to be freed.
        layout->addWidget(new VehiclesPage(page, onChanged, holder), 1);
        return holder;
    });
}

} // namespace app
