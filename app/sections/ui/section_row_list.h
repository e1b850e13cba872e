#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "app/declaration/picked_text.h"
#include "core/json.h"

class QVBoxLayout;

namespace app {

// A titled list of records inside a larger dialog: one line per record with
// pencil and bin, and an add button while fewer than max rows exist.
struct SectionRowListSetup {
    // The controls are named "<name>-edit-<n>", "<name>-delete-<n>" and
    // "<name>-add"; with a family, "<family>-edit-<name>-<n>" and so on.
    std::string name;
    PickedText title;
    std::function<std::string(const core::Json&)> describe;
    // Opens the record dialog with a record, or none for a new one.
    std::function<std::optional<core::Json>(QWidget* parent, const core::Json* record)> edit;
    std::optional<std::size_t> max;
    // After every change of the rows.
    std::function<void()> changed;
    std::string family = {};
    // The add button's text; "Adicionar" unless the dialog names its own.
    PickedText addLabel = {"Adicionar", "追加"};
};

class SectionRowList : public QWidget {
public:
    // rows belongs to the enclosing dialog and is changed in place.
    SectionRowList(SectionRowListSetup setup, std::vector<core::Json>& rows, QWidget* parent = nullptr);

    void rebuild();
    // Says text under the record's line ("<name>-problem-<n>", or with a
    // family "<family>-problem-<name>-<n>") until the rows next change.
    void markRow(std::size_t at, const QString& text);

private:
    void edit(std::size_t at);
    void add();
    void changed();
    std::string control(const char* action, const std::string& suffix) const;

    SectionRowListSetup setup_;
    std::vector<core::Json>& rows_;
    QVBoxLayout* lines_;
};

} // namespace app
