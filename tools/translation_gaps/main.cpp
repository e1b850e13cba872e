// Prints, as JSON, the texts of the program without a row in each language's
// translation tables ("gaps"), the Japanese rows without a row in another
// language ("japanese_only"), and with --same the rows left in Portuguese.
//   translation_gaps [source root] [--same]
// Exit status 1 when a text lacks a row.
#include <cstring>
#include <filesystem>
#include <iostream>

#include "tools/translation_gaps/translation_scan.h"

int main(int argc, char** argv) {
    std::filesystem::path root = TOLVEK_SOURCE_DIR;
    bool same = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--same") == 0) {
            same = true;
        } else {
            root = argv[i];
        }
    }
    const auto i18nDir = root / "assets" / "i18n";
    auto texts = tools::i18n::scanTree(root / "app");
    auto gaps = tools::i18n::findGaps(texts, i18nDir);
    core::Json report = core::Json::object();
    report["texts"] = texts.size();
    report["gaps"] = tools::i18n::asJson(gaps);
    auto japaneseOnly = tools::i18n::japaneseOnlyRows(i18nDir);
    report["japanese_only"] = tools::i18n::asJson(japaneseOnly);
    if (same) report["same_as_portuguese"] = tools::i18n::asJson(tools::i18n::untranslatedRows(i18nDir));
    std::cout << report.dump(2) << '\n';
    return gaps.empty() && japaneseOnly.empty() ? 0 : 1;
}
