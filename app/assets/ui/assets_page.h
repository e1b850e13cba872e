#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "app/assets/asset_report.h"
#include "app/store/entry.h"
#include "app/store/fixed_asset.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace app {

class Ledger;
class LanguageScope;

// "Bens e depreciação": the year report of the assets for one review year,
// with a card per asset. A thin view: the caller hands in the assets and the
// entries, and re-reads them through onChanged after every change the page
// or its editor stored. The report is built off the UI thread.
class AssetsPage : public QWidget {
    Q_OBJECT

public:
    AssetsPage(Ledger& ledger, std::function<void()> onChanged, QWidget* parent = nullptr);
    ~AssetsPage() override;

    void setData(std::vector<FixedAsset> assets, std::vector<Entry> entries);
    void setReviewYear(std::int64_t year);
    std::int64_t reviewYear() const { return reviewYear_; }
    void setBlueReturn(bool on);
    // The report the page shows (none until the first one is built).
    const AssetInventoryReport* report() const { return report_.get(); }
    // Waits for the report being built (tests).
    void waitForReport();

    void edit(const FixedAsset* asset);
    void remove(const FixedAsset& asset);
    // Saves (print off) or prints the report as PDF.
    void outputPdf(bool print);

signals:
    void reportShown();

private:
    void buildReport();
    void showReport(std::uint64_t generation, std::shared_ptr<AssetInventoryReport> report);
    void rebuild();
    QWidget* card(const FixedAsset& asset, std::size_t index);
    QWidget* followingYears(const FixedAsset& asset);

    Ledger& ledger_;
    std::function<void()> onChanged_;
    std::vector<FixedAsset> assets_;
    std::vector<Entry> entries_;
    std::int64_t reviewYear_;
    bool blueReturn_ = false;
    bool busy_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<AssetInventoryReport> report_;
    struct Pending;
    std::unique_ptr<Pending> pending_;

    QComboBox* year_ = nullptr;
    QCheckBox* blue_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QWidget* body_ = nullptr;
    LanguageScope* language_ = nullptr;
};

} // namespace app
