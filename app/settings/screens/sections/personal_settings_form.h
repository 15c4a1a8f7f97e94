#pragma once
// The «Внешний вид» and «Начало работы» sections: the interface scale of
// this computer, and the personal form in its two modes (appearance: theme
// and compact elements; start of work: the first section and whether the
// last point is remembered) over the personal workspace preferences.

#include "core/base/value_notifier.h"
#include "core/database/ui_preference_store.h"
#include "core/enums/enums_core.h"
#include "settings/screens/personal/personal_workspace_preferences.h"

#include <QWidget>

#include <optional>
#include <string>

class QVBoxLayout;

namespace nurv {

// The label nearest to the chosen one becomes the running scale at once and
// is stored as "app.scale"; the stored label is returned.
std::string applyUiScale(const std::string& label, UiPreferenceStore& store, ValueNotifier<double>& scale);
// The label the scale field shows when the screen opens: the stored
// "app.scale" when it is one of the five labels, else the label nearest to
// the running factor.
std::string shownUiScaleLabel(const std::optional<std::string>& stored, double runningFactor);

// «Тема оформления»: light, dark or as the desktop; a choice is applied and
// stored at once.
class ThemeChoiceControl : public QWidget {
    Q_OBJECT
public:
    ThemeChoiceControl(ValueNotifier<AppThemeChoice>& choice, UiPreferenceStore& store, bool disabled,
                       QWidget* parent = nullptr);
    ~ThemeChoiceControl() override;

private:
    ValueNotifier<AppThemeChoice>& choice_;
    int listener_ = 0;
};

struct PersonalSettingsFormInputs {
    PersonalSettingsHandle page;
    // Appearance mode only; none: no theme choice is offered.
    ValueNotifier<AppThemeChoice>* themeChoice = nullptr;
    // Start-of-work mode: without the desk «Рабочий стол» is not offered
    // and a stored desk start shows as «Прокат», where the window opens.
    bool deskOffered = true;
};

class PersonalSettingsForm : public QWidget {
    Q_OBJECT
public:
    explicit PersonalSettingsForm(PersonalSettingsFormInputs inputs, QWidget* parent = nullptr);
    ~PersonalSettingsForm() override;

private:
    void render();

    PersonalSettingsFormInputs inputs_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};

// The page of a mode over the store, with the compact density applied at
// once by an appearance save and the leave question over `context`.
PersonalSettingsHandle personalSettingsPage(UiPreferenceStore& store, PersonalSettingsMode mode,
                                            QPointer<QWidget> context);

}  // namespace nurv
