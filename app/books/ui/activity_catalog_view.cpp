#include "app/books/ui/activity_catalog_view.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/app_icons.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/notices.h"
#include "app/shell/ui/qt_text.h"
#include "app/store/ledger.h"
#include "core/errors.h"

namespace app {

namespace {

constexpr int kPad = 10;
constexpr int kGap = 6;
constexpr int kFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

QFont boldOf(QFont font) {
    font.setBold(true);
    return font;
}

QFont smallOf(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 0.9);
    return font;
}

// Left inset of a row's text by kind.
int insetOf(ActivityCatalogModel::Kind kind) {
    return kind == ActivityCatalogModel::Kind::classification ? 2 * kPad : kPad;
}

int textHeight(const QFont& font, int width, const QString& text) {
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 100000), kFlags, text).height();
}

} // namespace

// ---- model ------------------------------------------------------------

ActivityCatalogModel::ActivityCatalogModel(QObject* parent) : QAbstractListModel(parent) {}

void ActivityCatalogModel::show(std::vector<Row> rows, bool open) {
    beginResetModel();
    rows_ = std::move(rows);
    open_ = open;
    endResetModel();
}

const ActivityCatalogModel::Row* ActivityCatalogModel::rowAt(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

int ActivityCatalogModel::find(Kind kind, const QString& title) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].kind == kind && rows_[i].title == title) return static_cast<int>(i);
    }
    return -1;
}

int ActivityCatalogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ActivityCatalogModel::data(const QModelIndex& index, int role) const {
    const Row* row = rowAt(index.row());
    if (!row) return {};
    switch (role) {
    case Qt::DisplayRole: return row->title;
    case Qt::AccessibleTextRole: return row->detail.isEmpty() ? row->title : row->title + " · " + row->detail;
    case KindRole: return static_cast<int>(row->kind);
    case DetailRole: return row->detail;
    case ActivityIdRole: return row->id;
    case OpenRole: return open_;
    default: return {};
    }
}

// ---- delegate ---------------------------------------------------------

ActivityCatalogDelegate::ActivityCatalogDelegate(QListView* list) : QStyledItemDelegate(list), list_(list) {}

int ActivityCatalogDelegate::textWidth() const {
    return std::max(120, list_->viewport()->width() - 2 * kPad - 2 * kPad);
}

QSize ActivityCatalogDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto kind = static_cast<ActivityCatalogModel::Kind>(index.data(ActivityCatalogModel::KindRole).toInt());
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString detail = index.data(ActivityCatalogModel::DetailRole).toString();
    const int width = textWidth() - insetOf(kind) + kPad;
    int height = 0;
    switch (kind) {
    case ActivityCatalogModel::Kind::activity:
        height = 2 * kPad + textHeight(boldOf(option.font), width, title) + kGap;
        if (!detail.isEmpty()) height += 2 + textHeight(smallOf(option.font), width, detail);
        break;
    case ActivityCatalogModel::Kind::section:
        height = 2 * kPad + textHeight(boldOf(option.font), width - 24, title);
        break;
    case ActivityCatalogModel::Kind::note:
        height = kPad + textHeight(smallOf(option.font), width, title);
        break;
    case ActivityCatalogModel::Kind::classification:
        height = kGap + textHeight(option.font, width, title);
        break;
    }
    return QSize(list_->viewport()->width(), height);
}

void ActivityCatalogDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const auto kind = static_cast<ActivityCatalogModel::Kind>(index.data(ActivityCatalogModel::KindRole).toInt());
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString detail = index.data(ActivityCatalogModel::DetailRole).toString();
    const QColor ink = option.palette.color(QPalette::Text);
    const QColor quiet = option.palette.color(QPalette::PlaceholderText);
    const QRect rect = option.rect;
    const int left = rect.left() + insetOf(kind) + kPad;
    const int width = textWidth() - insetOf(kind) + kPad;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case ActivityCatalogModel::Kind::activity: {
        QPainterPath card;
        card.addRoundedRect(QRectF(rect.adjusted(kPad / 2, 1, -kPad / 2, -kGap)), 8, 8);
        painter->fillPath(card, option.palette.color(QPalette::AlternateBase));
        painter->strokePath(card, QPen(option.palette.color(QPalette::Mid), 1));
        int y = rect.top() + kPad;
        const QFont bold = boldOf(option.font);
        const int titleHeight = textHeight(bold, width, title);
        painter->setFont(bold);
        painter->setPen(ink);
        painter->drawText(QRect(left, y, width, titleHeight), kFlags, title);
        if (!detail.isEmpty()) {
            y += titleHeight + 2;
            const QFont small = smallOf(option.font);
            painter->setFont(small);
            painter->setPen(quiet);
            painter->drawText(QRect(left, y, width, textHeight(small, width, detail)), kFlags, detail);
        }
        break;
    }
    case ActivityCatalogModel::Kind::section: {
        const bool open = index.data(ActivityCatalogModel::OpenRole).toBool();
        const int middle = rect.top() + rect.height() / 2;
        QPainterPath arrow;
        if (open) {
            arrow.moveTo(left, middle - 3);
            arrow.lineTo(left + 10, middle - 3);
            arrow.lineTo(left + 5, middle + 3);
        } else {
            arrow.moveTo(left + 2, middle - 5);
            arrow.lineTo(left + 8, middle);
            arrow.lineTo(left + 2, middle + 5);
        }
        arrow.closeSubpath();
        painter->fillPath(arrow, ink);
        painter->setFont(boldOf(option.font));
        painter->setPen(ink);
        painter->drawText(QRect(left + 24, rect.top() + kPad, width - 24, rect.height() - 2 * kPad), kFlags, title);
        break;
    }
    case ActivityCatalogModel::Kind::note:
        painter->setFont(smallOf(option.font));
        painter->setPen(quiet);
        painter->drawText(QRect(left, rect.top(), width, rect.height()), kFlags, title);
        break;
    case ActivityCatalogModel::Kind::classification:
        painter->setFont(option.font);
        painter->setPen(ink);
        painter->drawText(QRect(left, rect.top() + kGap / 2, width, rect.height()), kFlags, title);
        break;
    }
    painter->restore();
}

// ---- screen -----------------------------------------------------------

ActivityCatalog::ActivityCatalog(const PageContext& context, std::vector<Activity> activities, bool income,
                                 bool classifications, AddActivity add, QWidget* parent)
    : QWidget(parent), context_(context), activities_(std::move(activities)), income_(income),
      classifications_(classifications), add_(std::move(add)) {
    setObjectName("activity-catalog");
    if (!add_) {
        add_ = [](Ledger& ledger, const ActivityDraft& draft) {
            return ledger.addActivity(draft.portuguese, draft.japanese, draft.isIncome, draft.example,
                                      draft.fiscalCategory);
        };
    }
    auto* layout = new QVBoxLayout(this);
    title_ = newPageTitle();
    layout->addWidget(title_);

    auto* sides = new QHBoxLayout;
    sides->setSpacing(0);
    sides_ = new QButtonGroup(this);
    sides_->setExclusive(true);
    incomeButton_ = new QPushButton;
    incomeButton_->setObjectName("catalog-income");
    expenseButton_ = new QPushButton;
    expenseButton_->setObjectName("catalog-expense");
    for (QPushButton* button : {incomeButton_, expenseButton_}) {
        button->setCheckable(true);
        sides_->addButton(button);
        sides->addWidget(button, 1);
    }
    (income_ ? incomeButton_ : expenseButton_)->setChecked(true);
    connect(incomeButton_, &QPushButton::clicked, this, [this] { showIncome(true); });
    connect(expenseButton_, &QPushButton::clicked, this, [this] { showIncome(false); });
    layout->addLayout(sides);

    search_ = new QLineEdit;
    search_->setObjectName("catalog-search");
    search_->setClearButtonEnabled(true);
    search_->addAction(searchIcon(), QLineEdit::LeadingPosition);
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    layout->addWidget(search_);

    addButton_ = new QPushButton;
    addButton_->setObjectName("catalog-add");
    addButton_->setIcon(plusIcon());
    connect(addButton_, &QPushButton::clicked, this, [this] { this->add(); });
    layout->addWidget(addButton_, 0, Qt::AlignLeft);

    empty_ = new QLabel;
    empty_->setObjectName("catalog-empty");
    empty_->setWordWrap(true);
    empty_->setAlignment(Qt::AlignCenter);
    layout->addWidget(empty_);

    model_ = new ActivityCatalogModel(this);
    list_ = new QListView;
    list_->setObjectName("catalog-list");
    list_->setModel(model_);
    list_->setItemDelegate(new ActivityCatalogDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setResizeMode(QListView::Adjust);
    list_->setWordWrap(true);
    list_->setFrameShape(QFrame::NoFrame);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        const ActivityCatalogModel::Row* row = model_->rowAt(index.row());
        if (row && row->kind == ActivityCatalogModel::Kind::section) toggleClassifications();
    });
    layout->addWidget(list_, 1);

    language_ = new LanguageScope(this, [this] { retranslate(); });
    retranslate();
    if (context_.runner) {
        connect(context_.runner, &BackgroundRunner::busyChanged, this, &ActivityCatalog::setBusy);
        setBusy(context_.runner->busy());
    }
}

