/*
 * Checks the name suggestions offered while a user types into a field of a given group. The names
 * have two sources: books sets lists by group, and load collects names from a JSON document by
 * their keys. matching then searches both for one group, ignoring case and outer spaces, and
 * returns at most eight names.
 */
#include <gtest/gtest.h>

#include "app/shell/name_suggestions.h"

namespace app {
namespace {

class NameSuggestionsTest : public ::testing::Test {
protected:
    NameSuggestions names_;
};

TEST_F(NameSuggestionsTest, BlankTextAndExactTextAreNotOffered) {
    names_.books({{"payer", {"Tanaka Shoji", "tanaka shoji"}}});
    EXPECT_TRUE(names_.matching("payer", "   ").empty());
    // The lookup ignores case but the test for the exact text does not, so the lower-case spelling
    // is still offered.
    EXPECT_EQ(names_.matching("payer", "Tanaka Shoji"), std::vector<std::string>{"tanaka shoji"});
    EXPECT_EQ(names_.matching("payer", " Tanaka Shoji").size(), 2u) << "only the exact typed text is skipped";
    EXPECT_TRUE(names_.matching("nobody", "ta").empty());
}

TEST_F(NameSuggestionsTest, StartingNamesFirstThenContainingCutToEight) {
    // Twelve names that all contain "ab"; the books are cleaned and sorted.
    names_.books({{"customer-book", {" xab2", "ab3", "xab1", "", "ab1", "ab3", "Ab2", "xab3"}}});
    names_.load(core::Json::parse(R"({"revenue_rows": [{"name": "ab0"}, {"name": "zab"}, {"name": "yab"},
        {"name": "xab1"}, {"name": "ab9"}, {"name": 5}]})"));
    // The document names belong to "payer"; the book group stays on its own.
    EXPECT_EQ(names_.matching("customer-book", "AB"),
              (std::vector<std::string>{"Ab2", "ab1", "ab3", "xab1", "xab2", "xab3"}));

    // The names loaded from the document outlive this second call, as "ab0" and "ab9" show. Five
    // names start with "ab" and three places are left for those that contain it, so "yab" and
    // "zab" fall off the end.
    names_.books({{"payer", {"xab1", "ab3", "Ab2", "xab2", "ab1", "wab"}}});
    EXPECT_EQ(names_.matching("payer", "ab"),
              (std::vector<std::string>{"Ab2", "ab1", "ab3", "ab0", "ab9", "wab", "xab1", "xab2"}))
        << "book names first, each source sorted, a name known twice once";
}

// The key of a value decides its group, at the top level as well as in nested objects and lists.
TEST_F(NameSuggestionsTest, LoadWalksTheDocumentByKey) {
    // Names under "documents" are not collected. The payer of an inherited annuity counts as an
    // issuer too, so Seguradora Kami appears in both groups and Banco Rio only as a payer. In
    // purchase_rows the name goes to the suppliers, and the payer beside it is ignored.
    names_.load(core::Json::parse(R"({
        "documents": {"payer": "Hidden Payer", "list": [{"patient": "Hidden Patient"}]},
        "medical": [{"patient": " Sato ", "provider": "Clinica Azul"}, {"patient": ""}],
        "annuities": [{"kind": "inherited", "payer": "Seguradora Kami"}, {"kind": "other", "payer": "Banco Rio"}],
        "health_action_issuer": "Farmacia Sol",
        "rent": {"payee": "Senhorio Ito", "payee_name": "Fornecedor Ueda", "property": "Casa Verde",
                 "tenant_name": "Inquilino Mori", "nested": {"issuer": "Emissor Kato"}},
        "purchase_rows": [{"name": "Atacado Ono", "payer": "not walked"}],
        "revenue_rows": {"name": "not rows"}
    })"));
    struct Case { const char* group; const char* text; std::vector<std::string> names; };
    const std::vector<Case> cases = {
        {"payer", "a", {"Banco Rio", "Seguradora Kami"}},
        {"issuer", "o", {"Emissor Kato", "Farmacia Sol", "Seguradora Kami"}},
        {"patient", "sat", {"Sato"}},
        {"patient", "hidden", {}},
        {"provider", "azul", {"Clinica Azul"}},
        {"landlord", "ito", {"Senhorio Ito"}},
        {"supplier", "o", {"Atacado Ono", "Fornecedor Ueda"}},
        {"property", "casa", {"Casa Verde"}},
        {"tenant", "mori", {"Inquilino Mori"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " / " + c.text);
        EXPECT_EQ(names_.matching(c.group, c.text), c.names);
    }

    // Loading replaces the names of the previous document instead of adding to them.
    names_.load(core::Json::object());
    EXPECT_TRUE(names_.matching("payer", "a").empty()) << "an empty document clears the names";
}

} // namespace
} // namespace app
