// The clients section's rules as tables: the list's sort keys and
// tie-break, the passport filter's rows, placeholders and hint, the card
// view's texts and placement, the history and the new client form.

#include "clients/screens/section/client_card_rules.h"
#include "clients/screens/section/client_history.h"
#include "clients/screens/section/client_section_views.h"
#include "clients/screens/section/clients_list_rules.h"
#include "core/base/text.h"
#include "ui/fields/client_picker_field.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nurv::testing {
namespace {

// Feeds plain records and texts to the section's rule functions and compares the results with
// tables of expected values; no window is opened. The small builders here and further down fill in
// just the fields a rule looks at, and the tests then change single fields to reach an edge case.
// The list's sort is checked twice: against orders written by hand, and against a direct
// comparison of two rows over a large generated list. The later groups cover the card view, the
// history built from rentals and debts, and the new client form.
ClientRecord listed(std::int64_t id, std::string last, std::string phone = {}) {
    ClientRecord client;
    client.id = id;
    client.last_name = std::move(last);
    client.phone = std::move(phone);
    // The text id follows from the number, so id 2 becomes "id-2", the form in which the passport
    // filter test names its client.
    client.local_client_id = "id-" + std::to_string(id);
    return client;
}

// The sort's plain comparison, written out once per pair, that the list's
// sort (keys made once per row) must agree with.
int compareClientsForSort(const ClientRecord& a, const ClientRecord& b, const std::string& key, bool ascending) {
    // False comes before true in ascending order, so clients without a card or outside the
    // blacklist lead.
    const auto flags = [](bool x, bool y) { return x == y ? 0 : (x ? 1 : -1); };
    const auto phone = [](const ClientRecord& client) {
        // A normalised phone that is not blank wins and is compared trimmed; otherwise the phone
        // is used exactly as typed.
        const std::string normalized = trimText(client.phone_normalized);
        return normalized.empty() ? client.phone : normalized;
    };
    // An unknown key matches none of the branches and leaves 0, so the ids alone decide the order.
    int result = 0;
    if (key == "name") result = compareTextIgnoringCase(clientDisplayName(a), clientDisplayName(b));
    if (key == "phone") result = compareTextIgnoringCase(phone(a), phone(b));
    if (key == "card") result = flags(a.has_card, b.has_card);
    if (key == "blacklist") result = flags(a.is_blacklisted, b.is_blacklisted);
    if (key == "created")
        result = compareDateTimeTexts(clientCreatedMoment(a.created_at), clientCreatedMoment(b.created_at));
    // The direction is applied before the tie-break. Rows with equal keys therefore keep ascending
    // ids in a descending sort too.
    if (!ascending) result = -result;
    if (result != 0) return result;
    // The ids are compared and not subtracted, because a 64-bit difference might not fit the int
    // result.
    return a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
}

std::vector<std::int64_t> idsOf(const std::vector<ClientRecord>& rows) {
    std::vector<std::int64_t> ids;
    for (const ClientRecord& row : rows) ids.push_back(row.id);
    return ids;
}

// The names of rows 1 and 2 differ only in case and count as equal. Descending by name therefore
// gives 3, 1, 2: the larger name first, then the equal pair still in ascending id order.
TEST(ClientsListRulesTest, SortKeysEndInTheLocalIdTieBreakWhateverTheDirection) {
    ClientRecord a = listed(3, "ёлкина", "+79000000003");
    a.has_card = true;
    a.created_at = "2026-03-01 10:00:00";
    ClientRecord b = listed(1, "Акимова", "+79000000001");
    b.is_blacklisted = true;
    b.created_at = "not a date";
    ClientRecord c = listed(2, "акимова", "");
    c.phone = "8 900 000 00 02";
    c.has_card = true;
    c.created_at = "2026-02-01T10:00:00Z";
    // The rows start in the order 3, 1, 2. This separates the two keyless cases: an empty key
    // leaves 3, 1, 2 untouched, while an unknown key falls through to the tie-break and gives 1,
    // 2, 3.
    const std::vector<ClientRecord> rows = {a, b, c};
    struct Case {
        std::string key;
        bool ascending;
        std::vector<std::int64_t> order;
    };
    for (const Case& k : std::vector<Case>{
             {"name", true, {1, 2, 3}},
             {"name", false, {3, 1, 2}},  // equal names keep ascending ids
             {"phone", true, {1, 3, 2}},  // "+7…" before "8 …"
             {"card", true, {1, 2, 3}},
             {"card", false, {2, 3, 1}},
             {"blacklist", true, {2, 3, 1}},
             {"created", true, {1, 2, 3}},  // no date counts as 1970
             {"created", false, {3, 2, 1}},
             {"unknown", false, {1, 2, 3}},
             {"", true, {3, 1, 2}},  // no key keeps the list order
         }) {
        // The sort works in place, so each case starts from its own copy and not from the order
        // the previous case left.
        std::vector<ClientRecord> sorted = rows;
        sortClientRows(sorted, k.key, k.ascending);
        EXPECT_EQ(idsOf(sorted), k.order) << k.key << " " << k.ascending;
    }
}

// The sort makes each row's key once; it orders as the one comparison of
// two rows does, over names differing in case, "ё", blanks and middle names,
// typed and normalised phones, flags and creation times of every form.
TEST(ClientsListRulesTest, SortOrdersAsThePlainComparisonOfEveryPair) {
    const std::vector<std::string> lasts = {"Ёлкина", "елкина", " Акимова", "акимова", "Белов", "", "Zeta", "zeta"};
    const std::vector<std::string> phones = {"+79000000001", "8 900 000 00 02", "", " +7 900 000 00 03",
                                             "+79000000001"};
    const std::vector<std::optional<std::string>> created = {
        "2026-03-01 10:00:00", "2026-02-01T10:00:00Z", "not a date", std::nullopt, " 2026-03-01T10:00:00 ", ""};
    std::vector<ClientRecord> rows;
    // The three lists have 8, 5 and 6 entries, so their combination repeats after 120 rows. With
    // 240 rows there are many equal keys, which makes the tie-break matter.
    for (std::int64_t i = 0; i < 240; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // 37 shares no factor with 240, so the ids are a shuffled 1 to 240 without duplicates: row
        // 0 gets 1, row 1 gets 38, row 7 gets 20. Unique ids leave no two rows equal, so the
        // expected order is unambiguous although std::sort is not stable.
        ClientRecord client = listed((i * 37) % 240 + 1, lasts[at % lasts.size()], phones[at % phones.size()]);
        client.first_name = i % 3 == 0 ? "Анна" : "анна";
        client.middle_name = i % 4 == 0 ? "Петровна" : "";
        // One row in five has a normalised phone with a leading blank, which matters only if it is
        // trimmed: row 5 gives " +79000000005". The other rows fall back to the typed phone.
        client.phone_normalized = i % 5 == 0 ? " +7900000000" + std::to_string(i % 7) : "";
        client.has_card = i % 2 == 0;
        client.is_blacklisted = i % 7 == 0;
        client.created_at = created[at % created.size()];
        rows.push_back(client);
    }
    // The empty key is left out on purpose: the plain comparison would order such rows by id,
    // while the list's sort keeps them as they came.
    for (const char* key : {"name", "phone", "card", "blacklist", "created", "unknown"}) {
        for (const bool ascending : {true, false}) {
            std::vector<ClientRecord> plain = rows;
            std::sort(plain.begin(), plain.end(), [&](const ClientRecord& a, const ClientRecord& b) {
                return compareClientsForSort(a, b, key, ascending) < 0;
            });
            std::vector<ClientRecord> sorted = rows;
            sortClientRows(sorted, key, ascending);
            EXPECT_EQ(idsOf(sorted), idsOf(plain)) << key << " " << ascending;
        }
    }
}

// A click on the current key flips its direction. A click on another key ignores the old direction
// and takes the new key's own start: ascending for the phone, descending for the card and the
// creation time.
TEST(ClientsListRulesTest, HeaderClicksToggleOrStartInTheKeysDirection) {
    EXPECT_EQ(clientsSortAfterClick({"name", true}, "name").ascending, false);
    EXPECT_EQ(clientsSortAfterClick({"name", false}, "phone").ascending, true);
    EXPECT_EQ(clientsSortAfterClick({"name", true}, "card").ascending, false);
    EXPECT_EQ(clientsSortAfterClick({"", true}, "created").ascending, false);
    EXPECT_EQ(clientsSortAfterClick({"created", false}, "created").ascending, true);
}

TEST(ClientsListRulesTest, CreationTimesReadWithABlankInsteadOfT) {
    // Blanks around the text are tolerated as well as the one between date and time.
    EXPECT_TRUE(clientCreatedMoment(std::string(" 2026-01-02 10:00:00 ")).has_value());
    EXPECT_FALSE(clientCreatedMoment(std::string("02.01.2026")).has_value());
    EXPECT_FALSE(clientCreatedMoment(std::nullopt).has_value());
    // A missing time sorts before a present one. The strict inequality also shows that a bare date
    // is read, since two missing times compare as 0 in the next check.
    EXPECT_LT(compareDateTimeTexts(std::nullopt, clientCreatedMoment(std::string("2026-01-02"))), 0);
    EXPECT_EQ(compareDateTimeTexts(std::nullopt, std::nullopt), 0);
}

TEST(ClientsListRulesTest, PassportFilterRowsPlaceholdersAndHint) {
    const std::vector<ClientRecord> clients = {listed(1, "А"), listed(2, "Б")};
    // No id set means the ids are not known yet. The result is then an empty list and not the full
    // one, so unfiltered clients are never shown as if they matched.
    EXPECT_TRUE(filterClientsMissingPassport(clients, std::nullopt).empty());
    EXPECT_EQ(idsOf(filterClientsMissingPassport(clients, std::set<std::string>{"id-2"})),
              std::vector<std::int64_t>{2});
    struct Case {
        bool filterOn;
        bool idsKnown;
        std::string search;
        std::string title;
        std::string hint;
    };
    // The waiting text comes first: with the filter on and the ids unknown, the search text makes
    // no difference. After that a search text leads to "not found", and a search of blanks counts
    // as no search.
    for (const Case& c : std::vector<Case>{
             {false, false, "сем", "Клиенты не найдены", "Измените поисковый запрос или сбросьте фильтр."},
             {false, false, " ", "Клиенты не загружены", "Загрузите данные или создайте клиента справа."},
             {true, false, "сем", "Получаю список с сервера", "Список появится через несколько секунд."},
             {true, true, "сем", "Клиенты не найдены", "Измените поисковый запрос или сбросьте фильтр."},
             {true, true, "", "Паспорт заполнен у всех клиентов со сканом",
              "Клиентов, у которых есть скан паспорта, а строка «Паспорт» пустая, нет."},
         }) {
        const ClientsPlaceholder shown = clientsListPlaceholder(c.filterOn, c.idsKnown, c.search);
        EXPECT_EQ(shown.title, c.title) << c.filterOn << c.idsKnown << c.search;
        EXPECT_EQ(shown.hint, c.hint);
    }
    const std::string hint = clientsPassportMissingHint(3);
    // Only the ending with the count is compared, so the explanation before it can be reworded
    // without touching this test.
    EXPECT_EQ(hint.substr(hint.size() - std::string(" Клиентов: 3.").size()), " Клиентов: 3.");
}

TEST(ClientsListRulesTest, RowTexts) {
    ClientRecord client = listed(1, "Смирнова", " 8 916 ");
    // The phone as typed is shown trimmed until a normalised one exists, which then replaces it.
    // With neither, the row shows a dash.
    EXPECT_EQ(clientRowPhone(client), "8 916");
    client.phone_normalized = "+79161234567";
    EXPECT_EQ(clientRowPhone(client), "+79161234567");
    EXPECT_EQ(clientRowPhone(listed(2, "x")), "-");
    client.address = "Ленина 1";
    client.local_state = "pending_create";
    client.is_blacklisted = true;
    // The parts keep the order address, sync state, blacklist. Empty parts leave no separator
    // behind, so a client with none of them has an empty subtitle.
    EXPECT_EQ(clientRowSubtitle(client), "Ленина 1 · ожидает синхронизации · чёрный список");
    EXPECT_EQ(clientRowSubtitle(listed(3, "x")), "");
}

TEST(ClientCardRulesTest, ShortPassportText) {
    struct Case {
        std::optional<std::string> passport;
        std::string shown;
    };
    // The text is longer than 40 characters, so 39 of them and the ellipsis are shown, 40 in all.
    // The expected value is cut through QString because a Cyrillic letter takes two bytes in
    // UTF-8, and a cut in std::string could split one.
    const std::string fortyOne = "Паспорт выдан в другой стране, номер 12345";
    // After the label, the ten digits are shown as four and six whether or not they were typed
    // with a blank, and what follows the number is dropped. A text without the label is only
    // trimmed, and exactly 40 characters still fit uncut.
    for (const Case& c : std::vector<Case>{
             {std::string("Серия и номер: 4510 123456 выдан ОВД"), "4510 123456"},
             {std::string("Серия и номер:4510123456"), "4510 123456"},
             {std::string("  заграничный  "), "заграничный"},
             {fortyOne, QString::fromStdString(fortyOne).left(39).toStdString() + "…"},
             {std::string(40, 'x'), std::string(40, 'x')},
             {std::nullopt, ""},
         }) {
        EXPECT_EQ(shortPassportText(c.passport), c.shown) << c.passport.value_or("none");
    }
}

TEST(ClientCardRulesTest, PhotoCountsAndSummary) {
    ClientRecord client = listed(1, "Смирнова");
    client.photo_url = "https://photos/1.jpg";
    ClientPhotoOutboxRow pending;
    pending.status = "Pending";
    ClientPhotoOutboxRow sent;
    sent.status = "Sent";
    // The photo address counts as one server photo and the two outbox rows as local ones, which
    // gives 3 in total. Only the row with the pending status is waiting to be sent.
    ClientPhotoCounts counts = clientPhotoCounts(client, {pending, sent});
    EXPECT_EQ(clientPhotoSummaryText(counts, false), "Фото: 3. Серверных: 1, локальных: 2, ожидают отправки: 1.");
    ClientPhotoOutboxRow mirror;
    // A local id of this form marks the row as standing for a server photo, although it has the
    // type of an outbox row.
    mirror.local_id = "srv:doc-1";
    EXPECT_TRUE(isServerClientPhoto(mirror));
    const ClientPhotoCounts none = clientPhotoCounts(listed(2, "x"), {});
    // With nothing counted, the flag chooses between the loading text and the "not found" text.
    EXPECT_EQ(clientPhotoSummaryText(none, true), "Фото загружается...");
    EXPECT_EQ(clientPhotoSummaryText(none, false), "Фото клиента пока не найдено.");
}

TEST(ClientCardRulesTest, PlacementByWidth) {
    struct Case {
        int width;
        bool side;
        int photoWidth;
        int photoHeight;
    };
    // The card goes side by side from 720 on; 719 still stacks, with photo width 0 and height 280.
    // The side widths fit 36 percent of the card held between 260 and 380: 800 gives 288, 1000
    // gives 360, 720 would give 259 and is raised to 260, 1200 would give 432 and is cut to 380.
    // The height is 300 at 800 and 360 at 1000.
    for (const Case& c : std::vector<Case>{{700, false, 0, 280},
                                           {800, true, 288, 300},
                                           {1000, true, 360, 360},
                                           {719, false, 0, 280},
                                           {720, true, 260, 300},
                                           {1200, true, 380, 360}}) {
        const ClientCardPlacement placement = clientCardPlacement(c.width);
        EXPECT_EQ(placement.sideBySide, c.side) << c.width;
        EXPECT_EQ(placement.photoWidth, c.photoWidth) << c.width;
        EXPECT_EQ(placement.photoHeight, c.photoHeight) << c.width;
    }
}

TEST(ClientCardRulesTest, BlacklistNoteAndPassportLock) {
    ClientRecord client = listed(1, "x");
    client.blacklist_updated_at = "2026-03-05T10:04:00";
    EXPECT_EQ(clientBlacklistBannerNote(client), "Обновлено: 05.03 10:04");
    // The update time is still set here, so this shows that a change waiting for sync takes
    // precedence over it.
    client.local_state = "pending_blacklist_change";
    EXPECT_EQ(clientBlacklistBannerNote(client), "Изменение ожидает синхронизации");
    EXPECT_EQ(clientBlacklistBannerNote(listed(2, "y")), "");
    client.passport = "4510 123456";
    // A filled passport is locked unless the second argument lifts the lock. Without a client
    // there is nothing to lock.
    EXPECT_TRUE(isPassportLocked(client, false));
    EXPECT_FALSE(isPassportLocked(client, true));
    EXPECT_FALSE(isPassportLocked(std::nullopt, false));
}

// The client id and the phone are set independently, so a test can tie a rental to a client by
// either one or by neither.
RentalRecord rentalAt(std::string start, std::optional<std::int64_t> clientId, std::string phone = {}) {
    RentalRecord rental;
    rental.client_id = clientId;
    rental.client_phone = std::move(phone);
    rental.inventory_name = "Stels";
    rental.start_time = std::move(start);
    rental.price = Money::fromRoubles(300);
    return rental;
}

TEST(ClientHistoryTest, TwelveEntriesNewestFirstWithInflectedCounts) {
    ClientRecord client = listed(5, "Смирнова", "+79161234567");
    ClientHistorySources sources;
    // Days below 10 get a leading zero, because the start has to be valid ISO text. These 11
    // rentals match by id, and the phone match below makes 12.
    for (int day = 1; day <= 11; ++day)
        sources.rentals.push_back(
            rentalAt("2026-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T10:00:00", 5));
    // Another client's id but this client's phone in another notation.
    sources.rentals.push_back(rentalAt("2026-02-01T10:00:00", 77, "8 916 123-45-67"));
    // Neither the id nor the phone: not in the history.
    sources.rentals.push_back(rentalAt("2026-02-02T10:00:00", 78, "+79990000000"));
    const std::vector<ClientHistoryEntry> entries =
        buildClientHistory(client, sources, *Instant::parseIso8601("2026-03-01T10:00:00"));
    ASSERT_EQ(entries.size(), 12u);
    // The February rental was added after the January ones and still leads, so the order comes
    // from the dates. It belongs to the history by its phone alone: "8 916 123-45-67" and
    // "+79161234567" are the same number.
    EXPECT_EQ(entries.front().dateText, "01.02 10:00");
    EXPECT_EQ(clientHistoryCountText(entries.size()), "12 записей");
    // The remainder is what goes beyond the first ten entries: 12 leaves 2.
    EXPECT_EQ(clientHistoryRemainderText(entries.size()), "Еще 2 записи в истории.");
    struct Case {
        std::size_t count;
        std::string text;
        std::string rest;
    };
    // The noun follows the Russian plural rules, where 1, 21 and 31 take the singular but 11 does
    // not. The count and the remainder are inflected separately: 15 and its 5 take the same form,
    // while 11 leaves 1 and the two forms differ. Up to 10 entries there is no remainder text.
    for (const Case& c : std::vector<Case>{{0, "нет записей", ""},
                                           {1, "1 запись", ""},
                                           {2, "2 записи", ""},
                                           {10, "10 записей", ""},
                                           {11, "11 записей", "Еще 1 запись в истории."},
                                           {15, "15 записей", "Еще 5 записей в истории."},
                                           {31, "31 запись", "Еще 21 запись в истории."}}) {
        EXPECT_EQ(clientHistoryCountText(c.count), c.text);
        EXPECT_EQ(clientHistoryRemainderText(c.count), c.rest);
    }
}

TEST(ClientHistoryTest, DebtsAtTheToleranceAndTheirLookups) {
    ClientRecord client = listed(5, "Смирнова");
    ClientHistorySources sources;
    RepairRecord repair;
    repair.client_id = 99;
    repair.local_repair_id = "repair-1";
    sources.repairs.push_back(repair);  // not the client's, but a debt names it
    InventoryItemRecord bike;
    bike.local_ref = "bike-1";
    sources.inventory.push_back(bike);
    ClientDebtRecord settled;
    settled.status = "open";
    settled.amount = Money::fromRoubles(100);
    // The status still says open, but 0.004 roubles outstanding counts as paid off. The other
    // debt, at 0.005, counts as owed.
    settled.outstanding_amount = Money::fromRoubles(0.004);
    settled.occurred_at = *Instant::parseIso8601("2026-01-01T10:00:00");
    ClientDebtRecord open = settled;
    // The capitals and the trailing blank must not keep the status from being recognised.
    open.status = "OPEN ";
    open.outstanding_amount = Money::fromRoubles(0.005);
    // The debt names three records and this rental is not among the sources. Its link has to stay
    // empty without losing the entry or the other two links.
    open.rental_id = "gone-rental";
    open.repair_id = "repair-1";
    open.inventory_id = "bike-1";
    open.source_type = "repair";
    open.occurred_at = *Instant::parseIso8601("2026-01-02T10:00:00");
    sources.debts = {settled, open};
    const std::vector<ClientHistoryEntry> entries = buildClientHistory(client, sources, Instant());
    // The two entries are the debts. The repair of client 99 makes no entry of its own and is
    // reached only through the debt that names it.
    ASSERT_EQ(entries.size(), 2u);
    const ClientHistoryEntry& first = entries[0];
    EXPECT_EQ(first.statusLabel, "Открыт");
    EXPECT_FALSE(first.done);
    // Searching backwards from position 0 finds the text only at the very start, so this is a
    // prefix check.
    EXPECT_EQ(first.subtitle.rfind("Осталось ", 0), 0u) << first.subtitle;
    EXPECT_NE(first.subtitle.find("Связан с ремонтом"), std::string::npos);
    EXPECT_FALSE(first.rental.has_value());
    ASSERT_TRUE(first.repair.has_value());
    EXPECT_EQ(first.repair->local_repair_id, std::optional<std::string>("repair-1"));
    ASSERT_TRUE(first.inventory.has_value());
    EXPECT_EQ(entries[1].statusLabel, "Погашен");
    EXPECT_TRUE(entries[1].done);
    EXPECT_EQ(entries[1].title, "Долг клиента");
    // The settled debt names no rental, repair or inventory item, and its entry does not open.
    EXPECT_FALSE(entries[1].opens);
}

TEST(ClientHistoryTest, UndatedRentalsSortLastAndAClientWithoutContactsMatchesByIdOnly) {
    ClientRecord client = listed(5, "");
    ClientHistorySources sources;
    RentalRecord undated = rentalAt("", 5);
    // Resetting makes the start time missing, which is different from the empty text the builder
    // stored.
    undated.start_time.reset();
    sources.rentals = {undated, rentalAt("2026-01-01T10:00:00", 5), rentalAt("2026-01-02T10:00:00", 6)};
    const std::vector<ClientHistoryEntry> entries = buildClientHistory(client, sources, Instant());
    // The client and the rental of client 6 both have an empty phone. Two empty phones must not
    // count as a match, or that rental would be a third entry.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.back().dateText, "-");
    EXPECT_FALSE(entries.back().inventory.has_value());
    // The kind is trimmed and compared without regard to case. An unknown kind is shown as its own
    // text, trimmed and in lower case.
    EXPECT_EQ(tariffKindLabel(" Weekly "), "неделя");
    EXPECT_EQ(tariffKindLabel(" Custom "), "custom");
    // Runs of blanks inside a part shrink to one, and parts that are blank disappear together with
    // their separator.
    EXPECT_EQ(joinNonEmptyParts({" a  b ", "", "  ", "c"}), "a b · c");
}

TEST(NewClientFormRulesTest, PhoneHintChecksAndData) {
    // A number starting with 8 is shown in the form it will be saved in. One already in that form
    // gets the general reminder.
    EXPECT_EQ(newClientPhoneHint("89161234567"), "Будет сохранен как +79161234567");
    EXPECT_EQ(newClientPhoneHint("+79161234567"), "Единый формат: +7XXXXXXXXXX");
    NewClientFormInputs inputs;
    inputs.knownClients = {listed(1, "Петрова", "+79161234567")};
    inputs.referralSource = " Яндекс ";
    struct Case {
        NewClientFormTexts texts;
        std::optional<std::string> notice;
    };
    // The first three rows break one rule each: a missing last name, too short a phone, and a
    // phone already known. The known phone is found although it is typed in another notation, so
    // the comparison runs on normalised numbers. No value means the form may be saved.
    for (const Case& c : std::vector<Case>{
             {{"", "Ольга", "", "+79001112233"}, std::string("Введите фамилию и имя")},
             {{"Смирнова", "Ольга", "", "8916"}, std::string("Введите телефон в формате +7XXXXXXXXXX")},
             {{"Смирнова", "Ольга", "", "8 916 123-45-67"},
              std::string("Клиент уже зарегистрирован: Петрова · +79161234567")},
             {{"Смирнова", "Ольга", "", "8 900 111-22-33"}, std::nullopt},
         }) {
        EXPECT_EQ(checkNewClientForm(c.texts, inputs), c.notice) << c.texts.phone;
    }
    inputs.passportScanRequired = true;
    // These are the same texts that passed in the last row of the table; the scan requirement
    // alone now refuses them.
    EXPECT_EQ(checkNewClientForm({"Смирнова", "Ольга", "", "8 900 111-22-33"}, inputs),
              std::optional<std::string>("Скан паспорта обязателен для создания клиента"));
    const NewClientFormData data =
        newClientFormDataOf({" Смирнова ", " Ольга ", "", "8 900 111-22-33", " spring ", true}, inputs);
    EXPECT_EQ(data.phone, "+79001112233");
    EXPECT_EQ(data.referralSource, "Яндекс");
    // The typed code is dropped and not reported while promotions are off. Once they are on, "
    // spring " is trimmed and put in capitals.
    EXPECT_EQ(data.registrationPromoCode, "");  // promotions off
    EXPECT_TRUE(data.clubCardRequested);
    inputs.promotionsEnabled = true;
    EXPECT_EQ(newClientFormDataOf({"a", "b", "", "8 900 111-22-33", " spring "}, inputs).registrationPromoCode,
              "SPRING");
    ClientRecord named = listed(1, "Петрова");
    named.first_name = "Анна";
    EXPECT_EQ(passportClearQuestionText(named),
              "У клиента «Петрова Анна» паспорт заполнен. Поле пустое — после сохранения паспорт будет стёрт на "
              "всех устройствах. Суперадминистраторы получат об этом уведомление.");
}

}  // namespace
}  // namespace nurv::testing
