/*
 * Checks how the program learns of a newer build and what it tells the user. An HTTP answer is
 * read into an UpdateInfo of version and build, or into nothing if it is unusable. checkOutcome
 * then compares that build with the installed one, and the text functions word the result. The
 * addresses depend on an environment variable and the selected language, both shared by the whole
 * process, so the fixture for them resets both after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/i18n/app_language.h"
#include "app/shell/update_check.h"

namespace app {
namespace {

struct ManifestCase {
    const char* name;
    const char* json;
    // Empty when the manifest must be refused as a whole, with no partly filled result.
    std::optional<UpdateInfo> expected;
};

TEST(UpdateManifest, AcceptsAnIntegerBuildOrABuildNamedByAPlatformFile) {
    // An integer build is taken directly; otherwise the number comes from a platform's file name,
    // or from its url if the name is absent or null. A name without a build still hides the url,
    // so "setup.exe" beside "build7" gives nothing. Windows is searched before Android, whatever
    // their order in the JSON. In "build-x-build12-build13" the first "build" has no digit after
    // it, so the result is 12. A version text is required in each case.
    const std::vector<ManifestCase> cases{
        {"integer build wins over the platforms",
         R"({"version":"0.4.0","build":21,"windows":{"filename":"tolvek-build99.exe"}})", UpdateInfo{"0.4.0", 21}},
        {"a digit-string build is no build: the platforms decide",
         R"({"version":"0.4.0","build":"30","windows":{"filename":"tolvek-build24.exe"}})", UpdateInfo{"0.4.0", 24}},
        {"a real build is no build", R"({"version":"1","build":21.0})", std::nullopt},
        {"windows url when there is no filename",
         R"({"version":"0.4.0","windows":{"url":"https://x/dl/tolvek-build22.msix"}})", UpdateInfo{"0.4.0", 22}},
        {"null filename falls back to the url",
         R"({"version":"v","windows":{"filename":null,"url":"build7"}})", UpdateInfo{"v", 7}},
        {"filename present hides the url", R"({"version":"v","windows":{"filename":"setup.exe","url":"build7"}})",
         std::nullopt},
        {"android when windows holds no build",
         R"({"version":"0.4.0","windows":{"url":"https://x/latest"},"android":{"filename":"app-build23.apk"}})",
         UpdateInfo{"0.4.0", 23}},
        {"windows is searched first",
         R"({"version":"v","android":{"filename":"build5"},"windows":{"filename":"build6"}})", UpdateInfo{"v", 6}},
        {"a windows value that is not an object counts as empty",
         R"({"version":"v","windows":"build9","android":{"filename":"build3"}})", UpdateInfo{"v", 3}},
        {"the first build followed by digits", R"({"version":"v","windows":{"filename":"build-x-build12-build13"}})",
         UpdateInfo{"v", 12}},
        {"the pattern is case-sensitive", R"({"version":"v","windows":{"filename":"Build12"}})", std::nullopt},
        {"a non-text filename counts by its text form", R"({"version":"v","windows":{"filename":{"n":"build4"}}})",
         UpdateInfo{"v", 4}},
        {"neither platform holds a build",
         R"({"version":"v","windows":{"filename":"a.exe"},"android":{"url":"b.apk"}})", std::nullopt},
        {"a build beyond 64 bits is refused", R"({"version":"v","windows":{"filename":"build99999999999999999999"}})",
         std::nullopt},
        {"missing version", R"({"build":21})", std::nullopt},
        {"version not a text", R"({"version":4,"build":21})", std::nullopt},
        {"an array", R"([{"version":"v","build":21}])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseUpdateManifest(core::parseJson(c.json)), c.expected);
    }
}

// Only status 200 counts, so even the successful 204 is refused with a good body. The body must be
// one JSON value with nothing after it. Each of these failures gives an empty result and not an
// exception.
TEST(UpdateManifest, AnswerMustBeA200WithStrictJson) {
    const std::string good = R"({"version":"0.4.0","build":21})";
    EXPECT_EQ(readUpdateManifest(200, good), (UpdateInfo{"0.4.0", 21}));
    EXPECT_EQ(readUpdateManifest(404, good), std::nullopt);
    EXPECT_EQ(readUpdateManifest(204, good), std::nullopt);
    EXPECT_EQ(readUpdateManifest(200, "<html>not json</html>"), std::nullopt);
    EXPECT_EQ(readUpdateManifest(200, good + " x"), std::nullopt);
    // The byte 0xff never occurs in valid UTF-8. The hex escape ends at the backslash that follows
    // it.
    EXPECT_EQ(readUpdateManifest(200, "{\"version\":\"\xff\",\"build\":21}"), std::nullopt) << "malformed UTF-8";
    EXPECT_EQ(readUpdateManifest(200, ""), std::nullopt);
}

TEST(UpdateCheckOutcome, ComparesBuildsOnlyAndCountsAMissingBuildAsZero) {
    // The version text plays no part: 0.1.0 is offered because build 21 is above 20, and 9.9.9 is
    // not when its build is the same or lower. An installed build above the published one
    // therefore counts as current.
    EXPECT_EQ(checkOutcome(20, UpdateInfo{"0.1.0", 21}), UpdateCheck::available);
    EXPECT_EQ(checkOutcome(21, UpdateInfo{"9.9.9", 21}), UpdateCheck::current);
    EXPECT_EQ(checkOutcome(22, UpdateInfo{"9.9.9", 21}), UpdateCheck::current);
    // A manifest that could not be read is reported as offline, so it is never mistaken for being
    // up to date.
    EXPECT_EQ(checkOutcome(22, std::nullopt), UpdateCheck::offline);

    EXPECT_EQ(installedBuild(PackageInfo{"0.3.0", "23"}), 23);
    EXPECT_EQ(installedBuild(std::nullopt), 0);
    // The whole text has to be a number. "23a" gives 0 and not 23.
    EXPECT_EQ(installedBuild(PackageInfo{"0.3.0", "23a"}), 0);
    EXPECT_EQ(installedBuild(PackageInfo{"0.3.0", ""}), 0);
    // With an unknown installed build taken as 0, a published build of 1 or more is offered.
    EXPECT_EQ(checkOutcome(installedBuild(std::nullopt), UpdateInfo{"v", 1}), UpdateCheck::available);
}

class UpdateAddresses : public ::testing::Test {
protected:
    // The last argument replaces a value already set in the environment, so the expected addresses
    // do not depend on the machine.
    void SetUp() override { setenv("TOLVEK_SITE_ROOT", "http://127.0.0.1:9", 1); }
    void TearDown() override {
        unsetenv("TOLVEK_SITE_ROOT");
        AppLanguage::select("pt");
    }
};

TEST_F(UpdateAddresses, ManifestHasNoLanguagePrefixAndTheInstallPageHasOne) {
    AppLanguage::select("ja");
    // One manifest serves all languages, so its address stays free of the language selected above.
    EXPECT_EQ(updateManifestUri(), "http://127.0.0.1:9/vehicle-downloads.json");
    EXPECT_EQ(installPageUri(), "http://127.0.0.1:9/ja/veiculos/instalar/");
    AppLanguage::select("pt");
    // Portuguese is the language without a prefix in the path; Japanese adds "ja" before the same
    // page.
    EXPECT_EQ(installPageUri(), "http://127.0.0.1:9/veiculos/instalar/");
}

TEST(AboutLines, VersionLineShowsADashWithoutPackageInformation) {
    AppLanguage::select("pt");
    EXPECT_EQ(aboutVersionLine(PackageInfo{"0.3.0", "23"}), "Versão: 0.3.0 (build 23)");
    EXPECT_EQ(aboutVersionLine(std::nullopt), "Versão: —");
    EXPECT_EQ(updateCheckText(UpdateCheck::available, UpdateInfo{"0.4.0", 24}), "Nova versão disponível: 0.4.0 (build 24).");
    // While a check is running there is no result to word, so the text is empty.
    EXPECT_EQ(updateCheckText(UpdateCheck::busy, std::nullopt), "");
}

} // namespace
} // namespace app
