/*
 * Checks the functions that turn typed words and form input into stored values: category kinds,
 * status words, the server payload of a new bike and local references. Text goes in raw, with
 * stray spaces, mixed case, Russian and English, and the case tables pin what has to come out. The
 * payload tests share a small category registry with one enabled and one disabled entry, because a
 * category id is accepted only against such a registry.
 */
#include "inventory/fleet/bike_records.h"

#include "cache/records/inventory_availability.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "cache/records/projections/inventory_item_projection.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

constexpr const char* kBikesId = "ic_0123456789abcdef0123456789abcdef";
constexpr const char* kOffId = "ic_ffffffffffffffffffffffffffffffff";

struct KindCase {
    const char* text;
    const char* kind;
};

// A seat word makes "Детское" adult, yet a further youth word such as "Junior" makes the same text
// child again, so neither word group simply beats the other. Text that matches no group, the empty
// string included, ends as adult.
TEST(InventoryCategoryKind, ChildSeatsAreAdultAndYouthWordsAreChildren) {
    const KindCase cases[] = {
        {"Детское кресло", "adult"},
        {"Велосипед детский", "child"},
        {"SUP 10", "sup"},
        {"BMX 20", "child"},
        {"  Сапборд  ", "sup"},
        {"paddle board", "sup"},
        {"Детское кресло Junior", "child"},
        {"Подростковый", "child"},
        {"Городской", "adult"},
        {"", "adult"},
    };
    for (const KindCase& c : cases) EXPECT_EQ(inventoryCategoryKindFromText(c.text), c.kind) << c.text;
    // The new item's reference joins category, category and name: a child
    // seat named "Кресло 2" stays adult.
    NewBikeInput seat;
    seat.category = "Детское кресло";
    seat.name = "Кресло 2";
    EXPECT_EQ(newBikeCategoryReference(seat), "adult");
    seat.name = "Кресло kid";
    // The category has not changed; "kid" in the name alone moves the joined text from adult to
    // child.
    EXPECT_EQ(newBikeCategoryReference(seat), "child");
    EXPECT_EQ(bikePriceGroupLabel("SUP 10"), "Сапборды");
    EXPECT_EQ(bikePriceGroupLabel("BMX"), "Прокат детский");
    EXPECT_EQ(bikePriceGroupLabel("adult"), "Прокат взрослый");
}

// What three separate checks should say of one status word. All three may be false, as for "sold"
// and "in_repair", so a bike that is not free must not be taken for an occupied one.
struct StatusCase {
    const char* status;
    bool available;
    bool writtenOff;
    bool occupied;
};

TEST(InventoryStatusVocabulary, ClassifiesEnglishAndRussianWords) {
    const StatusCase cases[] = {
        {" Free ", true, false, false},
        {"AVAILABLE", true, false, false},
        {"", true, false, false},
        {"Списан", false, true, false},
        {"списан с баланса", false, true, false},
        {"sale", false, false, false},
        {"sold_out", false, false, true},
        {"Продан", false, false, false},
        {"in_repair", false, false, false},
        {"В ремонте", false, false, false},
        {"repair_wait", false, false, true},
        {"reserved", false, false, true},
        {"rented", false, false, true},
        {"sold", false, false, false},
        // Only the words for free count as free: a typed Russian word is an
        // occupied unit, which cannot be deleted.
        {"Свободен", false, false, true},
        {" свободна ", false, false, true},
    };
    for (const StatusCase& c : cases) {
        InventoryItemRecord item;
        item.status = c.status;
        EXPECT_EQ(isInventoryItemAvailable(item), c.available) << c.status;
        // This check gets a word already trimmed and lowered by the caller. The other two get the
        // record with its raw status, so they have to cope with " Free " and "AVAILABLE"
        // themselves.
        EXPECT_EQ(isWrittenOffStatus(toLowerText(trimText(c.status))), c.writtenOff) << c.status;
        EXPECT_EQ(isBikeMarkedBusy(item), c.occupied) << c.status;
    }
}

// The mapping is not one to one: "Busy" and "occupied" both become "rented", an empty status
// becomes "available", and a word without a counterpart, such as "lost", passes through.
TEST(InventoryStatusVocabulary, MapsLocalWordsToTheServersAndBack) {
    const std::pair<const char*, const char*> toServer[] = {
        {"Busy", "rented"}, {"repair", "maintenance"}, {"", "available"},        {" FREE ", "available"},
        {"lost", "lost"},   {"occupied", "rented"},    {"reserved", "reserved"}, {"Maintenance", "maintenance"},
    };
    for (const auto& [local, server] : toServer) EXPECT_EQ(serverBikeStatus(local), server) << local;
    EXPECT_EQ(normaliseInventoryStatus("available"), "free");
    EXPECT_EQ(normaliseInventoryStatus("maintenance"), "repair");
    EXPECT_EQ(normaliseInventoryStatus("reserved"), "reserved");
}