ActivityCatalog::~ActivityCatalog() = default;

void ActivityCatalog::retranslate() {
    title_->setText(t("Categorias"));
    incomeButton_->setText(t("Receitas"));
    expenseButton_->setText(t("Despesas"));
    search_->setPlaceholderText(t("Buscar em português ou japonês"));
    search_->setAccessibleName(search_->placeholderText());
    empty_->setText(t("Nenhum resultado encontrado."));
    rebuild();
}

void ActivityCatalog::rebuild() {
    addButton_->setText(t(income_ ? "Cadastrar atividade" : "Cadastrar item"));
    const std::string search = search_->text().toStdString();
    std::vector<ActivityCatalogModel::Row> rows;
    for (std::size_t i : matchingActivities(activities_, income_, search)) {
        const Activity& activity = activities_[i];
        rows.push_back({ActivityCatalogModel::Kind::activity, qs(activity.label()),
                        qs(activityCardDetail(activity).value_or("")), qs(activity.id)});
    }
    const bool open = section_.follow(income_, search);
    if (classifications_) {
        const std::vector<std::string> labels = matchingClassifications(income_, search);
        if (!labels.empty()) {
            rows.push_back({ActivityCatalogModel::Kind::section, t("Classificações para a declaração"), {}, {}});
            if (open) {
                rows.push_back({ActivityCatalogModel::Kind::note,
                                t("Ferramenta de apoio para organizar lançamentos e conferir a classificação. Para "
                                  "orientação sobre seu caso, consulte um 税理士."),
                                {},
                                {}});
                for (const std::string& label : labels) {
                    rows.push_back({ActivityCatalogModel::Kind::classification, qs(label), {}, {}});
                }
            }
        }
    }
    const bool nothing = rows.empty();
    model_->show(std::move(rows), open);
    empty_->setVisible(nothing);
    list_->setVisible(!nothing);
}

void ActivityCatalog::showIncome(bool income) {
    if (busy_) return;
    income_ = income;
    (income_ ? incomeButton_ : expenseButton_)->setChecked(true);
    rebuild();
}

void ActivityCatalog::toggleClassifications() {
    section_.toggle();
    rebuild();
}

void ActivityCatalog::setBusy(bool busy) {
    busy_ = busy;
    incomeButton_->setEnabled(!busy);
    expenseButton_->setEnabled(!busy);
    addButton_->setEnabled(!busy);
}

void ActivityCatalog::notify(const QString& text) {
    lastNotice_ = text;
    postNotice(this, text);
}

