// The local settings draft: written, read back through the store, and
// ignored whenever one acceptance rule fails.

#include "navigation/publication/local_settings_draft.h"

#include "preference_store_fixture.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace nurv {
namespace {

// The reason is wrapped in blanks on purpose: the round trip expects the bare word back, which
// shows that trimming happens somewhere between writing and reading. The odd 123 milliseconds in
// savedAt would be lost by a writer that kept whole seconds, and the comparison of savedAt would
// then fail.
LocalSettingsDraft sampleDraft() {
    LocalSettingsDraft draft;
    draft.profile = "common";
    draft.settings = Json::object({{"rule_shadow", {{"enabled", true}, {"sampling_percent", 5}}}});
    draft.reason = "  Касса  ";
    draft.validityDays = 90;
    draft.basedOn = SettingsControlHead{4, std::string(64, 'a')};
    draft.savedAt = Instant::fromMillisSinceEpoch(1'780'000'000'123);
    return draft;
}

// Goes through the real writer, so a test that changes one field starts from a document the reader
// accepts. A refusal can then be put down to that one change.
Json sampleJson() { return Json::parse(localSettingsDraftText(sampleDraft())); }

TEST(LocalSettingsDraft, TextReadsBackAsTheDraft) {
    const std::optional<LocalSettingsDraft> read =
        parseLocalSettingsDraft(localSettingsDraftText(sampleDraft()), "common");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->reason, "Касса");
    EXPECT_EQ(read->validityDays, 90);
    ASSERT_TRUE(read->basedOn);
    EXPECT_EQ(read->basedOn->revision, 4);
    EXPECT_EQ(read->savedAt, sampleDraft().savedAt);
    EXPECT_EQ(read->settings, sampleDraft().settings);
    // Null base and every allowed validity.
    for (const int days : {30, 90, 180, 365}) {
        // Parsed anew for each validity, so both fields are set on an unchanged document.
        Json d = sampleJson();
        d["based_on"] = nullptr;
        d["validity_days"] = days;
        const auto draft = parseLocalSettingsDraft(d.dump(), "common");
        ASSERT_TRUE(draft) << days;
        EXPECT_FALSE(draft->basedOn);
    }
}

TEST(LocalSettingsDraft, AnyBrokenRuleMeansNoDraft) {
    // Each entry breaks one rule in a document that otherwise reads. The value 60 is a proper
    // number but not one of 30, 90, 180 and 365, and "90" is an allowed value of the wrong type.
    // The writer gives seven keys, so an extra one is the eighth, and the set of keys has to match
    // exactly in both directions.
    const struct {
        const char* name;
        std::function<void(Json&)> change;
    } cases[] = {
        {"validity 60", [](Json& d) { d["validity_days"] = 60; }},
        {"validity as text", [](Json& d) { d["validity_days"] = "90"; }},
        {"eighth key", [](Json& d) { d["extra"] = 1; }},
        {"missing key", [](Json& d) { d.erase("reason"); }},
        {"other format", [](Json& d) { d["format"] = "nurv.pc_settings_local_draft.v2"; }},
        {"other profile", [](Json& d) { d["profile"] = "windows"; }},
        {"reason 501", [](Json& d) { d["reason"] = std::string(501, 'x'); }},
        {"reason not text", [](Json& d) { d["reason"] = 5; }},
        {"saved_at not a time", [](Json& d) { d["saved_at"] = "вчера"; }},
        {"settings not an object", [](Json& d) { d["settings"] = Json::array(); }},
        {"settings outside the profile",
         [](Json& d) {
             // This section belongs to the windows profile, while the document and the caller both
             // say common. The section name alone causes the refusal.
             d["settings"] = {{"windows_workflows", Json::object()}};
         }},
        {"broken layout",
         [](Json& d) {
             d["settings"] = {{"layout", {{"format", "x"}}}};
         }},
        {"broken base",
         [](Json& d) {
             // The digest is well formed here, so revision 0 is what breaks the base. A damaged
             // base drops the whole draft; it is not read as the null base, which is allowed.
             d["based_on"] = {{"revision", 0}, {"envelope_sha256", std::string(64, 'a')}};
         }},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, because the changes would otherwise pile up and hide which
        // rule refused the text.
        Json d = sampleJson();
        c.change(d);
        EXPECT_FALSE(parseLocalSettingsDraft(d.dump(), "common")) << c.name;
    }
    // Text that is empty, cut short or not an object has to give an empty result as well. An
    // exception leaving the reader would fail the test.
    EXPECT_FALSE(parseLocalSettingsDraft("", "common"));
    EXPECT_FALSE(parseLocalSettingsDraft("[1,2]", "common"));
    EXPECT_FALSE(parseLocalSettingsDraft("{", "common"));
    // A reason of 500 characters with blanks around still reads.
    Json d = sampleJson();
    // The string is 504 characters long, but 500 remain after trimming, so the limit is applied to
    // the trimmed reason.
    d["reason"] = "  " + std::string(500, 'x') + "  ";
    EXPECT_TRUE(parseLocalSettingsDraft(d.dump(), "common"));
}

