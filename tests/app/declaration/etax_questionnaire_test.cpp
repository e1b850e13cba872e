/*
 * The tests start with reading a municipality out of a Japanese address and the issuer suggestions
 * built on it, then follow the questionnaire through its cycle. A draft is opened into a state of
 * text answers, the answers are changed, and saving writes them back into the input of the draft.
 * Opening that draft again closes the loop, which is how later saves and repeated saves are
 * checked. The suggestions depend on the language selected in AppLanguage, so it has to be chosen
 * before they are requested.
 */
#include "app/declaration/etax_questionnaire.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"

namespace app {
namespace {

struct AddressCase {
    const char* address;
    const char* municipality; // null: none
};

// A ward counts only after 東京都: 中野区 is found in 東京都中野区中野4-8-1, but not after 大阪府 and not without a
// prefecture. In other prefectures the city wins over its ward, so 札幌市中央区 gives 札幌市. A postal code
// in front is skipped, in half or full width.
const AddressCase kAddresses[] = {
    // Every city of the exception list, each where the patterns alone would cut it short or miss it.
    {"千葉県市川市八幡2-1", "市川市"},
    {"千葉県市原市国分寺台中央1", "市原市"},
    {"〒510-8601 三重県四日市市諏訪町1-5", "四日市市"},
    {"広島県廿日市市下平良1-11-1", "廿日市市"},
    {"石川県野々市市三納1-1", "野々市市"},
    {"奈良県大和郡山市北郡山町248-4", "大和郡山市"},
    {"福島県郡山市朝日1-23-7", "郡山市"},
    {"岐阜県郡上市八幡町島谷228", "郡上市"},
    {"愛知県蒲郡市旭町17-1", "蒲郡市"},
    {"福岡県小郡市小郡255-1", "小郡市"},
    // Towns and villages after their district; cities; Tokyo wards.
    {"長野県北佐久郡軽井沢町大字軽井沢1323", "軽井沢町"},
    {"沖縄県島尻郡北大東村字中野", "北大東村"},
    {"北海道札幌市中央区北1条西2丁目", "札幌市"},
    {"大阪府大阪市北区中之島1-3-20", "大阪市"},
    {"神奈川県横浜市中区港町1-1", "横浜市"},
    {"東京都中野区中野4-8-1", "中野区"},
    {"〒１６４－８５０１　東京都　中野区　中野４－８－１", "中野区"},
    {"１６４ー８５０１東京都八王子市元本郷町3-24-1", "八王子市"},
    {"大阪府中野区1-2", nullptr},
    {"中野区中野4-8-1", nullptr},
    // Digits, hyphens and commas end a name: nothing is read past them.
    {"東京都1-2-3中野区", nullptr},
    {"愛知県名古屋、中区市", nullptr},
    {"", nullptr},
};

TEST(MunicipalityOfTest, ReadsTheMunicipalityFromTheStartOfTheAddress) {
    for (const auto& c : kAddresses) {
        SCOPED_TRACE(c.address);
        const auto found = municipalityOf(std::string_view(c.address));
        if (c.municipality) {
            EXPECT_EQ(found, c.municipality);
        } else {
            EXPECT_EQ(found, std::nullopt);
        }
    }
    // No address at all gives the same result as the empty text in the table.
    EXPECT_EQ(municipalityOf(std::nullopt), std::nullopt);
}

TEST(SocialIssuerSuggestionsTest, FollowTheKind) {
    AppLanguage::select("pt");
    // The first text follows the language, with the Japanese name in brackets when it is
    // Portuguese. The second is the Japanese name in both languages.
    const IssuerSuggestion municipal{"Prefeitura municipal (市区町村)", "市区町村"};
    const IssuerSuggestion pension{"Serviço de Pensão do Japão (日本年金機構)", "日本年金機構"};
    const std::string_view address = "東京都中野区中野4-8-1";
    // For this kind the municipality read from the address is offered after the general entry.
    // Without an address only the general entry remains.
    EXPECT_EQ(socialIssuerSuggestions("国民健康保険", address),
              (std::vector<IssuerSuggestion>{municipal, {"中野区", "中野区"}}));
    EXPECT_EQ(socialIssuerSuggestions("国民健康保険", std::nullopt), (std::vector<IssuerSuggestion>{municipal}));
    EXPECT_EQ(socialIssuerSuggestions("国民年金", address), (std::vector<IssuerSuggestion>{pension}));
    // With no kind chosen both general entries are offered, but 中野区 is not, although the address
    // is given.
    EXPECT_EQ(socialIssuerSuggestions("", address), (std::vector<IssuerSuggestion>{municipal, pension}));
    AppLanguage::select("ja");
    // 健康保険 is not the same kind as 国民健康保険 and gets both general entries.
    EXPECT_EQ(socialIssuerSuggestions("健康保険", std::nullopt),
              (std::vector<IssuerSuggestion>{{"市区町村", "市区町村"}, {"日本年金機構", "日本年金機構"}}));
    // The selected language outlives the test, so Portuguese is put back for the tests that
    // follow.
    AppLanguage::select("pt");
}


using core::Json;

// Opens the draft and gives answers that each exercise a rule of saving: spaces around the name,
// zero in both inventories, an amount that is not whole yen and an empty amount. The draft itself
// is only read; nothing reaches it before saveQuestionnaire.
QuestionnaireState answered(const Json& draft) {
    QuestionnaireState state = openQuestionnaire(draft, 4500);
    state.answers["name"] = " Sato Ana ";
    state.answers["birth"] = "1980-05-01";
    state.answers["opening_inventory"] = "0";
    state.answers["closing_inventory"] = "0";
    state.answers["bad_debts"] = "1.5";
    state.answers["prepayments"] = "";
    state.answers["tel1"] = "090";
    state.scopeConfirmed = true;
    return state;
}

TEST(QuestionnaireTest, TheFirstSaveMakesABusinessInputFromTheAnswers) {
    Json draft = Json::object();
    // The earlier choice of salary does not decide the kind: the save makes a business input and
    // removes the choice.
    draft["activity_choice"] = "salary";
    QuestionnaireState state = answered(draft);
    EXPECT_EQ(state.answers["other_revenue"], "4500") << "shown from the books, never typed";
    state.blue = true;
    saveQuestionnaire(draft, state, "Loja");
    const Json& input = draft["input"];
    EXPECT_EQ(input["declaration_kind"], "business");
    EXPECT_EQ(input["identity"]["name"], "Sato Ana");
    EXPECT_EQ(input["profile"]["trade_name"], "Loja");
    EXPECT_EQ(input["profile"]["phone"]["tel1"], "090");
    EXPECT_EQ(input["business"]["closing_inventory"], 0);
    // 1.5 is not a whole number of yen, so it is saved as null instead of being rounded.
    EXPECT_TRUE(input["extra"]["extra_expenses"]["bad_debts"].is_null());
    EXPECT_TRUE(input["profile"]["rents"].is_array());
    // Both inventories are 0, which settles that there is no stock.
    EXPECT_EQ(draft["has_stock"], false);
    EXPECT_EQ(draft["scope_confirmed"], true);
    EXPECT_FALSE(draft.contains("activity_choice"));
    // Blue was switched on for a draft that had no aoiro extension.
    EXPECT_TRUE(opensBlueSettings(state));
}

TEST(QuestionnaireTest, LaterSavesRewriteTheAnswersInPlace) {
    // This draft is a null Json, not an empty object, and the first save has to turn it into one.
    Json draft;
    saveQuestionnaire(draft, answered(Json::object()), "");
    // The first document carries the name saved so far and the second another one, to show which
    // of them follows a change of name.
    draft["input"]["profile"]["documents"] = {{{"taxpayer", "Sato Ana"}}, {{"taxpayer", "Other"}}};
    // An aoiro extension in the draft is what makes the state open with blue and hadBlue set.
    draft["input"]["extra"]["extensions2026"] = {{"aoiro", {{"x", 1}}}, {"carryforward", {{{"id", "L"}}}}};
    draft["input"]["business"]["other_revenue"] = 999;

    QuestionnaireState state = openQuestionnaire(draft, std::nullopt, {"postal_code", "scope"});
    EXPECT_EQ(state.answers["name"], "Sato Ana");
    EXPECT_EQ(state.answers["opening_inventory"], "0");
    // The 999 stored in the draft is not read back: this answer comes from the amount passed on
    // opening, and here there is none.
    EXPECT_EQ(state.answers["other_revenue"], "");
    EXPECT_TRUE(state.blue && state.hadBlue);
    EXPECT_EQ(state.reveal, "postal_code");
    EXPECT_TRUE(questionnaireFieldRed(state, "postal_code"));
    EXPECT_FALSE(questionnaireFieldRed(state, "name")) << "only highlighted fields are marked";

    state.answers["name"] = "Sato Bia";
    state.answers["closing_inventory"] = "";
    state.answers["prepayments"] = "12000";
    state.blue = false;
    state.lossChoice = true;
    saveQuestionnaire(draft, state, "");
    const Json& input = draft["input"];
    // A document is renamed only if it carried the old name; the one for Other is not touched.
    EXPECT_EQ(input["profile"]["documents"][0]["taxpayer"], "Sato Bia");
    EXPECT_EQ(input["profile"]["documents"][1]["taxpayer"], "Other");
    EXPECT_EQ(input["identity"]["creation_date"], "");
    EXPECT_EQ(input["details"]["prepayments"], 12000);
    EXPECT_FALSE(input["business"].contains("other_revenue"));
    EXPECT_FALSE(input["extra"]["extensions2026"].contains("aoiro"));
    // Turning blue off keeps its content under the parked name, so the settings are not lost.
    EXPECT_EQ(input["extra"]["extensions2026"]["aoiro_inactive"], (Json{{"x", 1}}));
    // With the closing inventory blank the stock question is open again, so the earlier false is
    // removed instead of kept.
    EXPECT_FALSE(draft.contains("has_stock"));
    const Json& loss = input["extra"]["loss_profile"];
    EXPECT_EQ(loss["ordinary_business_salary_only"], true);
    EXPECT_EQ(loss["no_disaster"], true);
    // The draft holds a carryforward entry, and both carryforward statements are false while the
    // other two are true.
    EXPECT_EQ(loss["no_prior_carryforward"], false);
    EXPECT_EQ(loss["no_future_carryforward"], false);
}

TEST(QuestionnaireTest, PrefectureFromThePostalCodeFillsOnlyBlankAddresses) {
    QuestionnaireState state = openQuestionnaire(Json::object(), std::nullopt);
    state.answers["postal_code"] = "164-0001";
    postalCodeTyped(state);
    EXPECT_EQ(state.answers["address"], "東京都");
    // This address has a postal code but no prefecture. Typing the postal code again leaves it
    // alone, because it is not blank.
    state.answers["address"] = "〒164-0001 中野区中野4";
    postalCodeTyped(state);
    EXPECT_EQ(state.answers["address"], "〒164-0001 中野区中野4");
    state.answers["jan1_address"] = "大阪府";
    usePrefecture(state, "東京都");
    // Choosing a prefecture goes further than typing the code: it drops the postal code in front
    // and puts 東京都 before the rest. An address that already begins with a prefecture, 大阪府 below,
    // stays as it is.
    EXPECT_EQ(state.answers["address"], "東京都中野区中野4");
    EXPECT_EQ(state.answers["business_address"], "東京都");
    EXPECT_EQ(state.answers["jan1_address"], "大阪府");
}

// The postal code fills a blank address with its prefecture; a person who
// then types the whole address after it, prefecture and all, has it saved
// once in every address of the return, as a person who types only the rest.
TEST(QuestionnaireTest, AnAddressTypedAfterTheFilledPrefectureIsSavedWithItOnce) {
    // With the filled prefecture in front, the first row reads 東京都東京都新宿区… and is saved with a
    // single 東京都. The third has a full-width space between the two, the fourth has three in a row,
    // and the empty one leaves the prefecture alone.
    const struct {
        const char* typed; // after the filled 東京都, in each address field
        const char* saved;
    } cases[] = {
        {"東京都新宿区西新宿2-8-1", "東京都新宿区西新宿2-8-1"},
        {"新宿区西新宿2-8-1", "東京都新宿区西新宿2-8-1"},
        {"　東京都中野区中野4-8-1", "東京都中野区中野4-8-1"},
        {"東京都東京都八王子市元本郷町3-24-1", "東京都八王子市元本郷町3-24-1"},
        {"", "東京都"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Json draft = Json::object();
        QuestionnaireState state = answered(draft);
        state.answers["address"] = "";
        state.answers["postal_code"] = "160-0023";
        postalCodeTyped(state);
        // The typed text is appended to this value, so the case means nothing unless the
        // prefecture was filled first.
        ASSERT_EQ(state.answers["address"], "東京都");
        state.answers["address"] += c.typed;
        // The other two addresses get the prefecture written out here, so their saved values do
        // not depend on the postal code having filled them.
        state.answers["business_address"] = std::string("東京都") + c.typed;
        state.answers["jan1_address"] = std::string("東京都") + c.typed;
        saveQuestionnaire(draft, state, "");
        EXPECT_EQ(draft["input"]["identity"]["address"], c.saved);
        EXPECT_EQ(draft["input"]["profile"]["business_address"], c.saved);
        EXPECT_EQ(draft["input"]["profile"]["jan1_address"], c.saved);
        // Saved again, as a later save reads them back: unchanged.
        QuestionnaireState again = openQuestionnaire(draft, std::nullopt);
        saveQuestionnaire(draft, again, "");
        EXPECT_EQ(draft["input"]["identity"]["address"], c.saved);
    }
}

} // namespace
} // namespace app
