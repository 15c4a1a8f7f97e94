/*
 * Covers the sizing and naming rules of a section's frame, and the notices shown while payroll
 * data is loading or has failed. Widths are stored in basis points, where 10000 is the whole, and
 * the tests follow them both into pixels and back from a drag. Profiles for the lookups are built
 * from the default Windows layout with a few parts replaced. The rules are called as plain
 * functions on values, so no window is created.
 */
#include "navigation/frame/section_frame_layout.h"

#include "navigation/frame/payroll_notice.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Takes the default profile apart, replaces three lists and builds a new profile from the parts.
// The lists are replaced and not appended to, so a test sees just the overrides and sections it
// passes in.
UiLayoutProfile sectionFrameLayoutProfileWith(std::vector<PanelOverride> overrides,
                                              std::vector<CustomSection> custom = {},
                                              std::vector<std::string> hidden = {}) {
    UiLayoutProfileParts parts = defaultUiLayoutProfile(NurvLayoutTarget::windows).parts();
    parts.panelOverrides = std::move(overrides);
    parts.customSections = std::move(custom);
    parts.hiddenSections = std::move(hidden);
    return UiLayoutProfile(parts);
}

TEST(SectionFrameLayout, Breakpoints) {
    // Each limit belongs to the wider class: 980 is already standard and 1440 already wide. The
    // 979.5 row guards against rounding the width up before it is compared.
    const struct {
        double width;
        NurvLayoutBreakpoint breakpoint;
    } cases[] = {{0, NurvLayoutBreakpoint::compact},     {979, NurvLayoutBreakpoint::compact},
                 {979.5, NurvLayoutBreakpoint::compact}, {980, NurvLayoutBreakpoint::standard},
                 {1439, NurvLayoutBreakpoint::standard}, {1440, NurvLayoutBreakpoint::wide}};
    for (const auto& c : cases) EXPECT_EQ(windowsBreakpointForWidth(c.width), c.breakpoint) << c.width;
}

TEST(SectionFrameLayout, SidebarPixelsAreClamped) {
    // 2000 basis points of 1000 pixels are 200, raised to the minimum of 220. Of 1600 they are
    // 320, cut to the maximum of 248, and of 1200 they are 240, which lies between the two and
    // stays.
    EXPECT_EQ(sidebarWidthPixels(1000, 2000), 220);
    EXPECT_EQ(sidebarWidthPixels(1600, 2000), 248);
    EXPECT_EQ(sidebarWidthPixels(1200, 2000), 240);
}

TEST(SectionFrameLayout, SidebarDrag) {
    // 2000 bp of 1200 px is 240 px; 24 px more is 264 px = 2200 bp.
    EXPECT_EQ(sidebarWidthAfterDrag(2000, 1200, 24), 2200);
    // Dragging back works the same way: 240 less 6 is 234 pixels, and 234 of 1200 is 1950. On the
    // next line a window width of 0 gives nothing to divide by, so the stored width is returned
    // unchanged.
    EXPECT_EQ(sidebarWidthAfterDrag(2000, 1200, -6), 1950);
    EXPECT_EQ(sidebarWidthAfterDrag(2000, 0, 24), 2000);
}

TEST(SectionFrameLayout, ContentSizeFollowsSectionAndBreakpointLastWins) {
    const UiLayoutProfile profile = sectionFrameLayoutProfileWith({
        {"content", "cash", NurvLayoutBreakpoint::wide, 0, true, 5000, 6000},
        {"content", "clients", NurvLayoutBreakpoint::standard, 0, true, 7000, 8000},
        {"list", "cash", NurvLayoutBreakpoint::standard, 0, true, 4000, 4000},
    });
    EXPECT_EQ(panelSizeFor(profile, "cash", kContentPanelId, NurvLayoutBreakpoint::wide), (PanelSize{5000, 6000}));
    // An override counts when panel, section and breakpoint all match. Cash has a content override
    // for the wide class and a list override for the standard one, and neither applies here, so
    // the full size of 10000 by 10000 is returned.
    EXPECT_EQ(panelSizeFor(profile, "cash", kContentPanelId, NurvLayoutBreakpoint::standard),
              (PanelSize{10000, 10000}));
    EXPECT_EQ(panelSizeFor(profile, "clients", kContentPanelId, NurvLayoutBreakpoint::standard),
              (PanelSize{7000, 8000}));
}

