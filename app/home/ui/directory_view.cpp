/*
 * Shows the names of one kind of contact with their totals, and lets the user search, register,
 * rename and delete them. The typed search is kept in the home's selection, not in the widget, so
 * a keystroke goes through setSearch to the HomeContext and comes back through refresh, which
 * lists the books again and resets the model. The delegate draws two buttons inside a row and
 * hit-tests them itself; mouse clicks and RowKeys end in the same editContact and deleteContact. A
 * change to the books follows one path: check busy, ask in a dialog, then hand a job to home_.run
 * with a callback for success.
 */
#include "app/home/ui/directory_view.h"

#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QStyle>
#include <QVBoxLayout>

#include "app/i18n/formats.h"
#include "app/i18n/app_language.h"
#include "app/home/directory_rules.h"
#include "app/home/ui/home_context.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/contact_name_dialog.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/row_keys.h"
#include "app/home/ui/home_panel.h"
#include "core/text.h"

namespace app {

namespace {

// Sizes in pixels. A 32 pixel button centred in a 48 pixel row leaves 8 above and 8 below.
constexpr int kRowHeight = 48;
constexpr int kButtonSize = 32;

enum Role { TotalRole = Qt::UserRole + 1, CountRole };
// These ids travel through RowKeys: attach receives them as the buttons of a row, its callback
// gets one back, and paint compares them with focusedButton.
enum Button { kEditButton = 0, kDeleteButton = 1 };

// One entry takes the singular wording; any other count, 0 included, takes the plural.
QString totalsText(std::int64_t total, std::uint64_t count) {
    const std::string amount = yen(total);
    return count == 1 ? t("{0} em 1 lançamento", {amount})
                      : t("{0} em {1} lançamentos", {amount, std::to_string(count)});
}

} // namespace

// The names of one directory with their totals.
class DirectoryModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The reset invalidates the indexes a view holds, so row actions are passed on by name and not
    // by index.
    void setRows(std::vector<DirectoryRow> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<DirectoryRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    // DisplayRole has to stay the bare name: the delegate and the keyboard handler read it back as
    // the key that findContact looks up. The totals go out as raw numbers in their own roles and
    // are worded when painted, in the language of that moment.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
        const DirectoryRow& row = rows_[static_cast<std::size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole: return qs(row.name);
        // The whole name, which the painted line may cut, with its totals.
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole: return qs(row.name) + '\n' + totalsText(row.total, row.entries);
        case TotalRole: return QVariant::fromValue<qlonglong>(row.total);
        case CountRole: return QVariant::fromValue<qulonglong>(row.entries);
        default: return {};
        }
    }

private:
    std::vector<DirectoryRow> rows_;
};

