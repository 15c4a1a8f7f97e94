// The signed settings delivery checks in their order: each edge of the
// envelope, the profile document and the value walk gives its own refusal,
// and a delivery that passes them all is refused only by the signature.

#include "navigation/settings/settings_delivery.h"
#include "core/errors/errors_rules.h"
#include "navigation/layout/ui_layout_json.h"

#include "signed_settings_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace nurv::testing {
namespace {

// The smallest settings these tests use. The member comparison test searches the signed text for
// these two flags in this order, so a change here must be repeated in its replacements.
Json commonSettings() { return Json{{"knowledge_center", Json{{"contextual_help", true}, {"enabled", false}}}}; }

// The refusal of the full check, none when accepted.
std::optional<SettingsDeliveryRejection> rejectionOf(const std::string& bytes, const PinnedRuleKeyring& keyring) {
    // Only a SettingsDeliveryError becomes a value. Another exception type escapes and fails the
    // test, so a crash in the parser cannot pass for a refusal.
    try {
        static_cast<void>(verifySettingsDeliveryBytes(bytes, keyring));
        return std::nullopt;
    } catch (const SettingsDeliveryError& error) {
        return error.code();
    }
}

TEST(SettingsDelivery, EachEdgeGivesItsValue) {
    const SettingsDeliverySigner signer;
    // Its deliveries are made like the signer's own but under another key id, and the table is
    // checked against the signer's keyring alone.
    const SettingsDeliverySigner stranger("other-key");
    const std::string sha = std::string(64, 'b');
    using R = SettingsDeliveryRejection;
    // A document with its settings replaced.
    auto withSettings = [&](const std::string& profile, const Json& settings) {
        // Revision 1 without a previous hash is a valid start of a chain, so rows built this way
        // can be refused only for their profile or settings.
        return signer.sign(signer.envelope(settingsDocument(profile, settings), 1, std::nullopt));
    };
    // Places the value at layout.probe, beside settings that are known to pass. The value
    // therefore starts at the third level: the settings are the first and the layout the second.
    // Numbers have to be whole and stay within 2^53 - 1 on either side of zero, the range in which
    // a double holds each integer exactly.
    auto withValue = [&](const Json& value) {
        Json settings = commonSettings();
        settings["layout"] = Json{{"probe", value}};
        return withSettings("common", settings);
    };
    // Each row has a maker of bytes and the expected refusal, with none for an accepted delivery.
    // Limits mostly come in pairs, one row on the limit and one past it. The rows also fix the
    // order of the checks: 307201 spaces are not JSON either, yet the size is reported. In the
    // broken UTF-8 row, C3 opens a sequence of two bytes and 28 cannot continue it.
    const struct {
        const char* name;
        std::function<std::string()> bytes;
        std::optional<R> expected;
    } cases[] = {
        {"a signed revision 1", [&] { return withSettings("common", commonSettings()); }, std::nullopt},
        {"a space after a colon",
         [&] {
             // The space goes in after signing and leaves the parsed values as they were, so only
             // the comparison with the canonical bytes can notice it.
             std::string text = withSettings("common", commonSettings());
             text.insert(text.find(':') + 1, " ");
             return text;
         },
         R::nonCanonical},
        {"more than 307200 bytes", [&] { return std::string(307201, ' '); }, R::oversized},
        {"a broken UTF-8 sequence", [&] { return std::string("{\"a\":\"\xC3\x28\"}"); }, R::malformedUtf8},
        {"not JSON", [&] { return std::string("{\"a\":"); }, R::malformedJson},
        {"a list", [&] { return std::string("[]"); }, R::malformedJson},
        {"revision 1 with a previous hash",
         [&] { return signer.sign(signer.envelope(settingsDocument("common", commonSettings()), 1, sha)); },
         R::integrity},
        {"revision 2 without one",
         [&] { return signer.sign(signer.envelope(settingsDocument("common", commonSettings()), 2, std::nullopt)); },
         R::integrity},
        {"revision 2 chained",
         [&] { return signer.sign(signer.envelope(settingsDocument("common", commonSettings()), 2, sha)); },
         std::nullopt},
        {"published at the expiry",
         [&] {
             // A delivery must be published strictly before it expires; equal times are refused,
             // and the next row shows that one microsecond is enough.
             return signer.sign(
                 signer.envelope(settingsDocument("common", commonSettings()), 1, std::nullopt, kSettingsExpiresAt));
         },
         R::integrity},
        {"published a microsecond before it",
         [&] {
             return signer.sign(signer.envelope(settingsDocument("common", commonSettings()), 1, std::nullopt,
                                                "2026-12-30T23:59:59.999999Z"));
         },
         std::nullopt},
        {"a published time with milliseconds",
         [&] {
             // The instant itself is fine. It is refused for its spelling, since a whole second is
             // written without a fraction.
             return signer.sign(signer.envelope(settingsDocument("common", commonSettings()), 1, std::nullopt,
                                                "2026-01-01T00:00:00.000Z"));
         },
         R::integrity},
        {"366 days of validity",
         [&] {
             // The year 2026 has 365 days, so 1 January 2026 to 2 January 2027 is exactly 366
             // days, the longest validity accepted.
             return signer.sign(signer.envelope(
                 settingsDocument("common", commonSettings(), "2026-01-01T00:00:00Z", "2027-01-02T00:00:00Z"), 1,
                 std::nullopt));
         },
         std::nullopt},
        {"366 days and a microsecond",
         [&] {
             return signer.sign(signer.envelope(
                 settingsDocument("common", commonSettings(), "2026-01-01T00:00:00Z", "2027-01-02T00:00:00.000001Z"), 1,
                 std::nullopt));
         },
         R::integrity},
        {"windows with a layout",
         [&] {
             // The objects are empty, so it is the presence of layout in a windows profile that
             // refuses the delivery, not its content.
             return withSettings("windows", Json{{"windows_workflows", Json::object()}, {"layout", Json::object()}});
         },
         R::incompatible},
        {"common with workflows",
         [&] {
             return withSettings("common", Json{{"windows_workflows", Json::object()}});
         },
         R::incompatible},
        {"common with booking rules",
         [&] {
             // Unlike the workflows above, booking rules are allowed in the common profile.
             return withSettings("common", Json{{"booking_rules", Json::object()}});
         },
         std::nullopt},
        {"a key with the word send",
         [&] {
             // The key is split into words at the underscores: auto_send_receipts contains the
             // word send, while resend_count in the next row only contains its letters and passes.
             return withSettings("common", Json{{"layout", Json{{"auto_send_receipts", true}}}});
         },
         R::integrity},
        {"a key with resend",
         [&] {
             return withSettings("common", Json{{"layout", Json{{"resend_count", 1}}}});
         },
         std::nullopt},
        {"a text with a carriage return", [&] { return withValue("a\rb"); }, R::integrity},
        {"a text with a tab", [&] { return withValue("a\tb"); }, std::nullopt},
        {"2^53", [&] { return withValue(Json(9007199254740992LL)); }, R::integrity},
        {"2^53 - 1", [&] { return withValue(Json(9007199254740991LL)); }, std::nullopt},
        {"-(2^53)", [&] { return withValue(Json(-9007199254740992LL)); }, R::integrity},
        {"1.5", [&] { return withValue(Json(1.5)); }, R::integrity},
        {"a list nine levels deep",
         [&] {
             // Counted from the settings, the layout is level 2, the objects holding a to f are
             // levels 3 to 8, and the list is level 9. Eight levels of containers are the limit.
             return withValue(
                 Json{{"a", Json{{"b", Json{{"c", Json{{"d", Json{{"e", Json{{"f", Json::array({1})}}}}}}}}}}}});
         },
         R::integrity},
        {"an object nine levels deep",
         [&] {
             // The object is empty, so the container itself counts as a level even with nothing
             // inside it.
             return withValue(
                 Json{{"a", Json{{"b", Json{{"c", Json{{"d", Json{{"e", Json{{"f", Json::object()}}}}}}}}}}}});
         },
         R::integrity},
        // The deepest object's values: the body of a published custom
        // section's block sits there.
        {"a scalar nine levels deep",
         [&] {
             // The same path with a number at its end passes, because a scalar opens no level of
             // its own.
             return withValue(Json{{"a", Json{{"b", Json{{"c", Json{{"d", Json{{"e", Json{{"f", 1}}}}}}}}}}}});
         },
         std::nullopt},
        {"a published custom section",
         [&] {
             UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
             // The default parts keep the rest of the profile valid, and the real layout encoder
             // below produces the nesting. A stricter depth limit would thus fail here on settings
             // the application can write.
             parts.customSections = {
                 CustomSection{"custom_memo",
                               "Памятка",
                               "Мои разделы",
                               {{"content", NurvCustomBlockType::instruction, "", "Проверить тормоза"}}}};
             Json settings = commonSettings();
             settings["layout"] = uiLayoutBundleToJson(UiLayoutBundle{{UiLayoutProfile(parts)}});
             return withSettings("common", settings);
         },
         std::nullopt},
        {"257 list elements", [&] { return withValue(Json(std::vector<int>(257, 1))); }, R::integrity},
        {"an unknown rental tariff catalogue",
         [&] {
             // An unknown catalogue version counts as an integrity fault, whereas an unknown
             // envelope format below is reported as incompatible.
             return withSettings("common", Json{{"rental_tariffs", Json{{"catalog_version", 2}}}});
         },
         R::integrity},
        {"a wrong settings digest",
         [&] {
             Json envelope = signer.envelope(settingsDocument("common", commonSettings()), 1, std::nullopt);
             // Changed before signing, so the signature fits the envelope and the digest of the
             // settings is the only thing wrong.
             envelope["settings_sha256"] = sha;
             return signer.sign(envelope);
         },
         R::integrity},
        {"an unknown format",
         [&] {
             Json envelope = signer.envelope(settingsDocument("common", commonSettings()), 1, std::nullopt);
             envelope["format"] = "nurv.settings_delivery.v2";
             return signer.sign(envelope);
         },
         R::incompatible},
        {"another profile's document",
         [&] {
             Json envelope = signer.envelope(settingsDocument("common", commonSettings()), 1, std::nullopt);
             // The envelope now says android while the document inside still says common. Both are
             // signed together, so the signature cannot reveal the mismatch.
             envelope["profile"] = "android";
             return signer.sign(envelope);
         },
         R::incompatible},
        {"an unknown key id",
         [&] {
             // Everything but the key is in order, so this delivery passes the earlier checks and
             // stops where the key id is looked up.
             return stranger.sign(stranger.envelope(settingsDocument("common", commonSettings()), 1, std::nullopt));
         },
         R::signature},
        {"a signature of other bytes",
         [&] {
             Json signedEnvelope = Json::parse(withSettings("common", commonSettings()));
             Json other = Json::parse(withSettings("common", Json{{"booking_rules", Json::object()}}));
             // The borrowed signature has the right form but belongs to other settings. The
             // envelope is encoded canonically again below, or the refusal would come from the
             // byte comparison and not from the signature.
             signedEnvelope["signature_hex"] = other["signature_hex"];
             return encodeSignedRuleCanonicalJson(signedEnvelope);
         },
         R::signature},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rejectionOf(c.bytes(), signer.keyring()), c.expected) << c.name;
    }
}

