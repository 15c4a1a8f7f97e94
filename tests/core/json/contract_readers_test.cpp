/*
 * Checks the strict field readers, which hand back a typed value or raise ContractFormatError with
 * a fixed message, usually opening with the field's name. The helper contractMessage turns a
 * refusal into a string, so a test compares wording and the fact of refusal in one step. Later
 * tests cover timestamps: one reader that takes UTC only, one that takes any offset and converts
 * it, range checks, and two output forms. Instants built from plain fields by utc serve as the
 * expected values.
 */
#include "core/json/contract_readers.h"
#include "core/base/errors.h"
#include "core/json/contract_timestamps.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// The message of the ContractFormatError a call raises, or "" when it
// raises nothing.
template <typename Fn>
std::string contractMessage(Fn&& fn) {
    // Only ContractFormatError is turned into text; any other exception passes through and fails
    // the test. The message is copied into the returned string before the error object is
    // destroyed.
    try {
        fn();
    } catch (const ContractFormatError& error) {
        return error.what();
    }
    return "";
}

// Dereferences the result without a check, so callers must pass fields that form a real date and
// time. The last argument counts microseconds: half a second is 500000.
Instant utc(int year, int month, int day, int hour, int minute, int second, int microsecond = 0) {
    return *Instant::fromUtcFields({year, month, day, hour, minute, second, microsecond});
}

TEST(ContractReadersTest, TypedReadersNameTheFieldOnRefusal) {
    EXPECT_EQ(readStringField(Json("x"), "grant_id"), "x");
    EXPECT_EQ(contractMessage([] { readStringField(Json(5), "grant_id"); }), "grant_id must be a string");
    EXPECT_EQ(readOptionalContractValue(Json(nullptr), "note"), std::nullopt);
    // Only null counts as absent. False, in the next check, is a value of the wrong type and is
    // refused, not read as missing.
    EXPECT_EQ(readOptionalContractValue(Json("n"), "note"), "n");
    EXPECT_EQ(contractMessage([] { readOptionalContractValue(Json(false), "note"); }), "note must be a string");

    EXPECT_EQ(readIntegerField(Json(-7), "count"), -7);
    // The literal is stored as an unsigned number, yet it equals the largest signed 64-bit value
    // and must be read. The reader has to judge by size, not by how the number is stored.
    EXPECT_EQ(readIntegerField(Json(9223372036854775807ULL), "count"), INT64_MAX);
    // No conversion is attempted: 1.0 is refused although it is whole, and so is the text "1".
    // 18446744073709551615 is an integer but does not fit the signed 64-bit result.
    for (const Json& bad : {Json(1.0), Json("1"), Json(18446744073709551615ULL), Json(nullptr)}) {
        EXPECT_EQ(contractMessage([&] { readIntegerField(bad, "count"); }), "count must be an integer") << bad.dump();
    }
    // Both ends belong to the range: 1 and 3 pass for 1..3, while 4 is refused.
    EXPECT_NO_THROW(requireIntegerInRange(1, 1, 3, "rev"));
    EXPECT_NO_THROW(requireIntegerInRange(3, 1, 3, "rev"));
    EXPECT_EQ(contractMessage([] { requireIntegerInRange(4, 1, 3, "rev"); }), "rev must be in 1..3");
    EXPECT_EQ(contractMessage([] { requireIntegerInRange(-1, 0, 10, "rev"); }), "rev must be in 0..10");

    EXPECT_TRUE(readBoolField(Json(true), "flag"));
    // Numbers do not stand in for flags, so 1 is not read as true.
    EXPECT_EQ(contractMessage([] { readBoolField(Json(1), "flag"); }), "flag must be a bool");

    const Json object = Json::parse(R"({"b":1,"a":2})");
    // The object comes back with its members in their original order, b before a.
    EXPECT_EQ(readJsonObjectField(object, "doc").dump(), R"({"b":1,"a":2})");
    EXPECT_EQ(contractMessage([] { readJsonObjectField(Json::array(), "doc"); }), "doc must be an object");
}

