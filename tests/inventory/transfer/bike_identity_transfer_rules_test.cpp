// The number and QR transfer's rules: which cards take part, the old card
// found by the digits of its sticker, the server's preview read strictly,
// and when the confirmation may be sent.

#include "inventory/transfer/bike_identity_transfer_rules.h"
#include "inventory/transfer/bike_identity_transfer_preview.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace nurv {
namespace {

// Builds a card that meets the server-side conditions unless told otherwise: an empty serverId
// becomes "bike-" plus the id in local_ref, and the revision is 3. A row can then break one
// condition at a time. With id 2 and no serverId, for example, local_ref is "bike-2".
InventoryItemRecord transferCard(std::int64_t id, const std::string& status, std::optional<std::int64_t> number,
                                 const std::string& serverId = "", std::int64_t revision = 3) {
    InventoryItemRecord card;
    card.id = id;
    card.name = "Велосипед " + std::to_string(id);
    card.status = status;
    card.inventory_number = number;
    card.local_ref = serverId.empty() ? "bike-" + std::to_string(id) : serverId;
    card.revision = revision;
    return card;
}

TEST(BikeIdentityTransferRules, WhichCardsMayTakeTheNumber) {
    struct Row {
        const char* what;
        InventoryItemRecord card;
        bool target;
    };
    // local_state has no parameter in transferCard, so it is set afterwards; the card otherwise
    // equals the accepted "free" row, which leaves the pending state as the sole reason for
    // refusal.
    InventoryItemRecord pending = transferCard(1, "free", 5);
    pending.local_state = "pending";
    // An empty serverId would be replaced by "bike-1", so the missing id is written over the
    // finished card. Two spaces are not an empty string, so this row also requires that a blank id
    // counts as none.
    InventoryItemRecord noServerId = transferCard(1, "free", 5);
    noServerId.local_ref = "  ";
    // The target receives a number, so having none of its own is no obstacle. The status is
    // matched without regard to case or outer spaces, but an empty one does not pass as free.
    const Row rows[] = {
        {"free", transferCard(1, "free", 5), true},
        {"available, any case", transferCard(1, " Available ", 5), true},
        {"without a number", transferCard(1, "free", std::nullopt), true},
        {"rented", transferCard(1, "rented", 5), false},
        {"in repair", transferCard(1, "repair", 5), false},
        {"pending creation", pending, false},
        {"no server id", noServerId, false},
        {"no server revision", transferCard(1, "free", 5, "", 0), false},
        {"an empty status is available but not free", transferCard(1, "", 5), false},
        {"a Russian free word", transferCard(1, "свободен", 5), false},
    };
    for (const Row& row : rows) EXPECT_EQ(isIdentityTransferTarget(row.card), row.target) << row.what;
}

TEST(BikeIdentityTransferRules, WhichCardsMayGiveTheirNumber) {
    // The target has both an id (1) and a server id ("bike-new") because the last two rows each
    // clash with just one of them. Either match alone must rule a card out, or a bike could be
    // offered as the source of its own number.
    const InventoryItemRecord target = transferCard(1, "free", 900, "bike-new");
    struct Row {
        const char* what;
        InventoryItemRecord card;
        bool source;
    };
    InventoryItemRecord local = transferCard(2, "sold", 42);
    local.local_state = "pending";
    const Row rows[] = {
        {"sold", transferCard(2, "sold", 42), true},
        {"written off", transferCard(2, "written_off", 42), true},
        {"a Russian sold word", transferCard(2, "продан", 42), true},
        {"a Russian written-off word", transferCard(2, "списан", 42), true},
        {"free", transferCard(2, "free", 42), false},
        {"rented", transferCard(2, "rented", 42), false},
        {"no number", transferCard(2, "sold", std::nullopt), false},
        {"number 0", transferCard(2, "sold", 0), false},
        {"local state", local, false},
        {"no revision", transferCard(2, "sold", 42, "", 0), false},
        {"the target itself by id", transferCard(1, "sold", 42, "bike-other"), false},
        {"the target itself by server id", transferCard(7, "sold", 42, "bike-new"), false},
    };
    for (const Row& row : rows) EXPECT_EQ(isIdentityTransferSource(row.card, target), row.source) << row.what;

    // The free card with number 1 drops out and the rest must come back ordered by number: 77, 12,
    // 42 in the input becomes 12, 42, 77.
    const std::vector<InventoryItemRecord> bikes{transferCard(3, "sold", 77), transferCard(4, "free", 1),
                                                 transferCard(5, "written_off", 12), transferCard(6, "sold", 42)};
    std::vector<std::int64_t> numbers;
    // Dereferencing the number relies on the source rule, under which a card without a number is
    // never a candidate.
    for (const InventoryItemRecord& card : identityTransferCandidates(bikes, target))
        numbers.push_back(*card.inventory_number);
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{12, 42, 77}));
}

