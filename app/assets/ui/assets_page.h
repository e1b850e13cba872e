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
    // Waits for the report being built (tests).
    void waitForReport();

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
    void showReport(std::uint64_t generation, std::shared_ptr<AssetInventoryReport> report);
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
    std::uint64_t generation_ = 0;
    std::shared_ptr<AssetInventoryReport> report_;
    struct Pending;
    std::unique_ptr<Pending> pending_;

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
