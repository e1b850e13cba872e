// The official form pages of the richest golden return: reading its paper
// document and drawing its pages, and the PDF of those pages with the
// technical section, against the engine's own evaluation of that return,
// measured in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/forms/etax_graphic_pages.h"
#include "app/forms/ui/graphic_pdf.h"
#include "core/json.h"
#include "etax_lab/integrated_declaration.h"

namespace {

using core::Json;

// Searches the golden cases for the return that draws the most form pages, then times its
// evaluation, the parsing and drawing of its pages, and the PDF made from them. The search runs
// once, on first use, and evaluates each matching case, so the benchmarks fetch the shared result
// before their loops. Selection and drawing use the same input, the normalized one where the
// result has it. A file that can't be opened reads as empty text.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The golden return with the most form pages (then the longest paper document).
struct Richest {
    Json input;
    Json result;
    std::string paper;
    app::FiscalModels models;
    app::FiscalFieldTable fields;

    Richest() {
        const app::AssetBytes assets = app::bundleAssets();
        auto asText = [&](std::string_view asset) {
            const QByteArray bytes = assets(asset);
            return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        };
        // The models must be loaded before the search below, which draws the pages of each
        // candidate to count them.
        models = app::loadFiscalModels(2026, asText);
        fields = app::FiscalFieldTable::fromText(asText("assets/etax/2026/nta-r07plus/fields.json"));
        // Pairs compare pages first and bytes second: 6 pages with 80,000 bytes beat 5 with
        // 200,000. If no case qualifies, paper stays empty.
        std::pair<std::size_t, std::size_t> best{0, 0};
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TOLVEK_SOURCE_DIR) / "tests/cases")) {
            if (entry.path().extension() != ".json") continue;
            const Json golden = core::parseObject(readText(entry.path()));
            if (golden.value("function", "") != "IntegratedDeclaration.evaluate") continue;
            Json evaluated = etax::IntegratedDeclaration().evaluate(golden.at("input"));
            const auto found = evaluated.find("paper_document");
            if (found == evaluated.end() || !found->is_string()) continue;
            const std::string text = found->get<std::string>();
            // A reference into evaluated or golden, not a copy, so it must be used before
            // evaluated is moved away below.
            const Json& drawn = evaluated.contains("normalized_input") ? evaluated["normalized_input"] : golden["input"];
            const std::pair<std::size_t, std::size_t> size{
                app::fiscalGraphicPages(app::FiscalDocument(text), drawn, models).size(), text.size()};
            // On an exact tie the case found first stays, and directory order isn't specified.
            if (size <= best) continue;
            best = size;
            paper = text;
            input = golden.at("input");
            result = std::move(evaluated);
        }
    }

    // Repeats the choice made during the search, so the pages drawn are those that were counted.
    const Json& drawnInput() const { return result.contains("normalized_input") ? result["normalized_input"] : input; }
};

const Richest& richest() {
    static const Richest r;
    return r;
}

void EngineEvaluation(benchmark::State& state) {
    const Richest& r = richest();
    for (auto _ : state) benchmark::DoNotOptimize(etax::IntegratedDeclaration().evaluate(r.input));
}
BENCHMARK(EngineEvaluation)->Unit(benchmark::kMillisecond);

void ParseAndDrawPages(benchmark::State& state) {
    const Richest& r = richest();
    for (auto _ : state) {
        // Parsing is inside the loop on purpose; the PDF benchmark instead prepares document,
        // pages and fields beforehand and times only the writing.
        const app::FiscalDocument document(r.paper);
        benchmark::DoNotOptimize(app::fiscalGraphicPages(document, r.drawnInput(), r.models));
        benchmark::DoNotOptimize(document.fields(r.fields));
    }
    state.counters["paper_bytes"] = static_cast<double>(r.paper.size());
}
BENCHMARK(ParseAndDrawPages)->Unit(benchmark::kMillisecond);

void GraphicFiscalPdf(benchmark::State& state) {
    const Richest& r = richest();
    const app::FiscalDocument document(r.paper);
    const auto pages = app::fiscalGraphicPages(document, r.drawnInput(), r.models);
    const auto technical = document.fields(r.fields);
    for (auto _ : state) benchmark::DoNotOptimize(app::graphicFiscalPdf(pages, true, technical));
    state.counters["pages"] = static_cast<double>(pages.size());
}
BENCHMARK(GraphicFiscalPdf)->Unit(benchmark::kMillisecond);

} // namespace
