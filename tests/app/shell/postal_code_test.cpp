/*
 * Checks the helpers behind the address and telephone fields. One group finds a prefecture from a
 * postal code, puts it at the head of an address and removes a prefecture that is repeated there.
 * The other checks the three parts of a telephone number and returns the first problem in the
 * selected language.
 */
#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/shell/phone_fields.h"
#include "app/shell/postal_code.h"

TEST(PostalCode, PrefectureByFirstThreeDigits) {
    struct Case {
        const char* code;
        std::optional<std::string> prefecture;
    };
    // Only the first three digits count, with or without the postal mark, the hyphen or full-width
    // forms. Fewer than three digits give no answer, nor does a prefix that belongs to no
    // prefecture, such as 209 between 208 for Tokyo and 210 for Kanagawa.
    const Case cases[] = {
        {"〒100-0001", "東京都"}, {"064", "北海道"}, {"001", "北海道"}, {"209-0000", std::nullopt},
        {"000", std::nullopt},   {"12", std::nullopt}, {"９９９", "山形県"}, {"530-0001", "大阪府"},
        {"208", "東京都"},       {"210", "神奈川県"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(app::prefectureForPostalCode(c.code), c.prefecture);
    }
}

// A leading postal code and a prefecture already written are taken off before the chosen one is
// put in front, so choosing again replaces the prefecture and does not add a second.
TEST(PostalCode, AddressWithPrefecture) {
    EXPECT_EQ(app::addressWithPrefecture("〒100-0001 東京都千代田区", "東京都"), "東京都千代田区");
    EXPECT_EQ(app::addressWithPrefecture("東京都 千代田区", "大阪府"), "大阪府千代田区");
    EXPECT_EQ(app::addressWithPrefecture("  千代田区1-1 ", "東京都"), "東京都千代田区1-1");
    EXPECT_EQ(app::addressWithPrefecture("１００－０００１　北海道札幌市", "北海道"), "北海道札幌市");
}

// A prefecture written twice at the start is written once; every other
// address, and a prefecture followed by a city of a like name, is kept.
TEST(PostalCode, APrefectureWrittenTwiceIsWrittenOnce) {
    // A repeat must match the full name with its suffix: 京都府京都市 stays as it is, because the city
    // shares only the first two characters. Unlike addressWithPrefecture, this function keeps a
    // leading postal code.
    const std::pair<const char*, const char*> cases[] = {
        {"東京都東京都新宿区西新宿2-8-1", "東京都新宿区西新宿2-8-1"},
        {"東京都 東京都中野区", "東京都中野区"},
        {"東京都　東京都東京都中野区", "東京都中野区"},
        {"〒164-0001 東京都東京都中野区中野4", "〒164-0001 東京都中野区中野4"},
        {"大阪府大阪府大阪市北区", "大阪府大阪市北区"},
        {"東京都東京都", "東京都"},
        {"東京都新宿区", "東京都新宿区"},
        {"京都府京都市中京区", "京都府京都市中京区"},
        {"北海道北広島市", "北海道北広島市"},
        {"東京都大阪府", "東京都大阪府"},
        {"中野区中野4-8-1", "中野区中野4-8-1"},
        {"  ", ""},
    };
    for (const auto& [address, once] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(app::withoutRepeatedPrefecture(address), once);
    }
    // The prefecture chip over a doubled address.
    EXPECT_EQ(app::addressWithPrefecture("東京都東京都新宿区", "東京都"), "東京都新宿区");
}

TEST(PhoneFields, FirstProblemInPartOrder) {
    app::AppLanguage::select("pt");
    // An empty second part is reported even though the third is valid.
    auto problem = app::firstPhoneProblem({{"tel1", "090"}, {"tel2", ""}, {"tel3", "5678"}});
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->text(), "Preencha este campo");
    // Four digits are still allowed, so the five of the second part are the first problem, ahead
    // of the empty third part.
    problem = app::firstPhoneProblem({{"tel1", "0901"}, {"tel2", "12345"}, {"tel3", ""}});
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->portuguese, "De 1 a 4 algarismos");
    EXPECT_FALSE(app::firstPhoneProblem({{"tel1", "090"}, {"tel2", "1234"}, {"tel3", "5678"}}));
    // Full-width digits are refused here, although the postal code lookup accepts them.
    EXPECT_EQ(app::phonePartProblem("１２")->portuguese, "De 1 a 4 algarismos");
    // Parts are checked trimmed, as they are stored.
    EXPECT_FALSE(app::phonePartProblem(" 090"));
    EXPECT_FALSE(app::phonePartProblem("090 "));
    // Spaces alone count as an empty field, not as wrong digits, because trimming comes first.
    EXPECT_EQ(app::phonePartProblem("   ")->portuguese, "Preencha este campo");
    EXPECT_EQ(app::phonePartProblem(" 12345 ")->portuguese, "De 1 a 4 algarismos");
    EXPECT_EQ(app::phoneTitle(), "Telefone / 電話番号");
    app::AppLanguage::select("ja");
    EXPECT_EQ(app::phoneTitle(), "電話番号");
    EXPECT_EQ(app::phonePartProblem("")->text(), "入力してください");
    // There is no fixture to restore the language, so the test selects Portuguese again itself.
    app::AppLanguage::select("pt");
}
