// A super-administrator enters something into each editor with unsaved
// state that the window offers (the organisation settings' reason and a
// tariff's price under «Каталог тарифов», a renamed status in the catalogue
// editor, the start section of «Начало работы») and then everything that
// used to build the screen anew happens: a light/dark switch, «Обновить
// всё», «Обновить экран», the workspace lists applied again as after a pull,
// the session's client controller started again, the layout editor opened
// and cancelled, a resize across a layout step. The entry is still shown
// and the centre still shows the same page; light and dark screenshots of
// the editor after the switch.

#include "navigation/frame/workspace_page.h"
#include "settings/screens/control_centre/control_centre_screen.h"
#include "shell/state/workspace_point_switch.h"
#include "ui/theme/app_colors.h"

#include "control_centre_pages_window_fixture.h"
#include "settings/settings_select_choice.h"
#include "ui_screenshots.h"
#include "window_rebuild_sources.h"

#include <set>
#include <string>

namespace nurv::testing {
namespace {

class TypedTextSurvivesRebuildsTest : public ControlCentrePagesWindowTest {
protected:
    // One editor with unsaved state: how it is opened, how a value is entered
    // (what it shows then is returned) and what it shows now (empty: gone).
    struct Editor {
        const char* what;
        bool inControlCentre;
        std::function<void(TypedTextSurvivesRebuildsTest&)> open;
        std::function<QString(TypedTextSurvivesRebuildsTest&, const QString& text)> enter;
        std::function<QString(TypedTextSurvivesRebuildsTest&)> read;
    };
    static Editor lineEditor(const char* what, const QString& name,
                             std::function<void(TypedTextSurvivesRebuildsTest&)> open) {
        return {what, true, std::move(open),
                [name](TypedTextSurvivesRebuildsTest& t, const QString& text) {
                    QLineEdit* input = t.field(name);
                    if (input == nullptr) return QString();
                    input->setFocus();
                    input->selectAll();
                    typeText(input, text);
                    spinPending();
                    return input->text();
                },
                [name](TypedTextSurvivesRebuildsTest& t) {
                    QLineEdit* input = t.field(name);
                    return input != nullptr ? input->text() : QString();
                }};
    }

    static void openTariffCatalogue(TypedTextSurvivesRebuildsTest& t) {
        ASSERT_NO_FATAL_FAILURE(t.openRentalManagement());
        ASSERT_NO_FATAL_FAILURE(t.selectTab(QStringLiteral("Каталог тарифов")));
        ASSERT_TRUE(t.runUntil([&t] {
            const QString status = t.labelText(QStringLiteral("nurv_settings_status_text"));
            return status == QStringLiteral("Опубликованных настроек ещё нет. Показаны безопасные значения.") ||
                   status == QStringLiteral("Есть несохранённые изменения.") ||
                   status.startsWith(QStringLiteral("Загружена опубликованная версия"));
        })) << t.labelText(QStringLiteral("nurv_settings_status_text")).toStdString();
    }

    // The price line of the hourly tariff's card; empty: no card is shown.
    QString hourlyPriceLine() {
        QString line;
        runUntil([&] {
            auto* card = shown(QStringLiteral("rental_tariff_hourly"));
            if (card == nullptr) return false;
            for (QLabel* label : card->findChildren<QLabel*>())
                if (label->text().startsWith(QStringLiteral("Обычная цена:"))) line = label->text();
            return !line.isEmpty();
        });
        return line;
    }

    // The start section «Начало работы» shows; empty: the form is not shown.
    QString shownStartSection() {
        QString value;
        runUntil([&] {
            for (SelectField* start : view->findChildren<SelectField*>())
                if (start->isVisible() && start->objectName().startsWith(QStringLiteral("workspace_start_")) &&
                    start->value())
                    value = start->value()->toString();
            return !value.isEmpty();
        });
        return value;
    }

