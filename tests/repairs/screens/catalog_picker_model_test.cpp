/*
 * Checks the rules behind the service and part pickers and the texts of the repair editor through
 * plain function calls, without building a widget. The picker tests turn records into entries,
 * then pass the entries, a CatalogPickerState and a search function to the listing code. One state
 * object carries the query, filters and counts from step to step, so the order of the steps inside
 * a test matters. The last two tests pin the editor's Russian wording and how a picked set of
 * counts becomes single changes.
 */
#include "repairs/screens/pickers/catalog_picker_model.h"
#include "repairs/screens/editor/repair_editor_view.h"
#include "repairs/screens/editor/repair_lines_blocks.h"
#include "repairs/screens/pickers/catalog_picker_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// Ids run from 1 to n and even ids get the category, while odd ones have none. With n = 60 that
// makes 30 services in «Колёса» and 30 without a category, which the expected sizes below count
// on.
std::vector<ServiceRecord> pickerServices(int n) {
    std::vector<ServiceRecord> services;
    for (int i = 1; i <= n; ++i) {
        ServiceRecord s;
        s.id = i;
        // The padding keeps name order equal to id order up to 99; without it «Услуга 10» would
        // sort before «Услуга 2».
        s.name = "Услуга " + std::string(i < 10 ? "0" : "") + std::to_string(i);
        s.price = Money::fromKopecks(10000).times(i);
        s.category = i % 2 == 0 ? "Колёса" : "";
        s.labor_minutes = 30;
        services.push_back(s);
    }
    return services;
}

// Keeps the listed order, so one comparison checks both which entries are shown and in what order.
std::vector<std::int64_t> pickerIds(const std::vector<const CatalogPickerEntry*>& visible) {
    std::vector<std::int64_t> ids;
    for (const CatalogPickerEntry* e : visible) ids.push_back(e->id);
    return ids;
}

TEST(CatalogPicker, VisibleEntriesLimitsAndShowAll) {
    const std::vector<ServiceRecord> services = pickerServices(60);
    // The listing returns pointers to entries, so the entries sit in a named local that outlives
    // `visible`.
    const std::vector<CatalogPickerEntry> entries = servicePickerEntries(services);
    const CatalogPickerSearch search = serviceCatalogSearch(services);
    CatalogPickerState state;
    state.counts = {{7, 1}};
    std::vector<const CatalogPickerEntry*> visible =
        visibleCatalogEntries(CatalogPickerKind::service, entries, state, search);
    // With no query the 60 services are cut to 30, and service 7 comes on top of that limit. It
    // leads although six names sort before it.
    ASSERT_EQ(visible.size(), 31u) << "the chosen one, then 30";
    EXPECT_EQ(visible.front()->id, 7);
    state.query = "Услуга";
    visible = visibleCatalogEntries(CatalogPickerKind::service, entries, state, search);
    // All 60 names match, so the larger limit for a typed query shows: 50 found plus the chosen
    // one.
    EXPECT_EQ(visible.size(), 51u) << "the chosen one, then 50";
    EXPECT_FALSE(catalogPickerOffersShowAll(visible, state));
    state.query = "несуществующее слово";
    visible = visibleCatalogEntries(CatalogPickerKind::service, entries, state, search);
    // A chosen entry stays listed when the query finds nothing, so an empty search leaves one row
    // here and not zero. The offer to show all must therefore not wait for an empty list.
    EXPECT_EQ(pickerIds(visible), std::vector<std::int64_t>{7});
    EXPECT_TRUE(catalogPickerOffersShowAll(visible, state));
    // The query that finds nothing is still set, yet showAll lists the category: 30 even ids plus
    // service 7, which stays although it has no category.
    state.showAll = true;
    state.category = "Колёса";
    visible = visibleCatalogEntries(CatalogPickerKind::service, entries, state, search);
    EXPECT_EQ(visible.size(), 31u) << "the whole catalogue of the category, by name";
    EXPECT_FALSE(catalogPickerOffersShowAll(visible, state));
    // onlyChosen wins over showAll and the category, which are both still set.
    state.onlyChosen = true;
    EXPECT_EQ(pickerIds(visibleCatalogEntries(CatalogPickerKind::service, entries, state, search)),
              std::vector<std::int64_t>{7});
    EXPECT_EQ(catalogPickerShownLine(CatalogPickerKind::service, 1, state), "Показано: 1 / выбрано: 1");
    // The onlyChosen list was not stored in `visible`, so this groups the 31 entries from before:
    // service 7 alone without a category, and the 30 of «Колёса».
    const std::vector<CatalogPickerGroup> groups = groupCatalogEntries(visible);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].key, "Без категории");
    EXPECT_EQ(groups[1].key, "Колёса");
}

