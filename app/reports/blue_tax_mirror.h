#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/reports/white_tax_mirror.h"
#include "app/store/entry_view.h"

namespace app {

// One account of the blue-return balance sheet and its row on page 4.
struct BlueAccount {
    std::string_view key;
    std::string_view label; // "Japanese · Portuguese", shown through tr
    int row;
};

const std::vector<BlueAccount>& blueAssets();
const std::vector<BlueAccount>& blueLiabilities();
// The closing inputs of the preparation screen, key and label.
const std::vector<std::pair<std::string_view, std::string_view>>& blueClosingFields();

using BlueInputs = std::map<std::string, std::int64_t>;

// What the blue-return statement takes from one year's commercial entries,
// worked out once per list of entries and shared by every mirror of the
// typed values over it: the vehicle stock at both ends of the year, the
// family-worker salaries booked in the year, and the statement's lines
// without them.
struct BlueMirrorEntries {
    BlueMirrorEntries(const std::vector<Entry>& entries, int year);
    // Over a view of the year's fiscal entries, which it keeps: nothing of
    // the books is copied.
    BlueMirrorEntries(std::shared_ptr<const EntryView> entries, int year);

    std::int64_t openingStock = 0;
    std::int64_t closingStock = 0;
    // None without any; past 64 bits the sum refuses when it is asked for.
    std::optional<std::int64_t> familySalary;
    bool familySalaryOverflows = false;
    std::shared_ptr<const StatementEntries> statement;

private:
    template <class Entries>
    void addFamilySalaries(const Entries& entries, int year);
};

// The blue-return statement (青色申告決算書) over its four page images. Its
// statement figures come from a white mirror of the commercial entries
// without family-worker salary, so the white completeness rules apply.
class BlueTaxMirror {
public:
    static constexpr std::size_t assetRowsOnPage = 7;

    BlueTaxMirror(ManualValues manual, MirrorAssetRows assetRows, std::string name, BlueInputs inputs,
                  const std::vector<Entry>& entries, int year);
    BlueTaxMirror(ManualValues manual, MirrorAssetRows assetRows, std::string name, BlueInputs inputs,
                  std::shared_ptr<const BlueMirrorEntries> entries);

    std::optional<std::int64_t> familySalary() const;
    std::optional<std::int64_t> beforeDeduction() const;
    std::optional<std::int64_t> deduction() const;
    std::optional<std::int64_t> income() const;

    std::vector<std::string> balanceKeys() const;
    bool balanceComplete() const;
    bool balanced() const;
    bool requiresBalance() const;
    // side: "opening" or "closing".
    std::optional<std::int64_t> assetTotal(std::string_view side) const;
    std::optional<std::int64_t> liabilityTotal(std::string_view side) const;

    // Pages 1 to 4; any other number has no fields.
    std::vector<MirrorField> fields(int page) const;
    bool needsAssetSupplement() const noexcept { return assetRows_.count > assetRowsOnPage; }

    // Every place the page may print (asset rows aside), with its label.
    static std::vector<MirrorSlot> layout(int page);
    static std::string asset(int page);
    // The white box over the page that marks it as a conference copy; the
    // balance sheet's is wider.
    static MirrorBox stampBox(int page);
    static std::string pdfName(int year);

    int year() const noexcept { return year_; }
    const MirrorAssetRows& assetRows() const noexcept { return assetRows_; }
    const BlueInputs& inputs() const noexcept { return inputs_; }
    const DeclarationSummary& summary() const noexcept { return base_.summary(); }
    const WhiteTaxMirror& base() const noexcept { return base_; }

private:
    std::optional<std::int64_t> input(const std::string& key) const;
    std::vector<MirrorField> customerFields(DeclarationLine line, double y0) const;

    int year_;
    ManualValues manual_;
    std::string name_;
    MirrorAssetRows assetRows_;
    BlueInputs inputs_;
    std::shared_ptr<const BlueMirrorEntries> entries_;
    WhiteTaxMirror base_;
};

// "Fonte: …" under the blue mirror's preview, translated.
std::string blueMirrorSource();

} // namespace app
