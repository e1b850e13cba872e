#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace app {

// The content of a dialog that is drawn again from its working state after
// each change of its structure (a choice, a tick, a card added or removed).
// Drawing again is queued, so the control that asked for it finishes its
// signal first; the scroll position stays where it was.
class RebuildingContent : public QWidget {
public:
    using Build = std::function<void(QVBoxLayout& column)>;
    explicit RebuildingContent(Build build, QWidget* parent = nullptr);

    void rebuild();          // queued
    void rebuildNow();

private:
    Build build_;
    QWidget* current_ = nullptr;
    bool pending_ = false;
};

// A list without a label or under one: its items carry their values; with
// current empty (or not among them) nothing is chosen.
struct ChoiceItem {
    QString value;
    QString label;
};
QComboBox* newChoiceBox(const std::string& name, const std::vector<ChoiceItem>& items, const QString& current,
                        std::function<void(const QString& value)> chosen);

// A labelled control in a small column.
QWidget* labelledControl(const QString& label, QWidget* control);

// A bold heading line.
QLabel* newHeading(const QString& text);

// A panel with a title button that opens and closes it; its content stays
// alive while closed. expanded is kept by the caller across redraws.
struct Collapsible {
    QWidget* panel;
    QVBoxLayout* content;
};
Collapsible newCollapsible(const QString& title, const std::string& name, bool& expanded);

} // namespace app