TEST(CatalogPicker, CountsLimitsLearningAndTheAnswer) {
    std::vector<CatalogPickerEntry> entries = servicePickerEntries(pickerServices(2));
    CatalogPickerState state;
    // The choice goes up to 10 and stretches to a larger current count: 5 gives 10, 12 gives 12.
    EXPECT_EQ(catalogPickerChoiceLimit(CatalogPickerKind::service, entries[0], 5), 10);
    EXPECT_EQ(catalogPickerChoiceLimit(CatalogPickerKind::service, entries[0], 12), 12);
    state.query = "замена покрышки";
    // Taking an entry from no count to 1 under a query that its own texts do not match returns
    // that query paired with the entry's label.
    const std::optional<CatalogPickerLearning> learned =
        setCatalogPickerCount(CatalogPickerKind::service, state, entries[0], 1);
    ASSERT_TRUE(learned.has_value()) << "its own texts do not match the query";
    EXPECT_EQ(learned->label, "Услуга 01");
    EXPECT_EQ(learned->query, "замена покрышки");
    EXPECT_FALSE(setCatalogPickerCount(CatalogPickerKind::service, state, entries[0], 3).has_value())
        << "raising the count teaches nothing more";
    // This query is part of the entry's own name, so choosing it gives nothing to learn.
    state.query = "Услуга";
    EXPECT_FALSE(setCatalogPickerCount(CatalogPickerKind::service, state, entries[1], 1).has_value());
    // 150 is stored as 99. This ceiling is apart from the choice limit of 10 above, which does not
    // cut a stored count.
    EXPECT_EQ(setCatalogPickerCount(CatalogPickerKind::service, state, entries[1], 150), std::nullopt);
    EXPECT_EQ(state.counts.at(2), 99);
    // An id without an entry passes through to the answer, so confirming the picker does not drop
    // it.
    state.counts[55] = 2;  // a service gone from the catalogue
    EXPECT_EQ(catalogPickerResult(CatalogPickerKind::service, state).count(55), 1u);

    PartStockRecord part;
    part.id = 5;
    part.name = "Камера 26";
    part.quantity = 1;
    std::vector<CatalogPickerEntry> parts = partPickerEntries({part});
    CatalogPickerState partState;
    // One piece is in stock but the repair began with 3, so the limit is 3: asking for 9 below
    // stores 3, not 1.
    partState.initial = {{5, 3}};
    partState.counts = {{5, 3}};
    EXPECT_EQ(catalogPickerChoiceLimit(CatalogPickerKind::part, parts[0], 3), 3);
    setCatalogPickerCount(CatalogPickerKind::part, partState, parts[0], 9);
    EXPECT_EQ(partState.counts.at(5), 3) << "up to the count the repair had";
    // A count of zero leaves the part out of the answer instead of returning it as 0.
    setCatalogPickerCount(CatalogPickerKind::part, partState, parts[0], 0);
    EXPECT_TRUE(catalogPickerResult(CatalogPickerKind::part, partState).empty());
    // `parts` was built from a copy of the record, so the new stock needs a new entry list. That
    // temporary list lives to the end of the expression, long enough for empty().
    part.quantity = 0;
    CatalogPickerState none;
    EXPECT_TRUE(visibleCatalogEntries(CatalogPickerKind::part, partPickerEntries({part}), none, {}).empty())
        << "a part with no stock and no count is never listed";
}

TEST(CatalogPicker, PartsTakeTheStockCategoryAndTheGoodsSearch) {
    PartStockRecord tube;
    tube.id = 1;
    tube.name = "Камера 26";
    tube.sku = "KM-26";
    tube.quantity = 2;
    PartStockRecord brake = tube;
    brake.id = 2;
    brake.name = "Ручка тормоза";
    brake.sku = "KM-260";
    // Copied from the tube, so the chain also has 2 in stock; its article, category and reference
    // are then set apart.
    PartStockRecord chain = tube;
    chain.id = 3;
    chain.name = "Цепь";
    chain.sku = "";
    chain.category = " Цепи ";
    chain.local_ref = "c1c1c1c1-0000-4000-8000-000000000001";
    const std::vector<CatalogPickerEntry> entries = partPickerEntries({tube, brake, chain});
    EXPECT_EQ(entries[0].categoryLabel, "Колёса");  // guessed from the name, not "Без категории"
    EXPECT_EQ(entries[1].categoryLabel, "Грипсы");
    // The stored category has a space on both sides, and the label is trimmed.
    EXPECT_EQ(entries[2].categoryLabel, "Цепи");
    // Without a local_ref the learning key is the lower-cased name behind a prefix; the chain's
    // local_ref is used as it stands.
    EXPECT_EQ(entries[0].learningKey, "part-name:камера 26");
    EXPECT_EQ(entries[2].learningKey, "c1c1c1c1-0000-4000-8000-000000000001");
    const CatalogPickerSearch search = partCatalogSearch({tube, brake, chain});
    // The answers are positions in the searched list, not part ids: 0 is the tube, whose id is 1.
    // KM-260 starts with the same characters but is left out, and case, space and hyphen make no
    // difference.
    EXPECT_EQ(search("km 26"), std::vector<std::size_t>{0}) << "an exact article finds its part alone";
    EXPECT_EQ(search("km26"), std::vector<std::size_t>{0});
    EXPECT_EQ(search("").size(), 3u);
}

