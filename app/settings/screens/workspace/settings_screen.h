#pragma once
// The settings screen: the program's own settings, the management of the
// organisation or help, as a heading, a search over the area's sections,
// the section list (a drop-down when the card is narrow) and the current
// section's content; or, opened on one named section, only that content.
// The shell owns every service: the screen gets them as inputs and calls
// back. It keeps the search, the chosen section and the sections' unsaved
// input for its own lifetime.

#include "core/base/clock.h"
#include "core/base/value_notifier.h"
#include "core/database/ui_preference_store.h"
#include "core/enums/enums_core.h"
#include "core/enums/enums_navigation.h"
#include "settings/screens/sections/organisation_lists_settings.h"
#include "settings/screens/sections/personal_settings_form.h"
#include "settings/screens/sections/quick_actions_settings.h"
#include "settings/screens/sections/settings_sections.h"
#include "settings/screens/sections/sync_status_card.h"
#include "shell/state/leave_guard_registry.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace nurv {

class ApiClient;

struct SettingsScreenInputs {
    SettingsArea area = SettingsArea::program;
    // Present when the screen shows one section only.
    std::optional<std::string> sectionName;
    SettingsVisibilityFacts facts;
    bool busy = false;
    Clock* clock = nullptr;
    // The workspace's leave guards; none: choosing a section never asks.
    LeaveGuardRegistry* leaveGuards = nullptr;

    // «Обновления и запуск»; each absent when not offered.
    std::function<void()> checkForUpdate;
    std::function<void()> reloadLocalData;
    // «Связь и синхронизация».
    SyncStatusCardInputs status;
    // «База знаний»: the number of instructions and the dialog's opening over
    // the screen, at a category when one was chosen.
    int knowledgeArticles = 0;
    std::function<void(QPointer<QWidget> context, std::optional<NurvKnowledgeCategory> category)> openKnowledgeBase;
    // «Внешний вид» and «Начало работы».
    UiPreferenceStore* preferences = nullptr;
    // Whether the window has the desk to start on: the next backend's frame
    // offers none and leads the home section on to the rentals.
    bool deskOffered = true;
    ValueNotifier<AppThemeChoice>* themeChoice = nullptr;
    ValueNotifier<double>* uiScale = nullptr;
    // «Кнопки и действия».
    QuickActionsSettingsInputs quickActions;
    // «Категории расходов».
    std::vector<std::string> expenseCategories;
    std::function<QCoro::Task<void>(std::vector<std::string>)> saveExpenseCategories;
    // «Категории услуг и запчастей».
    ApiClient* api = nullptr;
    std::function<QCoro::Task<std::string>()> accessToken;
    std::function<QCoro::Task<void>()> refreshCatalogCategories;
    // «Клиенты и документы»: the catalogue of a kind, none without an engine.
    std::function<std::function<QCoro::Task<std::optional<CatalogDelivery>>()>(std::string kind)> catalogueLookup;
    // The organisation settings editor of a topic; none, or nullptr
    // returned: "Общие правила недоступны в этом подключении."
    std::function<QWidget*(std::string topic)> settingsControlPanel;
};

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(SettingsScreenInputs inputs, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    // New inputs from the shell; the screen's own state stays.
    void setInputs(SettingsScreenInputs inputs);
    const SettingsScreenInputs& inputs() const { return inputs_; }

    const std::string& searchText() const { return search_; }
    void setSearchText(const std::string& text);
    SettingsSection chosenSection() const { return chosen_; }
    // The section shown now, none when the named section is refused.
    std::optional<SettingsSection> currentSection() const;
    const std::vector<SettingsSectionDescriptor>& visibleSections() const { return visible_; }
    bool showsSectionList() const { return listMode_; }
    const std::string& scaleLabel() const { return scaleLabel_; }

    // Makes the section current without asking (selectSettingsSection asks
    // the leave guards first).
    void makeCurrent(SettingsSection section, bool clearSearch);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void renderResults();
    void renderMajor();
    void renderContent();
    QWidget* buildSectionList();
    QWidget* buildSectionPicker();
    QWidget* buildContent(SettingsSection section);
    QWidget* buildBody(SettingsSection section);
    QWidget* updatesBody();
    QWidget* interfaceBody();
    QWidget* controlPanel(const std::string& topic);
    // The key of what a section's body shows of the inputs: a body is made
    // again only when it changes.
    std::string bodyKey(SettingsSection section) const;
    void dropFormsBut(std::optional<SettingsSection> kept);
    PersonalSettingsHandle personalPage(PersonalSettingsMode mode);
    int majorWidth() const;

    SettingsScreenInputs inputs_;
    std::vector<SettingsSectionDescriptor> visible_;
    std::string search_;
    SettingsSection chosen_ = SettingsSection::interface;
    std::string scaleLabel_ = "100%";
    ExpenseCategoriesHandle expense_;
    ReferralSourcesHandle referral_;
    std::map<PersonalSettingsMode, PersonalSettingsHandle> personal_;
    std::weak_ptr<const void> guardsAlive_;

    QVBoxLayout* column_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QWidget* results_ = nullptr;
    QWidget* major_ = nullptr;
    QVBoxLayout* majorColumn_ = nullptr;
    QWidget* majorBody_ = nullptr;
    QVBoxLayout* contentHost_ = nullptr;
    QWidget* content_ = nullptr;
    std::optional<SettingsSection> shownSection_;
    std::string shownBodyKey_;
    // Moves on with every change of a section's own state (categories,
    // referral sources).
    int ownRevision_ = 0;
    bool listMode_ = true;
};

// Asks the workspace's leave guards; when they agree and the screen still
// exists, the section becomes current (and the search is emptied when asked).
QCoro::Task<void> selectSettingsSection(QPointer<SettingsScreen> screen, SettingsSection section,
                                        bool clearSearch = false);
inline QCoro::Task<void> openSettingsSubsection(QPointer<SettingsScreen> screen, SettingsSection section,
                                                bool clearSearch = false) {
    return selectSettingsSection(std::move(screen), section, clearSearch);
}

}  // namespace nurv