TEST(BikeIdentityTransferRules, TheOldCardIsFoundByTheDigitsOfItsSticker) {
    const InventoryItemRecord target = transferCard(1, "free", 900);
    const std::vector<InventoryItemRecord> candidates{transferCard(2, "sold", 42), transferCard(3, "written_off", 7),
                                                      transferCard(4, "sold", 8), transferCard(5, "sold", 8)};
    struct Row {
        const char* typed;
        std::optional<std::int64_t> found;  // the id
    };
    // The text is compared as a number after outer spaces are cut, so "042" equals 42 and "0007"
    // equals 7. A space between digits is not skipped: "4 2" must not find card 42. The last row
    // has 23 digits, more than a 64-bit integer holds, and must end in no match instead of an
    // exception or a wrapped value.
    const Row rows[] = {
        {"42", 2},
        {"042", 2},
        {" 42 ", 2},
        {"0007", 3},
        {"", std::nullopt},
        {"4 2", std::nullopt},
        {"43", std::nullopt},
        // Two cards with one number: no match.
        {"8", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const Row& row : rows) {
        // The match is reduced to an optional id, so a wrong card and an unexpected hit or miss
        // all fail in the same comparison.
        const std::optional<InventoryItemRecord> match = matchIdentitySourceCard(row.typed, target, candidates);
        EXPECT_EQ(match ? std::optional<std::int64_t>(match->id) : std::nullopt, row.found) << row.typed;
    }
    // A candidate that no longer passes the source test is not matched.
    std::vector<InventoryItemRecord> changed = candidates;
    // Element 0 is card 2, which "42" found in the table above; its status is the only change, so
    // the miss comes from the status and not from the digits.
    changed[0].status = "free";
    EXPECT_FALSE(matchIdentitySourceCard("42", target, changed));
}

TEST(BikeIdentityTransferRules, ReasonAndTypedConfirmation) {
    const std::string thousand(1000, 'a');
    struct Row {
        const char* what;
        bool blockers;
        std::string reason;
        std::string confirmation;
        bool enabled;
    };
    // Length is counted in characters after trimming, from 3 to 1000. "ок" takes four bytes in
    // UTF-8 and is still too short, so a byte count would wrongly let it through.
    const Row rows[] = {
        {"all given", false, "Наклейка с проданного", "ПЕРЕНЕСТИ", true},
        {"trimmed word", false, "Наклейка", "  ПЕРЕНЕСТИ ", true},
        {"lower-case word", false, "Наклейка", "перенести", false},
        {"two characters", false, "ок", "ПЕРЕНЕСТИ", false},
        {"three after trimming", false, "  абв  ", "ПЕРЕНЕСТИ", true},
        {"1000 characters", false, thousand, "ПЕРЕНЕСТИ", true},
        {"1001 characters", false, thousand + "a", "ПЕРЕНЕСТИ", false},
        {"blockers", true, "Наклейка", "ПЕРЕНЕСТИ", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(canSubmitIdentityTransfer(row.blockers, row.reason, row.confirmation), row.enabled) << row.what;
    // Three spaces give the error but an empty string gives none, so the check has to tell an
    // empty field from a blank one before trimming. No error for an empty reason does not mean
    // that the transfer may be sent; the table above has no row for that case.
    EXPECT_EQ(identityTransferReasonError("ок"), std::optional<std::string>("Кратко укажите причину"));
    EXPECT_EQ(identityTransferReasonError("   "), std::optional<std::string>("Кратко укажите причину"));
    EXPECT_EQ(identityTransferReasonError(""), std::nullopt);
    EXPECT_EQ(identityTransferReasonError("абв"), std::nullopt);
}

// Returns a new object on each call, so a test may change it freely. The valid answer is uneven on
// purpose: a padded name, a revision sent as the string "2", a target number of 0 and a warning
// whose message is empty.
Json transferPreviewAnswer() {
    return Json{
        {"status", "preview"},
        {"preview_token", std::string(64, 'a')},
        {"transfer", Json{{"inventory_number", 42}, {"qr_code", "KR-BIKE:old"}}},
        {"source_bike", Json{{"id", "bike-old"}, {"name", " Stels "}, {"revision", 4}, {"inventory_number", 42}}},
        {"target_bike", Json{{"id", "bike-new"}, {"name", "Forward"}, {"revision", "2"}, {"inventory_number", 0}}},
        {"blockers", Json::array()},
        {"warnings", Json::array({"Проверьте бирку", Json{{"message", ""}, {"code", "old_label"}}})}};
}

TEST(NumberTransferPreview, ReadsAWellFormedAnswer) {
    Json answer = transferPreviewAnswer();
    // 60 letters plus "BCDE" keep the required length of 64, so only the letter case differs from
    // the base answer.
    answer["preview_token"] = std::string(60, 'A') + "BCDE";
    const NumberTransferPreview preview = parseBikeIdentityTransferPreview(answer);
    // An upper-case token is taken lower-cased.
    EXPECT_EQ(preview.previewToken, std::string(60, 'a') + "bcde");
    EXPECT_EQ(preview.inventoryNumber, 42);
    EXPECT_EQ(preview.source.id, "bike-old");
    EXPECT_EQ(preview.source.name, "Stels");
    EXPECT_EQ(preview.source.revision, 4);
    EXPECT_EQ(preview.source.inventoryNumber, 42);
    EXPECT_EQ(preview.target.revision, 2);
    // A card number of 0 is read as no number, whereas 0 as the number being transferred makes the
    // whole answer invalid.
    EXPECT_EQ(preview.target.inventoryNumber, std::nullopt);
    // The second warning has an empty message, so its code is shown instead.
    EXPECT_EQ(preview.warnings, (std::vector<std::string>{"Проверьте бирку", "old_label"}));
    EXPECT_TRUE(preview.blockers.empty());
    EXPECT_FALSE(preview.scannerNotice);
}

TEST(NumberTransferPreview, RefusesMalformedAnswers) {
    // Two texts are expected: one for faults in the token, status or transfer block, the other for
    // faults in either bike card.
    const std::string broken = kBrokenTransferPreviewText;
    const std::string card = kBrokenTransferCardText;
    struct Row {
        const char* what;
        std::function<void(Json&)> change;
        std::string error;
    };
    // Each change spoils one thing in a valid answer, so the expected text belongs to that fault.
    // The token ending in "g" has the full 64 characters, which leaves the check for hexadecimal
    // digits as the only one that can refuse it.
    const std::vector<Row> rows{
        {"token of 63 digits", [](Json& a) { a["preview_token"] = std::string(63, 'a'); }, broken},
        {"token with a letter past f", [](Json& a) { a["preview_token"] = std::string(63, 'a') + "g"; }, broken},
        {"missing token", [](Json& a) { a.erase("preview_token"); }, broken},
        {"status done", [](Json& a) { a["status"] = "done"; }, broken},
        {"transfer not an object", [](Json& a) { a["transfer"] = "42"; }, broken},
        {"number 0", [](Json& a) { a["transfer"]["inventory_number"] = 0; }, broken},
        {"number unreadable", [](Json& a) { a["transfer"]["inventory_number"] = "сорок"; }, broken},
        {"no QR code", [](Json& a) { a["transfer"]["qr_code"] = "  "; }, broken},
        {"source missing", [](Json& a) { a.erase("source_bike"); }, card},
        {"source without id", [](Json& a) { a["source_bike"]["id"] = ""; }, card},
        {"target revision 0", [](Json& a) { a["target_bike"]["revision"] = 0; }, card},
        {"target not an object", [](Json& a) { a["target_bike"] = Json::array(); }, card},
    };
    for (const Row& row : rows) {
        Json answer = transferPreviewAnswer();
        row.change(answer);
        try {
            parseBikeIdentityTransferPreview(answer);
            // Reached only when the parser did not throw. ADD_FAILURE does not stop the test, so
            // the remaining rows still run.
            ADD_FAILURE() << row.what << ": accepted";
        } catch (const FormatError& error) {
            EXPECT_EQ(error.what(), row.error) << row.what;
        }
    }
    // The status is compared lower-cased.
    Json upper = transferPreviewAnswer();
    // The outer spaces must be ignored as well as the case.
    upper["status"] = " PREVIEW ";
    EXPECT_NO_THROW(parseBikeIdentityTransferPreview(upper));
}

TEST(NumberTransferPreview, MessagesNoticeAndLenientNumbers) {
    // Seven entries give four messages. Text is trimmed, the number 5 becomes "5", and an object
    // gives its message first and its code only when the message is empty. The empty string, the
    // empty object and null add nothing.
    const Json messages = Json::array({"", "  Блок  ", 5, Json{{"code", "x"}, {"message", ""}},
                                       Json{{"message", "Есть бронь"}, {"code", "booking"}}, Json::object(), nullptr});
    EXPECT_EQ(parsePreviewMessages(messages), (std::vector<std::string>{"Блок", "5", "x", "Есть бронь"}));
    // A single object in place of the array yields an empty list, not an error.
    EXPECT_TRUE(parsePreviewMessages(Json{{"message", "один"}}).empty());

    // An explicit false is enough for a note, even with no version and no text to show.
    const std::optional<ScannerCompatibilityNote> onlyFlag = parseScannerCompatibility(Json{{"compatible", false}});
    // ASSERT ends the test here if there is no note, before the lines below dereference it.
    ASSERT_TRUE(onlyFlag);
    EXPECT_FALSE(onlyFlag->minimumAndroidVersion);
    EXPECT_TRUE(onlyFlag->message.empty());
    // "yes" is not the boolean false and a blank version counts as missing, so nothing remains to
    // report.
    EXPECT_FALSE(parseScannerCompatibility(Json{{"compatible", "yes"}, {"minimum_android_version", " "}}));
    EXPECT_FALSE(parseScannerCompatibility(Json("2.1")));
    const std::optional<ScannerCompatibilityNote> full =
        parseScannerCompatibility(Json{{"minimum_android_version", " 2.14 "}, {"message", "Обновите"}});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->minimumAndroidVersion, std::optional<std::string>("2.14"));
    EXPECT_EQ(full->message, "Обновите");

    // A fractional JSON number is cut to its whole part (41.9 gives 41), but the string "1.5"
    // gives 0. Since 0 also stands for unreadable input and -3 passes unchanged, a caller that
    // needs a positive number has to check the range itself.
    const std::pair<Json, std::int64_t> numbers[] = {
        {Json(42), 42},   {Json(41.9), 41},   {Json(" 17 "), 17}, {Json("+8"), 8}, {Json("1.5"), 0},
        {Json("abc"), 0}, {Json(nullptr), 0}, {Json(true), 0},    {Json(-3), -3},  {Json(Json::array()), 0}};
    for (const auto& [value, expected] : numbers) EXPECT_EQ(lenientInteger(value), expected) << value.dump();
}

}  // namespace
}  // namespace nurv