TEST(ContractReadersTest, ExactObjectKeys) {
    const Json object = Json::parse(R"({"a":1,"b":2})");
    // The listed order plays no part; only the set of names counts.
    EXPECT_NO_THROW(requireExactObjectKeys(object, {"b", "a"}));
    const std::string mismatch = "object keys do not match its contract";
    // Three ways to differ: the object has a key that is not listed, the counts agree but one name
    // does not, and a listed key is missing from the object. The middle case is the one that
    // comparing sizes alone would let through.
    EXPECT_EQ(contractMessage([&] { requireExactObjectKeys(object, {"a"}); }), mismatch);
    EXPECT_EQ(contractMessage([&] { requireExactObjectKeys(object, {"a", "c"}); }), mismatch);
    EXPECT_EQ(contractMessage([&] { requireExactObjectKeys(object, {"a", "b", "c"}); }), mismatch);
}

TEST(ContractReadersTest, UuidForms) {
    const std::string uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    EXPECT_EQ(readLowercaseUuidField(Json(uuid), "id"), uuid);
    EXPECT_EQ(readCanonicalUuidField(Json(uuid), "id"), uuid);
    // The UUID made of zeros passes because these readers check only the shape, not the version or
    // variant digits.
    EXPECT_EQ(readLowercaseUuidField(Json("00000000-0000-0000-0000-000000000000"), "id"),
              "00000000-0000-0000-0000-000000000000");
    // Each entry breaks the form in one way: letter case, missing hyphens, one digit too few or
    // too many, an underscore in a hyphen's place, braces, a letter that is not hex, and a leading
    // space. Nothing is trimmed or lower-cased to make a text fit.
    const std::string refused[] = {
        "0f8fad5b-d9cb-469f-a165-70867728950E",  // one upper-case letter
        "0f8fad5bd9cb469fa16570867728950e",       "0f8fad5b-d9cb-469f-a165-70867728950",
        "0f8fad5b-d9cb-469f-a165-70867728950e0",  "0f8fad5b-d9cb-469f-a165_70867728950e",
        "{0f8fad5b-d9cb-469f-a165-70867728950e}", "0f8fad5b-d9cb-469f-a165-70867728950g",
        " 0f8fad5b-d9cb-469f-a165-70867728950e",
    };
    for (const std::string& text : refused) {
        EXPECT_EQ(contractMessage([&] { readLowercaseUuidField(Json(text), "point_id"); }),
                  "point_id must be a lowercase UUID")
            << text;
        // Both readers refuse the same texts here and differ only in wording, so a caller that
        // swaps one for the other changes the message its users see.
        EXPECT_EQ(contractMessage([&] { readCanonicalUuidField(Json(text), "point_id"); }),
                  "point_id must be a lowercase canonical UUID")
            << text;
    }
    // The type is judged before the form: a number or null gets the string message, not the UUID
    // one.
    EXPECT_EQ(contractMessage([] { readLowercaseUuidField(Json(7), "point_id"); }), "point_id must be a string");
    EXPECT_EQ(contractMessage([] { readCanonicalUuidField(Json(nullptr), "point_id"); }), "point_id must be a string");
}

TEST(ContractReadersTest, VersionedUuidFormsTakeVersionsOneToFiveAndTheStandardVariant) {
    // Two digits decide beyond the shape: the first of the third group must be 1 to 5, and the
    // first of the fourth must be 8, 9, a or b. So "469f-a165" passes, "069f" and "669f" fail on
    // the version, and "7165" and "c165" fail just outside the variant range. The remaining
    // refusals break the shape or the letter case.
    const struct {
        const char* text;
        bool versioned;
    } cases[] = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", true},  {"0f8fad5b-d9cb-169f-8165-70867728950e", true},
        {"0f8fad5b-d9cb-569f-b165-70867728950e", true},  {"0f8fad5b-d9cb-069f-a165-70867728950e", false},
        {"0f8fad5b-d9cb-669f-a165-70867728950e", false}, {"0f8fad5b-d9cb-469f-7165-70867728950e", false},
        {"0f8fad5b-d9cb-469f-c165-70867728950e", false}, {"00000000-0000-0000-0000-000000000000", false},
        {"0f8fad5b-d9cb-469f-A165-70867728950e", false}, {"0f8fad5b-d9cb-469f-a165-70867728950", false},
        {"0f8fad5b-d9cb-469f-a165_70867728950e", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isLowercaseVersionedUuidText(c.text), c.versioned) << c.text;
}

