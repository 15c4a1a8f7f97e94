#pragma once
// The update offer: the version line, the release notes and the choice to
// install the update now or later. A press outside the card closes it
// without an answer.

#include "core/update/update_manifest.h"
#include "ui/dialogs/branded_dialog.h"

#include <optional>

namespace nurv {

// The content both update views share: the version line and, when there are
// any, the release notes in the muted colour.
QWidget* makeUpdateVersionContent(const UpdateManifest& manifest, QWidget* parent);

class UpdateOfferDialog : public BrandedDialog {
    Q_OBJECT
public:
    static constexpr int kLater = 2;

    UpdateOfferDialog(const UpdateManifest& manifest, QWidget* parent);
};

// Shows the dialog over the parent's window behind a barrier that closes it
// when pressed; true for "Установить", false for "Позже", nothing when it
// was closed otherwise.
std::optional<bool> showUpdateOfferDialog(const UpdateManifest& manifest, QWidget* parent);

}  // namespace nurv