    static std::vector<Editor> editors() {
        return {
            lineEditor("organisation settings", QStringLiteral("nurv_settings_reason"), openTariffCatalogue),
            {"tariff catalogue", true, openTariffCatalogue,
             [](TypedTextSurvivesRebuildsTest& t, const QString&) {
                 // A new price of the hourly tariff, not yet saved anywhere.
                 t.whileShown<TariffEditorDialog>(
                     QStringLiteral("rental_tariff_editor"), [](TariffEditorDialog* dialog) {
                         typeInto(dialog, QStringLiteral("rental_tariff_regular_price"), QStringLiteral("470"));
                         spinPending();
                         dialog->findChild<QPushButton*>(QStringLiteral("save_rental_tariff"))->click();
                     });
                 t.clickShown(QStringLiteral("edit_rental_tariff_hourly"));
                 EXPECT_TRUE(t.runUntil([&t] {
                     return t.labelText(QStringLiteral("nurv_settings_status_text")) ==
                            QStringLiteral("Есть несохранённые изменения.");
                 }));
                 return t.hourlyPriceLine();
             },
             [](TypedTextSurvivesRebuildsTest& t) { return t.hourlyPriceLine(); }},
            lineEditor("catalogue editor", QStringLiteral("nurv-catalog-title-st_annulled"),
                       [](TypedTextSurvivesRebuildsTest& t) {
                           ASSERT_NO_FATAL_FAILURE(t.clickShown(QStringLiteral("superadmin-nav-catalogs")));
                           ASSERT_NO_FATAL_FAILURE(t.clickShown(QStringLiteral("nurv-catalogs-entry-status")));
                       }),
            {"«Начало работы»", false,
             [](TypedTextSurvivesRebuildsTest& t) {
                 static_cast<void>(openSection(&t.view->state(), AppSection::settings));
                 ASSERT_TRUE(t.runUntil([&t] { return t.shown(QStringLiteral("settings_screen")) != nullptr; }))
                     << t.view->state().statusMessage();
                 ASSERT_NO_FATAL_FAILURE(t.clickShown(QStringLiteral("settings_section_workstation")));
             },
             [](TypedTextSurvivesRebuildsTest& t, const QString&) {
                 SelectField* start = nullptr;
                 EXPECT_TRUE(t.runUntil([&] {
                     return (start = t.shown<SelectField>(QStringLiteral("workspace_start_rental"))) != nullptr;
                 }));
                 // «Клиенты» (the first: the window offers no desk), not saved.
                 EXPECT_TRUE(chooseSelectEntry(start, 0));
                 return t.shownStartSection();
             },
             [](TypedTextSurvivesRebuildsTest& t) { return t.shownStartSection(); }},
        };
    }

    // The window's rebuild sources and the control centre's «Обновить всё»
    // and the layout editor, where they are offered.
    std::vector<WindowRebuildSource> rebuilds() {
        std::vector<WindowRebuildSource> sources =
            windowRebuildSources(*view, *host, [this](std::function<bool()> done) { return runUntil(done); });
        sources.push_back({"«Обновить всё»", QStringLiteral("superadmin-refresh-all"), [this] {
                               clickShown(QStringLiteral("superadmin-refresh-all"));
                               return runUntil([this] { return !view->state().busy; });
                           }});
        sources.push_back({"layout editor opened and cancelled", QString::fromLatin1(kOpenLayoutEditorKey), [this] {
                               clickShown(QString::fromLatin1(kOpenLayoutEditorKey));
                               clickShown(QStringLiteral("cancel_windows_layout_edit"));
                               return runUntil([this] { return !view->state().workspace.layoutEditing; });
                           }});
        return sources;
    }

