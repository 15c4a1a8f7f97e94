/*
 * Checks which schedules parseTariffSchedule accepts and which tariff versions
 * effectiveTariffScheduleEntries then finds in force. The tests start from the fixture's valid
 * schedule, change it and compare the refusal text that scheduleOutcome hands back. The moment of
 * the change decides what is tested: made before signing, it meets the rules on content, and made
 * after signing, it meets the signature check. The last test replaces the fixture's signer with a
 * fixed signature, so the signed text is also checked against another implementation.
 */
#include "core/base/errors.h"
#include "core/json/canonical_json.h"
#include "core/text/base64.h"
#include "rentals/operations/authority/canonical_utc_time.h"
#include "rentals/operations/authority/nurv_v3_rental_tariff_verifier.h"
#include "tariff_authority_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::kAuthorityOrganization;
using testing::kAuthorityOtherTariff;
using testing::kAuthorityPoint;
using testing::kAuthorityTariff;
using testing::scheduleEntryJson;
using testing::TariffScheduleSigner;
using testing::unsignedScheduleJson;

// The text must be a valid canonical time, because the result is dereferenced directly.
Instant scheduleTime(const char* text) { return *readCanonicalUtcTime(text).instant; }

// Inside the fixture's window of 08:00 to 08:00 the next day, so with this default a time refusal
// comes from the case's own change.
const Instant kScheduleTrustedTime = scheduleTime("2026-05-01T10:00:00Z");

// Turns a parse into text that a table can compare: "ok", or the message of the FormatError. An
// exception of another type is not caught here and fails the running test.
std::string scheduleOutcome(const SignatureKeyring& keyring, const Json& document,
                            const std::string& organization = kAuthorityOrganization,
                            const std::string& point = kAuthorityPoint, const Instant& trusted = kScheduleTrustedTime) {
    try {
        parseTariffSchedule(keyring, document, organization, point, trusted);
        return "ok";
    } catch (const FormatError& error) {
        return error.what();
    }
}

// Versions 1 to count of one tariff, in the rising order the parser demands. They are withdrawn
// entries without a tariff, which keeps even 1025 of them far below the two mebibyte limit, so the
// entry limit is what answers.
Json entriesOf(int count) {
    Json entries = Json::array();
    for (int i = 1; i <= count; ++i)
        entries.push_back(scheduleEntryJson(kAuthorityTariff, i, "2026-05-01T09:00:00Z", false));
    return entries;
}

