/*
 * Checks that flat maps from codes to XML text come out nested and ordered as the sheet tables
 * dictate. Values pass through fieldsOfficialTree into an ElementMap, which officialTree2026 or
 * officialRow2026 turns into one string. A small hand-written tree exercises the notation itself,
 * and the last test covers how amounts become fields and how lists are sliced.
 */
#include "etax_lab/official_tree.h"

#include <gtest/gtest.h>

#include "etax_lab/round2_trees_2026.h"
#include "etax_lab/xml_text.h"
#include "tests/etax_lab/calculator_test_support.h"

namespace etax {
namespace {

using testing::formatRefusal;

ElementMap fieldsOfficialTree(std::initializer_list<std::pair<const char*, const char*>> values) {
    ElementMap m;
    for (const auto& [code, text] : values) m.set(code, field(code, text));
    return m;
}

TEST(OfficialTree, TablesHaveTheirOfficialShape) {
    struct Shape {
        const char* sheet;
        std::size_t leaves;
        std::size_t groups; // 0: not stated
    };
    for (const Shape& s : {Shape{"KOA130-1", 74, 19}, Shape{"KOA130-2", 29, 11}, Shape{"KOA020-4", 103, 0},
                           Shape{"KOA020-5", 97, 0}, Shape{"KOA020-6", 51, 0}, Shape{"KOA020-7", 49, 0},
                           Shape{"KOA020-8", 111, 0}}) {
        const OfficialTree& tree = round2Sheet(s.sheet);
        EXPECT_EQ(tree.leaves().size(), s.leaves) << s.sheet;
        if (s.groups) {
            EXPECT_EQ(tree.groupCount(), s.groups) << s.sheet;
        }
        // A path runs from the outer element down to the leaf, so its last entry must be the
        // leaf's own code.
        for (const auto& leaf : tree.leaves()) EXPECT_EQ(leaf.path.back(), leaf.code);
    }
    EXPECT_EQ(round2SheetNotations().size(), 7u);
    EXPECT_EQ(officialDateKindCount2026(), 24u);
    // Every row code stands in its sheet as a leaf.
    for (const char* sheet : {"KOA130-1", "KOA130-2"}) {
        for (const auto& leaf : round2Rows(sheet).leaves()) {
            // A path in a row tree begins with the row element, so front() gives the code under
            // which finished rows enter the sheet.
            EXPECT_NE(round2Sheet(sheet).leaf(leaf.path.front()), nullptr) << leaf.path.front();
        }
    }
    EXPECT_TRUE(round2Rows("KOA020-4").leaves().empty());
}

TEST(OfficialTree, TableOrderAndGroupsDecideTheOutput) {
    // Filled in the wrong order on purpose.
    EXPECT_EQ(officialTree2026("KOA130-1", fieldsOfficialTree({{"AKG00030", "1"}, {"AKF00010", "x"}})),
              "<AKF00000><AKF00010>x</AKF00010></AKF00000>"
              "<AKG00000><AKG00020><AKG00030>1</AKG00030></AKG00020></AKG00000>");
    // Groups around a filled leaf are opened without an entry of their own. Groups with nothing
    // filled leave no trace, so the empty map below gives an empty string.
    EXPECT_EQ(officialTree2026("KOA130-2", fieldsOfficialTree({{"AKN00160", "2"}})),
              "<AKN00000><AKN00150><AKN00160>2</AKN00160></AKN00150></AKN00000>");
    EXPECT_EQ(officialTree2026("KOA130-2", ElementMap{}), "");
    // Several rows joined into one text stand together at the row's place.
    ElementMap rows;
    rows.set("AKL00000", "<AKL00000>a</AKL00000><AKL00000>b</AKL00000>");
    rows.set("AKK00010", "<AKK00010>k</AKK00010>");
    EXPECT_EQ(officialTree2026("KOA130-2", rows),
              "<AKK00000><AKK00010>k</AKK00010></AKK00000><AKL00000>a</AKL00000><AKL00000>b</AKL00000>");
}

TEST(OfficialTree, RowsNestInsideTheirRowElement) {
    EXPECT_EQ(officialRow2026("KOA130-2", "AKL00000",
                              fieldsOfficialTree({{"AKL00060", "6"}, {"AKL00020", "2"}, {"AKL00050", "5"}, {"AKL00030", "3"}})),
              "<AKL00000><AKL00010><AKL00020>2</AKL00020><AKL00030>3</AKL00030></AKL00010>"
              "<AKL00050>5</AKL00050><AKL00060>6</AKL00060></AKL00000>");
}

TEST(OfficialTree, CodesOutsideTheSchemaAreRefusedByName) {
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // The message lists the unknown codes in input order and leaves out the valid AKG00030.
    // AKL00020 belongs inside a row, so the sheet call refuses it while the row call accepts it.
    const Case cases[] = {
        {[] { officialTree2026("KOA130-1", fieldsOfficialTree({{"ZZZ00001", "1"}, {"AKG00030", "1"}, {"AKL00020", "1"}})); },
         "Campo fora do esquema oficial (KOA130-1): ZZZ00001, AKL00020."},
        {[] { officialRow2026("KOA130-2", "AKL00000", fieldsOfficialTree({{"AKL00020", "1"}, {"AKM00020", "1"}})); },
         "Campo fora do esquema oficial (KOA130-2/AKL00000): AKM00020."},
    };
    for (const Case& c : cases) EXPECT_EQ(formatRefusal(c.call), c.message);
}

TEST(OfficialTree, MarkedGroupIsAlsoALeafAndBuildsRows) {
    const OfficialTree tree("A, R* (X (Y, G (Z))), B");
    // A, R, Y, Z and B count: the star makes R a leaf too, while X and G are groups alone.
    EXPECT_EQ(tree.leaves().size(), 5u);
    ElementMap block;
    block.set("R", "<R>rows</R>");
    block.set("B", "<B/>");
    EXPECT_EQ(tree.nest(block), "<R>rows</R><B/>");
    // With a group named, output starts at that group, and its tags are written even when no field
    // is filled.
    EXPECT_EQ(tree.nest(fieldsOfficialTree({{"Z", "z"}, {"Y", "y"}}), "X", "wrong"),
              "<X><Y>y</Y><G><Z>z</Z></G></X>");
    EXPECT_EQ(tree.nest(ElementMap{}, "X", "wrong"), "<X></X>");
    // B is in the tree but not under X, so the third argument becomes the refusal text.
    EXPECT_EQ(formatRefusal([&] { tree.nest(fieldsOfficialTree({{"B", "b"}}), "X", "wrong group"); }), "wrong group");
}

TEST(OfficialTree, AmountsAndSlices) {
    // Without the flag a zero amount gets no element; with it, as below, the zero is written out.
    ElementMap plain = officialAmounts2026({{"AKG00030", 0}, {"AKG00050", 120000}});
    EXPECT_EQ(plain.size(), 1u);
    EXPECT_EQ(*plain.find("AKG00050"), "<AKG00050>120000</AKG00050>");
    ElementMap all = officialAmounts2026({{"AKG00030", 0}, {"AKG00050", -5}}, true);
    EXPECT_EQ(*all.find("AKG00030"), "<AKG00030>0</AKG00030>");
    EXPECT_EQ(*all.find("AKG00050"), "<AKG00050>-5</AKG00050>");
        // 15 items in slices of 7 give 7, 7 and 1.
        EXPECT_EQ(chunks(std::vector<int>(15), 7).size(), 3u);
    EXPECT_EQ(chunks(std::vector<int>(15), 7).back().size(), 1u);
    EXPECT_TRUE(chunks(std::vector<int>{}, 7).empty());
}

} // namespace
} // namespace etax
