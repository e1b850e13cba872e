#include "app/declaration/etax_questionnaire.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"

namespace app {
namespace {

struct AddressCase {
    const char* address;
    const char* municipality; // null: none
};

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
    EXPECT_EQ(municipalityOf(std::nullopt), std::nullopt);
}

TEST(SocialIssuerSuggestionsTest, FollowTheKind) {
    AppLanguage::select("pt");
    const IssuerSuggestion municipal{"Prefeitura municipal (市区町村)", "市区町村"};
    const IssuerSuggestion pension{"Serviço de Pensão do Japão (日本年金機構)", "日本年金機構"};
    const std::string_view address = "東京都中野区中野4-8-1";
    EXPECT_EQ(socialIssuerSuggestions("国民健康保険", address),
              (std::vector<IssuerSuggestion>{municipal, {"中野区", "中野区"}}));
    EXPECT_EQ(socialIssuerSuggestions("国民健康保険", std::nullopt), (std::vector<IssuerSuggestion>{municipal}));
    EXPECT_EQ(socialIssuerSuggestions("国民年金", address), (std::vector<IssuerSuggestion>{pension}));
    EXPECT_EQ(socialIssuerSuggestions("", address), (std::vector<IssuerSuggestion>{municipal, pension}));
    AppLanguage::select("ja");
    EXPECT_EQ(socialIssuerSuggestions("健康保険", std::nullopt),
              (std::vector<IssuerSuggestion>{{"市区町村", "市区町村"}, {"日本年金機構", "日本年金機構"}}));
    AppLanguage::select("pt");
}

} // namespace
} // namespace app