TEST(ContractReadersTest, MoneyText) {
    // The long sample marks the upper limit: 29 digits before the point pass, and 30 are refused
    // below.
    for (const std::string& ok :
         {std::string("10.00"), std::string("-0.50"), std::string("0.00"), std::string(29, '9') + ".00"}) {
        EXPECT_NO_THROW(requireMoneyText(ok, "amount")) << ok;
    }
    // At least one digit must stand before the point and exactly two after it. A minus sign is
    // allowed but a plus is not, and spaces or a decimal comma are not tolerated. The Arabic-Indic
    // digits show that only ASCII digits count.
    const std::string refused[] = {"10.0", "10",    "+1.00", "1,00",  "",     "-",    ".50",
                                   "-.50", "1.000", "1.00 ", " 1.00", "1.0a", "١.٠٠", std::string(30, '9') + ".00"};
    for (const std::string& text : refused) {
        EXPECT_EQ(contractMessage([&] { requireMoneyText(text, "amount"); }),
                  "amount must be a decimal string with exactly two fraction digits")
            << text;
    }
}

TEST(ContractReadersTest, CodePointLimits) {
    // Four Cyrillic letters are eight bytes but four code points.
    EXPECT_NO_THROW(requireMaxCodePoints("ёжик", 4, "name"));
    // Each emoji is one code point, though it takes two UTF-16 units and four UTF-8 bytes.
    // Counting units would give 4 and refuse this text.
    EXPECT_NO_THROW(requireMaxCodePoints("\U0001F600\U0001F600", 2, "name"));
    EXPECT_EQ(contractMessage([] { requireMaxCodePoints("ёжики", 4, "name"); }), "name exceeds 4 Unicode code points");
    // An absent value passes even with a limit of 0, as there is nothing to measure.
    EXPECT_NO_THROW(requireOptionalMaxCodePoints(std::nullopt, 0, "note"));
    EXPECT_EQ(contractMessage([] { requireOptionalMaxCodePoints(std::string("ab"), 1, "note"); }),
              "note exceeds 1 Unicode code points");
}

