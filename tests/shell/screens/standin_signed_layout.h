#pragma once
// The stand-in signing published settings with a key of the test's own that
// the shell pins, and the steps of a layout published for everyone from the
// window: «Настройки» → «Быстрые действия» → the section buttons editor on
// the rentals, a button removed, «Сохранить для всех». Over any fixture of
// the stand-in (`Base`).

#include "core/crypto/settings_signing_keyring.h"
#include "navigation/frame/section_size_frame.h"
#include "navigation/frame/section_toolbar_arranger.h"
#include "navigation/settings/settings_delivery.h"
#include "shell/state/section_opening.h"
#include "ui/kit/section_toolbar.h"

#include <sodium.h>
#include <sys/stat.h>

#include <QPushButton>
#include <QTimer>

#include <array>
#include <fstream>

namespace nurv::testing {

inline constexpr const char* kLayoutPublishedNotice =
    "Подписанная общая компоновка опубликована. Другие пользователи получат версию";

template <typename Base>
class StandinSignedLayoutSteps : public Base {
protected:
    // The stand-in signs and answers on its own clock, the system's; a desk
    // takes a delivery only when its own time is past the server's answer,
    // so the desks run ten minutes ahead of the stand-in's start (which also
    // seeds its records then).
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(signWithTheTestsKey());
        const Instant start = Instant::fromMillisSinceEpoch(Clock::system().now().millisSinceEpoch() / 1000 * 1000);
        this->standinArguments.insert(this->standinArguments.end(), {"--seed-time", start.toIso8601()});
        // The editor arranges the sections' toolbars as the application does.
        installWorkspaceToolbarArranger();
        Base::SetUp();
        this->clock.setNow(start + std::chrono::minutes(10));
    }
    void TearDown() override {
        Base::TearDown();
        installSectionToolbarArranger({});
    }

    static std::string base64(const unsigned char* data, std::size_t size) {
        std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
        text.resize(text.find('\0'));
        return text;
    }
    // The stand-in signs with a seed of the test's own (its key file beside
    // the stand-in's state), and the shell pins its public half.
    void signWithTheTestsKey() {
        ASSERT_TRUE(this->standinFolder.isValid());
        std::array<unsigned char, 32> seed{};
        seed.fill(7);
        std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
        std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
        ASSERT_EQ(sodium_init() < 0, false);
        crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data());
        const std::string keyFile = this->standinFolder.path().toStdString() + "/signing.key";
        {
            std::ofstream out(keyFile);
            out << base64(seed.data(), seed.size()) << "\n";
        }
        ASSERT_EQ(::chmod(keyFile.c_str(), 0600), 0);
        const std::string demoKey = base64(publicKey.data(), publicKey.size());
        this->settingsKeyring = [demoKey] {
            return loadSettingsSigningKeyring(SettingsSigningBuildSettings{"", demoKey});
        };
        ASSERT_TRUE(this->settingsKeyring().has_value());
        this->standinArguments.insert(this->standinArguments.end(), {"--signing-key", keyFile});
    }

    QWidget* findShown(const QString& name) const { return Base::template shownWidget<QWidget>(name); }
    QWidget* waitFor(const QString& name, int rounds = 300) {
        QWidget* found = nullptr;
        this->runWhileServed([&] { return (found = findShown(name)) != nullptr; }, rounds);
        return found;
    }
    // Answers the modal dialogs as they come: the section picker with the
    // rentals, the reason kept, the question confirmed.
    void answerDialogs() {
        auto* timer = new QTimer(this->view.get());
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

    // «Настройки» → «Быстрые действия» → «Выбрать раздел и настроить кнопки»
    // on the rentals, and the new-rental button removed by its cross. The
    // removed button's panel id.
    std::string removeTheNewRentalButtonInTheEditor() {
        AppShellState& state = this->view->state();
        static_cast<void>(openSection(&state, AppSection::settings));
        EXPECT_NO_FATAL_FAILURE(this->click(waitFor(QStringLiteral("settings_section_quickActions"))));
        EXPECT_EQ(findShown(QStringLiteral("section_buttons_by_super_admin")), nullptr);
        QWidget* manage = waitFor(QStringLiteral("settings_manage_section_buttons"));
        EXPECT_NE(manage, nullptr) << "the super-administrator is offered the section buttons editor";
        if (manage == nullptr) return {};
        answerDialogs();
        this->click(manage);
        EXPECT_TRUE(this->runWhileServed([&] {
            return state.workspace.layoutEditing && state.selectedSection == AppSection::rental &&
                   findShown(QStringLiteral("windows_layout_editor_bar")) != nullptr && rentalFrame() != nullptr;
        })) << state.statusMessage();
        QWidget* newRental = waitFor(QStringLiteral("rentals_new_rental"));
        EXPECT_NE(newRental, nullptr);
        if (newRental == nullptr) return {};
        const std::string panel = toolbarPanelOf(newRental);
        EXPECT_FALSE(panel.empty());
        EXPECT_NO_FATAL_FAILURE(
            this->click(waitFor(QStringLiteral("remove_windows_toolbar_button_") + QString::fromStdString(panel))));
        EXPECT_TRUE(
            this->runWhileServed([&] { return findShown(QStringLiteral("rentals_new_rental")) == nullptr; }, 100));
        return panel;
    }
    // «Сохранить для всех», the server's clock as the desk's; waits for the
    // notice of the publication.
    void publishTheLayoutForEveryone() {
        AppShellState& state = this->view->state();
        ASSERT_NO_FATAL_FAILURE(this->bringStandinClockToTheDesks());
        ASSERT_NO_FATAL_FAILURE(this->click(waitFor(QStringLiteral("save_windows_layout_global"))));
        ASSERT_TRUE(
            this->runWhileServed([&] { return state.statusMessage().rfind(kLayoutPublishedNotice, 0) == 0; }, 600))
            << state.statusMessage() << "\n"
            << ::testing::PrintToString(this->standin.requestLog());
        EXPECT_FALSE(state.workspace.layoutEditing);
    }
    // The stand-in's newest signed delivery of the common settings, verified
    // under the pinned key.
    std::optional<VerifiedSettingsDelivery> standinsNewestCommonSettings() const {
        const Json state = this->standinState();
        const Json chain = state.value("signed_deliveries", Json::object())
                               .value("settings", Json::object())
                               .value("common", Json::array());
        if (!chain.is_array() || chain.empty()) return std::nullopt;
        return verifySettingsDeliveryBytes(chain.back().dump(), *this->settingsKeyring());
    }

    std::vector<std::string> dialogs;
};

}  // namespace nurv::testing
