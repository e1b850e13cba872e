#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/assets/depreciation.h"
#include "app/reports/mirror_field.h"
#include "app/reports/report_data.h"

namespace app {

// The depreciation rows the asset book places on a mirror: how many rows the
// year has, the fields of the rows that fit on the form page, and every row
// for the supplement of those that do not.
struct MirrorAssetRows {
    std::size_t count = 0;
    std::vector<MirrorField> fields;
    std::vector<AssetYear> rows;
};

// The white-return statement (収支内訳書) laid over its two page images. A
// line prints only when every value it depends on is known; otherwise it
// stays blank, never 0.
class WhiteTaxMirror {
public:
    static constexpr std::size_t assetRowsOnPage = 6;

    WhiteTaxMirror(DeclarationSummary summary, int year, MirrorAssetRows assetRows = {});

    std::optional<std::int64_t> value(DeclarationLine line) const;
    // Page 1 for 1, page 2 for any other number.
    std::vector<MirrorField> fields(int page) const;
    bool needsAssetSupplement() const noexcept { return assetRows_.count > assetRowsOnPage; }

    // Every place the page may print (asset rows aside), with its line label.
    static std::vector<MirrorSlot> layout(int page);
    static std::string asset(int page);
    // The white box over every page that marks it as a conference copy.
    static MirrorBox stampBox(int page);
    static std::string pdfTitle(int year);
    static std::string pdfName(int year);

    const DeclarationSummary& summary() const noexcept { return summary_; }
    int year() const noexcept { return year_; }
    const MirrorAssetRows& assetRows() const noexcept { return assetRows_; }

private:
    DeclarationSummary summary_;
    int year_;
    MirrorAssetRows assetRows_;
};

// "Fonte: …" under every page of the white mirror, translated.
std::string whiteMirrorSource();
// The tax agency's page of the year's income-tax return.
std::string whiteMirrorSourceUrl();

} // namespace app
