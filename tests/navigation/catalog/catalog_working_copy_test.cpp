// The catalogue editor's working copy: title rules (length, blanks, letter
// case, siblings, the record itself), new records and their discard, merges,
// moves between menu groups, sibling order across groups, drag order, change
// detection and the tree rows.

#include "navigation/catalog/catalog_working_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

// The defaults give a top-level record with an empty property object. Flags such as enabled and
// system keep the defaults of CatalogEntry, so a test that needs another value sets it on the
// working copy.
CatalogEntry entryOf(const std::string& id, const std::string& title, std::optional<std::string> parent = std::nullopt,
                     Json properties = Json::object()) {
    CatalogEntry made;
    made.id = id;
    made.title = title;
    made.parentId = std::move(parent);
    made.properties = std::move(properties);
    return made;
}

// The order of the entries is kept and matters, because sibling order and merge targets are read
// from it.
CatalogDocument documentOf(std::vector<CatalogEntry> entries, std::int64_t revision = 4) {
    CatalogDocument document;
    document.kind = "menu";
    document.revision = revision;
    document.entries = std::move(entries);
    return document;
}

// Flat record order, not tree order; most checks of moves and swaps compare this list.
std::vector<std::string> ids(const CatalogWorkingCopy& copy) {
    std::vector<std::string> out;
    for (const CatalogEntry& entry : copy.records) out.push_back(entry.id);
    return out;
}

// Returns a reference into copy.records, so it must not be kept across a call that adds, removes
// or moves records. A missing id throws, which fails the test instead of reading an unrelated
// record.
const CatalogEntry& find(const CatalogWorkingCopy& copy, const std::string& id) {
    for (const CatalogEntry& entry : copy.records)
        if (entry.id == id) return entry;
    throw std::runtime_error("no record " + id);
}

// One message serves both ends of the range, empty and too long.
const std::string kLength = "Название — от 1 до 80 символов.";

