/*
 * Shows matching names in a popup under a line edit as the user types. Each edit runs refresh(),
 * which asks the shared names for matches and refills the completer's model; a pick runs choose(),
 * which fills the field, empties the model and emits selected().
 */
#include "app/shell/ui/suggest_field.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>

#include "app/shell/name_suggestions.h"

namespace app {

void styleOptionPopup(QCompleter& completer, QLineEdit& field) {
    QAbstractItemView* popup = completer.popup();
    popup->setMaximumHeight(220);
    popup->setObjectName(QStringLiteral("suggestion-options"));
    popup->setStyleSheet(QStringLiteral(
        "QAbstractItemView { border: 1px solid palette(mid); border-bottom: 3px solid palette(dark);"
        " border-radius: 4px; padding: 2px; }"));
    completer.setMaxVisibleItems(8);
    // Only tells the completer where to open. The field itself is not given the completer, so the
    // owner has to connect edits and picks.
    completer.setWidget(&field);
}

SuggestField* SuggestField::attach(QLineEdit* field, std::optional<std::string> group,
                                   std::shared_ptr<const NameSuggestions> names) {
    if (!field || !group || !names) return nullptr;
    // The field is the parent and deletes the object; the caller need not keep the pointer.
    return new SuggestField(field, std::move(*group), std::move(names));
}

SuggestField::SuggestField(QLineEdit* field, std::string group, std::shared_ptr<const NameSuggestions> names)
    : QObject(field), field_(field), group_(std::move(group)), names_(std::move(names)) {
    model_ = new QStringListModel(this);
    completer_ = new QCompleter(model_, this);
    // The model already holds only the matches, so the completer must not filter them again by
    // prefix.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    styleOptionPopup(*completer_, *field_);
    // textEdited comes from typing only, so the setText() in choose() does not open the list
    // again.
    connect(field_, &QLineEdit::textEdited, this, &SuggestField::refresh);
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, &SuggestField::choose);
}

QStringList SuggestField::options() const { return model_->stringList(); }

void SuggestField::refresh() {
    QStringList names;
    for (const std::string& name : names_->matching(group_, field_->text().toStdString())) {
        names << QString::fromStdString(name);
    }
    model_->setStringList(names);
    if (names.isEmpty()) {
        completer_->popup()->hide();
        return;
    }
    completer_->complete(field_->rect());
}

void SuggestField::choose(const QString& name) {
    field_->setText(name);
    field_->setCursorPosition(static_cast<int>(name.size()));
    model_->setStringList({});
    // Sent last, so a receiver finds the field already holding the name.
    emit selected(name);
}

} // namespace app
