#pragma once
// «Услуги»: the service catalogue of the workspace with its count, the
// toolbar (new, search, category, reset, open, delete, history), the
// sortable table and the row menu. It owns only its search, category and
// sort; the shell hands it everything else.

#include "cache/records/service_record.h"
#include "core/base/clock.h"
#include "core/database/ui_preference_store.h"
#include "repairs/screens/services/services_list_rules.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace nurv {

class DataListView;
class ListFilterDropdown;
class ToolbarActionItem;

using ServiceAction = std::function<void(const ServiceRecord&)>;

struct ServicesListConfig {
    std::shared_ptr<const std::vector<ServiceRecord>> services;
    std::optional<ServiceRecord> selectedService;
    std::vector<std::string> categoryNames;
    bool busy = false;
    ServiceAction select;
    ServiceAction open;
    std::function<void()> newService;
    // Absent: «Удалить услугу» stays disabled.
    ServiceAction deleteService;
    std::function<void()> refresh;
    // The unsent local changes of services; absent: «История» is hidden.
    std::function<void()> history;
};

class ServiceCatalogScreen : public QWidget {
    Q_OBJECT
public:
    ServiceCatalogScreen(UiPreferenceStore& store, Clock& clock, QWidget* parent = nullptr);

    void setConfig(ServicesListConfig config);
    const ServiceCatalogScreenState& state() const { return state_; }
    std::vector<ServiceRecord> shownServices() const;
    DataListView* list() const { return list_; }

private:
    void change(const std::function<void(ServiceCatalogScreenState&)>& edit);
    void refresh();
    std::optional<ServiceRecord> selectedShown() const;

    UiPreferenceStore& store_;
    Clock& clock_;
    ServiceCatalogScreenState state_;
    std::shared_ptr<const ServicesListConfig> config_;
    std::vector<std::size_t> shown_;

    QLabel* count_ = nullptr;
    ToolbarActionItem* newService_ = nullptr;
    ToolbarActionItem* reset_ = nullptr;
    ToolbarActionItem* open_ = nullptr;
    ToolbarActionItem* delete_ = nullptr;
    ToolbarActionItem* history_ = nullptr;
    QWidget* searchField_ = nullptr;
    QLineEdit* search_ = nullptr;
    QVBoxLayout* categorySlot_ = nullptr;
    ListFilterDropdown* categoryPicker_ = nullptr;
    std::vector<std::string> categoryOptions_;
    QWidget* header_ = nullptr;
    std::string headerKey_;
    bool headerAscending_ = true;
    QVBoxLayout* headerSlot_ = nullptr;
    QStackedWidget* body_ = nullptr;
    DataListView* list_ = nullptr;
};

}  // namespace nurv