class ServerBikePayloadTest : public ::testing::Test {
protected:
    InventoryCategoryCatalog registry() const {
        InventoryCategoryCatalog catalog;
        InventoryCategory bikes;
        bikes.id = kBikesId;
        bikes.name = "Горные";
        InventoryCategory off;
        off.id = kOffId;
        off.name = "Старые";
        off.enabled = false;
        catalog.categories = {bikes, off};
        catalog.revision = 4;
        return catalog;
    }
};

TEST_F(ServerBikePayloadTest, ANewItemIsAvailableAtRevisionOneWithEmptyPhotos) {
    NewBikeInput item;
    item.name = "  Stels 7 ";
    item.category = kBikesId;
    item.point = RentalPoint{3, "Набережная", std::string("p-3")};
    item.size = " M ";
    item.description = "   ";
    const Json payload = buildServerBikePayload(item, "e-1", "2026-06-01T10:00:00.000Z", registry());
    EXPECT_EQ(payload["id"], "e-1");
    EXPECT_EQ(payload["name"], "Stels 7");
    EXPECT_EQ(payload["category"], kBikesId);
    EXPECT_EQ(payload["point_id"], "p-3");
    EXPECT_EQ(payload["status"], "available");
    EXPECT_TRUE(payload["serial_number"].is_null());
    EXPECT_EQ(payload["size"], "M");
    EXPECT_TRUE(payload["description"].is_null());
    // A registry category gives its own name as the price group; the fixed labels are for kind
    // words such as "sup".
    EXPECT_EQ(payload["price_group"], "Горные");
    EXPECT_TRUE(payload["photo_id"].is_null());
    EXPECT_TRUE(payload["photo_url"].is_null());
    EXPECT_EQ(payload["photo_urls"], Json::array());
    EXPECT_EQ(payload["photos"], Json::array());
    EXPECT_EQ(payload["created_at"], payload["updated_at"]);
    EXPECT_EQ(payload["revision"], 1);
    // The keys have to be absent: a key set to null would still make contains() true and fail
    // here.
    for (const char* key : kPartnerOwnedBikeKeys) EXPECT_FALSE(payload.contains(key)) << key;
}

TEST_F(ServerBikePayloadTest, AnUnpublishedOrDisabledCategoryStopsTheSave) {
    NewBikeInput item;
    item.name = "Stels";
    for (const char* id : {kOffId, "ic_11111111111111111111111111111111"}) {
        item.category = id;
        // The error is caught by hand because its text matters too; ADD_FAILURE fires when the
        // call returns without throwing.
        try {
            buildServerBikePayload(item, "e-1", "t", registry());
            ADD_FAILURE() << id;
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), kPublishedCategoryNeededText);
        }
    }
    item.category = kBikesId;
    EXPECT_THROW(buildServerBikePayload(item, "e-1", "t", std::nullopt), StateError);
    // A kind word needs no registry and takes the kind's label.
    item.category = "sup";
    EXPECT_EQ(buildServerBikePayload(item, "e-1", "t", std::nullopt)["price_group"], "Сапборды");
}

TEST(LocalInventoryReference, CarriesTheMillisecondsAndEightHexDigits) {
    testing::FakeClock clock(Instant::fromMicrosSinceEpoch(1'750'000'000'123'456));
    const std::string ref = newLocalInventoryRef(clock);
    // 1750000000123456 microseconds are 1750000000123 whole milliseconds; the last 456 are cut.
    // rfind with position 0 can match only at the start, so this is a prefix test.
    ASSERT_EQ(ref.rfind("vantle_inventory_1750000000123_", 0), 0u) << ref;
    EXPECT_EQ(ref.size(), std::string("vantle_inventory_1750000000123_").size() + 8);
    // The test does not move the clock between the two calls, so time alone cannot be what keeps
    // references apart.
    EXPECT_NE(ref, newLocalInventoryRef(clock));
    InventoryItemRecord item;
    // A missing reference, a blank one and a null record all give no value, so callers need only
    // one check.
    EXPECT_EQ(bikeLocalRefOrNull(&item), std::nullopt);
    item.local_ref = "   ";
    EXPECT_EQ(bikeLocalRefOrNull(&item), std::nullopt);
    item.local_ref = " e-7 ";
    EXPECT_EQ(bikeLocalRefOrNull(&item), "e-7");
    EXPECT_EQ(bikeLocalRefOrNull(nullptr), std::nullopt);
}

}  // namespace
}  // namespace nurv
