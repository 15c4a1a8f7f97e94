// The workspace layout on the next backend against the stand-in, which signs
// published settings with a key of the test's own that the shell pins: the
// super-administrator picks the rentals section in «Кнопки в разделах»,
// removes the new-rental button, narrows the section, adds a custom
// information section and publishes the layout for everyone, which the
// stand-in then serves signed; a cashier at another desk gets it with the
// sign-in: the rentals narrowed and without that button, and the custom
// section opens from the next navigation.

#include "core/crypto/settings_signing_keyring.h"
#include "navigation/frame/section_size_frame.h"
#include "navigation/frame/section_toolbar_arranger.h"
#include "navigation/layout/ui_layout_profile.h"
#include "settings/screens/workspace/settings_section_screens.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/state/section_opening.h"
#include "ui/kit/section_toolbar.h"

#include "app_shell_standin_fixture.h"
#include "support/pointer_drags.h"

#include <sodium.h>
#include <sys/stat.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <fstream>

namespace nurv::testing {
namespace {

constexpr const char* kPublishedNotice =
    "Подписанная общая компоновка опубликована. Другие пользователи получат версию";

const QSize kDeskSize(1400, 900);

class LayoutStandinTest : public AppShellStandinTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(standinFolder.isValid());
        // The stand-in signs with this seed; the shell pins its public half.
        std::array<unsigned char, 32> seed{};
        seed.fill(7);
        std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
        std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
        ASSERT_EQ(sodium_init() < 0, false);
        crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data());
        const std::string keyFile = standinFolder.path().toStdString() + "/signing.key";
        {
            std::ofstream out(keyFile);
            out << base64(seed.data(), seed.size()) << "\n";
        }
        ASSERT_EQ(::chmod(keyFile.c_str(), 0600), 0);
        const std::string demoKey = base64(publicKey.data(), publicKey.size());
        settingsKeyring = [demoKey] { return loadSettingsSigningKeyring(SettingsSigningBuildSettings{"", demoKey}); };
        ASSERT_TRUE(settingsKeyring().has_value());
        // The stand-in signs and answers on its own clock, the system's; a
        // desk takes a delivery only when its own time is past the server's
        // answer, so the desks run ten minutes ahead of the stand-in's start
        // (which also seeds its records then).
        const Instant start = Instant::fromMillisSinceEpoch(Clock::system().now().millisSinceEpoch() / 1000 * 1000);
        standinArguments = {"--signing-key", keyFile, "--seed-time", start.toIso8601()};
        moreSections = [](AppShellViewInputs& in) { registerSettingsSectionScreens(in.sectionScreens); };
        installWorkspaceToolbarArranger();
        AppShellStandinTest::SetUp();
        clock.setNow(start + std::chrono::minutes(10));
    }
    void TearDown() override {
        AppShellStandinTest::TearDown();
        installSectionToolbarArranger({});
    }
    static std::string base64(const unsigned char* data, std::size_t size) {
        std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
        text.resize(text.find('\0'));
        return text;
    }
    QWidget* findShown(const QString& name) const { return shownWidget<QWidget>(name); }
    QWidget* waitFor(const QString& name, int rounds = 300) {
        QWidget* found = nullptr;
        runWhileServed([&] { return (found = findShown(name)) != nullptr; }, rounds);
        return found;
    }
    // Answers the modal dialogs as they come: the section picker with the
    // rentals, the reason kept, the question confirmed.
    void answerDialogs() {
        auto* timer = new QTimer(view.get());
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return;
            const QString rentals =
                QStringLiteral("toolbar_section_") + QString::fromStdString(appSectionKey(AppSection::rental));
            for (const QString& key :
                 {rentals, QStringLiteral("continue_layout_reason"), QStringLiteral("confirm_layout_action")}) {
                if (auto* button = modal->findChild<QPushButton*>(key)) {
                    dialogs.push_back(key.toStdString());
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
            }
        });
        timer->start();
    }
    // The panel id of the toolbar element that holds the widget.
    static std::string toolbarPanelOf(QWidget* widget) {
        for (QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
            const QString name = at->objectName();
            if (name.startsWith(QStringLiteral("windows_internal_block_")))
                return name.mid(QStringLiteral("windows_internal_block_").size()).toStdString();
        }
        return {};
    }
    SectionSizeFrame* rentalFrame() const {
        return dynamic_cast<SectionSizeFrame*>(findShown(QStringLiteral("windows_section_frame_rental")));
    }

    std::vector<std::string> dialogs;
};

TEST_F(LayoutStandinTest, TheSectionButtonsEditorArrangesASectionAndPublishesItForEveryone) {
    // Both desks at one size: the layout keeps sizes per width class.
    host->resize(kDeskSize);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    AppShellState& state = view->state();

    // «Настройки» → «Быстрые действия» → «Выбрать раздел и настроить кнопки».
    static_cast<void>(openSection(&state, AppSection::settings));
    ASSERT_NO_FATAL_FAILURE(click(waitFor(QStringLiteral("settings_section_quickActions"))));
    EXPECT_EQ(findShown(QStringLiteral("section_buttons_by_super_admin")), nullptr);
    QWidget* manage = waitFor(QStringLiteral("settings_manage_section_buttons"));
    ASSERT_NE(manage, nullptr) << "the super-administrator is offered the section buttons editor";
    answerDialogs();
    click(manage);
    ASSERT_TRUE(runWhileServed([&] {
        return state.workspace.layoutEditing && state.selectedSection == AppSection::rental &&
               findShown(QStringLiteral("windows_layout_editor_bar")) != nullptr && rentalFrame() != nullptr;
    })) << state.statusMessage();

    // The cross removes the new-rental button; the section is narrowed.
    QWidget* newRental = waitFor(QStringLiteral("rentals_new_rental"));
    ASSERT_NE(newRental, nullptr);
    const std::string panel = toolbarPanelOf(newRental);
    ASSERT_FALSE(panel.empty());
    ASSERT_NO_FATAL_FAILURE(
        click(waitFor(QStringLiteral("remove_windows_toolbar_button_") + QString::fromStdString(panel))));
    ASSERT_TRUE(runWhileServed([&] { return findShown(QStringLiteral("rentals_new_rental")) == nullptr; }, 100));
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
    ASSERT_NO_FATAL_FAILURE(bringStandinClockToTheDesks());
    ASSERT_NO_FATAL_FAILURE(click(waitFor(QStringLiteral("save_windows_layout_global"))));
    ASSERT_TRUE(runWhileServed([&] { return state.statusMessage().rfind(kPublishedNotice, 0) == 0; }, 600))
        << state.statusMessage() << "\n"
        << ::testing::PrintToString(standin.requestLog());
    EXPECT_FALSE(state.workspace.layoutEditing);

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