TEST(CatalogWorkingCopy, IsMadeFromTheDocument) {
    // Revision 7 differs from the helper's default 4, so the check shows that the number really
    // comes from the document.
    const CatalogWorkingCopy copy = catalogWorkingCopyOf(documentOf({entryOf("a", "А"), entryOf("b", "Б")}, 7));
    EXPECT_EQ(copy.baseRevision, 7);
    EXPECT_EQ(copy.loadedIds, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(copy.loadedTitles.at("b"), "Б");
    EXPECT_EQ(ids(copy), (std::vector<std::string>{"a", "b"}));
}

TEST(CatalogWorkingCopy, TitleRules) {
    const CatalogWorkingCopy copy = catalogWorkingCopyOf(documentOf({
        entryOf("g1", "Прокат"),
        entryOf("s1", "Горные", "g1"),
        entryOf("g2", "Ремонт"),
        entryOf("s2", "Колёса", "g2"),
    }));
    // With siblings set, a title is compared only with records under the same parent, where no
    // parent means the top level; otherwise it is compared with the whole catalogue. excluded
    // names a record left out of the comparison, and an empty message means the title is accepted.
    struct Case {
        const char* name;
        std::string text;
        bool siblings;
        std::optional<std::string> excluded;
        std::optional<std::string> parent;
        std::optional<std::string> message;
    };
    // Length is measured after trimming and joining runs of blanks: 40 + 5 + 39 is 84 typed
    // characters, but the five blanks count as one, giving 80, which passes. A clash ignores
    // letter case, and the message quotes the typed title after trimming, so "  прокат " is
    // reported as «прокат» and not as the stored «Прокат». The last case would clash with itself
    // if g2 were not excluded.
    const std::vector<Case> cases = {
        {"blanks only", " \t  ", false, std::nullopt, std::nullopt, kLength},
        {"80 pass", std::string(80, 'x'), false, std::nullopt, std::nullopt, std::nullopt},
        {"81 fail", std::string(81, 'x'), false, std::nullopt, std::nullopt, kLength},
        {"inner blanks count once", std::string(40, 'x') + "     " + std::string(39, 'y'), false, std::nullopt,
         std::nullopt, std::nullopt},
        {"case differs only", "  прокат ", false, std::nullopt, std::nullopt,
         std::string("Название «прокат» уже есть в справочнике.")},
        {"same title under another parent", "Горные", true, std::nullopt, std::string("g2"), std::nullopt},
        {"same title under the same parent", "горные", true, std::nullopt, std::string("g1"),
         std::string("Название «горные» уже есть в справочнике.")},
        {"flat compares across parents", "Горные", false, std::nullopt, std::string("g2"),
         std::string("Название «Горные» уже есть в справочнике.")},
        {"top level siblings", "Ремонт", true, std::nullopt, std::nullopt,
         std::string("Название «Ремонт» уже есть в справочнике.")},
        {"the record itself", "Ремонт", true, std::string("g2"), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validateCatalogTitle(copy, c.text, c.siblings, c.excluded, c.parent), c.message);
    }
}

// Sibling mode accepts the two equal titles because their parents are g1 and g2. Flat mode refuses
// them and names "Дубль", the spelling of the earlier record, since records are checked in order.
TEST(CatalogWorkingCopy, AllTitlesGiveTheFirstMessage) {
    CatalogWorkingCopy copy = catalogWorkingCopyOf(documentOf(
        {entryOf("g1", "А"), entryOf("s1", "Дубль", "g1"), entryOf("g2", "Б"), entryOf("s2", "дубль", "g2")}));
    EXPECT_FALSE(validateAllCatalogTitles(copy, true));
    EXPECT_EQ(validateAllCatalogTitles(copy, false), std::string("Название «Дубль» уже есть в справочнике."));
    // Renaming does not validate, so a blank title gets into the copy. The check of all titles is
    // what has to stop it before saving.
    renameCatalogRecord(copy, "g2", "   ");
    EXPECT_EQ(validateAllCatalogTitles(copy, true), kLength);
}

// Discarding works on new records only, and takes new children along with their group while loaded
// records survive.
TEST(CatalogWorkingCopy, NewRecordsAndTheirDiscard) {
    CatalogWorkingCopy copy = catalogWorkingCopyOf(documentOf({entryOf("g1", "Группа"), entryOf("s1", "Раздел")}));
    const CatalogEntry group = addCatalogRecord(copy, "  Новая   группа ", "grp", std::nullopt, 36);
    // The number 36 becomes the id suffix "10", which is 36 written in base 36. The title is
    // trimmed and its inner blanks are joined before it is stored.
    EXPECT_EQ(group.id, "grp_10");
    EXPECT_EQ(group.title, "Новая группа");
    EXPECT_TRUE(group.enabled);
    EXPECT_FALSE(group.system);
    EXPECT_TRUE(isNewCatalogRecord(copy, group.id));
    EXPECT_FALSE(isNewCatalogRecord(copy, "g1"));
    const CatalogEntry child = addCatalogRecord(copy, "Дочь", "grp", group.id, 37);
    // A loaded section moved into the new group.
    moveCatalogRecord(copy, "s1", group.id);
    discardNewCatalogRecord(copy, "g1");  // loaded: stays
    EXPECT_EQ(ids(copy).size(), 4u);
    // Of four records, the new group and its new child go, and the loaded g1 and s1 stay.
    discardNewCatalogRecord(copy, group.id);
    EXPECT_EQ(ids(copy), (std::vector<std::string>{"g1", "s1"}));
    // s1 still names the discarded group as its parent. group is a separate copy, so its id can be
    // used after the record is gone. The tree shows such a record at depth 0, so it does not
    // vanish from the editor.
    EXPECT_EQ(find(copy, "s1").parentId, group.id);
    const std::vector<CatalogTreeRow> rows = catalogTreeRows(copy);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].record->id, "s1");
    EXPECT_EQ(rows[1].depth, 0);
    // The child matters only for being in the copy; the cast keeps the unused variable from
    // raising a warning.
    static_cast<void>(child);
}

