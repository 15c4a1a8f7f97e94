/*
 * Checks how names, articles and categories are reduced to comparable text, and how a part gets
 * the category it is shown under. A stated category takes precedence, and words in the name or
 * article are used when it is blank. The shop item checks at the end build on that displayed
 * category, so they accept the same variations in case and spacing.
 */
#include "cache/goods/part_categories.h"
#include "cache/goods/shop_item_kinds.h"
#include "core/search/catalog_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace nurv {
namespace {

// The category comes before the article, so a test that needs only an article passes an empty
// category in between.
PartStockRecord item(const std::string& name, const std::string& category = "", const std::string& sku = "") {
    PartStockRecord p;
    p.name = name;
    p.category = category;
    p.sku = sku;
    return p;
}

TEST(PartCategories, CatalogTextAndArticleKeys) {
    // Lower-cases, reads ё as е, turns the hyphen and № into breaks between words, and collapses
    // and trims spaces. Article keys below drop the breaks entirely.
    EXPECT_EQ(normalizeCatalogText("  Ёлка-Палка  №5 "), "елка палка 5");
    EXPECT_EQ(compactArticleKey("AB-12"), "ab12");
    EXPECT_EQ(compactArticleKey(" ab 12 "), "ab12");
    EXPECT_EQ(compactArticleKey("Ёж-1"), "ёж1");  // ё is kept
    PartStockRecord chain = item("Цепь KMC X8");
    EXPECT_EQ(partKey(chain), "part-name:цепь kmc x8");
    // Once a part has a local_ref, that becomes its key, trimmed, and the name no longer matters.
    chain.local_ref = " c1c1c1c1-0000-4000-8000-000000000001 ";
    EXPECT_EQ(partKey(chain), "c1c1c1c1-0000-4000-8000-000000000001");
}

TEST(PartCategories, DisplayCategories) {
    // The name "x" in the first rows shows that the category alone can lead to "Колёса". A stated
    // category beats the name, as with "Тормоза" and "Колесо". For a blank category only wheel
    // parts are recognised here: "Обод 26" is one, "Цепь" is not.
    const std::vector<std::pair<std::pair<std::string, std::string>, std::string>> cases = {
        {{"Покрышки и камеры для велосипедов", "x"}, "Колёса"},
        {{" Колеса ", "x"}, "Колёса"},
        {{"КОЛЁСА ДЛЯ ВЕЛОСИПЕДА", "x"}, "Колёса"},
        {{"Тормоза", "Колесо"}, "Тормоза"},
        {{" Тормоза ", ""}, "Тормоза"},
        {{"", "Монтажная лопатка для шин"}, "Без категории"},
        {{"", "Обод 26"}, "Колёса"},
        {{"", "Цепь"}, "Без категории"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(partCategoryDisplay(input.first, input.second), expected) << input.first << "/" << input.second;
    // Unlike partCategoryDisplay, this guesses beyond wheels when the category is blank. The same
    // name with a stated category, two lines down, gives "Тормоза".
    EXPECT_EQ(partDisplayCategory(item("Ручка тормоза")), "Грипсы");
    EXPECT_EQ(partDisplayCategory(item("Деталь", "", "шатун-170")), "Шатуны");  // the article is read too
    EXPECT_EQ(partDisplayCategory(item("Ручка тормоза", "  Тормоза ")), "Тормоза");
}

TEST(PartCategories, WheelPartsAndGuessedCategories) {
    // A wheel word must not count inside another word: "Машинка" contains "шин" and "Велоспицы"
    // contains "спицы". Naming a wheel is not enough either, since a bearing or a quick release
    // for one is a different part.
    const std::vector<std::pair<std::string, bool>> wheels = {
        {"Камера 26x2.125", true},
        {"Tube 700c", true},
        {"Машинка", false},
        {"Эксцентрик заднего колеса", false},
        {"Колесо переднее 26", true},
        {"Подшипник для колес", false},
        {"Монтажная лопатка для шин", false},
        {"Велоспицы", false},
        {"Спицы 262 мм", true},
    };
    for (const auto& [name, expected] : wheels) EXPECT_EQ(isWheelPart(name), expected) << name;
    // Several names fit two groups, so precedence matters: "Ручка тормоза" mentions a brake but
    // goes to grips, and "Эксцентрик заднего колеса" goes to hubs and axles. A name with no known
    // word, such as "Смазка", gets the fallback.
    const std::vector<std::pair<std::string, std::string>> guesses = {
        {"Эксцентрик заднего колеса", "Втулки, оси, эксцентрики"},
        {"Ручка тормоза", "Грипсы"},
        {"Вынос руля", "Рули, выносы и рулевые колонки"},
        {"Фонарь задний", "Аксессуары"},
        {"Покрышка 26", "Колёса"},
        {"Тормозные колодки", "Тормоза"},
        {"Седло", "Сёдла и подседельные штыри"},
        {"Петух", "Рамы и петухи"},
        {"Смазка", "Без категории"},
    };
    for (const auto& [name, expected] : guesses) EXPECT_EQ(guessPartCategoryFromName(name), expected) << name;
    // Here a compound does count, as "Велоперчатки" shows, and case makes no difference.
    const std::vector<std::pair<std::string, bool>> accessories = {
        {"Велоперчатки", true}, {"Фонарь задний", true}, {"Flashlight", true}, {"Очки", true},
        {"Цепь KMC", false},    {"ЗЕРКАЛО", true},       {"Крылья", true},     {"Покрышка", false},
    };
    for (const auto& [name, expected] : accessories) EXPECT_EQ(isAccessoryPartName(name), expected) << name;
}

TEST(ShopItemKinds, NewBikesAndAccessoriesByTheirDisplayCategory) {
    EXPECT_TRUE(isAccessoryShopItem(item("Что-то", "Аксессуары")));
    EXPECT_TRUE(isAccessoryShopItem(item("Что-то", "АКСЕССУАРЫ")));
    EXPECT_TRUE(isAccessoryShopItem(item("Что-то", "Аксёссуары")));    // ё read as е
    EXPECT_TRUE(isAccessoryShopItem(item("Что-то", " Аксессуары ")));  // the display category trims
    EXPECT_TRUE(isAccessoryShopItem(item("Фляга 0.5")));               // no category: guessed from the name
    EXPECT_FALSE(isAccessoryShopItem(item("Цепь", "Запчасти")));
    EXPECT_TRUE(isNewBikeShopItem(item("Stels", "  новые ВЕЛОСИПЕДЫ ")));
    EXPECT_FALSE(isNewBikeShopItem(item("Stels", "БУ велосипеды")));
    // The name alone never makes a new bike here: without a stated category the item is not taken
    // for one.
    EXPECT_FALSE(isNewBikeShopItem(item("Велосипед")));
}

}  // namespace
}  // namespace nurv
