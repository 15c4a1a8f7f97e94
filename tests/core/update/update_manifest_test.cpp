// The update feed's rules: version comparison, manifest reading, the trust
// of package addresses and the available/mandatory decisions.

#include "core/update/update_manifest.h"
#include "core/base/errors.h"
#include "core/update/update_version.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

TEST(UpdateVersionTest, ComparesWithTheInstalledBuild) {
    struct Case {
        const char* candidate;
        bool newer;
    };
    // A leading "v", outer spaces and extra zero parts leave a version equal to the installed one,
    // while a suffix such as "-hotfix" on the same numbers makes it newer. Text with no digits is
    // not newer, and the numbers are found even behind a leading word.
    const Case cases[] = {
        {"3.0.43", true},
        {"3.1", true},
        {"4", true},
        {"3.0.9", false},
        {"3.0.42", false},
        {"3.0.41", false},
        {"3.0.42.0", false},
        {"v3.0.42", false},
        {"V3.0.42.0.0", false},
        {" 3.0.42 ", false},
        {"3.0.42-hotfix", true},
        {"3.0.42.1", true},
        {"", false},
        {"   ", false},
        {"release 3.0.43", true},
        {"99999999999999999999.0.0", false},  // a run too long counts as 0
    };
    for (const Case& c : cases) EXPECT_EQ(isNewerThanInstalled(c.candidate), c.newer) << c.candidate;
    // Every row above is judged against this version. When the installed version changes, this
    // line fails and the table has to be rewritten around the new number.
    EXPECT_EQ(std::string(installedAppVersion), "3.0.42");
}

// Returns a manifest that passes every check against kBase. Tests spoil one field of a fresh copy,
// so a refusal can be put down to that field alone.
Json manifestJson() {
    return Json{{"version", "3.0.50"},
                {"url", "https://srv.example/api/desktop/Setup_3.0.50.exe"},
                {"sha256", std::string(64, 'a')}};
}

// The path part matters as much as the host: package addresses have to lie under /api to be
// accepted.
const QUrl kBase("https://srv.example/api");

// Turns both outcomes into text so that a table can hold acceptances and refusals side by side.
// Only FormatError is caught; an error of another type escapes and fails the test instead of
// passing for a refusal.
std::string readError(const Json& object, const QUrl& base = kBase) {
    try {
        readUpdateManifest(object, base);
    } catch (const FormatError& error) {
        return error.what();
    }
    return "accepted";
}

TEST(UpdateManifestTest, ManifestAddressLiesUnderTheBasePath) {
    EXPECT_EQ(updateManifestUrl("https://srv.example/api").toString(), "https://srv.example/api/desktop/update.json");
    // Any number of trailing slashes on the base collapses into one separator. Without that the
    // address would contain empty path segments.
    EXPECT_EQ(updateManifestUrl("https://srv.example/api///").toString(),
              "https://srv.example/api/desktop/update.json");
    EXPECT_EQ(updateManifestUrl("https://srv.example:8443").toString(), "https://srv.example:8443/desktop/update.json");
}

TEST(UpdateManifestTest, ReadsFieldsByTheirKeysInOrder) {
    Json object = manifestJson();
    // "url" has to go, because this test shows the address being read from "package" when "url" is
    // absent.
    object.erase("url");
    // A relative address is placed below the base path. Standard URL resolution against a base
    // with no final slash would replace "api" and give /downloads/Setup.exe, so the expected
    // address below also pins the treatment of the base as a folder.
    object["package"] = "downloads/Setup.exe";
    // Upper-case hex is accepted and stored in lower case, so a later comparison with a lower-case
    // digest can be a plain text one.
    object["sha256"] = std::string(64, 'A');
    object["force_update"] = "Required";
    object["minimum_version"] = " 3.0.40 ";
    // The rollout may arrive as a JSON number; the manifest keeps it as the text "7".
    object["rollout"] = 7;
    object["notes"] = " Исправления ";
    object["published_at"] = "2026-01-01";
    const UpdateManifest manifest = readUpdateManifest(object, kBase);
    EXPECT_EQ(manifest.packageUrl, "https://srv.example/api/downloads/Setup.exe");
    EXPECT_EQ(manifest.sha256, std::string(64, 'a'));
    EXPECT_TRUE(manifest.force);
    EXPECT_EQ(manifest.minVersion, "3.0.40");
    EXPECT_EQ(manifest.rolloutId, "7");
    EXPECT_EQ(manifest.notes, "Исправления");
}

