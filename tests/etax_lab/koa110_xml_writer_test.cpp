/*
 * Pins the writer's output for a valid thirteen-field document and the exact message for each kind
 * of input it refuses. One builder makes a valid document, and a test then alters a field or the
 * metadata before calling write. Fields are addressed by position, so the path list and the
 * indexes used in the tests must change together. Refusals are captured as text and compared in
 * full, so a reworded message fails here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "etax_lab/koa110_xml_writer.h"
#include "tests/etax_lab/engine_refusal.h"
#include "tests/etax_lab/xml_writer_support.h"

namespace etax {
namespace {

using testing::refusalOf;

// The order is part of the contract, since a document with two neighbouring entries swapped is
// refused. The tests also rely on the positions: 0 is AIG00030, 3 is AIG00060, 8 is AIG00120 and
// 12 is AIG00370.
const std::vector<std::string> paths = {
    "AIG00020/AIG00030", "AIG00020/AIG00040", "AIG00020/AIG00050", "AIG00020/AIG00060", "AIG00070/AIG00080",
    "AIG00070/AIG00090", "AIG00070/AIG00100", "AIG00070/AIG00110", "AIG00070/AIG00120", "AIG00130",
    "AIG00140/AIG00170", "AIG00140/AIG00360", "AIG00370"};

// Sales 1,000,000, revenue total 1,000,000 and income 400,000 known; the
// rest out of scope.
Koa110Document salesOnly() {
    Koa110Document document;
    for (const auto& path : paths) {
        // An out_of_scope field has to go without a value, as one that carries a value is refused
        // as contradictory. The source text must not be blank either.
        document.fields.push_back(Koa110Field{path, "out_of_scope", std::nullopt, "result.x"});
    }
    for (const int i : {0, 3}) {
        document.fields[i].state = "known";
        document.fields[i].value = 1000000;
    }
    document.fields[12].state = "known";
    document.fields[12].value = 400000;
    return document;
}

const Koa110Metadata metadata{"Tolvek LAB", "Sato", "2027-03-15"};

TEST(Koa110XmlWriterTest, WritesTheFragmentLineByLine) {
    // AIG00070 and AIG00140 do not appear at all, because none of their fields has a value; a
    // group is opened for the sake of a field that is written. Even the indentation and the final
    // newline are compared.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- LAB experimental parcial; export_ready=false; não é declaração oficial. -->\n"
        "<LAB xmlns=\"http://xml.e-tax.nta.go.jp/XSD/shotoku\">\n"
        "  <KOA110 VR=\"13.0\" softNM=\"Tolvek LAB\" sakuseiNM=\"Sato\" sakuseiDay=\"2027-03-15\">\n"
        "    <KOA110-1>\n"
        "      <AIG00000>\n"
        "        <AIG00020>\n"
        "          <AIG00030>1000000</AIG00030>\n"
        "          <AIG00060>1000000</AIG00060>\n"
        "        </AIG00020>\n"
        "        <AIG00370>400000</AIG00370>\n"
        "      </AIG00000>\n"
        "    </KOA110-1>\n"
        "  </KOA110>\n"
        "</LAB>\n";
    const std::string fragment = Koa110XmlWriter().write(salesOnly(), metadata);
    EXPECT_EQ(fragment, expected);
    // Parsing the text again shows that it is well formed and that nesting, not only indentation,
    // puts AIG00060 under its group.
    pugi::xml_document xml;
    testing::parseDocument(xml, fragment);
    EXPECT_EQ(testing::pathOf(xml, "AIG00060"), "LAB/KOA110/KOA110-1/AIG00000/AIG00020/AIG00060");
}

TEST(Koa110XmlWriterTest, ZeroNegativeAndEscapedValues) {
    Koa110Document document = salesOnly();
    // A not_applicable zero is accepted for this path with exactly this source. The refusals below
    // show that another path, a value of 1 or a leading blank in the source breaks the exception.
    document.fields[8] = Koa110Field{paths[8], "not_applicable", 0, "result.cost_of_sales"};
    // Fifteen digits is the widest amount accepted, with either sign; one more digit gives the
    // money limit refusal.
    document.fields[12].value = -999999999999999;
    const std::string fragment = Koa110XmlWriter().write(document, {"Tolvek LAB", "Sato & Filhos", "2027-03-15"});
    EXPECT_NE(fragment.find("          <AIG00120>0</AIG00120>\n"), std::string::npos);
    EXPECT_NE(fragment.find("        <AIG00370>-999999999999999</AIG00370>\n"), std::string::npos);
    EXPECT_NE(fragment.find("sakuseiNM=\"Sato &amp; Filhos\""), std::string::npos);
}

TEST(Koa110XmlWriterTest, RefusesEachBrokenContract) {
    // Each call starts from a fresh valid document, so one case cannot leak into the next, and the
    // single change made is what causes the refusal.
    const auto refusal = [](auto change, Koa110Metadata meta = metadata) {
        Koa110Document document = salesOnly();
        change(document);
        return refusalOf([&] { Koa110XmlWriter().write(document, meta); });
    };
    const std::string order = "invalid_field_order: Hierarquia, ordem ou rastreabilidade inválida.";
    const std::string contradictory = "contradictory_state: Estado e valor contraditórios; ausência não vira zero.";
    struct Case {
        std::string name;
        std::string refusal;
        std::string expected;
    };
    // Used where the metadata is at fault and the document has to stay valid.
    const auto keep = [](Koa110Document&) {};
    // The writer runs while this list is being built; the loop at the end merely compares the
    // collected messages.
    const std::vector<Case> cases{
        {"blank software", refusal(keep, {"  ", "Sato", "2027-03-15"}),
         "invalid_metadata: Metadados fictícios explícitos e não vazios são obrigatórios."},
        {"blank creator", refusal(keep, {"LAB", "\t", "2027-03-15"}),
         "invalid_metadata: Metadados fictícios explícitos e não vazios são obrigatórios."},
        {"no such day", refusal(keep, {"LAB", "Sato", "2027-02-30"}),
         "invalid_date (sakuseiDay): Data civil inexistente."},
        {"twelve fields", refusal([](Koa110Document& d) { d.fields.pop_back(); }),
         "invalid_field_set: Conjunto de campos divergente do contrato parcial."},
        {"swapped", refusal([](Koa110Document& d) { std::swap(d.fields[1], d.fields[2]); }), order},
        {"blank source", refusal([](Koa110Document& d) { d.fields[4].source = " "; }), order},
        {"unknown state", refusal([](Koa110Document& d) { d.fields[4].state = "guessed"; }), contradictory},
        {"known without value", refusal([](Koa110Document& d) { d.fields[4].state = "known"; }), contradictory},
        {"unknown with value",
         refusal([](Koa110Document& d) { d.fields[0].state = "unknown"; }), contradictory},
        {"out of scope with value",
         refusal([](Koa110Document& d) { d.fields[0].state = "out_of_scope"; }), contradictory},
        {"cost of sales source with blank",
         refusal([](Koa110Document& d) { d.fields[8] = {paths[8], "not_applicable", 0, " result.cost_of_sales"}; }),
         contradictory},
        {"cost of sales not zero",
         refusal([](Koa110Document& d) { d.fields[8] = {paths[8], "not_applicable", 1, "result.cost_of_sales"}; }),
         contradictory},
        {"other path not applicable with zero",
         refusal([](Koa110Document& d) { d.fields[7] = {paths[7], "not_applicable", 0, "result.cost_of_sales"}; }),
         contradictory},
        {"sixteen digits", refusal([](Koa110Document& d) { d.fields[0].value = 1000000000000000; }),
         testing::moneyLimit},
        {"sixteen digits negative", refusal([](Koa110Document& d) { d.fields[12].value = -1000000000000000; }),
         testing::moneyLimit},
        {"nothing proven",
         refusal([](Koa110Document& d) {
             // State and value are cleared together, because not_applicable with a leftover value
             // would be stopped earlier as contradictory. Without values the fields pass that
             // check, and the refusal comes from having nothing to write.
             for (auto& f : d.fields) {
                 f.state = "not_applicable";
                 f.value.reset();
             }
         }),
         "empty_fragment: Fragmento sem valores comprovados."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.refusal, c.expected) << c.name;
    }
}

} // namespace
} // namespace etax