    QLineEdit* field(const QString& name) {
        QLineEdit* found = nullptr;
        runUntil([&] { return (found = shown<QLineEdit>(name)) != nullptr; });
        return found;
    }
};

TEST_F(TypedTextSurvivesRebuildsTest, EveryRebuildSourceKeepsWhatIsTypedInEveryEditor) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    int typed = 0;
    // The unsaved tariff catalogue asks before the next editor's page
    // opens: «Сохранить и перейти»; the renamed status: «Закрыть без
    // сохранения».
    QTimer leaving;
    leaving.setInterval(0);
    QObject::connect(&leaving, &QTimer::timeout, [this] {
        if (auto* save = shown<QAbstractButton>(QStringLiteral("settings_save_before_leaving"))) save->click();
        if (auto* drop = shown<QAbstractButton>(QStringLiteral("confirmDiscardClose"))) drop->click();
    });
    std::set<std::string> tried;
    for (const Editor& editor : editors()) {
        SCOPED_TRACE(editor.what);
        leaving.start();
        ASSERT_NO_FATAL_FAILURE(editor.open(*this));
        leaving.stop();
        const QString entered = editor.enter(*this, QStringLiteral("Набрано %1").arg(++typed));
        ASSERT_FALSE(entered.isEmpty());
        for (const WindowRebuildSource& rebuild : rebuilds()) {
            if (!rebuild.offeredBy.isEmpty() && shown(rebuild.offeredBy) == nullptr) continue;
            SCOPED_TRACE(rebuild.what);
            tried.insert(rebuild.what);
            ASSERT_TRUE(rebuild.fire());
            const QString after = editor.read(*this);
            if (after != entered) {
                EXPECT_EQ(after.toStdString(), entered.toStdString());
                // Built anew without it: the editor is opened and entered
                // again, so the next source is tried on its own.
                if (after.isEmpty()) {
                    ASSERT_NO_FATAL_FAILURE(editor.open(*this));
                }
                ASSERT_EQ(editor.enter(*this, entered), entered);
                continue;
            }
            if (!editor.inControlCentre) continue;
            // The centre stays on the page of the editor.
            auto* centre = shown<ControlCentreScreen>(QStringLiteral("superadmin-control-centre"));
            ASSERT_NE(centre, nullptr);
            EXPECT_EQ(centre->selected(), ControlCentreSection::catalogs);
        }
    }
    // Each source was met by some editor.
    EXPECT_EQ(tried.size(), rebuilds().size());
    setAppDarkMode(false);
}

// Another point and another section (where the quick actions go too) ask
// before each control centre editor with its entry is left: «Остаться» or
// «Вернуться» keeps the entry and the page.
TEST_F(TypedTextSurvivesRebuildsTest, EveryEditorAsksBeforeAnotherPointOrSection) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    QTimer leaving;
    leaving.setInterval(0);
    QObject::connect(&leaving, &QTimer::timeout, [this] {
        if (auto* save = shown<QAbstractButton>(QStringLiteral("settings_save_before_leaving"))) save->click();
        if (auto* drop = shown<QAbstractButton>(QStringLiteral("confirmDiscardClose"))) drop->click();
    });
    int asked = 0;
    QTimer staying;
    staying.setInterval(0);
    QObject::connect(&staying, &QTimer::timeout, [&asked] {
        for (const char* stay : {"settings_stay", "confirmDiscardBack"})
            if (auto* button = shown<QAbstractButton>(QString::fromLatin1(stay))) {
                ++asked;
                button->click();
            }
    });
    const std::vector<std::pair<const char*, std::function<void()>>> leaves = {
        {"another point",
         [this] {
             static_cast<void>(switchWorkspacePoint(&view->state(), RentalPoint{77, "Сосновый бор"}));
         }},
        {"another section", [this] { static_cast<void>(openSection(&view->state(), AppSection::clients)); }},
    };
    int typed = 0;
    for (const Editor& editor : editors()) {
        if (!editor.inControlCentre) continue;
        SCOPED_TRACE(editor.what);
        leaving.start();
        ASSERT_NO_FATAL_FAILURE(editor.open(*this));
        leaving.stop();
        const QString entered = editor.enter(*this, QStringLiteral("Не уходить %1").arg(++typed));
        ASSERT_FALSE(entered.isEmpty());
        for (const auto& [what, leave] : leaves) {
            SCOPED_TRACE(what);
            asked = 0;
            staying.start();
            leave();
            EXPECT_TRUE(runUntil([&asked] { return asked > 0; }));
            staying.stop();
            spinPending();
            EXPECT_NE(shown(QStringLiteral("superadmin-control-centre")), nullptr);
            EXPECT_EQ(editor.read(*this).toStdString(), entered.toStdString());
        }
    }
    EXPECT_EQ(typed, 3);
}

// The catalogue editor with its typed title after a switch to dark and back.
TEST_F(TypedTextSurvivesRebuildsTest, ARenamedStatusIsStillTypedInBothThemes) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-catalogs")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-status")));
    QLineEdit* title = field(QStringLiteral("nurv-catalog-title-st_annulled"));
    ASSERT_NE(title, nullptr);
    title->setFocus();
    title->selectAll();
    typeText(title, QStringLiteral("Отменён"));
    for (const bool dark : {true, false}) {
        setAppDarkMode(dark);
        for (int turn = 0; turn < 3; ++turn) spinPending();
        EXPECT_EQ(field(QStringLiteral("nurv-catalog-title-st_annulled")), title);
        EXPECT_EQ(title->text(), QStringLiteral("Отменён"));
        host->repaint();
        EXPECT_TRUE(saveScreenshot(*host, dark ? QStringLiteral("catalogue_editor_typed_after_switch_dark")
                                               : QStringLiteral("catalogue_editor_typed_after_switch_light")));
    }
}

}  // namespace
}  // namespace nurv::testing
