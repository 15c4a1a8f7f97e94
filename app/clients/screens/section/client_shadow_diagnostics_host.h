#pragma once
// The slot under the clients list that shows the client shadow diagnostics
// panel of the selected client: bound to the shell's controller, it passes
// the selection on and redraws whenever the controller publishes or drops a
// model. Without a model it is empty and of zero height. When it goes, or is
// given another controller, it resets the controller it had.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace nurv {

class ClientShadowReadController;

class ClientShadowDiagnosticsHost final : public QWidget {
    Q_OBJECT
public:
    explicit ClientShadowDiagnosticsHost(QWidget* parent = nullptr);
    ~ClientShadowDiagnosticsHost() override;

    // The inputs of every rebuild of the section's view: the controller and
    // the record id text of the selected client (none without a selection).
    void setInputs(std::shared_ptr<ClientShadowReadController> controller, std::optional<std::string> clientId);
    // Told the height of the shown content after every redraw.
    void setContentHeightChanged(std::function<void(int)> changed) { heightChanged_ = std::move(changed); }
    bool showsPanel() const { return panel_ != nullptr; }

private:
    void release();
    void redraw();

    std::shared_ptr<ClientShadowReadController> controller_;
    int listener_ = 0;
    QVBoxLayout* column_ = nullptr;
    QWidget* panel_ = nullptr;
    std::function<void(int)> heightChanged_;
};

}  // namespace nurv