// The change is signed along with the rest, so the signature holds and the refusal comes from the
// rule under test. The texts also pin the order of the checks: an upper-case id in the entry is
// reported as an order error, not as a mismatch with the nested tariff, which still has the
// lower-case id.
TEST(TariffScheduleTest, EachRefusalOfASignedDocumentHasItsText) {
    const TariffScheduleSigner signer;
    struct Case {
        const char* name;
        std::function<void(Json&)> change;  // made before signing
        std::string outcome;
    };
    // Limits are tested on both sides. From 08:00 on 1 May to 08:00 on 3 May is exactly 48 hours
    // and passes, while one microsecond more does not. In the same way 1024 entries pass and 1025
    // fail, and version 2147483647, the largest signed 32-bit value, passes where the next one
    // fails.
    const std::vector<Case> cases = {
        {"valid", [](Json&) {}, "ok"},
        {"extra key", [](Json& s) { s["source"] = "x"; }, "Invalid schedule shape"},
        {"not an object", [](Json& s) { s = Json::array(); }, "Invalid schedule shape"},
        {"other format", [](Json& s) { s["format"] = "nurv.rental_tariff_schedule.v2"; }, "Schedule scope mismatch"},
        {"other point", [](Json& s) { s["point_id"] = testing::kAuthorityOtherPoint; }, "Schedule scope mismatch"},
        {"observed without Z", [](Json& s) { s["observed_at"] = "2026-05-01T08:00:00"; },
         "Expected canonical schedule time"},
        {"observed month 13", [](Json& s) { s["observed_at"] = "2026-13-01T08:00:00Z"; }, "Invalid schedule time"},
        {"observed 30 February", [](Json& s) { s["observed_at"] = "2026-02-30T08:00:00Z"; }, "Invalid schedule date"},
        {"six zero fraction digits", [](Json& s) { s["valid_until"] = "2026-05-02T08:00:00.000000Z"; },
         "Invalid schedule date"},
        {"window of 48 hours", [](Json& s) { s["valid_until"] = "2026-05-03T08:00:00Z"; }, "ok"},
        {"window a microsecond longer", [](Json& s) { s["valid_until"] = "2026-05-03T08:00:00.000001Z"; },
         "Invalid schedule window"},
        {"equal times", [](Json& s) { s["valid_until"] = s["observed_at"]; }, "Invalid schedule window"},
        {"entries not a list", [](Json& s) { s["entries"] = Json::object(); }, "Invalid schedule entries"},
        {"1024 entries", [](Json& s) { s["entries"] = entriesOf(1024); }, "ok"},
        {"1025 entries", [](Json& s) { s["entries"] = entriesOf(1025); }, "Invalid schedule entries"},
        {"extra entry key", [](Json& s) { s["entries"][0]["note"] = "x"; }, "Invalid schedule shape"},
        {"missing tariff key", [](Json& s) { s["entries"][0].erase("tariff"); }, "Invalid schedule shape"},
        {"upper-case tariff id", [](Json& s) { s["entries"][0]["tariff_id"] = "5D8E2F1A-9B3C-4D7E-8F6A-1B2C3D4E5F6A"; },
         "Invalid schedule order"},
        {"version 0", [](Json& s) { s["entries"][0]["version"] = 0; }, "Invalid schedule order"},
        {"version 2147483648", [](Json& s) { s["entries"][0]["version"] = 2147483648LL; }, "Invalid schedule order"},
        {"version 2147483647",
         [](Json& s) { s["entries"][0] = scheduleEntryJson(kAuthorityTariff, 2147483647, "2026-05-01T09:00:00Z"); },
         "ok"},
        {"same version twice",
         [](Json& s) { s["entries"].push_back(scheduleEntryJson(kAuthorityTariff, 1, "2026-05-01T11:00:00Z", false)); },
         "Invalid schedule order"},
        {"tariffs out of order",
         [](Json& s) {
             // The id starting with '9' stands before the one starting with '5', so the ids fall
             // although each version on its own is valid.
             s["entries"] = Json::array({scheduleEntryJson(kAuthorityOtherTariff, 1, "2026-05-01T09:00:00Z", false),
                                         scheduleEntryJson(kAuthorityTariff, 1, "2026-05-01T09:00:00Z", false)});
         },
         "Invalid schedule order"},
        {"entry at valid_until", [](Json& s) { s["entries"][0]["effective_from"] = "2026-05-02T08:00:00Z"; },
         "Entry outside schedule"},
        {"entry time with offset", [](Json& s) { s["entries"][0]["effective_from"] = "2026-05-01T09:00:00+00:00"; },
         "Expected canonical schedule time"},
        {"withdrawal with a tariff", [](Json& s) { s["entries"][0]["state"] = "withdrawn"; },
         "Withdrawal discloses tariff"},
        {"unknown state", [](Json& s) { s["entries"][0]["state"] = "paused"; }, "Unknown schedule state"},
        {"available without a tariff", [](Json& s) { s["entries"][0]["tariff"] = nullptr; },
         "Unsupported tariff version contract"},
        {"tariff of another version", [](Json& s) { s["entries"][0]["tariff"]["version"] = 2; },
         "Schedule entry mismatch"},
        {"tariff from another time",
         [](Json& s) { s["entries"][0]["tariff"]["effective_from"] = "2026-05-01T09:00:00.000001Z"; },
         "Schedule entry mismatch"},
        {"tariff not of the point",
         [](Json& s) { s["entries"][0]["tariff"]["point_ids"] = Json::array({testing::kAuthorityOtherPoint}); },
         "Schedule entry mismatch"},
        {"tariff published after the observation",
         [](Json& s) { s["entries"][0]["tariff"]["published_at"] = "2026-05-01T08:00:00.000001Z"; },
         "Schedule entry mismatch"},
        {"tariff published at the observation",
         [](Json& s) { s["entries"][0]["tariff"]["published_at"] = "2026-05-01T08:00:00Z"; }, "ok"},
        {"broken tariff version", [](Json& s) { s["entries"][0]["tariff"]["version"] = 1.0; },
         "Invalid tariff version"},
    };
    for (const Case& c : cases) {
        Json document = unsignedScheduleJson();
        c.change(document);
        // An array cannot go through sign, which assigns members by name and would throw. It is
        // passed unsigned, so its shape must be refused before a signature is looked for.
        const Json signedDocument = document.is_object() ? signer.sign(document) : document;
        EXPECT_EQ(scheduleOutcome(signer.keyring(), signedDocument), c.outcome) << c.name;
    }
}