// The windows and android drafts are read by their profiles' own readers,
// and the reason's 500 are code points (an emoji is one, not two).
TEST(LocalSettingsDraft, EachProfilesDraftIsReadByItsOwnReader) {
    // Writes the profile into the document itself. The calls below pass the same name to the
    // reader, so a mismatch of profiles cannot be the cause of a refusal.
    const auto draftOf = [](const std::string& profile, Json settings, std::string reason = "Касса") {
        Json d = sampleJson();
        d["profile"] = profile;
        d["settings"] = std::move(settings);
        d["reason"] = std::move(reason);
        return d.dump();
    };
    const Json unknown = {{"zzz", {{"unknown", 1}}}};
    for (const char* profile : {"windows", "android", "common"}) {
        EXPECT_FALSE(parseLocalSettingsDraft(draftOf(profile, unknown), profile)) << profile;
    }
    // The section rule_shadow is fine in a common draft, as the sample shows, yet the windows
    // reader refuses it.
    EXPECT_FALSE(parseLocalSettingsDraft(draftOf("windows", {{"rule_shadow", {{"enabled", true}}}}), "windows"));
    EXPECT_FALSE(parseLocalSettingsDraft(draftOf("android", {{"windows_workflows", Json::object()}}), "android"));
    EXPECT_TRUE(parseLocalSettingsDraft(draftOf("android", Json::object()), "android"));
    std::string emoji;
    // This emoji takes four bytes in UTF-8 and two units in UTF-16. The finished reason is 2000
    // bytes or 1000 units, so counting either of those against 500 would refuse it.
    for (int i = 0; i < 500; ++i) emoji += "\U0001F6B2";
    EXPECT_TRUE(parseLocalSettingsDraft(draftOf("common", Json::object(), emoji), "common"));
    EXPECT_FALSE(parseLocalSettingsDraft(draftOf("common", Json::object(), emoji + "x"), "common"));
}

TEST(LocalSettingsDraft, LengthLimitCountsCharacters) {
    // Padding inside the reason's blanks keeps the document valid while the
    // text grows to exactly the limit, then one past it.
    const auto padded = [&](std::size_t total) {
        Json d = sampleJson();
        const std::string reason = "Касса";
        d["reason"] = reason;
        // Measured as a QString because the limit counts UTF-16 units, not bytes: the five
        // Cyrillic letters take ten bytes in UTF-8 but count as five here.
        const std::size_t without = QString::fromStdString(d.dump()).size();
        // A blank adds one unit, so the text ends up exactly total units long. The total must not
        // be below the unpadded length, or the unsigned subtraction wraps to a huge count. The
        // reader trims these blanks, so the 500 limit of the reason does not interfere.
        d["reason"] = std::string(total - without, ' ') + reason;
        return d.dump();
    };
    // Checks the helper first; the two expectations after it mean something only if the padding is
    // exact.
    EXPECT_EQ(QString::fromStdString(padded(32768)).size(), 32768);
    EXPECT_TRUE(parseLocalSettingsDraft(padded(32768), "common"));
    EXPECT_FALSE(parseLocalSettingsDraft(padded(32769), "common"));
}

class LocalSettingsDraftStore : public testing::PreferenceStoreTest {};

TEST_F(LocalSettingsDraftStore, SavedDraftIsReadFromTheDatabaseAndClearedToNone) {
    // The user is bound before saving, since drafts are kept per user and a store without one
    // writes nothing.
    store->bindPreferenceUser("7");
    saveLocalSettingsDraft(*store, sampleDraft());
    // A fresh store over the same database reads the row.
    UiPreferenceStore fresh(*database);
    fresh.bindPreferenceUser("7");
    const auto read = readLocalSettingsDraft(fresh, "common");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->reason, "Касса");
    // Another user has none.
    UiPreferenceStore other(*database);
    other.bindPreferenceUser("8");
    EXPECT_FALSE(readLocalSettingsDraft(other, "common"));
    clearLocalSettingsDraft(fresh, "common");
    EXPECT_FALSE(readLocalSettingsDraft(fresh, "common"));
    // Nobody signed in: nothing written, nothing read.
    UiPreferenceStore nobody(*database);
    // No user was bound to this store. The save has to pass quietly, without an exception.
    saveLocalSettingsDraft(nobody, sampleDraft());
    EXPECT_FALSE(readLocalSettingsDraft(nobody, "common"));
}

}  // namespace
}  // namespace nurv