namespace {

// Paints a row (kind icon, name, totals, pencil and bin) and turns clicks on
// the two buttons into actions on the row's name.
class DirectoryDelegate : public QStyledItemDelegate {
public:
    // The two callbacks receive the row's name. The delegate keeps no pointer to the view and
    // changes no data itself.
    DirectoryDelegate(bool customers, std::function<void(const QString&)> onEdit,
                      std::function<void(const QString&)> onDelete, QObject* parent)
        : QStyledItemDelegate(parent), customers_(customers), onEdit_(std::move(onEdit)),
          onDelete_(std::move(onDelete)) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kRowHeight};
    }

    // Everything is placed from option.rect, and the button rects come from the same static
    // functions that editorEvent and helpEvent test, so what is drawn and what reacts stay
    // together. Change the geometry there, not here.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const QRect rect = option.rect;
        if (option.state & QStyle::State_MouseOver) painter->fillRect(rect, option.palette.alternateBase());
        const QColor ink = option.palette.color(QPalette::Text);
        paintProgramIcon(*painter, customers_ ? ProgramIcon::client : ProgramIcon::storefront,
                         QRectF(rect.left() + 8, rect.top() + (rect.height() - 24) / 2, 24, 24), ink);
        // The text starts 12 pixels after the 24 pixel icon and stops 8 before the pencil's
        // button. In a row 400 wide from x 0 the pencil's button begins at 323, so the text is 323
        // - 52 = 271 wide, from 44 up to 315. Its height of 40 is split evenly between name and
        // totals.
        const QRect text(rect.left() + 44, rect.top() + 4, DirectoryView::editButtonRect(rect).left() - rect.left() - 52,
                         rect.height() - 8);
        QFont nameFont = option.font;
        nameFont.setBold(true);
        painter->setFont(nameFont);
        painter->setPen(option.palette.color(QPalette::Text));
        const QRect nameRect(text.left(), text.top(), text.width(), text.height() / 2);
        // The name is cut by the metrics of the bold font it is drawn in; those of the row's
        // normal font would measure it wrongly. The tooltip still gives the whole name.
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignBottom,
                          QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        const QString totals = totalsText(index.data(TotalRole).toLongLong(), index.data(CountRole).toULongLong());
        painter->drawText(QRect(text.left(), nameRect.bottom() + 1, text.width(), text.height() / 2),
                          Qt::AlignLeft | Qt::AlignTop, totals);
        paintProgramIcon(*painter, ProgramIcon::pencil, QRectF(DirectoryView::editButtonRect(rect).adjusted(8, 8, -8, -8)),
                         ink);
        paintProgramIcon(*painter, ProgramIcon::bin, QRectF(DirectoryView::deleteButtonRect(rect).adjusted(8, 8, -8, -8)),
                         ink);
        painter->restore();
        // The focus marks come after restore, so the font and pen set above do not leak into them,
        // and on top of the row, so the hover background does not cover them.
        paintRowFocus(*painter, option);
        const int focused = RowKeys::focusedButton(option);
        if (focused == kEditButton) paintButtonFocus(*painter, DirectoryView::editButtonRect(rect));
        if (focused == kDeleteButton) paintButtonFocus(*painter, DirectoryView::deleteButtonRect(rect));
    }

    // Reacts to the release of the left button over one of the two rects and reports the event as
    // handled. Anywhere else it returns false and the row does nothing.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        // Taken as a copy before the callback runs: the callback opens a dialog, and the model may
        // be reset before it returns.
        const QString name = index.data().toString();
        if (DirectoryView::editButtonRect(option.rect).contains(mouse->position().toPoint())) {
            onEdit_(name);
            return true;
        }
        if (DirectoryView::deleteButtonRect(option.rect).contains(mouse->position().toPoint())) {
            onDelete_(name);
            return true;
        }
        return false;
    }

    // The two buttons have their own tooltips; the rest of the row falls through to the base
    // class, which shows the model's ToolTipRole.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip) {
            if (DirectoryView::editButtonRect(option.rect).contains(event->pos())) {
                QToolTip::showText(event->globalPos(), t(customers_ ? "Editar cliente" : "Editar fornecedor"), view);
                return true;
            }
            if (DirectoryView::deleteButtonRect(option.rect).contains(event->pos())) {
                QToolTip::showText(event->globalPos(), t(customers_ ? "Excluir cliente" : "Excluir fornecedor"), view);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    bool customers_;
    std::function<void(const QString&)> onEdit_;
    std::function<void(const QString&)> onDelete_;
};

} // namespace

