// What the workspace takes of a load: only a fresh load of a revision above
// 0 whose settings read; a published layout survives the signed checks and
// reaches the common delivery.

#include "navigation/settings/signed_settings_loaders.h"
#include "navigation/layout/ui_layout_json.h"

#include "signed_settings_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace nurv::testing {
namespace {

// Two loaders, one for common and one for windows, each turn a signed settings result into usable
// settings or into nothing. The first test builds such results by hand through this helper, free
// to combine any freshness, revision and settings, and so needs no signature. The second takes the
// full path: a layout is signed, verified, loaded, turned into a common delivery and picked out of
// its bundle again.
SignedSettingsResult resultOf(SignedSettingsFreshness freshness, std::optional<std::int64_t> revision,
                              const Json& settings) {
    SignedSettingsLoad load{freshness, std::make_shared<const Json>(settings)};
    return SignedSettingsResult{load, revision};
}

TEST(SignedSettingsLoaders, OnlyAFreshReadableLoadCounts) {
    const Json shadow = Json{{"rule_shadow", Json{{"enabled", true}, {"sampling_percent", 0}}}};
    const Json workflows = Json{{"windows_workflows", windowsWorkflowSettingsToJson({})}};
    // The two flags say which loader must accept the row. Settings good for one profile are
    // refused by the other, so no row sets both.
    const struct {
        const char* name;
        SignedSettingsResult result;
        bool common;
        bool windows;
    } cases[] = {
        {"fresh common", resultOf(SignedSettingsFreshness::fresh, 4, shadow), true, false},
        {"fresh windows", resultOf(SignedSettingsFreshness::fresh, 4, workflows), false, true},
        {"expired", resultOf(SignedSettingsFreshness::expired, 4, shadow), false, false},
        {"not yet effective", resultOf(SignedSettingsFreshness::notEffective, 4, workflows), false, false},
        {"revision 0", resultOf(SignedSettingsFreshness::fresh, 0, shadow), false, false},
        {"no revision", resultOf(SignedSettingsFreshness::fresh, std::nullopt, shadow), false, false},
        {"a revision without a load", SignedSettingsResult{std::nullopt, 4}, false, false},
        {"a section the reader refuses",
         resultOf(SignedSettingsFreshness::fresh, 4, Json{{"booking_rules", Json::object()}}), false, false},
    };
    for (const auto& c : cases) {
        // A refusal shows as an empty optional, not as an exception, even for a section the reader
        // rejects.
        EXPECT_EQ(commonSettingsOfLoad(c.result).has_value(), c.common) << c.name;
        EXPECT_EQ(windowsSettingsOfLoad(c.result).has_value(), c.windows) << c.name;
    }
    const std::optional<CommonSettingsResult> common =
        commonSettingsOfLoad(resultOf(SignedSettingsFreshness::fresh, 4, shadow));
    ASSERT_TRUE(common.has_value());
    const SignedCommonSettingsDelivery delivery = commonSettingsDelivery(*common);
    EXPECT_EQ(delivery.revision, 4);
    EXPECT_TRUE(delivery.ruleShadowEnabled);
    // The zero has to survive the whole way; a loader treating it as unset would give the default
    // of 100.
    EXPECT_EQ(delivery.ruleShadowSamplingPercent, 0);
}

TEST(SignedSettingsLoaders, ASignedPublishedLayoutReachesTheDelivery) {
    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    parts.hiddenSections = {"clients"};
    // A Cyrillic title takes text beyond ASCII through the canonical encoding, the signature and
    // the reader.
    parts.sectionTitles = {{"rental", "Выдача"}};
    UiLayoutBundle bundle;
    bundle.profiles.push_back(UiLayoutProfile(parts));
    const SettingsDeliverySigner signer;
    const std::vector<std::string> chain = signer.chain("common", {Json{{"layout", uiLayoutBundleToJson(bundle)}}});
    const VerifiedSettingsDelivery verified = verifySettingsDeliveryBytes(chain[0], signer.keyring());
    // Loading at the very moment the delivery takes effect must already count as fresh, since any
    // other freshness gives nothing here.
    const std::optional<CommonSettingsResult> common =
        commonSettingsOfLoad(SignedSettingsResult{settingsLoadAt(verified, verified.effectiveAt), verified.revision});
    ASSERT_TRUE(common.has_value());
    const UiLayoutProfile published = pickPublishedLayoutDocument(commonSettingsDelivery(*common).layoutBundle);
    EXPECT_EQ(published.hiddenSections(), UiLayoutProfile(parts).hiddenSections());
    // The expected profile is built from the same parts that were signed, so equal fingerprints
    // mean the published layout arrived unchanged.
    EXPECT_EQ(layoutDocumentFingerprint(published), layoutDocumentFingerprint(UiLayoutProfile(parts)));
}

}  // namespace
}  // namespace nurv::testing
