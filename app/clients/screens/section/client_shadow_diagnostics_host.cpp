/*
 * Shows the shadow read model of the selected client as a panel and reports the height it needs.
 * setInputs() binds a controller and passes the client id on; the controller's listener and
 * setInputs() itself both end in redraw(), which rebuilds the content from the published model.
 * release() undoes the binding, both for a change of controller and in the destructor.
 */
#include "clients/screens/section/client_shadow_diagnostics_host.h"

#include "clients/pilot/client_shadow_read_controller.h"
#include "navigation/diagnostics/client_shadow_panel.h"
#include "ui/kit/layout_clearing.h"

#include <QPointer>
#include <QVBoxLayout>

namespace nurv {

ClientShadowDiagnosticsHost::ClientShadowDiagnosticsHost(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("client-shadow-diagnostics-host"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    redraw();
}

ClientShadowDiagnosticsHost::~ClientShadowDiagnosticsHost() { release(); }

void ClientShadowDiagnosticsHost::release() {
    if (!controller_) return;
    // The listener goes before the reset, so the reset cannot call back into redraw(). In the
    // destructor the QPointer guard would not stop that call, as it is cleared only later, by the
    // base class.
    controller_->removeListener(listener_);
    controller_->resetClientShadowController();
    controller_.reset();
}

void ClientShadowDiagnosticsHost::setInputs(std::shared_ptr<ClientShadowReadController> controller,
                                            std::optional<std::string> clientId) {
    if (controller != controller_) {
        release();
        controller_ = std::move(controller);
        if (controller_) {
            QPointer<ClientShadowDiagnosticsHost> self(this);
            // Listening starts before the client is selected below, so a model published during
            // the selection is not missed.
            listener_ = controller_->addListener([self] {
                if (!self.isNull()) self->redraw();
            });
        }
    }
    // The controller's own check leaves an unchanged id alone.
    if (controller_) controller_->selectShadowClient(clientId);
    redraw();
}

void ClientShadowDiagnosticsHost::redraw() {
    const ClientShadowReadModel* model =
        controller_ && controller_->publishedModel() ? &*controller_->publishedModel() : nullptr;
    clearLayoutWidgets(column_);
    panel_ = nullptr;
    if (model != nullptr) {
        column_->addSpacing(12);
        panel_ = new ClientShadowDiagnosticsPanel(*model, this);
        column_->addWidget(panel_);
    }
    // Nothing to show: an empty box of zero size.
    const int height = model != nullptr ? column_->sizeHint().height() : 0;
    setVisible(model != nullptr);
    // The height includes the 12 pixel gap; 0 is reported too, so the owner can fold the slot.
    if (heightChanged_) heightChanged_(height);
}

}  // namespace nurv
