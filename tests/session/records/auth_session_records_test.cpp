#include "session/records/auth_session.h"
#include "session/records/device_session.h"
#include "session/store/session_fingerprints.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

Json storedSession(Json user) {
    return Json{{"tokens", {{"access_token", "a"}, {"refresh_token", "r"}}}, {"user", std::move(user)}};
}

TEST(AuthSessionRecordsTest, SessionWithoutSavedAtOrLoginSessionIdReadsWithTheEpochAndDerivedId) {
    const AuthSession session = readAuthSession(storedSession({{"id", 7}, {"login", "anna"}}));
    EXPECT_EQ(session.savedAt, Instant::fromMicrosSinceEpoch(0));
    EXPECT_EQ(session.tokens.tokenType, "bearer");
    EXPECT_EQ(session.user.id, "7");
    EXPECT_EQ(session.loginSessionId, "");
    EXPECT_EQ(effectiveLoginSessionId(session), "7:1970-01-01T00:00:00.000Z");
    // Written back, the derived id is stored.
    EXPECT_EQ(authSessionToJson(session)["login_session_id"], "7:1970-01-01T00:00:00.000Z");
    const Json bad = storedSession({{"id", 7}});
    Json badTime = bad;
    badTime["saved_at"] = "yesterday";
    EXPECT_EQ(readAuthSession(badTime).savedAt, Instant::fromMicrosSinceEpoch(0));
}

TEST(AuthSessionRecordsTest, EmployeeIdReadsAsNumberOrKeptText) {
    struct Case {
        Json value;
        std::optional<std::int64_t> number;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {12, 12, std::nullopt},
        {"12", 12, std::nullopt},
        {" -3 ", -3, std::nullopt},
        {"E-17", 677115405, "E-17"},  // first four SHA-256 bytes, top bit cleared
        {"  ", std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt},
        {12.5, employeeNumberOfText("12.5"), "12.5"},
    };
    for (const Case& c : cases) {
        const SessionUser u = readSessionUser(Json{{"id", "1"}, {"employee_id", c.value}});
        EXPECT_EQ(u.employeeNumber, c.number) << c.value.dump();
        EXPECT_EQ(u.employeeText, c.text) << c.value.dump();
    }
    // The kept text is what is written back; a number is written as a number.
    SessionUser withText = readSessionUser(Json{{"employee_id", "E-17"}});
    EXPECT_EQ(sessionUserToJson(withText)["employee_id"], "E-17");
    SessionUser withNumber = readSessionUser(Json{{"employee_id", "12"}});
    EXPECT_EQ(sessionUserToJson(withNumber)["employee_id"], 12);
}

TEST(AuthSessionRecordsTest, OnlyBooleanFalseMakesAUserInactive) {
    EXPECT_TRUE(readSessionUser(Json::object()).active);
    EXPECT_TRUE(readSessionUser(Json{{"is_active", nullptr}}).active);
    EXPECT_TRUE(readSessionUser(Json{{"is_active", 0}}).active);
    EXPECT_TRUE(readSessionUser(Json{{"is_active", "false"}}).active);
    EXPECT_FALSE(readSessionUser(Json{{"is_active", false}}).active);
}

TEST(AuthSessionRecordsTest, PermissionsObjectBecomesItsTextAndOtherValuesAreTrimmed) {
    EXPECT_EQ(readSessionUser(Json{{"permissions", {{"b", 1}, {"a", true}}}}).permissions, R"({"b":1,"a":true})");
    EXPECT_EQ(readSessionUser(Json{{"permissions", "  {\"x\":1} "}}).permissions, R"({"x":1})");
    EXPECT_EQ(readSessionUser(Json::object()).permissions, "");
    EXPECT_EQ(readSessionUser(Json{{"partner_id", 5}}).partnerId, "5");
    EXPECT_EQ(readSessionUser(Json::object()).partnerId, std::nullopt);
}

TEST(AuthSessionRecordsTest, TokensAndUserMustBeObjects) {
    for (const Json& value : {Json::object(), Json{{"tokens", "x"}, {"user", Json::object()}},
                              Json{{"tokens", Json::object()}, {"user", Json::array()}}, Json::array()}) {
        try {
            readAuthSession(value);
            ADD_FAILURE() << value.dump();
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), "Invalid next auth session");
        }
    }
}

