#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>

class QCompleter;
class QLineEdit;
class QStringListModel;

namespace app {

// Proposes the known names of a group (NameSuggestions) below a text field
// while the user types; choosing one puts it into the field.
class SuggestField : public QObject {
    Q_OBJECT

public:
    // Without a group the field stays a plain field and null is returned.
    static SuggestField* attach(QLineEdit* field, std::optional<std::string> group);

    QCompleter* completer() const { return completer_; }
    QStringList options() const;

signals:
    void selected(const QString& name);

private:
    SuggestField(QLineEdit* field, std::string group);
    void refresh();
    void choose(const QString& name);

    QLineEdit* field_;
    std::string group_;
    QStringListModel* model_;
    QCompleter* completer_;
};

// The raised list of options of the suggestion fields, at most 220 pixels high.
void styleOptionPopup(QCompleter& completer, QLineEdit& field);

} // namespace app
