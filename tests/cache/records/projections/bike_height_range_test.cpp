/*
 * Checks the height range text chosen for a bike from its category, name and size, where "-" means
 * that nothing matched. The category and name decide whether a number is read against the
 * children's ranges or the adult ones. The item form is checked to follow the same rules from an
 * inventory record.
 */
#include "cache/records/projections/bike_height_range.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv {
namespace {

// One table row. The range is the whole expected text, unit included, because the result is
// compared literally.
struct HeightCase {
    const char* category;
    const char* name;
    const char* size;
    const char* range;
};

TEST(BikeHeightRangeTest, LettersThenNumbersThenNothing) {
    const HeightCase cases[] = {
        // Letter sizes as whole tokens, the longer ones first.
        {"adult", "Stels Navigator", "M", "170-185 см"},
        {"adult", "Merida", "XL", "190-205 см"},
        {"adult", "Merida", "xxl", "205+ см"},
        {"adult", "Forward", "ХS", "145-165 см"},  // a Cyrillic "Х"
        {"adult", "Cube", "S/M", "160-175 см"},
        {"adult", "Cube", "XXS", "135-150 см"},
        {"adult", "Trek L", "", "180-195 см"},
        {"adult", "Mountain", "", "-"},  // no token in "MOUNTAIN"
        // Frame or wheel numbers of an adult bike: 12 ... 24, the last wins.
        {"adult", "Stels 29 рама 17", "", "170-185 см"},
        {"adult", "Stels", "14", "145-165 см"},
        {"adult", "Stels", "15", "160-175 см"},
        {"adult", "Stels", "20,5", "180-195 см"},
        {"adult", "Stels", "22", "190-205 см"},
        {"adult", "Stels", "24", "205+ см"},
        {"adult", "Stels", "26", "-"},
        {"adult", "Stels", "11", "-"},
        {"adult", "Stels", "123", "-"},
        // Children's bikes by wheel size, up to 26.
        {"child Детские", "Stels Pilot", "12", "70-95 см"},
        {"", "Kids bike", "16", "85-110 см"},
        {"junior", "Pilot", "20", "100-135 см"},
        {"", "Подростковый", "24", "130-155 см"},
        {"bmx", "Jet", "26", "145-165 см"},
    };
    for (const HeightCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.size);
        EXPECT_EQ(bikeHeightRange(c.category, c.name, c.size), c.range);
    }
}

TEST(BikeHeightRangeTest, AnItemIsReadThroughItsCategoryNameAndSize) {
    InventoryItemRecord item;
    // This id says nothing about the kind of bike, so the choice has to rest on category_name.
    item.category = "ic_0123456789abcdef0123456789abcdef";
    item.category_name = "Детские";
    item.name = "Pilot";
    item.size = "20";
    EXPECT_EQ(bikeHeightRangeOfItem(item), "100-135 см");
    // Only the category name changes, and the same size 20 moves from the children's 100-135 to
    // the adult 180-195.
    item.category_name = "Взрослые";
    EXPECT_EQ(bikeHeightRangeOfItem(item), "180-195 см");
}

}  // namespace
}  // namespace nurv
