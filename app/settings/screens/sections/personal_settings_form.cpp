#include "settings/screens/sections/personal_settings_form.h"

#include "settings/screens/control/settings_control_panel.h"
#include "settings/screens/sections/settings_cards.h"
#include "shell/home/theme_choice.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/segmented_choice.h"
#include "ui/fields/select_field.h"
#include "ui/theme/app_theme.h"

#include <QCheckBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

std::string applyUiScale(const std::string& label, UiPreferenceStore& store, ValueNotifier<double>& scale) {
    const std::string nearest = nearestUiScaleLabel(parseUiScaleLabel(label));
    scale.set(parseUiScaleLabel(nearest));
    store.setUiPreferenceValue("app.scale", nearest);
    return nearest;
}

std::string shownUiScaleLabel(const std::optional<std::string>& stored, double runningFactor) {
    if (stored && std::find(kUiScaleLabels.begin(), kUiScaleLabels.end(), *stored) != kUiScaleLabels.end())
        return *stored;
    return nearestUiScaleLabel(runningFactor);
}

ThemeChoiceControl::ThemeChoiceControl(ValueNotifier<AppThemeChoice>& choice, UiPreferenceStore& store, bool disabled,
                                       QWidget* parent)
    : QWidget(parent), choice_(choice) {
    setObjectName(QStringLiteral("settings_theme_choice"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(settingsText(QStringLiteral("Тема оформления"), {}, 13, 600));
    const auto valueOf = [](AppThemeChoice c) {
        return c == AppThemeChoice::dark     ? QStringLiteral("dark")
               : c == AppThemeChoice::system ? QStringLiteral("system")
                                             : QStringLiteral("light");
    };
    ValueNotifier<AppThemeChoice>* notifier = &choice;
    UiPreferenceStore* preferences = &store;
    auto* segments =
        new SegmentedChoice({{QStringLiteral("light"), QStringLiteral("Светлая")},
                             {QStringLiteral("dark"), QStringLiteral("Тёмная")},
                             {QStringLiteral("system"), QStringLiteral("Как в Windows")}},
                            valueOf(choice.value()), disabled, [notifier, preferences](const QString& value) {
                                const AppThemeChoice picked = value == u"dark"     ? AppThemeChoice::dark
                                                              : value == u"system" ? AppThemeChoice::system
                                                                                   : AppThemeChoice::light;
                                static_cast<void>(setThemeChoice(*notifier, *preferences, picked));
                            });
    column->addWidget(segments);
    // The theme switches the window in place: the chosen segment is marked
    // at once, whoever changed the choice.
    // (A listener of the same change may have removed the row meanwhile.)
    listener_ = choice.addListener([row = QPointer<SegmentedChoice>(segments), valueOf](const AppThemeChoice& now) {
        if (!row.isNull()) row->setSelected(valueOf(now));
    });
}

ThemeChoiceControl::~ThemeChoiceControl() { choice_.removeListener(listener_); }

PersonalSettingsHandle personalSettingsPage(UiPreferenceStore& store, PersonalSettingsMode mode,
                                            QPointer<QWidget> context) {
    auto page = std::make_shared<PersonalSettingsPage>(store, mode);
    page->applyCompact = [](bool compact) { workspaceCompactMode().set(compact); };
    page->leaveDialog = [context] { return settingsLeaveDialog(context); };
    return page;
}

PersonalSettingsForm::PersonalSettingsForm(PersonalSettingsFormInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    const bool appearance = inputs_.page->state().mode == PersonalSettingsMode::appearance;
    setObjectName(appearance ? QStringLiteral("personal_settings_appearance")
                             : QStringLiteral("personal_settings_start"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    QPointer<PersonalSettingsForm> self(this);
    inputs_.page->changed = [self] {
        if (!self.isNull()) self->render();
    };
    render();
}

// The page's redraw checks that the form still exists; a newer form over the
// same page has set its own.
PersonalSettingsForm::~PersonalSettingsForm() = default;

namespace {

QCheckBox* settingsSwitch(const QString& text, const QString& name, bool checked, bool enabled) {
    auto* box = new QCheckBox(text);
    box->setObjectName(name);
    box->setChecked(checked);
    box->setEnabled(enabled);
    return box;
}

}  // namespace

void PersonalSettingsForm::render() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const PersonalSettingsHandle page = inputs_.page;
    const PersonalSettingsPageState& s = page->state();
    const bool appearance = s.mode == PersonalSettingsMode::appearance;
    if (s.busy) {
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("personal_settings_progress"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(4);
        column->addWidget(progress);
    }
    if (appearance) {
        if (inputs_.themeChoice != nullptr)
            column->addWidget(new ThemeChoiceControl(*inputs_.themeChoice, page->store(), false));
        QCheckBox* compact = settingsSwitch(QStringLiteral("Компактные элементы интерфейса"),
                                            QStringLiteral("workspace_compact"), s.compact, !s.busy);
        connect(compact, &QCheckBox::toggled, this, [page](bool on) {
            page->update([on](PersonalSettingsPageState& st) {
                st.compact = on;
                st.dirty = true;
            });
        });
        column->addWidget(compact);
        column->addWidget(settingsText(QStringLiteral("Меняет высоту стандартных строк. Размер текста задаётся выше."),
                                       {}, 12, 400, true));
    } else {
        std::vector<SelectMenuItem> items = {{QStringLiteral("home"), QStringLiteral("Рабочий стол")},
                                             {QStringLiteral("clients"), QStringLiteral("Клиенты")},
                                             {QStringLiteral("rental"), QStringLiteral("Прокат")},
                                             {QStringLiteral("repair"), QStringLiteral("Сервис")}};
        std::string shownStart = s.startSection;
        if (!inputs_.deskOffered) {
            items.erase(items.begin());
            if (shownStart == "home") shownStart = "rental";
        }
        SelectFieldOptions options;
        options.label = QStringLiteral("Стартовый раздел");
        SelectField::ChangeCallback onChanged;
        if (!s.busy)
            onChanged = [page](const QVariant& value) {
                const std::string section = value.toString().toStdString();
                page->update([section](PersonalSettingsPageState& st) {
                    st.startSection = section;
                    st.dirty = true;
                });
            };
        auto* start = new SelectField(QVariant(settingsQText(shownStart)), items, std::move(onChanged), options);
        start->setObjectName(QStringLiteral("workspace_start_") + settingsQText(shownStart));
        start->setMaximumWidth(320);
        column->addWidget(start);
        column->addWidget(settingsText(QStringLiteral("Если доступ к разделу запрещён, откроется разрешённый раздел."),
                                       {}, 12, 400, true));
        QCheckBox* remember = settingsSwitch(QStringLiteral("Запоминать последнюю выбранную точку"),
                                             QStringLiteral("workspace_remember_point"), s.rememberPoint, !s.busy);
        connect(remember, &QCheckBox::toggled, this, [page](bool on) {
            page->update([on](PersonalSettingsPageState& st) {
                st.rememberPoint = on;
                st.dirty = true;
            });
        });
        column->addWidget(remember);
    }
    if (!s.status.empty())
        column->addWidget(settingsText(settingsQText(s.status), QStringLiteral("personal_settings_status")));
    QPushButton* save =
        makeAppButton(appearance ? QStringLiteral("Сохранить внешний вид") : QStringLiteral("Сохранить начало работы"),
                      appearance ? QStringLiteral("workspace_save_appearance") : QStringLiteral("workspace_save_start"),
                      AppButtonLook::filled);
    save->setEnabled(!s.busy);
    connect(save, &QPushButton::clicked, this, [page] { static_cast<void>(savePersonalWorkspaceSettings(page)); });
    auto* row = new QHBoxLayout;
    row->addWidget(save);
    row->addStretch(1);
    column->addLayout(row);
    replaceSettingsBody(column_, body_, body);
}

}  // namespace nurv
