/*
 * Checks the XML envelope around a tax form, from the taxpayer's identity to the finished
 * document. SyntheticIdentity::parse admits only the fixture identity and then writes the IT
 * header, CatalogRdf validates and writes the list of forms, and ExperimentalCatalog gives the
 * fixed catalogue for one form. The last test runs the whole chain: the engine evaluates a
 * business, the adapter converts it to a form, and EtaxStructureWriter joins form, identity and
 * catalogue.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "etax_lab/catalog_rdf.h"
#include "etax_lab/etax_structure.h"
#include "etax_lab/fiscal_engine.h"
#include "etax_lab/koa110_adapter.h"
#include "tests/etax_lab/engine_refusal.h"
#include "tests/etax_lab/xml_writer_support.h"

namespace etax {
namespace {

using core::Json;
using testing::refusalOf;

// Changes one key of a valid identity and returns how parse refuses it. A discarded value, which
// no parsed document can contain, stands for removing the key.
std::string parseRefusal(const std::string& key, const Json& value) {
    Json input = testing::identityInput();
    if (value.is_discarded()) {
        input.erase(key);
    } else {
        input[key] = value;
    }
    return refusalOf([&] { SyntheticIdentity::parse(input); });
}

// A number or blank text counts as a missing field, and " RKO0010" is refused because the
// allowlist compares without trimming. The office code must be five ASCII digits, so full-width
// digits fail, while 00123 shows that it is handled as text and leading zeros are allowed.
// 2027-02-30 has the right form but names no real day.
TEST(SyntheticIdentityTest, RefusesAnythingButTheSyntheticIdentity) {
    const std::string fixture = "Exige fixture sintética 2026, export_ready=false.";
    const Json gone = Json(Json::value_t::discarded);
    struct Case {
        std::string key;
        Json value;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"export_ready", true, fixture},
        {"synthetic", gone, fixture},
        {"synthetic", "true", fixture},
        {"year", 2025, fixture},
        {"office_name", gone, "Campo sintético obrigatório ausente: office_name"},
        {"creator", " \t ", "Campo sintético obrigatório ausente: creator"},
        {"software", 7, "Campo sintético obrigatório ausente: software"},
        {"name", "Sato\tHanako", "Campo de uma linha: name"},
        {"address", "Chiyoda\n1-1", "Campo de uma linha: address"},
        {"name", "Sato\x01", "invalid_xml_character: Caractere proibido pelo XML 1.0."},
        {"procedure", " RKO0010", "Fora da allowlist do procedimento: procedure"},
        {"procedure_version", "26.0.1", "Fora da allowlist do procedimento: procedure_version"},
        {"it_version", "1.6", "Fora da allowlist do procedimento: it_version"},
        {"user_id", "0000000000000001", "Fora da allowlist do procedimento: user_id"},
        {"office_code", "1234", "Código da repartição fiscal inválido: informe os 5 dígitos."},
        {"office_code", "123456", "Código da repartição fiscal inválido: informe os 5 dígitos."},
        {"office_code", "12 34", "Código da repartição fiscal inválido: informe os 5 dígitos."},
        {"office_code", "１２３４５", "Código da repartição fiscal inválido: informe os 5 dígitos."},
        {"creation_date", "2027-02-30", "invalid_date (creation_date): Data civil inexistente."},
        {"name", "Sato \u20AC\U0001F600", ""}, // refused by the fiscal-name rule, whatever its text
        {"office_code", "00123", testing::accepted},
        {"extra", "ignored", testing::accepted},
    };
    for (const auto& c : cases) {
        const auto refusal = parseRefusal(c.key, c.value);
        // An empty expectation means that only the start of the message is compared.
        if (c.expected.empty()) {
            EXPECT_TRUE(core::startsWith(refusal, "Nome fiscal contém caractere")) << refusal;
        } else {
            EXPECT_EQ(refusal, c.expected) << c.key << " = " << c.value.dump();
        }
    }
}

// Escaping happens on writing: the office name and address come out with entities, while
// metadata() still returns the creator with its plain ampersand.
TEST(SyntheticIdentityTest, ItHeaderEscapesFreeTexts) {
    const auto identity = SyntheticIdentity::parse(testing::identityInput());
    EXPECT_EQ(identity.toXml(),
              "<IT id=\"IT\" VR=\"1.5\">\n"
              "<ZEIMUSHO ID=\"ZEIMUSHO\"><gen:zeimusho_CD>01234</gen:zeimusho_CD><gen:zeimusho_NM>Kojimachi &amp; "
              "Centro</gen:zeimusho_NM></ZEIMUSHO>\n"
              "<NOZEISHA_ID ID=\"NOZEISHA_ID\">0000000000000000</NOZEISHA_ID>\n"
              "<NOZEISHA_NM ID=\"NOZEISHA_NM\">Sato Hanako</NOZEISHA_NM>\n"
              "<NOZEISHA_ADR ID=\"NOZEISHA_ADR\">Chiyoda 1-1 &lt;Bloco &quot;A&quot;&gt;</NOZEISHA_ADR>\n"
              "<TETSUZUKI ID=\"TETSUZUKI\"><procedure_CD>RKO0010</procedure_CD></TETSUZUKI>\n"
              "</IT>");
    EXPECT_EQ(identity.metadata().creator, "Sato & Filhos");
    // The year is checked during parsing but cannot be read back through the index operator, which
    // refuses the key.
    EXPECT_EQ(refusalOf([&] { (void)identity["year"]; }).rfind("Chave de identidade", 0), 0u);
}

// Each resource pairs an RDF id with the element it stands for. Forms must follow the order of the
// resources, so KOA020 before KOA110 is refused when the resources run the other way. REPORT is
// reserved because the catalogue uses it as its own ID, and 9X fails because an XML ID cannot
// start with a digit. That row also leaves a form unlisted, yet the id rule answers, so ids are
// checked first.
TEST(CatalogRdfTest, RefusesEachBrokenRule) {
    const CatalogResource data{"DATA", "DATA"};
    const CatalogResource it{"IT", "IT"};
    const CatalogResource koa110{"KOA110-LAB", "KOA110"};
    const CatalogResource koa020{"KOA020-LAB", "KOA020"};
    const std::string ids = "ID RDF inválido, reservado ou duplicado.";
    const std::string once = "FORM_SEC exige todos os formulários uma única vez.";
    const std::string order = "Referência FORM_SEC ausente, indevida ou fora de ordem.";
    struct Case {
        std::vector<std::string> forms;
        std::vector<CatalogResource> resources;
        std::string expected;
    };
    const std::vector<Case> cases{
        {{"KOA020-LAB", "KOA110-LAB"}, {data, it, koa110, koa020}, order},
        {{}, {data, it, koa110}, once},
        {{"KOA110-LAB", "KOA110-LAB"}, {data, it, koa110}, once},
        {{"KOA110-LAB"}, {data, it, koa110, koa020}, once},
        {{"KOA020"}, {data, it, {"KOA020", "KOA020"}, {"9X", "KOA110"}}, ids},
        {{"KOA110-LAB"}, {data, it, koa110, {"REPORT", "KOA020"}}, ids},
        {{"KOA110-LAB"}, {data, it, koa110, {"IT", "IT"}}, ids},
        {{"KOA110-LAB"}, {data, {"IT", "DATA"}, koa110}, "SEND_DATA/IT_SEC não apontam para DATA/IT."},
        {{"KOA110-LAB"}, {it, koa110}, "SEND_DATA/IT_SEC não apontam para DATA/IT."},
        {{"X1"}, {data, it, {"X1", "ZEIMUSHO"}, koa110}, order},
        {{"KOA110-LAB"}, {data, it, koa110, {"Z9", "KOZ999"}}, "Recurso fora do subconjunto implementado."},
        {{"KOA110-LAB"}, {data, it, {"Z1", "ZEIMUSHO"}, koa110}, testing::accepted},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusalOf([&] { CatalogRdf::validate(c.forms, c.resources); }), c.expected)
            << core::join(c.forms, ",");
    }
    // A ZEIMUSHO resource passes validation without being listed as a form, and the written
    // catalogue leaves it out.
    const auto listed = CatalogRdf::write({"KOA110-LAB"}, {data, it, {"Z1", "ZEIMUSHO"}, koa110});
    EXPECT_EQ(listed.find("Z1"), std::string::npos);
}

TEST(CatalogRdfTest, ExperimentalCatalogIsTenLines) {
    // The envelope's layout speaks of eleven catalogue lines, but the line
    // rule of the catalogue gives ten for one form: five opening lines, one
    // per form and four closing ones. The rule is what is written.
    const std::string catalog = ExperimentalCatalog::toXml();
    EXPECT_EQ(core::split(catalog, "\n").size(), 10u);
    EXPECT_EQ(catalog,
              "<CATALOG id=\"CATALOG\">\n"
              "<rdf:RDF><rdf:Description ID=\"REPORT\">\n"
              "<SEND_DATA><rdf:Description about=\"#DATA\"/></SEND_DATA>\n"
              "<IT_SEC><rdf:Description about=\"#IT\"/></IT_SEC>\n"
              "<FORM_SEC><rdf:Seq>\n"
              "<rdf:li><rdf:Description about=\"#KOA110-LAB\"/></rdf:li>\n"
              "</rdf:Seq></FORM_SEC>\n"
              "<TENPU_SEC/><XBRL_SEC/><XBRL2_1_SEC/><SOFUSHO_SEC/><ATTACH_SEC/><CSV_SEC/>\n"
              "</rdf:Description></rdf:RDF>\n"
              "</CATALOG>");
}

// The line positions follow from the sizes of the parts. The catalogue starts at index 4 and takes
// ten lines, so CONTENTS stands at 14 and the IT header at 15; that header has seven lines, which
// puts the form at 22. A line added to either part moves all the later indexes.
TEST(EtaxStructureWriterTest, EnvelopeMarkersStandOnce) {
    const Json business = testing::businessSummary();
    const auto conversion = Koa110Adapter().convert(business, FiscalEngine().evaluate(business));
    // Stops the test here, because the document is dereferenced below.
    ASSERT_TRUE(conversion.document);
    const auto identity = SyntheticIdentity::parse(testing::identityInput());
    const std::string envelope = EtaxStructureWriter().write(*conversion.document, identity);

    const auto lines = core::split(envelope, "\n");
    ASSERT_GE(lines.size(), 30u);
    EXPECT_EQ(lines[4], "<CATALOG id=\"CATALOG\">");
    EXPECT_EQ(lines[14], "<CONTENTS id=\"CONTENTS\">");
    EXPECT_EQ(lines[15], "<IT id=\"IT\" VR=\"1.5\">");
    EXPECT_EQ(lines[22].rfind("  <KOA110 id=\"KOA110-LAB\" VR=\"13.0\" softNM=\"Tolvek LAB\" ", 0), 0u);
    EXPECT_TRUE(core::endsWith(envelope, "</CONTENTS>\n</RKO0010>\n</DATA>\n"));
    for (const auto* marker : {"EXPERIMENTAL PARCIAL.", "</ZEIMUSHO>", "<NOZEISHA_NM ID=", "<NOZEISHA_ADR ID=",
                               "</NOZEISHA_ADR>", "</TETSUZUKI>", "  <KOA110 ", "<KOA110-1>", "</AIG00000>",
                               "</KOA110>", "</CONTENTS>"}) {
        // Two pieces mean that the marker occurs exactly once. The trailing space in "  <KOA110 "
        // keeps it from matching <KOA110-1>.
        EXPECT_EQ(core::split(envelope, marker).size(), 2u) << marker;
    }
    EXPECT_EQ(core::split(envelope, ExperimentalCatalog::toXml()).size(), 2u);
    testing::expectBanner(envelope);
    pugi::xml_document xml;
    testing::parseDocument(xml, envelope);
    // The markers above would still match if an element sat under the wrong parent; the full path
    // rules that out.
    EXPECT_EQ(testing::pathOf(xml, "AIG00370"), "DATA/RKO0010/CONTENTS/KOA110/KOA110-1/AIG00000/AIG00370");
    EXPECT_EQ(testing::pathOf(xml, "gen:zeimusho_CD"), "DATA/RKO0010/CONTENTS/IT/ZEIMUSHO/gen:zeimusho_CD");
    // pugixml does not resolve namespaces, so the declaration is read like any other attribute.
    EXPECT_EQ(std::string(xml.child("DATA").attribute("xmlns:gen").value()), "http://xml.e-tax.nta.go.jp/XSD/general");
}

} // namespace
} // namespace etax
