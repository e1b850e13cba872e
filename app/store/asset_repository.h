#pragma once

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
    void deleteAsset(const std::string& assetId) const;

private:
    const RecordFolder& folder_;
};

} // namespace app