// Numbers are true unless zero. Words are compared without regard to case or outer spaces, so "
// MANDATORY " counts as "mandatory". An empty string or an empty array is false rather than an
// error.
TEST(UpdateManifestTest, FlagRule) {
    const std::pair<Json, bool> cases[] = {
        {true, true},       {false, false},        {0, false},  {2, true},   {"yes", true},          {"no", false},
        {"Required", true}, {" MANDATORY ", true}, {"1", true}, {"", false}, {Json::array(), false},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(manifestFlag(value), expected) << value.dump();
}

TEST(UpdateManifestTest, IncompleteOrBadDigest) {
    for (const char* key : {"version", "url", "sha256"}) {
        Json object = manifestJson();
        // Each required key is removed in turn from a fresh manifest. All three give the same
        // text, so the key streamed into the message is what tells the failures apart.
        object.erase(key);
        EXPECT_EQ(readError(object), "desktop update manifest is incomplete") << key;
    }
    Json shortDigest = manifestJson();
    // One digit short of the 64 that a SHA-256 digest takes in hex.
    shortDigest["sha256"] = std::string(63, 'a');
    EXPECT_EQ(readError(shortDigest), "desktop update manifest has invalid sha256");
    Json notHex = manifestJson();
    // 63 digits plus "g" make the full 64 characters, so the length is right and only the check of
    // the characters can refuse it.
    notHex["sha256"] = std::string(63, 'a') + "g";
    EXPECT_EQ(readError(notHex), "desktop update manifest has invalid sha256");
}

TEST(UpdateManifestTest, TrustOfThePackageAddress) {
    struct Case {
        const char* base;
        const char* package;
        const char* outcome;
    };
    const char* notTrusted = "desktop update url is not trusted";
    // Host case and an explicit default port do not matter: SRV.example:443 is the same server
    // over https. The path must match by whole segments, so /apix is outside /api, and it is
    // judged after ".." is resolved: /api/../Setup.exe becomes /Setup.exe. A query is accepted,
    // but a user name or a fragment is not. The ".ZIP" row has its own text, which shows that an
    // address can pass the location rules and still fail on the file extension.
    const Case cases[] = {
        {"https://srv.example/api", "https://srv.example/api/desktop/Setup.exe?sig=1", "accepted"},
        {"https://srv.example/api", "https://SRV.example:443/api/Setup.exe", "accepted"},
        {"https://srv.example/api", "https://other.example/api/Setup.exe", notTrusted},
        {"https://srv.example/api", "https://srv.example:8443/api/Setup.exe", notTrusted},
        {"https://srv.example/api", "https://user@srv.example/api/Setup.exe", notTrusted},
        {"https://srv.example/api", "https://srv.example/api/Setup.exe#x", notTrusted},
        {"https://srv.example/api", "https://srv.example/apix/Setup.exe", notTrusted},
        {"https://srv.example/api", "https://srv.example/other/Setup.exe", notTrusted},
        {"https://srv.example/api", "//srv.example/api/Setup.exe", notTrusted},
        {"https://srv.example/api", "https://srv.example/api/../Setup.exe", notTrusted},
        {"https://srv.example/api", "http://srv.example/api/Setup.exe", notTrusted},
        // Plain http only to a loopback server, never across the network.
        {"http://srv.example/api", "http://srv.example/api/Setup.exe", notTrusted},
        {"http://127.0.0.1:8080/api", "http://127.0.0.1:8080/api/Setup.exe", "accepted"},
        {"https://srv.example/api", "https://srv.example/api/Setup.ZIP",
         "desktop update package must be a Windows EXE installer"},
        {"https://srv.example/api", "https://srv.example/api/Setup.bin", "accepted"},
    };
    for (const Case& c : cases) {
        Json object = manifestJson();
        // Version and digest stay valid, so the outcome of a row depends on the two addresses
        // only.
        object["url"] = c.package;
        EXPECT_EQ(readError(object, QUrl(c.base)), c.outcome) << c.base << " " << c.package;
    }
}

// Fills just the fields that the available and mandatory decisions are tested on; the address and
// the digest keep their defaults.
UpdateManifest manifestOf(const char* version, const char* minVersion, bool force) {
    UpdateManifest manifest;
    manifest.version = version;
    manifest.minVersion = minVersion;
    manifest.force = force;
    return manifest;
}

TEST(UpdateManifestTest, AvailableAndMandatory) {
    struct Case {
        UpdateManifest manifest;
        bool available;
        bool mandatory;
    };
    // In the second row the offered version equals the installed 3.0.42, yet the minimum 3.0.43 is
    // above it, so the update is both available and mandatory. The force flag cannot do that
    // alone: with 3.0.41 and no minimum nothing is available, and so nothing is mandatory.
    const Case cases[] = {
        {manifestOf("3.0.42", "", false), false, false},
        {manifestOf("3.0.42", "3.0.43", false), true, true},
        {manifestOf("3.0.50", "", true), true, true},
        {manifestOf("3.0.50", "", false), true, false},
        {manifestOf("3.0.41", "", true), false, false},
        // A forced manifest of the installed build does not reinstall it.
        {manifestOf("3.0.42.0", "", true), false, false},
        {manifestOf("v3.0.42", "", true), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isUpdateAvailable(c.manifest), c.available) << c.manifest.version;
        EXPECT_EQ(isUpdateMandatory(c.manifest), c.mandatory) << c.manifest.version;
    }
}

TEST(UpdateManifestTest, ChannelConfigured) {
    // Channel names are matched without outer spaces or case. Names that are not recognised, and
    // an empty one, count as not configured.
    EXPECT_TRUE(isUpdateChannelConfigured(" Stable "));
    EXPECT_TRUE(isUpdateChannelConfigured("canary"));
    EXPECT_FALSE(isUpdateChannelConfigured("beta"));
    EXPECT_FALSE(isUpdateChannelConfigured(""));
}

}  // namespace
}  // namespace nurv::testing