DirectoryView::DirectoryView(HomeContext& home, bool customers, QWidget* parent)
    : QWidget(parent), home_(home), customers_(customers) {
    setObjectName(customers ? "directory-customers" : "directory-suppliers");
    auto* column = new QVBoxLayout(this);
    title_ = newPageTitle();
    column->addWidget(title_);
    frameAsPanel(this, column);
    search_ = new QLineEdit;
    search_->setObjectName("directory-search");
    search_->setMaxLength(120);
    search_->setClearButtonEnabled(true);
    search_->addAction(programIcon(ProgramIcon::search), QLineEdit::LeadingPosition);
    column->addWidget(search_);
    register_ = new QPushButton;
    register_->setObjectName("directory-register");
    register_->setIcon(programIcon(ProgramIcon::add));
    column->addWidget(register_, 0, Qt::AlignLeft);
    line_ = new QLabel;
    line_->setObjectName("directory-line");
    line_->setWordWrap(true);
    column->addWidget(line_);
    model_ = new DirectoryModel(this);
    list_ = new QListView;
    list_->setObjectName("directory-list");
    list_->setModel(model_);
    list_->setMouseTracking(true);
    // Lets the view measure one row and reuse its size. This holds because sizeHint gives the same
    // height for any row, and would have to go if rows came to differ.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setItemDelegate(new DirectoryDelegate(
        customers, [this](const QString& name) { editContact(name); },
        [this](const QString& name) { deleteContact(name); }, list_));
    // By keyboard: the pencil and the bin of the current name.
    RowKeys::attach(
        list_, [](const QModelIndex&) { return std::vector<int>{kEditButton, kDeleteButton}; },
        [this](const QModelIndex& index, int button) {
            const QString name = index.data().toString();
            if (button == kEditButton) editContact(name);
            else deleteContact(name);
        },
        kDeleteButton);
    column->addWidget(list_, 1);

    // textEdited fires for the user's typing but not for setText, so refresh can write the field
    // without starting another search.
    connect(search_, &QLineEdit::textEdited, this, &DirectoryView::searchEdited);
    connect(register_, &QPushButton::clicked, this, &DirectoryView::registerContact);
    connect(&home_, &HomeContext::booksChanged, this, &DirectoryView::refresh);
    connect(&home_, &HomeContext::opened, this, &DirectoryView::refresh);
    connect(&home_, &HomeContext::selectionChanged, this, &DirectoryView::refresh);
    // The whole view is locked while the home is busy. The three actions below still test busy()
    // themselves before they open a dialog.
    connect(&home_, &HomeContext::busyChanged, this, [this](bool busy) {
        for (QWidget* control : {static_cast<QWidget*>(search_), static_cast<QWidget*>(register_),
                                 static_cast<QWidget*>(list_)}) {
            control->setEnabled(!busy);
        }
    });
    new LanguageScope(this, [this] { retranslate(); });
    // Gives the labels their first texts and, since it ends in refresh, fills the list for the
    // first time.
    retranslate();
}

DirectoryView::~DirectoryView() = default;

// QRect::right() is the last pixel inside the row, not the one after it. In a row from x 0 to 399
// this button starts at 399 - 64 - 12 = 323 and covers 323 to 354.
QRect DirectoryView::editButtonRect(const QRect& row) {
    return {row.right() - 2 * kButtonSize - 12, row.top() + (row.height() - kButtonSize) / 2, kButtonSize, kButtonSize};
}

// In the same row the bin starts at 399 - 32 - 6 = 361 and covers 361 to 392, which leaves 6 free
// pixels after the pencil's button and 7 at the row's edge.
QRect DirectoryView::deleteButtonRect(const QRect& row) {
    return {row.right() - kButtonSize - 6, row.top() + (row.height() - kButtonSize) / 2, kButtonSize, kButtonSize};
}

void DirectoryView::retranslate() {
    title_->setText(t(customers_ ? "Clientes" : "Fornecedores"));
    search_->setPlaceholderText(t(customers_ ? "Buscar cliente" : "Buscar fornecedor"));
    search_->setAccessibleName(search_->placeholderText());
    register_->setText(t(customers_ ? "Cadastrar cliente" : "Cadastrar fornecedor"));
    refresh();
}

// Rebuilds what is shown from the home's books and selection; nothing is patched in place, so it
// may be called at any time and as often as needed.
void DirectoryView::refresh() {
    const std::string& search = home_.selection().directorySearch;
    // Written just when it differs, because setText moves the cursor to the end. After a keystroke
    // here the two are already equal; they differ when the search was changed elsewhere, as by the
    // other directory that shares it.
    if (search_->text().toStdString() != search) search_->setText(qs(search));
    const DirectoryListing listing = listDirectory(home_.books().contacts, home_.books().entries, customers_, search);
    // The line is a text still to be translated. When it is empty the label is hidden, so it takes
    // no room above the list.
    line_->setText(listing.line.empty() ? QString() : t(listing.line));
    line_->setVisible(!listing.line.empty());
    model_->setRows(listing.rows);
    list_->viewport()->update();
}

// An unchanged text returns early, so the selection is not set again for nothing. The rest of the
// selection is copied over as it stands.
void DirectoryView::setSearch(const std::string& text) {
    HomeSelection selection = home_.selection();
    if (selection.directorySearch == text) return;
    selection.directorySearch = text;
    home_.setSelection(selection);
}

void DirectoryView::searchEdited(const QString& text) {
    setSearch(text.toStdString());
}

