#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include <QByteArray>

#include "app/forms/etax_document.h"
#include "app/forms/etax_graphic.h"

namespace app {

// Reads an asset of the bundle ("assets/…") as bytes; throws when it cannot.
using AssetBytes = std::function<QByteArray(std::string_view asset)>;
// The program's asset bundle.
AssetBytes bundleAssets();

inline constexpr const char* draftMark = "下書き・未確認 / RASCUNHO / DRAFT";

// The PDF of the form pages: one page 595 points wide per form page, its
// image stretched over it and its texts in white boxes, the draft mark in
// red on each form page when draft; then, when technical is not empty, an A4
// section listing every form's fields, each form a level-1 entry of the
// document outline. Runs on any thread. Throws when a page image or the font
// cannot be read or an image cannot be decoded.
QByteArray graphicFiscalPdf(const std::vector<FiscalGraphicPage>& pages, bool draft,
                            const std::vector<FiscalFormRecord>& technical = {},
                            const AssetBytes& assets = bundleAssets());

} // namespace app