TEST(SettingsDelivery, AVerifiedDeliveryCarriesItsChainFields) {
    const SettingsDeliverySigner signer;
    // Both links carry the same settings. They still differ as envelopes, since the second has its
    // own revision and the hash of the first.
    const std::vector<std::string> chain = signer.chain("common", {commonSettings(), commonSettings()});
    const VerifiedSettingsDelivery first = verifySettingsDeliveryBytes(chain[0], signer.keyring());
    const VerifiedSettingsDelivery second = verifySettingsDeliveryBytes(chain[1], signer.keyring());
    EXPECT_EQ(first.revision, 1);
    EXPECT_FALSE(first.previousEnvelopeSha256.has_value());
    // The link runs over the hash of the whole previous envelope, not over the hash of its
    // settings.
    EXPECT_EQ(second.previousEnvelopeSha256, std::optional(first.envelopeSha256));
    EXPECT_EQ(first.envelopeSha256, envelopeShaOf(chain[0]));
    EXPECT_EQ(*first.settings, commonSettings());
    EXPECT_EQ(canonicalSettingsTimeText(first.expiresAt), kSettingsExpiresAt);
    // The signing input is the canonical envelope without its signature.
    Json unsignedEnvelope = Json::parse(chain[0]);
    // A signature cannot cover itself, so its member is taken out before the text is encoded for
    // comparison.
    unsignedEnvelope.erase("signature_hex");
    EXPECT_EQ(first.signingInput, encodeSignedRuleCanonicalJson(unsignedEnvelope));
    EXPECT_EQ(verifySignedSettingsDelivery(chain[0]).envelopeSha256, first.envelopeSha256);
}

