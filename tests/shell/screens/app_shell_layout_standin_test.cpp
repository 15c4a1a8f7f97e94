// The workspace layout on the next backend against the stand-in, which signs
// published settings with a key of the test's own that the shell pins: the
// super-administrator picks the rentals section in «Кнопки в разделах»,
// removes the new-rental button, narrows the section, adds a custom
// information section and publishes the layout for everyone, which the
// stand-in then serves signed; a cashier at another desk gets it with the
// sign-in: the rentals narrowed and without that button, and the custom
// section opens from the next navigation.

#include "navigation/layout/ui_layout_profile.h"
#include "settings/screens/workspace/settings_section_screens.h"
#include "shell/frame/section_screen_registry.h"

#include "app_shell_standin_fixture.h"
#include "standin_signed_layout.h"
#include "support/pointer_drags.h"

#include <QLabel>

namespace nurv::testing {
namespace {

const QSize kDeskSize(1400, 900);

class LayoutStandinTest : public StandinSignedLayoutSteps<AppShellStandinTest> {
protected:
    void SetUp() override {
        moreSections = [](AppShellViewInputs& in) { registerSettingsSectionScreens(in.sectionScreens); };
        StandinSignedLayoutSteps::SetUp();
    }
};

TEST_F(LayoutStandinTest, TheSectionButtonsEditorArrangesASectionAndPublishesItForEveryone) {
    // Both desks at one size: the layout keeps sizes per width class.
    host->resize(kDeskSize);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    AppShellState& state = view->state();

    // The editor on the rentals: the cross removes the new-rental button;
    // the section is narrowed.
    const std::string panel = removeTheNewRentalButtonInTheEditor();
    ASSERT_FALSE(HasFailure());
    QWidget* widthStrip = nullptr;
    ASSERT_TRUE(runWhileServed(
        [&] {
            SectionSizeFrame* frame = rentalFrame();
            widthStrip = frame ? frame->findChild<QWidget*>(QStringLiteral("resize_windows_section_width")) : nullptr;
            return widthStrip != nullptr && widthStrip->isVisible();
        },
        100));
    const int frameWidth = rentalFrame()->width();
    dragWidget(widthStrip, QPoint(-frameWidth / 4, 0));
    ASSERT_TRUE(runWhileServed(
        [&] {
            SectionSizeFrame* frame = rentalFrame();
            return frame != nullptr && frame->panelSize().widthBasisPoints < 8000;
        },
        100));
    const int narrowed = rentalFrame()->panelSize().widthBasisPoints;
    EXPECT_GE(narrowed, 7000);

    // A custom information section joins the edited layout: its block's
    // text is the deepest value of the signed settings.
    UiLayoutProfileParts parts = state.workspace.activeLayout.parts();
    parts.customSections.push_back(
        CustomSection{"custom_memo",
                      "Памятка",
                      "Мои разделы",
                      {{"content", NurvCustomBlockType::instruction, "", "Проверить тормоза"}}});
    state.applyChange([&state, &parts] { state.workspace.activeLayout = UiLayoutProfile(parts); });

    // «Сохранить для всех», the server's clock as the desk's.
    ASSERT_NO_FATAL_FAILURE(publishTheLayoutForEveryone());

    // A custom information section of the layout, published with it, opens
    // from the next navigation.
    ASSERT_NO_FATAL_FAILURE(click(waitFor(QStringLiteral("nurv3-nav-custom_memo"))));
    ASSERT_NE(waitFor(QStringLiteral("custom_layout_view_custom_memo")), nullptr);
    EXPECT_EQ(state.workspace.openCustomSection, std::optional<std::string>("custom_memo"));
    EXPECT_EQ(rentalFrame(), nullptr);
    saveShots(QStringLiteral("next_layout_custom_section"));
    // A regular section closes it again.
    ASSERT_NO_FATAL_FAILURE(click(waitFor(QStringLiteral("nurv3-nav-grp_rental"))));
    ASSERT_TRUE(runWhileServed([&] { return !state.workspace.openCustomSection && rentalFrame() != nullptr; }, 100));

    // The stand-in's signed common settings now carry the layout.
    const std::string published = standinState().dump();
    EXPECT_NE(published.find(panel), std::string::npos);
    EXPECT_NE(published.find("\"width_basis_points\":" + std::to_string(narrowed)), std::string::npos);

    // A cashier at another desk: the sign-in's refresh of the signed
    // settings applies the published layout to the rentals.
    ASSERT_NO_FATAL_FAILURE(restartOnFreshDataFolder());
    host->resize(kDeskSize);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("kassir"), QStringLiteral("velo-kassa"), std::nullopt));
    AppShellState& cashier = view->state();
    ASSERT_TRUE(runWhileServed(
        [&] {
            SectionSizeFrame* frame = rentalFrame();
            return frame != nullptr && frame->panelSize().widthBasisPoints == narrowed && rentalsScreen() != nullptr;
        },
        600))
        << uiLayoutProfileText(cashier.workspace.activeLayout) << "\n"
        << ::testing::PrintToString(standin.requestLog());
    SectionSizeFrame* frame = rentalFrame();
    EXPECT_NEAR(frame->content()->width(), frame->width() * narrowed / 10000.0, 1.0);
    EXPECT_EQ(findShown(QStringLiteral("rentals_new_rental")), nullptr);
    EXPECT_NE(findShown(QStringLiteral("rentals_search")), nullptr) << "the rest of the toolbar stays";
    saveShots(QStringLiteral("next_layout_cashier_rentals"));
    // The published custom section opens there too.
    ASSERT_NO_FATAL_FAILURE(click(waitFor(QStringLiteral("nurv3-nav-custom_memo"))));
    QWidget* memo = waitFor(QStringLiteral("custom_layout_view_custom_memo"));
    ASSERT_NE(memo, nullptr);
    bool bodyShown = false;
    for (QLabel* label : memo->findChildren<QLabel*>())
        bodyShown = bodyShown || label->text() == QStringLiteral("Проверить тормоза");
    EXPECT_TRUE(bodyShown);
}

}  // namespace
}  // namespace nurv::testing