TEST(TariffScheduleTest, TheSignatureCoversEverySignedKeyButNotTheKeysOrder) {
    const TariffScheduleSigner signer;
    const TariffScheduleSigner second(9, "tariff-second");
    SignatureKeyring both = signer.keyring();
    // Both signers are in the keyring, so swapping the key id below still finds a key and the
    // refusal has to come from the verification.
    both.emplace(second.keyId(), second.publicKey());
    const Json good = signer.sign(unsignedScheduleJson());
    EXPECT_EQ(scheduleOutcome(both, good), "ok");

    Json otherKeyId = good;
    otherKeyId["key_id"] = second.keyId();
    EXPECT_EQ(scheduleOutcome(both, otherKeyId), "Invalid schedule signature");
    Json otherValue = good;
    // An hour less still makes a valid window around the trusted time, so nothing but the
    // signature can object.
    otherValue["valid_until"] = "2026-05-02T07:00:00Z";
    EXPECT_EQ(scheduleOutcome(both, otherValue), "Invalid schedule signature");
    Json flipped = good;
    std::string hex = flipped["signature_hex"];
    // The replacement always differs from the digit it replaces and is still a lower-case hex
    // digit. The text keeps its valid form, and the refusal comes from the verification rather
    // than from the format.
    hex[0] = hex[0] == '0' ? '1' : '0';
    flipped["signature_hex"] = hex;
    EXPECT_EQ(scheduleOutcome(both, flipped), "Invalid schedule signature");

    Json upper = good;
    std::string upperHex = upper["signature_hex"];
    // The same signature bytes in upper-case digits are refused before verification, with the text
    // also used for an unknown key id. The cast to unsigned char is needed because toupper is
    // undefined for negative values other than EOF.
    for (char& c : upperHex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upper["signature_hex"] = upperHex;
    EXPECT_EQ(scheduleOutcome(both, upper), "Invalid schedule signer");
    Json unknownKey = good;
    unknownKey["key_id"] = "nobody";
    EXPECT_EQ(scheduleOutcome(both, unknownKey), "Invalid schedule signer");
    // An empty keyring knows no signer, so even a valid document gets the unknown-signer text.
    EXPECT_EQ(scheduleOutcome({}, good), "Invalid schedule signer");

    // The same members in another order: the canonical text is the same.
    Json reordered = Json::object();
    std::vector<std::string> keys;
    for (const auto& [key, value] : good.items()) keys.push_back(key);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) reordered[*it] = good[*it];
    // Guards the test itself: if Json sorted its members, both dumps would be equal and the check
    // below would prove nothing about order.
    ASSERT_NE(reordered.dump(), good.dump());
    EXPECT_EQ(scheduleOutcome(both, reordered), "ok");
    // The parsed schedule keeps the canonical text, signature_hex included, and not the text in
    // the order it arrived.
    EXPECT_EQ(
        parseTariffSchedule(both, reordered, kAuthorityOrganization, kAuthorityPoint, kScheduleTrustedTime).document,
        encodeCanonicalJson(good));
}

