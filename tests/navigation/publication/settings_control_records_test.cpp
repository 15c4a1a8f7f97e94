// The settings control's head reader, the argument checks of its requests,
// the canonical settings text and the replacement of one target's layout.

#include "core/base/errors.h"
#include "core/errors/errors_rules.h"
#include "navigation/layout/layout_target_set.h"
#include "navigation/publication/common_settings_document.h"
#include "navigation/publication/settings_control_head.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/failure_text.h"

namespace nurv {
namespace {

using testing::failureText;

TEST(SettingsControlHead, ReadsAndRefuses) {
    const std::string sha(64, 'e');
    // A JSON null stands for having no head and gives an empty result instead of an error. The
    // writer mirrors this by turning an empty head into null.
    EXPECT_FALSE(parseSettingsControlHead(Json(nullptr)));
    const auto head = parseSettingsControlHead(Json::object({{"envelope_sha256", sha}, {"revision", 3}}));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->revision, 3);
    EXPECT_EQ(settingsControlHeadToJson(head), Json::object({{"envelope_sha256", sha}, {"revision", 3}}));
    EXPECT_TRUE(settingsControlHeadToJson(std::nullopt).is_null());
    // Two messages separate two kinds of fault. A wrong shape, a third key, a revision given as
    // text or a revision of 0 is a bad head; a digest of 63 characters or in upper case is a bad
    // SHA-256. The texts are compared in full, so rewording one breaks this test.
    const struct {
        Json value;
        const char* text;
    } refused[] = {
        {Json::object({{"envelope_sha256", sha}, {"revision", 0}}), "Invalid NURV head"},
        {Json::object({{"envelope_sha256", sha}, {"revision", 2}, {"extra", 1}}), "Invalid NURV head"},
        {Json::object({{"envelope_sha256", sha}, {"revision", "2"}}), "Invalid NURV head"},
        {Json::array(), "Invalid NURV head"},
        {Json::object({{"envelope_sha256", std::string(64, 'E')}, {"revision", 2}}), "Invalid NURV SHA-256"},
        {Json::object({{"envelope_sha256", std::string(63, 'e')}, {"revision", 2}}), "Invalid NURV SHA-256"},
    };
    for (const auto& c : refused) EXPECT_EQ(failureText([&] { parseSettingsControlHead(c.value); }), c.text) << c.value;
}

TEST(SettingsControlHead, ArgumentChecks) {
    // Blanks around the name are dropped here, while buildCanonicalSettingsText refuses the same
    // padded name. A caller with raw input has to pass it through this function first.
    EXPECT_EQ(settingsProfilePathSegment(" common "), "common");
    EXPECT_EQ(settingsProfilePathSegment("windows"), "windows");
    // The text starts with a known profile, so a check of the prefix alone would accept it. The
    // whole trimmed value has to be a known name.
    EXPECT_EQ(failureText([] { settingsProfilePathSegment("common/../x"); }), "profile: unsupported NURV profile");
    // Upper case and any version pass as arguments; they are lower-cased.
    EXPECT_EQ(requireUuidArgument(" 5B2F8C1E-3A4D-1E6F-9A1B-2C3D4E5F6A7B ", "draftId"),
              "5b2f8c1e-3a4d-1e6f-9a1b-2c3d4e5f6a7b");
    EXPECT_EQ(failureText([] { requireUuidArgument("5b2f8c1e/../review", "draftId"); }), "draftId: invalid UUID");
    // Unlike the UUID, a digest in upper case is refused, not lower-cased. The second argument is
    // the name put in front of the message, so the caller can tell which value was wrong.
    EXPECT_EQ(failureText([] { requireSha256Argument(std::string(64, 'A'), "draftRequestSha256"); }),
              "draftRequestSha256: invalid SHA-256");
    EXPECT_EQ(requireSha256Argument(" " + std::string(64, 'a') + " ", "x"), std::string(64, 'a'));
}

TEST(CanonicalSettingsText, TimesOrderAndSize) {
    // This is midnight UTC at the start of 2026, so the expected text below can be checked by eye.
    const Instant start = Instant::fromMillisSinceEpoch(1767225600000);
    // The keys are given with sampling_percent first, while the expected text has enabled first.
    // The canonical form sorts the keys, so equal settings give equal text whatever order they
    // were built in.
    const Json settings = Json::object({{"rule_shadow", Json::object({{"sampling_percent", 5}, {"enabled", true}})}});
    EXPECT_EQ(buildCanonicalSettingsText(start, start + std::chrono::hours(24), "common", settings),
              "{\"effective_at\":\"2026-01-01T00:00:00Z\",\"expires_at\":\"2026-01-02T00:00:00Z\","
              "\"format\":\"nurv.settings_profile.v1\",\"profile\":\"common\",\"schema_version\":1,"
              "\"settings\":{\"rule_shadow\":{\"enabled\":true,\"sampling_percent\":5}}}");
    // Whole seconds are written without a fraction, as in the text above. Here 120 milliseconds
    // come out as .120, with the trailing zero kept.
    EXPECT_EQ(settingsTimeText(start + std::chrono::milliseconds(120)), "2026-01-01T00:00:00.120Z");
    EXPECT_EQ(failureText([&] {
                  // The local time names the same moment as start, but it is refused and not
                  // converted, so callers must hand over UTC times.
                  buildCanonicalSettingsText(start.toLocal(), start + std::chrono::hours(1), "common", settings);
              }),
              "NURV settings profile times must be UTC.");
    // The longest accepted span is at least 366 days and below 367, as this pair of checks shows.
    EXPECT_THROW(buildCanonicalSettingsText(start, start + std::chrono::hours(24 * 367), "common", settings),
                 SettingsDeliveryError);
    EXPECT_NO_THROW(buildCanonicalSettingsText(start, start + std::chrono::hours(24 * 366), "common", settings));
    // An end equal to the start is refused, so the validity period cannot be empty.
    EXPECT_THROW(buildCanonicalSettingsText(start, start, "common", settings), SettingsDeliveryError);
    // The value alone takes 262144 bytes, and the keys and times around it push the whole text
    // past that.
    const Json big = Json::object({{"knowledge_center", std::string(262144, 'x')}});
    // Written as try and catch because the code inside the exception matters too: other refusals
    // throw the same type, and EXPECT_THROW would not tell them apart.
    try {
        buildCanonicalSettingsText(start, start + std::chrono::hours(1), "common", big);
        ADD_FAILURE() << "oversized text accepted";
    } catch (const SettingsDeliveryError& error) {
        EXPECT_EQ(error.code(), SettingsDeliveryRejection::oversized);
    }
}

// A draft carries only a known profile and the sections its document
// reader takes.
TEST(CanonicalSettingsText, ProfileAndSectionsAreChecked) {
    const Instant start = Instant::fromMillisSinceEpoch(1767225600000);
    const Instant end = start + std::chrono::hours(24);
    const Json shadow = Json::object({{"enabled", true}});
    // The same section can pass in one profile and fail in another: rule_shadow is taken by common
    // and android but not by windows. An empty settings object is accepted, so no section is
    // required. A known name is not enough either, since layout given as an array is refused.
    const struct {
        const char* profile;
        Json settings;
        bool accepted;
    } cases[] = {
        {"common", Json::object({{"rule_shadow", shadow}}), true},
        {"common", Json::object(), true},
        {"android", Json::object({{"android_ui", Json::object()}, {"rule_shadow", shadow}}), true},
        {"windows", Json::object({{"windows_workflows", Json::object()}}), true},
        {"bogus", Json::object({{"rule_shadow", shadow}}), false},
        {" common ", Json::object({{"rule_shadow", shadow}}), false},
        {"common", Json::object({{"bogus", 1}}), false},
        {"common", Json::object({{"android_ui", Json::object()}}), false},
        {"common", Json::object({{"layout", Json::array()}}), false},
        {"android", Json::object({{"ui_preferences", Json::object()}}), false},
        {"windows", Json::object({{"rule_shadow", shadow}}), false},
    };
    for (const auto& c : cases) {
        // Accepted cases end here; below this point a call that returns without throwing counts as
        // a failure.
        if (c.accepted) {
            EXPECT_NO_THROW(buildCanonicalSettingsText(start, end, c.profile, c.settings)) << c.profile << c.settings;
            continue;
        }
        try {
            buildCanonicalSettingsText(start, end, c.profile, c.settings);
            ADD_FAILURE() << "accepted " << c.profile << " " << c.settings.dump();
        } catch (const SettingsDeliveryError& error) {
            // A bad profile, a foreign section and a wrongly shaped layout all come out under one
            // code, which keeps them apart from text that is too large.
            EXPECT_EQ(error.code(), SettingsDeliveryRejection::incompatible) << c.profile << c.settings;
        }
    }
    // Called directly, the section reader throws its own exception type. The builder above reports
    // the same unknown profile as a SettingsDeliveryError.
    EXPECT_THROW(readSettingsProfileSections("bogus", Json::object()), ProductSettingsShapeError);
    // The value 1 is not an object, yet it is accepted and handed back as it stands. Sections in
    // otherSections have therefore not had their content checked by this reader.
    EXPECT_EQ(readSettingsProfileSections("android", Json::object({{"android_ui", 1}})).otherSections,
              Json::object({{"android_ui", 1}}));
}

TEST(CommonSettingsDocument, CurrentProfileRules) {
    // A null current profile is valid input and gives no other sections; it is not treated as an
    // error.
    EXPECT_TRUE(readCurrentCommonSettings(Json::object({{"current_profile", nullptr}})).otherSections.empty());
    // The profile is right and the section is unknown, so the section name alone makes the
    // document unreadable.
    EXPECT_THROW(
        readCurrentCommonSettings(Json::object(
            {{"current_profile", Json::object({{"profile", "common"}, {"settings", Json::object({{"x", 1}})}})}})),
        ProductSettingsShapeError);
    EXPECT_THROW(readCurrentCommonSettings(Json::object(
                     {{"current_profile", Json::object({{"profile", "common"},
                                                        {"settings", Json::object({{"layout", Json::array()}})}})}})),
                 ProductSettingsShapeError);
    // Another profile's section is not a common one.
    EXPECT_THROW(readCurrentCommonSettings(Json::object(
                     {{"current_profile",
                       Json::object({{"profile", "common"}, {"settings", Json::object({{"android_ui", 1}})}})}})),
                 ProductSettingsShapeError);
    // The settings are empty here, so the refusal comes from the profile name. It is expected as
    // FormatError, while the section faults above are expected as ProductSettingsShapeError.
    EXPECT_THROW(readCurrentCommonSettings(Json::object(
                     {{"current_profile", Json::object({{"profile", "bogus"}, {"settings", Json::object()}})}})),
                 FormatError);
}

TEST(LayoutTargetSet, ReplacesOrAppends) {
    const UiLayoutBundle factory = defaultCommonSettingsDocument().layout;
    // A profile is changed by taking its parts, editing them and building a new profile from the
    // result. The factory bundle stays as it was and is used again below.
    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    parts.sectionOrder = {"cash"};
    const UiLayoutProfile windows(parts);
    const UiLayoutBundle replaced = withTargetLayout(factory, windows);
    // The factory bundle holds a single profile, for windows. A profile with the same target takes
    // its place and the count stays 1, whereas the phone profile below has no counterpart and is
    // added at the end, giving 2.
    ASSERT_EQ(replaced.profiles.size(), 1u);
    EXPECT_EQ(replaced.profiles[0], windows);
    // A changed section order is enough for a profile to stop counting as untouched.
    EXPECT_FALSE(isUntouchedLayoutProfile(windows));
    EXPECT_TRUE(isUntouchedLayoutProfile(factory.profiles[0]));
    const UiLayoutBundle appended = withTargetLayout(factory, defaultUiLayoutProfile(NurvLayoutTarget::androidPhone));
    ASSERT_EQ(appended.profiles.size(), 2u);
    EXPECT_EQ(appended.profiles[1].target(), NurvLayoutTarget::androidPhone);
}

}  // namespace
}  // namespace nurv