// The envelope is compared with its bytes member by member: every change of
// the bytes that the whole canonical text would catch is caught, wherever it
// falls, and a value without a canonical text still refuses the delivery as
// an integrity fault even when an earlier member differs.
TEST(SettingsDelivery, TheMemberComparisonAgreesWithTheWholeText) {
    const SettingsDeliverySigner signer;
    const std::string valid =
        signer.sign(signer.envelope(settingsDocument("common", commonSettings()), 1, std::nullopt));
    // Edits the signed text without signing it again and touches the first match only. If the text
    // is not found, the failure is recorded and the original returned, because replace would throw
    // at npos.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = valid;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    using R = SettingsDeliveryRejection;
    // These rows hold finished bytes, not makers. The escape in the common row spells the letter
    // o, so it parses to the same word and differs in bytes alone. The row with a second format
    // key in front is reported as not canonical, not as an incompatible format.
    const struct {
        const char* name;
        std::string bytes;
        std::optional<R> expected;
    } cases[] = {
        {"the signed bytes", valid, std::nullopt},
        {"a space in the first member", replaced("\"approval_sha256\":", "\"approval_sha256\": "), R::nonCanonical},
        {"a space inside the document", replaced("\"settings\":{", "\"settings\":{ "), R::nonCanonical},
        {"an escaped letter in a member", replaced("\"common\"", "\"comm\\u006fn\""), R::nonCanonical},
        {"the document's keys out of order",
         replaced("\"contextual_help\":true,\"enabled\":false", "\"enabled\":false,\"contextual_help\":true"),
         R::nonCanonical},
        {"a space before the last brace", replaced("\"}", "\" }"), R::nonCanonical},
        {"a line feed after the envelope", valid + "\n", R::nonCanonical},
        {"a key before its place", replaced("{\"approval_sha256\"", "{\"format\":\"x\",\"approval_sha256\""),
         R::nonCanonical},
        {"minus zero in the document", replaced("\"contextual_help\":true", "\"contextual_help\":-0.0"), R::integrity},
        {"minus zero after a differing member",
         [&] {
             std::string text = replaced("\"contextual_help\":true", "\"contextual_help\":-0.0");
             // The first colon belongs to the first member of the envelope, so this text has a
             // spacing fault at its start and the minus zero further on. The check must not stop
             // at the first difference. The lambda is called at once because the row needs a
             // string.
             return text.insert(text.find(':') + 1, " ");
         }(),
         R::integrity},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rejectionOf(c.bytes, signer.keyring()), c.expected) << c.name;
        // The whole canonical text agrees wherever the bytes parse to an
        // object with a canonical text.
        if (c.expected != R::integrity) {
            const Json parsed = Json::parse(c.bytes);
            // One comparison serves both outcomes: a row expected to pass must equal its canonical
            // text, and a row expected as not canonical must differ from it.
            EXPECT_EQ(encodeSignedRuleCanonicalJson(parsed) != c.bytes, c.expected == R::nonCanonical) << c.name;
        }
    }
}