TEST(RepairEditorBlocks, LineTitlesSummariesAndDurations) {
    ServiceRecord service;
    service.id = 3;
    service.name = "Настройка";
    service.price = Money::fromKopecks(100000);
    service.labor_minutes = 45;
    // A single service shows no count, while a part shows it even for 1. A part without a name is
    // called by its id.
    EXPECT_EQ(repairServiceLineTitle(service, 1), "Настройка");
    EXPECT_EQ(repairServiceLineTitle(service, 2), "2 x Настройка");
    PartStockRecord part;
    part.id = 8;
    EXPECT_EQ(repairPartLineTitle(part, 1), "1 x Запчасть #8");
    EXPECT_EQ(formatLabourDuration(90), "1 ч 30 мин");
    EXPECT_EQ(formatLabourDuration(120), "2 ч");
    EXPECT_EQ(formatLabourDuration(0), "0 мин");
    // Id 77 is not among the services given. Alone it reads as nothing chosen, but next to a known
    // service it counts towards the total: 2 + 1 = 3. rfind with position 0 tests the beginning of
    // the text, so the rest stays unpinned.
    EXPECT_EQ(repairServicesSummary({service}, {{77, 2}}), "Услуги не выбраны");
    EXPECT_EQ(repairServicesSummary({service}, {{3, 2}, {77, 1}}).rfind("3 шт. · ", 0), 0u);
    EXPECT_EQ(repairPartsSummary({part}, {}), "Запчасти не выбраны");

    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    // The old counts come first, then the picked ones. Id 1 is missing from the picked counts and
    // is set to 0, id 2 stays at 2 and causes no call, and id 3 goes from none to 1.
    applyPickedRepairCounts({1, 2, 3}, {{1, 1}, {2, 2}}, {{2, 2}, {3, 1}},
                            [&calls](std::int64_t id, std::int64_t n) { calls.emplace_back(id, n); });
    EXPECT_EQ(calls, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 0}, {3, 1}}));
}

TEST(RepairEditorViewTexts, TitlesNoticesAndTheComposition) {
    RepairRecord closed;
    closed.status = "issued";
    closed.closed_at = "2026-01-02";
    EXPECT_EQ(repairEditorPageTitle(std::nullopt, false), "Новый ремонт");
    EXPECT_EQ(repairEditorPageTitle(closed, true), "Корректировка ремонта");
    EXPECT_EQ(repairEditorPageTitle(closed, false), "Редактирование ремонта");
    EXPECT_EQ(repairEditorNotice(closed, false),
              std::optional<std::string>(
                  "Закрытая заявка открыта только для просмотра. Перед изменением верните её в работу."));
    // The second flag being false asks for the client and the fourth for the point. With the first
    // flag false there is no warning, even though the others are false too.
    EXPECT_EQ(repairEditorWarning(true, false, true, true),
              std::optional<std::string>("Выберите клиента перед созданием ремонта."));
    EXPECT_EQ(repairEditorWarning(true, true, true, false), std::optional<std::string>("Выберите точку для ремонта."));
    EXPECT_EQ(repairEditorWarning(false, false, false, false), std::nullopt);
    // An unknown composition and a known empty one read differently: nullopt is still being
    // checked or unconfirmed, while an empty list says that there was no payment.
    EXPECT_EQ(repairCompositionFieldText(std::nullopt, true), "Проверяем…");
    EXPECT_EQ(repairCompositionFieldText(std::nullopt, false), "Не подтверждён");
    EXPECT_EQ(repairCompositionFieldText(std::vector<PaymentMethodAmount>{}, false), "Оплата отсутствует");
    ClientRecord client;
    client.phone_normalized = "79991234567";
    EXPECT_EQ(repairClientOptionLabel(client), "Без имени · 79991234567");
}

}  // namespace
}  // namespace nurv::testing