TEST(AuthSessionRecordsTest, StoredFormRoundTripsAndOmitsABlankVerifier) {
    AuthSession session;
    session.tokens = {"acc", "ref", "Bearer"};
    session.user = readSessionUser(Json{{"id", "u1"},
                                        {"login", "Anna"},
                                        {"role", "admin"},
                                        {"full_name", "Анна"},
                                        {"employee_id", "E-17"},
                                        {"is_active", false},
                                        {"partner_id", "p9"}});
    session.savedAt = *Instant::parseIso8601("2026-03-01T10:00:00.250Z");
    session.loginSessionId = "ls-1";
    session.passwordVerifier = "  ";
    Json json = authSessionToJson(session);
    EXPECT_FALSE(json.contains("password_hash"));
    EXPECT_EQ(json["saved_at"], "2026-03-01T10:00:00.250Z");
    session.passwordVerifier = " $argon2id$v ";
    json = authSessionToJson(session);
    EXPECT_EQ(json["password_hash"], "$argon2id$v");

    const AuthSession back = readAuthSession(Json::parse(json.dump()));
    EXPECT_EQ(back.tokens.accessToken, "acc");
    EXPECT_EQ(back.tokens.tokenType, "Bearer");
    EXPECT_EQ(back.user.login, "Anna");
    EXPECT_EQ(back.user.fullName, "Анна");
    EXPECT_EQ(back.user.employeeText, "E-17");
    EXPECT_FALSE(back.user.active);
    EXPECT_EQ(back.user.partnerId, "p9");
    EXPECT_EQ(back.savedAt, session.savedAt);
    EXPECT_EQ(back.passwordVerifier, "$argon2id$v");
    EXPECT_EQ(back.loginSessionId, "ls-1");
    EXPECT_TRUE(isSameLoginSession(session, back));
    AuthSession other = back;
    other.loginSessionId = "ls-2";
    EXPECT_FALSE(isSameLoginSession(session, other));
    EXPECT_FALSE(isSameLoginSession(session, std::nullopt));
}

Json completePermissions(bool reversed) {
    std::vector<std::string> keys = permissionSectionKeys();
    if (reversed) std::reverse(keys.begin(), keys.end());
    Json document = Json::object();
    for (const std::string& key : keys) {
        document[key] = reversed ? Json{{"delete", false}, {"edit", true}, {"create", false}, {"access", true}}
                                 : Json{{"access", true}, {"create", false}, {"edit", true}, {"delete", false}};
    }
    return document;
}

TEST(AuthSessionRecordsTest, CompletePermissionDocumentsCompareRegardlessOfKeyOrder) {
    SessionUser a = readSessionUser(Json{{"id", "1"}, {"permissions", completePermissions(false)}});
    SessionUser b = readSessionUser(Json{{"id", "1"}, {"permissions", completePermissions(true)}});
    ASSERT_NE(a.permissions, b.permissions);
    EXPECT_EQ(sessionIdentityFingerprint(a), sessionIdentityFingerprint(b));
    EXPECT_EQ(permissionsFingerprint(a.permissions)[0], "complete-permissions-v1");

    Json marked = completePermissions(true);
    marked["__complete"] = true;
    EXPECT_EQ(permissionsFingerprint(marked.dump()), permissionsFingerprint(a.permissions));

    Json incomplete = completePermissions(false);
    incomplete["__complete"] = false;
    Json missingRight = completePermissions(false);
    missingRight["cash"].erase("delete");
    Json nonBoolean = completePermissions(false);
    nonBoolean["shop"]["edit"] = 1;
    for (const std::string& text :
         {incomplete.dump(), missingRight.dump(), nonBoolean.dump(), std::string("not json"), std::string("")}) {
        EXPECT_EQ(permissionsFingerprint(text), Json::array({"raw-permissions-v1", text})) << text;
    }
}