TEST(SectionFrameLayout, HiddenCustomSectionIsNotShown) {
    const CustomSection custom{"custom_rules", "Правила", "Инфо", {{"intro", NurvCustomBlockType::text, "", "Текст"}}};
    const UiLayoutProfile shown = sectionFrameLayoutProfileWith({}, {custom});
    const UiLayoutProfile hidden = sectionFrameLayoutProfileWith({}, {custom}, {"custom_rules"});
    ASSERT_NE(shownCustomSection(shown, std::string("custom_rules")), nullptr);
    // A custom section, when there is one, decides the frame id and the built-in section passed
    // beside it is ignored. Hence the hidden check must come first: a hidden section gives null,
    // and the built-in id is used.
    EXPECT_EQ(sectionFrameId(AppSection::cash, shownCustomSection(shown, std::string("custom_rules"))), "custom_rules");
    EXPECT_EQ(shownCustomSection(hidden, std::string("custom_rules")), nullptr);
    EXPECT_EQ(shownCustomSection(shown, std::string("custom_other")), nullptr);
    EXPECT_EQ(shownCustomSection(shown, std::nullopt), nullptr);
    EXPECT_EQ(sectionFrameId(AppSection::superAdminCenter, nullptr), "super_admin_center");
    EXPECT_EQ(sectionContentFrameKey("cash"), "windows_section_frame_cash");
}

TEST(SectionFrameLayout, ContentOverrideAndAcceptance) {
    const PanelOverride panel = contentPanelOverride("cash", NurvLayoutBreakpoint::wide, {6000, 7000});
    EXPECT_EQ(panel, (PanelOverride{"content", "cash", NurvLayoutBreakpoint::wide, 0, true, 6000, 7000}));
    EXPECT_TRUE(acceptsContentPanelOverride(true, true, "cash"));
    // Both flags are true here, so it is the section itself that is refused. The two lines after
    // it switch off one flag at a time for a section that is otherwise accepted.
    EXPECT_FALSE(acceptsContentPanelOverride(true, true, "partners"));
    EXPECT_FALSE(acceptsContentPanelOverride(false, true, "cash"));
    EXPECT_FALSE(acceptsContentPanelOverride(true, false, "cash"));
}

TEST(PayrollNotice, CardByLoadState) {
    // An empty key stands for no card, and the other expected values of such a row are then not
    // looked at. The second row differs from the first in the last flag alone, which keeps the
    // retry button visible but disables it.
    const struct {
        PayrollLoadState state;
        std::optional<std::string> key;
        PayrollNoticeIcon icon;
        std::string title;
        bool retryShown;
        bool retryEnabled;
    } cases[] = {
        {{false, false, false, std::nullopt, false},
         kPayrollDataLoadingKey,
         PayrollNoticeIcon::payments,
         "Данные зарплаты ещё не загружены",
         true,
         true},
        {{false, false, false, std::nullopt, true},
         kPayrollDataLoadingKey,
         PayrollNoticeIcon::payments,
         "Данные зарплаты ещё не загружены",
         true,
         false},
        {{false, false, true, std::nullopt, false},
         kPayrollDataLoadingKey,
         PayrollNoticeIcon::progress,
         "Загружаем полный расчёт по всем точкам…",
         false,
         false},
        {{false, false, false, std::string("Нет связи"), false},
         kPayrollDataErrorKey,
         PayrollNoticeIcon::error,
         "Нет связи",
         true,
         true},
        {{true, false, false, std::nullopt, false}, std::nullopt, PayrollNoticeIcon::payments, "", false, false},
        {{false, true, false, std::nullopt, false}, std::nullopt, PayrollNoticeIcon::payments, "", false, false},
    };
    for (const auto& c : cases) {
        const std::optional<PayrollNoticeCard> card = payrollNoticeCard(c.state);
        // Stops the test on a mismatch, so that past the next line both the card and the expected
        // key are known to hold a value.
        ASSERT_EQ(card.has_value(), c.key.has_value()) << c.title;
        if (!card) continue;
        EXPECT_EQ(card->key, *c.key);
        EXPECT_EQ(card->icon, c.icon);
        EXPECT_EQ(card->title, c.title);
        EXPECT_EQ(card->retryShown, c.retryShown);
        EXPECT_EQ(card->retryEnabled, c.retryEnabled);
    }
}

TEST(PayrollNotice, OverlaysOnlyInTheLegacyBackend) {
    const PayrollScreenOverlays legacy = payrollScreenOverlays({false, true, true, std::string("Сбой"), false});
    EXPECT_TRUE(legacy.refreshing);
    EXPECT_EQ(legacy.banner, "Сбой. Расчёт показан из локальной базы; нажмите «Синх» при стабильном интернете.");
    // The refreshing flag and the error text are the same as above; the first two flags alone are
    // swapped. That is enough to suppress both overlays, while before them the error text became
    // the opening of the banner, followed by a full stop and the fixed advice.
    const PayrollScreenOverlays next = payrollScreenOverlays({true, false, true, std::string("Сбой"), false});
    EXPECT_FALSE(next.refreshing);
    EXPECT_FALSE(next.banner);
}

}  // namespace
}  // namespace nurv
