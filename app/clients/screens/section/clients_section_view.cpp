/*
 * Stacks the clients list above a diagnostics box that is built when the first controller arrives
 * and kept from then on. Later calls only pass new inputs to the host, whose reported content
 * height shows, hides and sizes the box.
 */
#include "clients/screens/section/clients_section_view.h"

#include "clients/pilot/client_shadow_read_controller.h"
#include "clients/screens/section/client_shadow_diagnostics_host.h"
#include "clients/screens/section/clients_list_screen.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

ClientsSectionView::ClientsSectionView(ClientsListScreen* list, QWidget* parent) : QWidget(parent), list_(list) {
    setObjectName(QStringLiteral("clients_section_view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(list_, 1);
}

void ClientsSectionView::showDiagnostics(std::shared_ptr<ClientShadowReadController> controller,
                                         std::optional<std::string> clientId) {
    // A null controller is dropped only while no host exists; afterwards it is passed on, so the
    // host does not keep working with the previous one.
    if (!controller && !host_) return;
    if (!host_) {
        // The list's own side margins around the box.
        box_ = new QWidget(this);
        box_->setObjectName(QStringLiteral("client-shadow-diagnostics-area"));
        auto* margins = new QVBoxLayout(box_);
        margins->setContentsMargins(12, 0, 12, 10);
        auto* scroll = new QScrollArea(box_);
        scroll->setObjectName(QStringLiteral("client-shadow-diagnostics-box"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setMaximumHeight(kClientShadowBoxMaxHeight);
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        margins->addWidget(scroll);
        host_ = new ClientShadowDiagnosticsHost;
        host_->setAutoFillBackground(false);
        QWidget* box = box_;
        // A height of 120 gives a 120 pixel scroll area, 500 gives 280 with the rest scrolled, and
        // 0 hides the box. The callback is set before setInputs below, so a height reported during
        // that call is not missed.
        host_->setContentHeightChanged([box, scroll](int height) {
            box->setVisible(height > 0);
            scroll->setFixedHeight(std::min(kClientShadowBoxMaxHeight, height));
        });
        scroll->setWidget(host_);
        static_cast<QVBoxLayout*>(layout())->addWidget(box_);
        box_->hide();
    }
    host_->setInputs(std::move(controller), std::move(clientId));
}

}  // namespace nurv
