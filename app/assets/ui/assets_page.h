#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "app/assets/asset_report.h"
#include "app/assets/ui/asset_editor.h"
#include "app/store/entry_list.h"
#include "app/store/fixed_asset.h"
#include "app/store/ui/latest_work.h"
#include "app/store/ui/page_context.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace app {

class AssetCardList;
class LanguageScope;

// "Bens e depreciação": the year report of the assets for one review year,
// with a card per asset. A thin view: the caller hands in the assets and the
// entries (shared, never copied); every change (a removal, a relief, a save in the editor) runs on
// the page's runner, whose refresh reads the books again and hands them back
// through setData. The report is built off the UI thread.
class AssetsPage : public QWidget {
    Q_OBJECT

public:
    explicit AssetsPage(PageContext page, QWidget* parent = nullptr);
    ~AssetsPage() override;

    void setData(std::vector<FixedAsset> assets, EntryList entries);
    void setReviewYear(std::int64_t year);
    std::int64_t reviewYear() const { return reviewYear_; }
    void setBlueReturn(bool on);
    // The report the page shows (none until the first one is built).
    const AssetInventoryReport* report() const { return report_.get(); }
    // Waits for the newest report being built and shows it (tests).
    void waitForReport();
    // How the report is made off the UI thread; tests replace it to hold a
    // build while another starts.
    using ReportBuilder = std::function<std::shared_ptr<AssetInventoryReport>(
        const std::vector<FixedAsset>& assets, bool blueReturn, const EntryList& entries, std::int64_t year)>;
    void setReportBuilder(ReportBuilder builder) { reportBuilder_ = std::move(builder); }

    void edit(const FixedAsset* asset);
    void remove(const FixedAsset& asset);
    // The exchange or replacement relief of an asset.
    void relief(const FixedAsset& asset);
    AssetCardList* cards() const { return cards_; }
    bool busy() const;
    // Saves (print off) or prints the report as PDF.
    void outputPdf(bool print);

signals:
    void reportShown();

private:
    void buildReport();
    void showReport(std::shared_ptr<AssetInventoryReport> report);
    void rebuild();
    void updateBusy();
    void notice(const QString& text);
    AssetEditorInputs editorInputs() const;

    PageContext page_;
    std::vector<FixedAsset> assets_;
    EntryList entries_;
    std::int64_t reviewYear_;
    bool blueReturn_ = false;
    bool busy_ = false;
    std::shared_ptr<AssetInventoryReport> report_;
    ReportBuilder reportBuilder_;
    // Only the report of the newest inputs is shown; a build still running
    // when they change again goes on with its own copies and is dropped.
    LatestWork reportWork_;

    QComboBox* year_ = nullptr;
    QCheckBox* blue_ = nullptr;
    std::vector<QWidget*> busyControls_;
    QProgressBar* progress_ = nullptr;
    AssetCardList* cards_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QWidget* body_ = nullptr;
    LanguageScope* language_ = nullptr;
};

} // namespace app