TEST(TariffScheduleTest, TheSignedTextHoldsAtMostTwoMebibytes) {
    // The key id fills the signed text: it is signed and any text the keyring holds.
    Json unsignedDocument = unsignedScheduleJson();
    // The limit applies to the signed text, which leaves out signature_hex, so the measurement
    // must leave it out too.
    unsignedDocument.erase("signature_hex");
    // The canonical size less the 11 characters of "tariff-test" is what the rest of the document
    // takes. A key id of 2097152 minus that size then fills the text exactly, since each 'k' is
    // one byte and needs no escape.
    const std::size_t withoutKeyId =
        encodeCanonicalJson(unsignedDocument).size() - unsignedDocument["key_id"].get<std::string>().size();
    // With 0 extra the text is 2 * 1024 * 1024 = 2097152 bytes and passes; with 1 extra it is
    // 2097153 and is refused.
    for (const std::size_t extra : {std::size_t(0), std::size_t(1)}) {
        const TariffScheduleSigner signer(7, std::string(2097152 - withoutKeyId + extra, 'k'));
        const Json document = signer.sign(unsignedScheduleJson());
        Json signedPart = document;
        signedPart.erase("signature_hex");
        // Checks the arithmetic first, so a fixture change that upsets the size stops here and not
        // with a misleading outcome.
        ASSERT_EQ(encodeCanonicalJson(signedPart).size(), 2097152 + extra);
        EXPECT_EQ(scheduleOutcome(signer.keyring(), document), extra == 0 ? "ok" : "Schedule too large");
    }
}

TEST(TariffScheduleTest, TheScopeAndTheTrustedTimeBoundTheRead) {
    const TariffScheduleSigner signer;
    const Json good = signer.sign(unsignedScheduleJson());
    // The fixture's own organization id in upper case: the scope is compared exactly, letter case
    // included.
    EXPECT_EQ(scheduleOutcome(signer.keyring(), good, "0B6C1F0E-5A7D-4C1E-9A3B-2D4E6F8A0C1E"),
              "Schedule scope mismatch");
    EXPECT_EQ(scheduleOutcome(signer.keyring(), good, kAuthorityOrganization, "not-a-point"),
              "Schedule scope mismatch");
    // The window includes its start and excludes its end: 08:00 on 1 May passes, 08:00 on 2 May
    // does not. The first also shows that a schedule is readable before its only entry starts at
    // 09:00.
    EXPECT_EQ(scheduleOutcome(signer.keyring(), good, kAuthorityOrganization, kAuthorityPoint,
                              scheduleTime("2026-05-01T08:00:00Z")),
              "ok");
    EXPECT_EQ(scheduleOutcome(signer.keyring(), good, kAuthorityOrganization, kAuthorityPoint,
                              scheduleTime("2026-05-02T08:00:00Z")),
              "Schedule outside trusted time window");
    // One microsecond before observed_at, the smallest step the time format holds.
    EXPECT_EQ(scheduleOutcome(signer.keyring(), good, kAuthorityOrganization, kAuthorityPoint,
                              scheduleTime("2026-05-01T07:59:59.999999Z")),
              "Schedule outside trusted time window");
}

