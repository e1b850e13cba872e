#pragma once

#include <string_view>
#include <vector>

class QWidget;

namespace app {

// One chapter of the usage guide: Portuguese and Japanese title and body.
struct GuideChapter {
    std::string_view titlePortuguese;
    std::string_view titleJapanese;
    std::string_view bodyPortuguese;
    std::string_view bodyJapanese;
};

const std::vector<GuideChapter>& etaxGuideChapters();

// "Guia Prático de Uso": the fixed guide to the declaration page, modal.
void showEtaxGuide(QWidget* parent);

} // namespace app