std::optional<ActivityDraft> ActivityCatalog::askDraft() {
    ActivityDraft draft = newActivityDraft(income_, classifications_);
    const bool japanese = AppLanguage::isJapanese();
    const QVariant answer = showAppDialog(this, [&](QDialog& dialog) {
        auto* body = new QWidget;
        auto* form = new QVBoxLayout(body);
        form->setContentsMargins(0, 0, 0, 0);
        const auto labelled = [&](const char* label, QWidget* field) {
            auto* caption = new QLabel(t(label));
            caption->setBuddy(field);
            form->addWidget(caption);
            form->addWidget(field);
        };
        auto* portuguese = new QLineEdit;
        portuguese->setObjectName("catalog-new-portuguese");
        portuguese->setMaxLength(static_cast<int>(kActivityNameLimit));
        labelled("Nome em português", portuguese);
        auto* error = new QLabel;
        error->setObjectName("catalog-new-error");
        error->setWordWrap(true);
        error->setStyleSheet("color: #C62828;");
        error->hide();
        form->addWidget(error);
        connect(portuguese, &QLineEdit::textChanged, &dialog, [&draft, error](const QString& text) {
            draft.portuguese = text.trimmed().toStdString();
            error->hide();
        });
        if (!japanese) {
            auto* name = new QLineEdit;
            name->setObjectName("catalog-new-japanese");
            name->setMaxLength(static_cast<int>(kActivityNameLimit));
            labelled("Nome em japonês (opcional)", name);
            connect(name, &QLineEdit::textChanged, &dialog,
                    [&draft](const QString& text) { draft.japanese = text.trimmed().toStdString(); });
        }
        auto* example = new QPlainTextEdit;
        example->setObjectName("catalog-new-example");
        example->setTabChangesFocus(true);
        const int line = example->fontMetrics().lineSpacing();
        example->setFixedHeight(2 * line + 2 * static_cast<int>(example->document()->documentMargin()) + 6);
        labelled("Exemplo ou nota (opcional)", example);
        connect(example, &QPlainTextEdit::textChanged, &dialog, [&draft, example] {
            const QString text = example->toPlainText();
            if (text.size() > static_cast<int>(kActivityExampleLimit)) {
                example->setPlainText(text.left(static_cast<int>(kActivityExampleLimit)));
                example->moveCursor(QTextCursor::End);
                return; // setPlainText comes back here with the cut text
            }
            draft.example = text.trimmed().toStdString();
        });
        if (draft.isIncome && classifications_) {
            auto* key = new QComboBox;
            key->setObjectName("catalog-new-category");
            for (const auto& [code, label] : incomeAccountKeys()) key->addItem(qs(incomeKeyChoiceLabel(code, label)), qs(code));
            key->setCurrentIndex(std::max(0, key->findData(qs(draft.fiscalCategory.value_or("")))));
            labelled("Classificação fiscal sugerida", key);
            connect(key, &QComboBox::currentIndexChanged, &dialog, [&draft, key](int index) {
                if (index >= 0) draft.fiscalCategory = key->itemData(index).toString().toStdString();
            });
            auto* note = new QLabel(t("Vendas e serviços habituais entram em 売上（収入）金額. O nome em japonês é "
                                      "opcional. O vínculo fiscal é usado nos cálculos."));
            note->setObjectName("catalog-new-note");
            note->setWordWrap(true);
            form->addWidget(note);
        }
        auto* cancel = new QPushButton(t("Cancelar"));
        cancel->setObjectName("catalog-new-cancel");
        auto* save = new QPushButton(t("Cadastrar"));
        save->setObjectName("catalog-new-save");
        connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.reject(); });
        connect(save, &QPushButton::clicked, &dialog, [this, &dialog, &draft, error, portuguese] {
            if (auto problem = activityNameProblem(activities_, draft.isIncome, draft.portuguese)) {
                error->setText(qs(*problem));
                error->show();
                portuguese->setFocus();
                return;
            }
            closeDialog(dialog, true);
        });
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(dialogContent(
            dialog, t(draft.isIncome ? "Nova classificação de receita" : "Nova classificação de despesa"), body,
            {cancel, save}));
        scroll->setMinimumWidth(420);
        QTimer::singleShot(0, portuguese, [portuguese] { portuguese->setFocus(); });
        return scroll;
    });
    if (!answer.toBool()) return std::nullopt;
    return registrationOf(draft, japanese);
}

void ActivityCatalog::add() {
    if (busy_ || !context_.runner) return;
    const QPointer<ActivityCatalog> alive(this);
    const std::optional<ActivityDraft> draft = askDraft();
    if (!alive || !draft) return;
    const ActivityDraft registration = *draft;
    const AddActivity add = add_;
    // Shown in the list at once; the books the home reads again carry it too.
    context_.runner->run(
        this,
        [alive, registration, add](Ledger& ledger) -> std::function<void()> {
            const Activity stored = add(ledger, registration);
            return [alive, stored, income = registration.isIncome] {
                if (!alive) return;
                alive->activities_.push_back(stored);
                alive->search_->clear();
                alive->rebuild();
                alive->notify(t(income ? "Atividade cadastrada." : "Item cadastrado."));
                emit alive->activityAdded(stored);
            };
        },
        app::tr("Não foi possível salvar o cadastro."),
        [alive](const std::string& message) {
            if (alive) alive->notify(qs(message));
        });
}

} // namespace app
