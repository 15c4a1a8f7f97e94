/*
 * Checks the JSON reader and writer of layout profiles against fixture files, a separate
 * fingerprint program and hand-built profiles. Accepted fixtures must survive reading and writing
 * unchanged and give the oracle's fingerprint; refused ones must raise the shape error with its
 * exact text. The other tests build profiles from parts and check how the format name, the
 * fingerprint and the bundle reader respond to folders, title order and repeated targets.
 */
#include "navigation/layout/ui_layout_json.h"
#include "navigation_fixtures.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(UiLayoutJsonTest, AcceptedFixturesKeepTheirTextAndTheOraclesFingerprint) {
    const auto files = testing::navigationFixtureFiles(QStringLiteral("layout/accepted"));
    // The exact count keeps an empty folder from passing: the loop would run zero times and check
    // nothing. A new accepted fixture has to raise this number.
    ASSERT_EQ(files.size(), 3u);
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const Json source = testing::readFixtureJson(path);
        const UiLayoutProfile profile = readUiLayoutProfile(source);
        EXPECT_EQ(uiLayoutProfileToJson(profile), source);
        const std::string oracle = testing::oracleFingerprint(path);
        // A failed oracle run returns an empty string, so the test stops here instead of blaming
        // the profile's fingerprint.
        ASSERT_EQ(oracle.size(), 64u);
        EXPECT_EQ(layoutDocumentFingerprint(profile), oracle);
        // Read back from its own text form, the document keeps its fingerprint.
        const UiLayoutProfile again = readUiLayoutProfile(Json::parse(uiLayoutProfileText(profile)));
        EXPECT_EQ(again, profile);
        EXPECT_EQ(layoutDocumentFingerprint(again), oracle);
    }
}

TEST(UiLayoutJsonTest, RefusedFixturesRaiseTheShapeError) {
    const auto files = testing::navigationFixtureFiles(QStringLiteral("layout/refused"));
    ASSERT_GE(files.size(), 30u);
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const Json source = testing::readFixtureJson(path);
        // The message is checked as well as the type, hence the hand-written try block. An
        // exception of another type is not caught here and fails the test.
        try {
            readUiLayoutProfile(source);
            ADD_FAILURE() << "accepted";
        } catch (const LayoutProfileShapeError& error) {
            EXPECT_STREQ(error.what(), "NURV layout profile has an incompatible shape.");
        }
    }
}

TEST(UiLayoutJsonTest, FormatFollowsFolders) {
    UiLayoutProfileParts parts;
    parts.sectionOrder = {"folder_cash", "home"};
    parts.sectionFolders = {{"folder_cash", "Деньги", {"cash", "reports"}}};
    const UiLayoutProfile withFolder(parts);
    const Json v2 = uiLayoutProfileToJson(withFolder);
    EXPECT_EQ(v2["format"], "nurv.ui_layout.v2");
    EXPECT_EQ(std::prev(v2.end()).key(), "section_folders");
    // The order and the folders are replaced together, so the copy does not go on ordering
    // folder_cash after that folder is gone.
    const UiLayoutProfile without = copyUiLayoutProfile(
        withFolder, {.sectionOrder = std::vector<std::string>{"home"}, .sectionFolders = std::vector<SectionFolder>{}});
    const Json v1 = uiLayoutProfileToJson(without);
    EXPECT_EQ(v1["format"], "nurv.ui_layout.v1");
    EXPECT_FALSE(v1.contains("section_folders"));
    EXPECT_EQ(v1.size(), 8u);
}

TEST(UiLayoutJsonTest, TitleOrderChangesTheFingerprint) {
    UiLayoutProfileParts parts;
    parts.sectionTitles = {{"clients", "Гости"}, {"rental", "Выдача"}};
    const UiLayoutProfile first(parts);
    // The same two pairs, swapped: only their order can make the fingerprints differ.
    parts.sectionTitles = {{"rental", "Выдача"}, {"clients", "Гости"}};
    const UiLayoutProfile second(parts);
    EXPECT_NE(layoutDocumentFingerprint(first), layoutDocumentFingerprint(second));
    EXPECT_EQ(layoutDocumentFingerprint(first).size(), 64u);
}

TEST(UiLayoutJsonTest, BundlePicksTheWindowsDocument) {
    UiLayoutProfileParts android;
    android.target = NurvLayoutTarget::androidPhone;
    UiLayoutProfileParts windows;
    windows.sidebarWidthBasisPoints = 3000;
    // The Android profile comes first, so picking the first entry would be noticed; the width of
    // 3000 marks the Windows one. Its parts set no target and rely on the default being Windows.
    const UiLayoutBundle bundle{{UiLayoutProfile(android), UiLayoutProfile(windows)}};
    EXPECT_EQ(pickPublishedLayoutDocument(bundle).sidebarWidthBasisPoints(), 3000);
    EXPECT_EQ(pickPublishedLayoutDocument(UiLayoutBundle{{UiLayoutProfile(android)}}),
              defaultUiLayoutProfile(NurvLayoutTarget::windows));
    const UiLayoutBundle read = readUiLayoutBundle(uiLayoutBundleToJson(bundle));
    EXPECT_EQ(read.profiles.size(), 2u);
    // Writing two documents for one target succeeds; it is the reader that refuses the pair.
    Json twice = uiLayoutBundleToJson(UiLayoutBundle{{UiLayoutProfile(windows), UiLayoutProfile(windows)}});
    EXPECT_THROW(readUiLayoutBundle(twice), LayoutProfileShapeError);
    EXPECT_THROW(readUiLayoutBundle(Json::parse(R"({"format":"nurv.ui_layout_bundle.v1","profiles":[]})")),
                 LayoutProfileShapeError);
}

}  // namespace
}  // namespace nurv