TEST(SettingsDelivery, CanonicalTimestamps) {
    // A fraction is either absent or has six digits that are not all zero, so each instant has one
    // spelling. The row for 30 February has the right shape and fails as a date, and an offset of
    // zero does not replace the Z.
    const struct {
        const char* text;
        bool canonical;
    } cases[] = {
        {"2025-03-01T08:00:00Z", true},         {"2025-03-01T08:00:00.250000Z", true},
        {"2025-03-01T08:00:00.000Z", false},    {"2025-03-01T08:00:00.25Z", false},
        {"2025-03-01T08:00:00.000000Z", false}, {"2025-02-30T08:00:00Z", false},
        {"2025-03-01T08:00:00+00:00", false},   {"2025-03-01 08:00:00Z", false},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCanonicalSettingsTime(c.text).has_value(), c.canonical) << c.text;
}

TEST(SettingsDelivery, TheValueWalkCountsAcrossObjects) {
    Json settings = Json::object();
    // 8 sections with 56 and 7 × 64 keys: 512 with the root's 8, one more is
    // too many.
    for (int s = 0; s < 8; ++s) {
        Json section = Json::object();
        for (int k = 0; k < (s == 0 ? 56 : 64); ++k) section["k" + std::to_string(k)] = true;
        settings["s" + std::to_string(s)] = section;
    }
    EXPECT_NO_THROW(checkSettingsValueIntegrity(settings));
    // This raises s0 from 56 to 57 keys, still fewer than the 64 its neighbours are allowed. Only
    // a total kept across the objects, now 513, can refuse it.
    settings["s0"]["extra"] = true;
    EXPECT_THROW(checkSettingsValueIntegrity(settings), SettingsDeliveryError);
}

}  // namespace
}  // namespace nurv::testing
