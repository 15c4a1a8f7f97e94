#pragma once
// The clients section's view: the clients list alone while the shell holds
// no client shadow controller; with one, the list taking the height left
// and, under it, a box at most 280 high whose content scrolls, holding the
// diagnostics host of the selected client.

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace nurv {

class ClientShadowDiagnosticsHost;
class ClientShadowReadController;
class ClientsListScreen;

inline constexpr int kClientShadowBoxMaxHeight = 280;

class ClientsSectionView final : public QWidget {
    Q_OBJECT
public:
    // Takes the list as its child.
    ClientsSectionView(ClientsListScreen* list, QWidget* parent = nullptr);

    ClientsListScreen* list() const { return list_; }
    ClientShadowDiagnosticsHost* diagnostics() const { return host_; }
    // The diagnostics host's inputs; with no controller and no host yet,
    // nothing is added.
    void showDiagnostics(std::shared_ptr<ClientShadowReadController> controller, std::optional<std::string> clientId);

private:
    ClientsListScreen* list_;
    QWidget* box_ = nullptr;
    ClientShadowDiagnosticsHost* host_ = nullptr;
};

}  // namespace nurv
