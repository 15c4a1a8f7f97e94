#pragma once
// The mandatory update screen: blocks all work while the mandatory update
// installs, starts the installation once it is first drawn, shows its
// progress and, after a failure, the cause with a retry button.

#include "core/update/mandatory_update_screen_state.h"
#include "core/update/update_manifest.h"
#include "ui/dialogs/branded_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

namespace nurv {

inline constexpr const char* kMandatoryBlockedHint =
    "Работа будет заблокирована до успешного обновления. Проверьте интернет и повторите.";

class MandatoryUpdateScreen : public BrandedDialog {
    Q_OBJECT
public:
    MandatoryUpdateScreen(const UpdateManifest& manifest, MandatoryInstallAction install, QWidget* parent);
    ~MandatoryUpdateScreen() override;

    const MandatoryUpdateScreenState& state() const { return *state_; }

    // Neither Escape nor the back action closes the screen.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct ScreenParts {
        QWidget* content;
        QProgressBar* progress;
        QLabel* status;
        QLabel* hint;
        QPushButton* retry;
    };
    MandatoryUpdateScreen(const UpdateManifest& manifest, MandatoryInstallAction install, QWidget* parent,
                          ScreenParts widgets);
    static ScreenParts makeWidgets(const UpdateManifest& manifest);
    void render();
    void retry();

    std::shared_ptr<MandatoryUpdateScreenState> state_;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* retry_ = nullptr;
    bool started_ = false;
};

}  // namespace nurv