TEST(AuthSessionRecordsTest, IdentityFingerprintFollowsEveryIdentityField) {
    const SessionUser base = readSessionUser(Json{{"id", "1"}, {"login", "anna"}, {"role", "admin"}});
    EXPECT_EQ(sessionIdentityFingerprint(base), R"(["1","anna",null,"admin",["raw-permissions-v1",""],true])");
    SessionUser renamed = base;
    renamed.fullName = "Другое имя";  // not part of the identity
    EXPECT_EQ(sessionIdentityFingerprint(renamed), sessionIdentityFingerprint(base));
    SessionUser inactive = base;
    inactive.active = false;
    SessionUser otherRole = base;
    otherRole.role = "partner";
    SessionUser employee = base;
    employee.employeeNumber = 4;
    for (const SessionUser& changed : {inactive, otherRole, employee}) {
        EXPECT_NE(sessionIdentityFingerprint(changed), sessionIdentityFingerprint(base));
    }
}

TEST(DeviceSessionRecordsTest, StoredFormAndLenientReading) {
    DeviceSession session{"dev-1", "key-1", "12", true, *Instant::parseIso8601("2026-02-01T00:00:00Z"), "u1", "  "};
    Json json = deviceSessionToJson(session);
    EXPECT_FALSE(json.contains("installation_id"));
    EXPECT_EQ(json["saved_at"], "2026-02-01T00:00:00.000Z");
    session.installationId = " 3f1e0c2a-9b4d-4c6e-8a7b-1d2e3f4a5b6c ";
    json = deviceSessionToJson(session);
    EXPECT_EQ(json["installation_id"], "3f1e0c2a-9b4d-4c6e-8a7b-1d2e3f4a5b6c");

    const DeviceSession read = readDeviceSession(
        Json{{"device_id", 5}, {"device_key", "k"}, {"point_id", 3}, {"scope_all", "true"}, {"saved_at", 17}});
    EXPECT_EQ(read.deviceId, "5");
    EXPECT_EQ(read.pointId, "3");
    EXPECT_FALSE(read.scopeAll);
    EXPECT_EQ(read.savedAt, Instant::fromMicrosSinceEpoch(0));
    EXPECT_TRUE(isUsableDeviceSession(read));
    EXPECT_FALSE(
        isUsableDeviceSession(readDeviceSession(Json{{"device_id", "d"}, {"device_key", "k"}, {"point_id", " "}})));
    EXPECT_TRUE(readDeviceSession(Json{{"scope_all", true}}).scopeAll);
}

TEST(DeviceSessionRecordsTest, OwnershipComparesTrimmedIds) {
    DeviceSession session;
    session.ownerUserId = " u1 ";
    SessionUser u;
    u.id = "u1";
    EXPECT_TRUE(deviceSessionOwnedBy(session, u));
    u.id = "u2";
    EXPECT_FALSE(deviceSessionOwnedBy(session, u));
    session.ownerUserId = " ";
    u.id = "";
    EXPECT_FALSE(deviceSessionOwnedBy(session, u));
}

TEST(DeviceSessionRecordsTest, InstallationIdMustBeALowerCaseVersionFourUuid) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"3f1e0c2a-9b4d-4c6e-8a7b-1d2e3f4a5b6c", "3f1e0c2a-9b4d-4c6e-8a7b-1d2e3f4a5b6c"},
        {" 3F1E0C2A-9B4D-4C6E-BA7B-1D2E3F4A5B6C ", "3f1e0c2a-9b4d-4c6e-ba7b-1d2e3f4a5b6c"},
        {"3f1e0c2a-9b4d-1c6e-8a7b-1d2e3f4a5b6c", std::nullopt},  // version 1
        {"3f1e0c2a-9b4d-4c6e-7a7b-1d2e3f4a5b6c", std::nullopt},  // wrong variant
        {"00000000-0000-0000-0000-000000000000", std::nullopt},
        {"3f1e0c2a9b4d4c6e8a7b1d2e3f4a5b6c", std::nullopt},
        {"3f1e0c2a-9b4d-4c6e-8a7b-1d2e3f4a5b6g", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(normalizeInstallationId(text), expected) << text;
}

}  // namespace
}  // namespace nurv
