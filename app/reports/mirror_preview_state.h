#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/reports/blue_tax_mirror.h"
#include "app/reports/mirror_field.h"
#include "app/reports/white_tax_mirror.h"

namespace app {

// One page of a mirror as its preview draws it: the form image, the fields
// over it and the stamp that marks it as a conference copy.
struct MirrorPreviewPage {
    std::string image;
    std::vector<MirrorField> fields;
    MirrorBox stamp;
};

// What the preview of a white or blue mirror shows and which of its
// controls answer: the page shown and whether a save or print is running.
// The texts are translated when the state is made (the view makes it again
// when the language changes, keeping page and busy).
class MirrorPreviewState {
public:
    static MirrorPreviewState white(const WhiteTaxMirror& mirror);
    static MirrorPreviewState blue(const BlueTaxMirror& mirror);

    bool isBlue() const noexcept { return blue_; }
    int year() const noexcept { return year_; }
    const std::string& title() const noexcept { return title_; }
    const std::string& heading() const noexcept { return heading_; }
    const std::string& body() const noexcept { return body_; }
    // The blue balance sheet still to fill in or to check, when it is required.
    const std::optional<std::string>& warning() const noexcept { return warning_; }
    // "Fonte: …", a line break and the tax agency's page.
    const std::string& source() const noexcept { return source_; }
    std::vector<std::string> pageLabels() const;
    const std::string& stampText() const noexcept { return stamp_; }
    // The white stamp's own blue; the blue stamp uses the text colour.
    std::optional<std::uint32_t> stampColour() const;

    int pageCount() const noexcept { return static_cast<int>(pages_.size()); }
    int page() const noexcept { return page_; }
    const MirrorPreviewPage& shownPage() const { return pages_.at(static_cast<std::size_t>(page_ - 1)); }
    const MirrorPreviewPage& pageAt(int page) const { return pages_.at(static_cast<std::size_t>(page - 1)); }
    // False when the choice is refused: outside the pages, or (blue) while busy.
    bool choosePage(int page);

    bool busy() const noexcept { return busy_; }
    // Starts a save or print; false (nothing starts) while one runs.
    bool beginOutput();
    void endOutput() noexcept { busy_ = false; }
    bool outputEnabled() const noexcept { return !busy_; }
    bool pageChoiceEnabled() const noexcept { return !(blue_ && busy_); }
    // The white preview's close button stays active but does nothing while
    // busy; the blue one is disabled.
    bool closeEnabled() const noexcept { return !(blue_ && busy_); }
    bool mayClose() const noexcept { return !busy_; }

    // The same state in the current language (after a language change).
    void retranslateFrom(const MirrorPreviewState& fresh);

private:
    MirrorPreviewState() = default;

    bool blue_ = false;
    int year_ = 0;
    std::string title_, heading_, body_, source_, stamp_;
    std::optional<std::string> warning_;
    std::vector<MirrorPreviewPage> pages_;
    int page_ = 1;
    bool busy_ = false;
};

} // namespace app