void DirectoryView::registerContact() {
    if (home_.busy()) return;
    const bool customers = customers_;
    const std::vector<std::string> known = knownNames(home_.books().contacts, customers);
    // The dialog starts from the current search without its outer spaces: someone who looked for a
    // name and did not find it can register it without typing it again.
    const std::string start = core::trim(home_.selection().directorySearch);
    const QString kind = t(customers ? "Cadastrar cliente" : "Cadastrar fornecedor");
    // The dialog runs its own event loop, and the view may be destroyed before it returns. The
    // guarded pointer then reads null, and the same pointer protects the callback of the job.
    QPointer<DirectoryView> self(this);
    // The check for a usable name captures known by reference, which is sound because ask returns
    // before known goes out of scope.
    const auto name = ContactNameDialog::ask(this, kind, t(customers ? "Nome do cliente" : "Nome do fornecedor"), start, {},
                              t("Salvar cadastro"),
                              [&known](const std::string& typed) { return registerNameProblem(typed, known); });
    if (!self || !name) return;
    // The job owns its Contact, so it depends on neither the view nor this call's locals. The
    // messages use app::tr by its full name because a plain tr inside a QObject class means
    // QObject::tr.
    home_.run([contact = Contact{*name, customers, std::nullopt}](Ledger& ledger) { ledger.addContact(contact); },
              app::tr("Não foi possível salvar o cadastro."), [self, customers] {
                  if (!self) return;
                  // Clears the search so that the new name is listed whatever was typed before.
                  self->setSearch({});
                  // Focus is dropped when it lies inside this view; a widget elsewhere in the
                  // window keeps it.
                  if (QWidget* focused = QApplication::focusWidget(); focused && self->isAncestorOf(focused)) {
                      focused->clearFocus();
                  }
                  self->home_.notice(t(customers ? "Cliente cadastrado." : "Fornecedor cadastrado."));
              });
}

// The name is looked up again in the current books, within this view's kind. If it is no longer
// there, nothing opens.
void DirectoryView::editContact(const QString& name) {
    if (home_.busy()) return;
    const auto contact = findContact(home_.books().contacts, name.toStdString(), customers_);
    if (!contact) return;
    QPointer<DirectoryView> self(this);
    const auto newName = ContactNameDialog(contact->name, customers_)
                             .exec(this, [](const std::string& typed) { return renameNameProblem(typed); });
    if (!self || !newName) return;
    // Both lambdas take their own copies of the contact and the new name, since they may run after
    // this function has returned.
    home_.run([contact = *contact, newName = *newName](Ledger& ledger) { ledger.renameContact(contact, newName); },
              app::tr("Não foi possível atualizar o nome."), [self, contact = *contact, newName = *newName] {
                  if (!self) return;
                  // Sent from the success callback, so name fields elsewhere follow a rename that
                  // was carried out and keep the old name if it failed.
                  emit self->contactRenamed(contact.isCustomer, qs(contact.name), qs(newName));
                  self->setSearch({});
                  self->home_.notice(t("Nome atualizado. Os lançamentos foram preservados."));
              });
}

void DirectoryView::deleteContact(const QString& name) {
    if (home_.busy()) return;
    const auto contact = findContact(home_.books().contacts, name.toStdString(), customers_);
    if (!contact) return;
    QPointer<DirectoryView> self(this);
    // The two buttons close the dialog with false or true, and that value comes back as the
    // answer.
    const QVariant answer = showAppDialog(this, [&](QDialog& dialog) -> QWidget* {
        auto* text = new QLabel(t("{0}\n\nOs lançamentos anteriores continuam no Histórico e nos totais.",
                                    {contact->name}));
        text->setWordWrap(true);
        auto* cancel = new QPushButton(t("Cancelar"));
        cancel->setObjectName("contact-cancel");
        auto* remove = new QPushButton(t("Excluir cadastro"));
        remove->setObjectName("contact-delete-confirm");
        connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        connect(remove, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        return dialogContent(dialog, t(customers_ ? "Excluir cliente?" : "Excluir fornecedor?"), text,
                             {cancel, remove});
    });
    // An invalid answer means that neither button was used. Together with a plain false it counts
    // as no, so just the confirming button leads to the deletion.
    if (!self || !answer.isValid() || !answer.toBool()) return;
    // Unlike the other two actions this one leaves the search alone, so the user stays in the same
    // filtered list.
    home_.run([contact = *contact](Ledger& ledger) { ledger.deleteContact(contact); },
              app::tr("Não foi possível excluir o cadastro."), [self] {
                  if (!self) return;
                  self->home_.notice(t("Cadastro excluído."));
              });
}

} // namespace app
