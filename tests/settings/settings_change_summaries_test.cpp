// The plain-Russian texts of a settings change: draft card labels,
// confirmation lines, the whole summary and the operation ids.
#include "settings/screens/summaries/settings_change_summaries.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <set>

namespace nurv {
namespace {

using Lines = std::vector<std::string>;

// Both sides start from the Android defaults and differ in two fields, which gives an audience
// line, one line for each changed field and the closing line.
TEST(SettingsChangeSummariesTest, AndroidExampleGivesFourLines) {
    const SettingsProfileDocument before = defaultSettingsProfileDocument(SettingsProfile::android);
    SettingsProfileDocument after = before;
    SettingsProfileDocument was = before;
    // Set on both sides explicitly, so the "off → on" line doesn't depend on the default. The 100
    // in the sampling line does come from the default.
    was.compactStatusCard = false;
    after.compactStatusCard = true;
    after.ruleShadowSamplingPercent = 40;
    EXPECT_EQ(describeSettingsChange(SettingsProfile::android, was, after),
              "Кого затронет: Android-устройства организации.\n"
              "Компактная карточка состояния: выключено → включено\n"
              "Доля проверок в Android: 100 → 40\n"
              "Права доступа и обязательные финансовые проверки сохраняются.");
    EXPECT_EQ(changedSettingLabels(was, after, SettingsProfile::android),
              (Lines{"Компактная карточка состояния", "Доля проверок в Android"}));
    EXPECT_EQ(describeSettingsImpact(SettingsProfile::android, was, after),
              describeSettingsChange(SettingsProfile::android, was, after));
}

// A difference between documents is reported only where the chosen profile covers that field. The
// same compact flag that is listed for Android gives no label and no line in common, and the same
// changed price gives nothing under Android.
TEST(SettingsChangeSummariesTest, EdgesOfWhatIsLabelledAndListed) {
    const SettingsProfileDocument common = defaultSettingsProfileDocument(SettingsProfile::common);
    const SettingsProfileDocument windows = defaultSettingsProfileDocument(SettingsProfile::windows);
    SettingsProfileDocument compact = common;
    compact.compactStatusCard = true;
    SettingsProfileDocument sampled = windows;
    sampled.ruleShadowSamplingPercent = 10;
    SettingsProfileDocument layouts = common;
    // Borrows the Android layouts to get a document that differs from common in its layouts alone;
    // such a difference is left out of both lists.
    layouts.layouts = defaultSettingsProfileDocument(SettingsProfile::android).layouts;
    SettingsProfileDocument priced = common;
    // front() on an empty list is undefined, so the test stops here if the defaults hold no
    // tariffs.
    ASSERT_FALSE(priced.rentalTariffs.empty());
    // 100 kopecks is one rouble. The expected line mentions that tariffs changed but no amounts,
    // so the size of the step doesn't matter.
    priced.rentalTariffs.front().regular_price_kopecks += 100;
    SettingsProfileDocument shiftClose = windows;
    shiftClose.windowsWorkflows.cashShiftCloseDialogAutomatic = false;
    const struct {
        const char* name;
        SettingsProfile profile;
        SettingsProfileDocument before;
        SettingsProfileDocument after;
        // Labels name the group a setting belongs to, while lines name the setting with its old
        // and new values; the shift close row shows the two side by side.
        Lines labels;
        Lines lines;
    } cases[] = {
        {"equal", SettingsProfile::common, common, common, {}, {}},
        {"compact in common", SettingsProfile::common, common, compact, {}, {}},
        {"sampling in windows", SettingsProfile::windows, windows, sampled, {}, {}},
        {"layouts only", SettingsProfile::common, common, layouts, {}, {}},
        {"one price",
         SettingsProfile::common,
         common,
         priced,
         {"Тарифы проката и бронирования"},
         {"Тарифы проката и бронирования изменены — проверьте суммы в форме тарифов."}},
        {"tariffs in android", SettingsProfile::android, common, priced, {}, {}},
        {"shift close window",
         SettingsProfile::windows,
         windows,
         shiftClose,
         {"Автоматизация и обязательность Windows"},
         {"Автоматическое окно закрытия смены: включено → выключено"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changedSettingLabels(c.before, c.after, c.profile), c.labels);
        EXPECT_EQ(settingsChangeLines(c.before, c.after, c.profile), c.lines);
    }
    // With equal documents the change lines give way to a single "not changed" sentence between
    // the audience and the closing line.
    EXPECT_EQ(describeSettingsChange(SettingsProfile::common, common, common),
              "Кого затронет: вся организация, общие настройки.\nЗначения не изменены.\n"
              "Права доступа и обязательные финансовые проверки сохраняются.");
    // The length is in bytes, not letters. A Cyrillic letter takes two bytes in UTF-8, so 64 bytes
    // reach as far as "орга" in the last word: enough to pin the audience without repeating the
    // rest.
    EXPECT_EQ(describeSettingsChange(SettingsProfile::windows, windows, windows).substr(0, 64),
              std::string("Кого затронет: Windows-компьютеры организации.\n").substr(0, 64));
}

TEST(SettingsChangeSummariesTest, DefinitionsSelectTheirFields) {
    // These counts are fixed on purpose of the check: a definition or a workflow label added to
    // the tables needs its number raised here.
    EXPECT_EQ(settingDefinitions().size(), 11u);
    EXPECT_EQ(windowsWorkflowLabels().size(), 6u);
    const SettingsProfileDocument common = defaultSettingsProfileDocument(SettingsProfile::common);
    for (const SettingDefinition& row : settingDefinitions()) {
        // Switches are held as 0 or 1, so 1 - value turns one into the other. A percentage gets
        // 30, which must differ from the default, or the change would produce no line.
        const int flipped = row.kind == SettingKind::percentage ? 30 : 1 - settingValue(common, row.key);
        const SettingsProfileDocument changed = withSettingValue(common, row.key, flipped);
        EXPECT_EQ(settingValue(changed, row.key), flipped) << row.key;
        // The row's own profile is passed, because a setting such as the compact card is not
        // listed when compared under common. Exactly one line also means that no neighbouring
        // field was altered.
        EXPECT_EQ(settingsChangeLines(common, changed, row.profile).size(), 1u) << row.key;
    }
    // One above 100 is refused with an exception, not cut down to 100.
    EXPECT_THROW(withSettingValue(common, "rule_shadow_sampling_percent", 101), ArgumentError);
}

TEST(SettingsChangeSummariesTest, OperationIdsAreFreshLowerCaseUuidV4) {
    // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant. Upper-case digits fail the match.
    const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string id = newSettingsOperationId();
        EXPECT_TRUE(form.match(QString::fromStdString(id)).hasMatch()) << id;
        // A set drops duplicates, so a repeated id would leave fewer than 20 entries.
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_NE(newSettingsOperationUuid(), newSettingsOperationUuid());
}

}  // namespace
}  // namespace nurv