TEST(CatalogWorkingCopy, HidingAndMerges) {
    CatalogWorkingCopy copy =
        catalogWorkingCopyOf(documentOf({entryOf("a", "А"), entryOf("b", "Б"), entryOf("c", "В")}));
    // Set directly on the copy, since the entry helper has no parameter for it.
    copy.records[2].system = true;
    const CatalogEntry fresh = addCatalogRecord(copy, "Новая", "rs", std::nullopt, 1);
    EXPECT_FALSE(canMergeCatalogRecord(copy, fresh.id));  // new
    EXPECT_FALSE(canMergeCatalogRecord(copy, "c"));       // system
    EXPECT_FALSE(canMergeCatalogRecord(copy, "zz"));      // missing
    ASSERT_TRUE(canMergeCatalogRecord(copy, "a"));
    // An unknown target leaves the record untouched. Without this, the record would be hidden and
    // point at nothing.
    mergeCatalogRecord(copy, "a", "zz");  // not a target
    EXPECT_FALSE(find(copy, "a").mergedInto);
    // A merge does two things at once: it records the target and switches the source off.
    mergeCatalogRecord(copy, "a", "b");
    EXPECT_EQ(find(copy, "a").mergedInto, std::string("b"));
    EXPECT_FALSE(find(copy, "a").enabled);
    EXPECT_FALSE(canMergeCatalogRecord(copy, "a"));  // already merged
    setCatalogRecordEnabled(copy, "a", true);        // a merged record stays hidden
    EXPECT_FALSE(find(copy, "a").enabled);
    // Only enabled, unmerged others are targets.
    setCatalogRecordEnabled(copy, "c", false);
    std::vector<std::string> targets;
    for (const CatalogEntry& target : catalogMergeTargets(copy, "b")) targets.push_back(target.id);
    // For b, a is merged, c is hidden and b itself does not count, which leaves the new record. So
    // a new record can receive a merge although it cannot be merged away itself.
    EXPECT_EQ(targets, (std::vector<std::string>{fresh.id}));
    // Needs another enabled, unmerged record.
    CatalogWorkingCopy lonely = catalogWorkingCopyOf(documentOf({entryOf("a", "А"), entryOf("b", "Б")}));
    setCatalogRecordEnabled(lonely, "b", false);
    // b is the only other record and is hidden, so a has nothing to merge into.
    EXPECT_FALSE(canMergeCatalogRecord(lonely, "a"));
    EXPECT_EQ(catalogRecordTitle(copy, "b"), "Б");
    // An unknown id is returned as its own title, so a label is never blank.
    EXPECT_EQ(catalogRecordTitle(copy, "gone"), "gone");
}

TEST(CatalogWorkingCopy, MenuMoves) {
    // In this test the sections carry a "screen" property and the groups have none.
    // menuMoveTargets gives no list for the group g1, which is different from an empty list.
    const Json screen = Json{{"screen", "rentals"}};
    CatalogWorkingCopy copy = catalogWorkingCopyOf(documentOf({
        entryOf("g1", "Работа"),
        entryOf("r", "Прокат", "g1", screen),
        entryOf("g2", "Деньги"),
        entryOf("k", "Касса", "g2", Json{{"screen", "cash"}}),
        entryOf("home", "Главная", std::nullopt, Json{{"screen", "home"}}),
    }));
    EXPECT_FALSE(menuMoveTargets(copy, find(copy, "g1")));  // a group does not move
    const auto targets = menuMoveTargets(copy, find(copy, "r"));
    ASSERT_TRUE(targets);
    // The empty option stands for the top level. The section's present place is not offered, so r
    // is not offered g1, and home, already at the top, gets just the two groups.
    EXPECT_EQ(*targets, (std::vector<CatalogMoveTarget>{std::nullopt, std::string("g2")}));
    const auto topTargets = menuMoveTargets(copy, find(copy, "home"));
    EXPECT_EQ(*topTargets, (std::vector<CatalogMoveTarget>{std::string("g1"), std::string("g2")}));

    moveCatalogRecord(copy, "r", std::string("g1"));  // its own group: nothing
    moveCatalogRecord(copy, "r", std::string("r"));   // itself: nothing
    EXPECT_EQ(ids(copy), (std::vector<std::string>{"g1", "r", "g2", "k", "home"}));
    // Moving changes the parent and the flat position together: r lands behind k, the last record
    // already in g2.
    moveCatalogRecord(copy, "r", std::string("g2"));
    EXPECT_EQ(ids(copy), (std::vector<std::string>{"g1", "g2", "k", "r", "home"}));
    EXPECT_EQ(find(copy, "r").parentId, std::string("g2"));
    moveCatalogRecord(copy, "k", std::nullopt);  // after the last top-level record
    EXPECT_EQ(ids(copy), (std::vector<std::string>{"g1", "g2", "r", "home", "k"}));
    // g1 has been empty since r left, so there is no last child to go behind and the group itself
    // marks the place.
    moveCatalogRecord(copy, "home", std::string("g1"));  // an empty group: right after it
    EXPECT_EQ(ids(copy), (std::vector<std::string>{"g1", "home", "g2", "r", "k"}));
}

