/*
 * Proposes offices in a popup under one of two line edits and writes the picked one into both.
 * Each edit by the user runs refresh, which refills the model with one row per match and opens or
 * hides the popup; picking a row leads to chooseOffice, which then emits changed. The code and the
 * bare name travel in item data roles, so the choice needs no parsing of the displayed title.
 */
#include "app/shell/ui/tax_office_field_view.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include "app/shell/tax_office_field.h"
#include "app/shell/ui/suggest_field.h"

namespace app {
namespace {

constexpr int kCodeRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;
constexpr int kKeyRole = Qt::UserRole + 3;

// Office name with "税務署" as the title, the code at the row's end.
class OfficeRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The base class draws the background and the title first; the code is painted over that,
        // so the reverse order would hide it.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        // The right edge moves in by 8 pixels so the code doesn't touch the border of the row.
        painter->drawText(option.rect.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter,
                          index.data(kCodeRole).toString());
        painter->restore();
    }
};

} // namespace

TaxOfficeField::TaxOfficeField(QLineEdit* codeField, QLineEdit* nameField, bool showsName, std::vector<TaxOffice> offices)
    : QObject(showsName ? nameField : codeField), code_(codeField), name_(nameField), showsName_(showsName),
      offices_(inCodeOrder(std::move(offices))) {
    model_ = new QStandardItemModel(this);
    completer_ = new QCompleter(model_, this);
    // The rows are matches already. The completer's own prefix filter would compare the typed text
    // with the title, and so drop an office found by its code.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    styleOptionPopup(*completer_, *field());
    completer_->popup()->setItemDelegate(new OfficeRowDelegate(completer_->popup()));
    // textEdited reports only edits by the user, not setText, so filling the fields in
    // chooseOffice doesn't start a new search.
    connect(field(), &QLineEdit::textEdited, this, &TaxOfficeField::refresh);
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this](const QModelIndex& index) {
        // Both texts are copied out of the index before the call, since chooseOffice clears the
        // model that the index points into.
        chooseOffice(index.data(kCodeRole).toString(), index.data(kNameRole).toString());
    });
}

QLineEdit* TaxOfficeField::field() const { return showsName_ ? name_ : code_; }

QStringList TaxOfficeField::optionCodes() const {
    QStringList codes;
    for (int row = 0; row < model_->rowCount(); ++row) codes << model_->item(row)->data(kCodeRole).toString();
    return codes;
}

void TaxOfficeField::refresh() {
    model_->clear();
    const std::vector<TaxOffice>& offices = offices_;
    // A complete choice is not questioned again.
    std::vector<TaxOffice> found;
    // Both fields must agree for a choice to be complete, though only the shown one is searched. A
    // complete pair leaves found empty, which hides the popup below.
    if (!isTaxOffice(code_->text().toStdString(), name_->text().toStdString(), offices)) {
        found = matchTaxOffices(field()->text().toStdString(), offices);
    }
    for (const TaxOffice& office : found) {
        const QString code = QString::fromStdString(office.code);
        const QString name = QString::fromStdString(office.name);
        auto* item = new QStandardItem(name + QStringLiteral("税務署"));
        item->setData(code, kCodeRole);
        item->setData(name, kNameRole);
        item->setData(QStringLiteral("tax-office-") + code, kKeyRole);
        item->setEditable(false);
        model_->appendRow(item);
    }
    if (found.empty()) {
        completer_->popup()->hide();
        return;
    }
    completer_->complete(field()->rect());
}

void TaxOfficeField::chooseOffice(const QString& code, const QString& name) {
    code_->setText(code);
    code_->setCursorPosition(static_cast<int>(code.size()));
    name_->setText(name);
    name_->setCursorPosition(static_cast<int>(name.size()));
    // With the rows gone, optionCodes answers an empty list until the next edit.
    model_->clear();
    completer_->popup()->hide();
    emit changed();
}

} // namespace app