TEST(ContractTimestampsTest, StrictUtcReader) {
    struct Case {
        std::string text;
        Instant expected;
    };
    // Short fractions are scaled to microseconds: ".5" becomes 500000 and ".000001" becomes 1. "Z"
    // and "+00:00" are both accepted as UTC, and the last two rows are the first and last moments
    // of the allowed range.
    const Case accepted[] = {
        {"2024-02-29T10:00:00Z", utc(2024, 2, 29, 10, 0, 0)},
        {"2024-05-01T10:00:00.5Z", utc(2024, 5, 1, 10, 0, 0, 500000)},
        {"2024-05-01T10:00:00.000001+00:00", utc(2024, 5, 1, 10, 0, 0, 1)},
        {"2024-05-01T23:59:59.123456Z", utc(2024, 5, 1, 23, 59, 59, 123456)},
        {"0001-01-01T00:00:00Z", utc(1, 1, 1, 0, 0, 0)},
        {"9999-12-31T23:59:59.999999Z", utc(9999, 12, 31, 23, 59, 59, 999999)},
    };
    for (const Case& c : accepted) {
        const Instant read = readUtcTimestampField(Json(c.text), "issued_at");
        EXPECT_EQ(read, c.expected) << c.text;
        // The flag is checked as well as the moment, because formatServerUtcTimestamp, tested
        // further down, refuses an instant that is not marked as UTC.
        EXPECT_TRUE(read.isUtc());
    }
    struct Refusal {
        Json value;
        std::string suffix;
    };
    const std::string iso = " must be an ISO-8601 UTC timestamp";
    const std::string calendar = " contains an invalid calendar timestamp";
    const std::string range = " must be a UTC timestamp in the server datetime range";
    // Which message appears depends on how far the text gets. A wrong shape gives the ISO message,
    // a right shape with an impossible date or time gives the calendar one, and year 0000 gives
    // the range one. February 29 fails in 2023 but passes in leap year 2024. Seven fraction digits
    // are refused, not cut, and "-00:00" is refused though "+00:00" is accepted. A plain number
    // gets the ISO message too, not one about strings.
    const Refusal refused[] = {
        {Json("2024-02-30T10:00:00Z"), calendar},
        {Json("2023-02-29T10:00:00Z"), calendar},
        {Json("2024-04-31T10:00:00Z"), calendar},
        {Json("2024-05-01T24:00:00Z"), calendar},
        {Json("2024-05-01T10:60:00Z"), calendar},
        {Json("2024-05-01T10:00:60Z"), calendar},
        {Json("2024-13-01T10:00:00Z"), calendar},
        {Json("0000-01-01T00:00:00Z"), range},
        {Json("2024-05-01T10:00:00.1234567Z"), iso},
        {Json("2024-05-01T10:00:00+03:00"), iso},
        {Json("2024-05-01T10:00:00-00:00"), iso},
        {Json("2024-05-01T10:00:00"), iso},
        {Json("2024-05-01 10:00:00Z"), iso},
        {Json("2024-05-01T10:00:00z"), iso},
        {Json("2024-05-01T10:00Z"), iso},
        {Json("2024-05-01T10:00:00.Z"), iso},
        {Json("2024-05-01T10:00:00Z "), iso},
        {Json("+2024-05-01T10:00:00Z"), iso},
        {Json(1714557600), iso},
    };
    for (const Refusal& r : refused) {
        EXPECT_EQ(contractMessage([&] { readUtcTimestampField(r.value, "issued_at"); }), "issued_at" + r.suffix)
            << r.value.dump();
    }
}

TEST(ContractTimestampsTest, ZonedReader) {
    struct Case {
        std::string text;
        Instant expected;
    };
    // The offset is subtracted to reach UTC: 10:00 at +03:00 is 07:00, and 01:30 at -02:30 is
    // 04:00. The last row adds 23:59 to 23:00 on December 31, which carries into the next year and
    // lands on 22:59.
    const Case accepted[] = {
        {"2024-05-01T10:00:00+03:00", utc(2024, 5, 1, 7, 0, 0)},
        {"2024-05-01T10:00:00Z", utc(2024, 5, 1, 10, 0, 0)},
        {"2024-05-01T01:30:00.25-02:30", utc(2024, 5, 1, 4, 0, 0, 250000)},
        {"2024-12-31T23:00:00-23:59", utc(2025, 1, 1, 22, 59, 0)},
    };
    for (const Case& c : accepted) {
        const Instant read = readZonedTimestampField(Json(c.text), "valid_until");
        EXPECT_EQ(read, c.expected) << c.text;
        EXPECT_TRUE(read.isUtc());
    }
    // Unlike the strict UTC reader, this one gives a single message for every refusal here,
    // whether the fault is shape, calendar, range or type. Offsets must have a colon and stop at
    // 23 hours and 59 minutes, and a time without a zone is not assumed to be local.
    const Json refused[] = {
        Json("2024-05-01T10:00:00+24:00"),    Json("2024-05-01T10:00:00-00:60"),
        Json("0000-01-01T00:00:00Z"),         Json("2024-02-30T10:00:00Z"),
        Json("2024-05-01T24:00:00Z"),         Json("2024-05-01T10:00:00"),
        Json("2024-05-01T10:00:00+0300"),     Json("2024-05-01T10:00:00+03"),
        Json("2024-05-01T10:00:00.1234567Z"), Json(nullptr),
    };
    for (const Json& value : refused) {
        EXPECT_EQ(contractMessage([&] { readZonedTimestampField(value, "valid_until"); }),
                  "valid_until must be an ISO-8601 timezone-aware timestamp")
            << value.dump();
    }
}