TEST(TariffScheduleTest, TheVersionsInForceAreTheNewestStartedOnesStillOpen) {
    const TariffScheduleSigner signer;
    Json document = unsignedScheduleJson();
    // This tariff has version 1 from 08:30 to 14:00 and version 2 from 09:30 to 13:00. The newer
    // one ends first, which leaves an hour in which only the older one is still open.
    Json ending = scheduleEntryJson(kAuthorityOtherTariff, 1, "2026-05-01T08:30:00Z");
    ending["tariff"]["effective_to"] = "2026-05-01T14:00:00Z";
    Json endingNewer = scheduleEntryJson(kAuthorityOtherTariff, 2, "2026-05-01T09:30:00Z");
    endingNewer["tariff"]["effective_to"] = "2026-05-01T13:00:00Z";
    // The entries must rise by tariff id and then by version. The first tariff is available from
    // 09:00 and withdrawn by its version 2 from 11:00.
    document["entries"] =
        Json::array({scheduleEntryJson(kAuthorityTariff, 1, "2026-05-01T09:00:00Z"),
                     scheduleEntryJson(kAuthorityTariff, 2, "2026-05-01T11:00:00Z", false), ending, endingNewer});
    const TariffSchedule schedule = parseTariffSchedule(signer.keyring(), signer.sign(document), kAuthorityOrganization,
                                                        kAuthorityPoint, kScheduleTrustedTime);
    // Gives each version found as "tariff id#version", in the order returned, so the comparisons
    // below also fix that order. The time asked about is separate from the trusted time used for
    // parsing, and may lie before it.
    const auto inForce = [&](const char* at) {
        std::vector<std::string> found;
        for (const TariffVersion& v : effectiveTariffScheduleEntries(schedule, scheduleTime(at))) {
            found.push_back(v.tariff_id + "#" + std::to_string(v.version));
        }
        return found;
    };
    const std::string first = std::string(kAuthorityTariff) + "#";
    const std::string other = std::string(kAuthorityOtherTariff) + "#";
    // At 08:45 only the other tariff has started, with its version 1, as version 2 waits until
    // 09:30.
    EXPECT_EQ(inForce("2026-05-01T08:45:00Z"), (std::vector<std::string>{other + "1"}));
    EXPECT_EQ(inForce("2026-05-01T10:00:00Z"), (std::vector<std::string>{first + "1", other + "2"}));
    // The withdrawal of 11:00 is now the newest started entry of the first tariff, so it yields
    // nothing and its version 1 does not come back.
    EXPECT_EQ(inForce("2026-05-01T12:00:00Z"), (std::vector<std::string>{other + "2"}));
    // The newest version has ended: the older one, still open, is not used.
    EXPECT_EQ(inForce("2026-05-01T13:00:00Z"), (std::vector<std::string>{}));
    // One microsecond before its end version 2 still counts, so effective_to is the first moment
    // at which it no longer applies.
    EXPECT_EQ(inForce("2026-05-01T12:59:59.999999Z"), (std::vector<std::string>{other + "2"}));
    // A time at valid_until is outside the schedule and throws, which keeps it apart from the
    // empty list of 13:00, where the schedule applies but no version is in force.
    EXPECT_THROW(effectiveTariffScheduleEntries(schedule, scheduleTime("2026-05-02T08:00:00Z")), FormatError);

    // The JSON form encodes back to the stored text, so nothing is lost on the way out, the
    // withdrawn entry and the end times included.
    const Json json = tariffScheduleToJson(schedule);
    EXPECT_EQ(encodeCanonicalJson(json), schedule.document);
}

// Signed outside this code base, with OpenSSL:
//   openssl genpkey -algorithm ed25519 -out key.pem
//   openssl pkey -in key.pem -pubout -outform DER | tail -c 32 | base64
//   printf 'nurv.rental_tariff.schedule.signature.v1\n%s' "$UNSIGNED" > input.bin
//   openssl pkeyutl -sign -rawin -inkey key.pem -in input.bin -out sig.bin
//   xxd -p -c 64 sig.bin
// where $UNSIGNED is the fixture's schedule with key_id "openssl-schedule"
// and without signature_hex, written by Python's json.dumps with sorted
// keys, no blanks and UTF-8 as is.
TEST(TariffScheduleTest, AScheduleSignedWithOpensslVerifies) {
    const std::string key = decodeBase64("gkrZ18PnYDRc+6vNw+goFLi0ia6nylfkf3vWZd5Ofq8=");
    // Must hold before the copy below, which writes as many bytes as were decoded into an array of
    // fixed size.
    ASSERT_EQ(key.size(), kEd25519PublicKeyBytes);
    Ed25519PublicKey publicKey{};
    std::copy(key.begin(), key.end(), publicKey.begin());
    const SignatureKeyring keyring = {{"openssl-schedule", publicKey}};
    // The signature below covers the fixture's exact values, so changing the fixture means signing
    // again with a new key pair or the same one.
    Json document = unsignedScheduleJson();
    document["key_id"] = "openssl-schedule";
    document["signature_hex"] =
        "1d3b230a75ba6f97c2890f3cbdc4ae2963f23a2f8781c5b7284e842c1bf6e6ea"
        "42508257fd93ce11b7a7017f8516c06643a20abaa21b509e5191be43bf5f510a";
    // Passes only if the verifier builds the same message as the commands above: the domain text,
    // one newline, then the sorted JSON with its Cyrillic title as plain UTF-8.
    EXPECT_EQ(scheduleOutcome(keyring, document), "ok");
    // The title lies deep inside the entry, so its refusal shows that the signature reaches nested
    // values and not just the outer keys.
    document["entries"][0]["tariff"]["definition"]["title"] = "Почасовой тариф";
    EXPECT_EQ(scheduleOutcome(keyring, document), "Invalid schedule signature");
}

}  // namespace
}  // namespace nurv
