#pragma once
// The inventory number of a unit as the inventory rows show it: the padded
// number in bold (the interface font's digits are of one width), scaled down
// to fit its box, with a tooltip; a unit without a number shows "…" in
// another colour.

#include <QLabel>

#include <cstdint>
#include <optional>

namespace nurv {

class InventoryNumberBadge final : public QLabel {
    Q_OBJECT
public:
    explicit InventoryNumberBadge(std::optional<std::int64_t> number, QWidget* parent = nullptr);
    bool assigned() const { return assigned_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitText();
    bool assigned_ = false;
};

// "Инвентарный номер 042", or "Инвентарный номер назначается после
// синхронизации" for a number below 1 or none.
QString inventoryNumberBadgeToolTip(std::optional<std::int64_t> number);

InventoryNumberBadge* buildInventoryNumberBadge(std::optional<std::int64_t> number, QWidget* parent = nullptr);

}  // namespace nurv
