#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/store/fixed_asset.h"
#include "app/store/record_folder.h"

namespace app {

// The fixed assets of one data folder.
class AssetRepository {
public:
    explicit AssetRepository(const RecordFolder& folder) : folder_(folder) {}

    static std::string newAssetId();
    // The live assets by use date, then name, then id. Own section.
    std::vector<FixedAsset> readAssets() const;
    void saveAsset(const FixedAsset& asset, bool recordPayment) const;
    // Names the assets of the folder that may link a payment now (more is
    // harmless: each one is read and checked); none when it cannot tell.
    using PaymentLinks = std::function<std::optional<std::vector<std::string>>(const std::string& entryId)>;
    // The same save, reading only the other assets that `links` names for
    // the asset's payments instead of every asset of the folder.
    void saveAsset(const FixedAsset& asset, bool recordPayment, const PaymentLinks& links) const;
    void deleteAsset(const std::string& assetId) const;

private:
    const RecordFolder& folder_;
};

} // namespace app
