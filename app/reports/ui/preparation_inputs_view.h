#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <QWidget>

#include "app/reports/preparation_state.h"

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace app {

// The Prepare screen's fields: the hand-filled lines and, for the blue
// return, the closing figures and the balance sheet with its checks. A thin
// view over the screen's state: what is typed goes straight into it.
class PreparationInputsView : public QWidget {
    Q_OBJECT

public:
    explicit PreparationInputsView(PreparationState& state, QWidget* parent = nullptr);

    // The fields are made again only for another set of them (regime,
    // depreciation from the assets, assets registered, language); else they
    // show the values held in place and what is being typed keeps its focus
    // and caret.
    void follow();
    // Another period starts from blank fields, whatever was left typed.
    void forget() { shape_.reset(); }
    // The fields are on unless work runs or the saved values are read.
    void enableFields();
    // The parts that follow the figures: the asset register's offer and the
    // blue checks.
    void showFigures();
    // The blue checks alone, after a typed value.
    void showChecks();
    // The blue return's sections are still being added.
    bool building() const noexcept { return building_; }

signals:
    // A value typed: the figures that follow it change.
    void typed();
    // The values changed as a whole (filled from the register, zeros confirmed).
    void replaced();
    // The last section was added.
    void built();

private:
    using Stage = std::function<void(QVBoxLayout*)>;
    void rebuild();
    // Runs the input sections from `stage` on, one per turn of the event
    // loop, unless the inputs were rebuilt meanwhile.
    void buildStage(std::uint64_t generation, std::size_t stage);
    QWidget* amountField(const std::string& label, std::function<std::optional<std::int64_t>()> value,
                         std::function<void(std::optional<std::int64_t>)> setter, bool allowNegative = false);
    QWidget* blueField(const std::string& key, const std::string& label, bool allowNegative = false);
    // The sections of the blue inputs, in the screen's order.
    std::vector<Stage> blueStages();
    void closingStage(QVBoxLayout* column);
    void balanceStage(QVBoxLayout* column);
    void ownerStage(QVBoxLayout* column);
    void askBlankBalances();

    PreparationState& state_;
    QWidget* balanceChecks_ = nullptr;
    QWidget* blueResult_ = nullptr;
    QWidget* assetOffer_ = nullptr;
    QComboBox* deductionTier_ = nullptr;
    std::vector<QWidget*> controls_;
    // Each amount field with the value it shows.
    struct AmountInput {
        QLineEdit* field;
        std::function<std::optional<std::int64_t>()> value;
        std::function<void(const QString&)> showProblem;
    };
    std::vector<AmountInput> amounts_;
    // The blue inputs whose field holds a text it could not take.
    std::set<std::string> refusedBlue_;
    std::optional<std::tuple<TaxRegime, bool, bool, std::string>> shape_;
    std::uint64_t generation_ = 0;
    std::vector<Stage> stages_;
    bool building_ = false;
};

} // namespace app