TEST(ContractTimestampsTest, UtcFlagAndServerRange) {
    const Instant moment = utc(2024, 5, 1, 10, 0, 0);
    EXPECT_NO_THROW(requireUtcTimestamp(moment, "at"));
    // The flag decides, not the moment: toLocal gives the same point in time, yet it is refused.
    EXPECT_EQ(contractMessage([&] { requireUtcTimestamp(moment.toLocal(), "at"); }), "at must be UTC");
    EXPECT_NO_THROW(requireServerDateTimeRange(moment, "at"));
    const std::string range = "at must be a UTC timestamp in the server datetime range";
    // The range check demands the UTC flag as well, and reports its absence with the range message
    // although the moment itself lies within the range.
    EXPECT_EQ(contractMessage([&] { requireServerDateTimeRange(moment.toLocal(), "at"); }), range);
    const Instant lastMoment = utc(9999, 12, 31, 23, 59, 59, 999999);
    EXPECT_NO_THROW(requireServerDateTimeRange(lastMoment, "at"));
    // Duration(1) is one microsecond, the smallest step, so this is the first moment past the
    // upper limit. The lower limit is tested the same way below.
    EXPECT_EQ(contractMessage([&] { requireServerDateTimeRange(lastMoment + Duration(1), "at"); }), range);
    const Instant firstMoment = utc(1, 1, 1, 0, 0, 0);
    EXPECT_NO_THROW(requireServerDateTimeRange(firstMoment, "at"));
    EXPECT_EQ(contractMessage([&] { requireServerDateTimeRange(firstMoment - Duration(1), "at"); }), range);
}

TEST(ContractTimestampsTest, Formatting) {
    const Instant ten = utc(2024, 5, 1, 10, 0, 0);
    // The server form leaves the fraction out when it is zero and otherwise writes six digits, so
    // 120000 microseconds become ".120000". Years are padded to four digits.
    EXPECT_EQ(formatServerUtcTimestamp(ten), "2024-05-01T10:00:00+00:00");
    EXPECT_EQ(formatServerUtcTimestamp(ten + Duration(1)), "2024-05-01T10:00:00.000001+00:00");
    EXPECT_EQ(formatServerUtcTimestamp(ten + Duration(120000)), "2024-05-01T10:00:00.120000+00:00");
    EXPECT_EQ(formatServerUtcTimestamp(utc(7, 1, 2, 3, 4, 5)), "0007-01-02T03:04:05+00:00");
    EXPECT_EQ(contractMessage([&] { formatServerUtcTimestamp(ten.toLocal()); }), "timestamp must be UTC");

    // This form ends in "Z" and shows at least three fraction digits, going to six only when whole
    // milliseconds are not enough: 123000 gives ".123" and 123456 gives ".123456". It must not be
    // swapped with the server form, whose text differs for the same moment.
    EXPECT_EQ(formatUtcIsoTimestamp(ten), "2024-05-01T10:00:00.000Z");
    EXPECT_EQ(formatUtcIsoTimestamp(ten + Duration(123456)), "2024-05-01T10:00:00.123456Z");
    EXPECT_EQ(formatUtcIsoTimestamp(ten + Duration(123000)), "2024-05-01T10:00:00.123Z");
    // A local instant is written as its UTC moment.
    EXPECT_EQ(formatUtcIsoTimestamp(ten.toLocal()), "2024-05-01T10:00:00.000Z");
}

TEST(ContractTimestampsTest, ReadAndFormatRoundTrip) {
    // The samples are already in the server's own form, which is why they come back unchanged. A
    // text ending in "Z" would return with "+00:00".
    for (const std::string text :
         {"2024-05-01T10:00:00+00:00", "2024-05-01T10:00:00.000001+00:00", "1999-12-31T23:59:59.999999+00:00"}) {
        EXPECT_EQ(formatServerUtcTimestamp(readUtcTimestampField(Json(text), "at")), text);
    }
}

}  // namespace
}  // namespace nurv