// A swap exchanges the flat positions of two records with the same parent and leaves those between
// them alone. a1 and a2 stand at indexes 1 and 4, so moving a1 down gives g1, a2, g2, b1, a1.
// Moving g2 up exchanges indexes 0 and 2; the children keep their positions, as their place in the
// tree follows from parentId.
TEST(CatalogWorkingCopy, UpAndDownStayInTheGroup) {
    CatalogWorkingCopy copy = catalogWorkingCopyOf(documentOf({
        entryOf("g1", "Аренда"),
        entryOf("a1", "Один", "g1"),
        entryOf("g2", "Ремонт"),
        entryOf("b1", "Два", "g2"),
        entryOf("a2", "Три", "g1"),
    }));
    struct Case {
        const char* name;
        std::string id;
        // -1 means up and 1 means down; another value changes nothing.
        int direction;
        std::vector<std::string> order;
    };
    const std::vector<std::string> start = ids(copy);
    const std::vector<Case> cases = {
        {"up on the first of its group", "a1", -1, start},
        {"down on the last of its group", "a2", 1, start},
        {"any other direction", "a1", 2, start},
        {"missing id", "zz", 1, start},
        {"down across another group", "a1", 1, {"g1", "a2", "g2", "b1", "a1"}},
        {"up across another group", "a2", -1, {"g1", "a2", "g2", "b1", "a1"}},
        {"top-level groups swap", "g2", -1, {"g2", "a1", "g1", "b1", "a2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a fresh copy for each case, so one swap does not become the starting order of
        // the next.
        CatalogWorkingCopy changed = copy;
        swapCatalogRecordWithSibling(changed, c.id, c.direction);
        EXPECT_EQ(ids(changed), c.order);
    }
}

TEST(CatalogWorkingCopy, DragReorderAndChangeDetection) {
    const CatalogDocument loaded = documentOf({entryOf("a", "А"), entryOf("b", "Б"), entryOf("c", "В")});
    // Optional because catalogHasChanges takes both sides that way; with the document or the copy
    // missing it reports no changes.
    std::optional<CatalogWorkingCopy> copy = catalogWorkingCopyOf(loaded);
    EXPECT_FALSE(catalogHasChanges(loaded, copy));
    EXPECT_FALSE(catalogHasChanges(std::nullopt, copy));
    EXPECT_FALSE(catalogHasChanges(loaded, std::nullopt));
    // The target index counts after the record is taken out: removing a leaves b, c, and inserting
    // at 2 puts it last. Inserting before the removal would give b, a, c.
    reorderCatalogRecord(*copy, 0, 2);
    EXPECT_EQ(ids(*copy), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_TRUE(catalogHasChanges(loaded, copy));  // a reorder alone
    reorderCatalogRecord(*copy, 2, 0);
    EXPECT_FALSE(catalogHasChanges(loaded, copy));
    reorderCatalogRecord(*copy, 7, 0);   // outside: nothing
    reorderCatalogRecord(*copy, 0, 99);  // limited to the end
    EXPECT_EQ(ids(*copy), (std::vector<std::string>{"b", "c", "a"}));
    // Restores the loaded order, so the next check sees nothing but the changed flag.
    reorderCatalogRecord(*copy, 2, 0);
    copy->records[0].system = true;  // not compared
    EXPECT_FALSE(catalogHasChanges(loaded, copy));
    // The keys are given as z before a, and y before x, in the reverse of the order used for the
    // document below. They compare equal there because both sides are turned into text with sorted
    // keys, at nested levels too.
    setCatalogRecordProperties(*copy, "b", Json{{"z", 1}, {"a", Json{{"y", 2}, {"x", 1}}}});
    EXPECT_TRUE(catalogHasChanges(loaded, copy));
    // Properties are compared by their sorted-key text.
    CatalogDocument withProperties = loaded;
    withProperties.entries[1].properties = Json::parse(R"({"a":{"x":1,"y":2},"z":1})");
    EXPECT_FALSE(catalogHasChanges(withProperties, copy));
}

// c1 is stored before its parent g1 and still appears beneath it, so the rows follow parentId and
// not storage order. o names a parent that does not exist; it is listed last at depth 0, although
// it is stored before g2.
TEST(CatalogWorkingCopy, TreeRowsDepthFirstThenOrphans) {
    const CatalogWorkingCopy copy = catalogWorkingCopyOf(documentOf({
        entryOf("c1", "Дочь", "g1"),
        entryOf("g1", "Группа"),
        entryOf("o", "Сирота", "missing"),
        entryOf("gc", "Внучка", "c1"),
        entryOf("g2", "Вторая"),
    }));
    std::vector<std::pair<std::string, int>> rows;
    for (const CatalogTreeRow& row : catalogTreeRows(copy)) rows.emplace_back(row.record->id, row.depth);
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, int>>{{"g1", 0}, {"c1", 1}, {"gc", 2}, {"g2", 0}, {"o", 0}}));
}

}  // namespace
}  // namespace nurv
