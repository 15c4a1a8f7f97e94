// The rental management page's rename and equipment dialogs driven through
// their widgets, the tariffs and online rental tabs, the page without a
// catalog, and the dialogs' screenshots.

#include "rental_management_page_fixture.h"

#include "core/base/errors.h"
#include "rentals/tariffs/category_changes.h"
#include "rentals/tariffs/screens/category_small_dialogs.h"
#include "rentals/tariffs/screens/new_category_dialog.h"
#include "rentals/tariffs/screens/tariff_catalogue_panels.h"
#include "rentals/tariffs/screens/tariff_scheme_editor_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui_screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace nurv::testing {
namespace {

// The name typed into "Название категории" and "Сохранить"; an empty one
// leaves the dialog open (closed here with "Отмена").
void renameTo(const QString& text, bool* leftOpen) {
    // This only arms the poll and returns, so a caller runs it first and clicks the button that
    // opens the dialog second. The lambda writes through leftOpen later, from inside the event
    // loop, which means the bool has to outlive that click. If no dialog appears, leftOpen keeps
    // the value the caller gave it.
    whenShown<RenameCategoryDialog>([text, leftOpen](RenameCategoryDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("rename-category-name"))->setText(text);
        dialog->findChild<QPushButton*>(QStringLiteral("rename-category-save"))->click();
        *leftOpen = dialog->isVisible();
        // The verdict is stored before this press, which changes the visibility it was read from.
        // A dialog left visible would also be found by the next whenShown of the same type.
        if (*leftOpen) dialog->findChild<QPushButton*>(QStringLiteral("rename-category-cancel"))->click();
    });
}

// Each row arms renameTo, presses the rename button and compares two results: whether the dialog
// stayed open and what reached the recording save. Both are needed, since an unchanged name
// (dialog closes) and a blank name (dialog stays) look the same from the save's side: nothing
// arrives.
TEST_F(RentalManagementPageTest, RenamingSavesTheCleanedNameOnlyWhenItChanged) {
    open();
    struct Case {
        QString typed;
        std::optional<std::string> saved;
        bool leftOpen;
    };
    // Runs of spaces shrink to one and the ends are trimmed: "  Прокат   взрослый " becomes
    // "Прокат взрослый", which the category already has, and " Взрослые   велосипеды " becomes
    // "Взрослые велосипеды", which is new. Three spaces clean up to nothing, so that row has no
    // name to accept.
    const std::vector<Case> cases = {
        {QStringLiteral("  Прокат   взрослый "), std::nullopt, false},  // the same name after clean-up
        {QStringLiteral("   "), std::nullopt, true},
        {QStringLiteral(" Взрослые   велосипеды "), std::string("Взрослые велосипеды"), false},
    };
    for (const Case& c : cases) {
        saved.clear();
        bool leftOpen = false;
        renameTo(c.typed, &leftOpen);
        click(QStringLiteral("category-rename-adult"));
        EXPECT_EQ(leftOpen, c.leftOpen) << c.typed.toStdString();
        if (!c.saved) {
            EXPECT_TRUE(saved.empty()) << c.typed.toStdString();
            continue;
        }
        ASSERT_EQ(saved.size(), 1U);
        EXPECT_EQ(saved[0].name, *c.saved);
        EXPECT_EQ(saved[0].tariffs.size(), 2U) << "only the name changes";
    }
    // Notices are not cleared between the rows, so this covers all three: a blank name is dealt
    // with in the dialog and raises no notice.
    EXPECT_TRUE(notices.empty());
}

// A name the category rules refuse (an invisible character; the field
// itself holds at most 80 characters) ends as the action's notice; nothing
// is saved.
TEST_F(RentalManagementPageTest, ARenameTheCategoryRulesRefuseEndsAsTheNotice) {
    open();
    // The zero-width space is written as a code because it would be invisible in the source. One
    // name has it between the words, the other at the very end, where trimming might be expected
    // to drop it; both must be refused.
    const QString invisible = QStringLiteral("Взрослые") + QChar(0x200b) + QStringLiteral("велосипеды");
    const QString hiddenEnd = QStringLiteral("Взрослые") + QChar(0x200b);
    for (const QString& typed : {invisible, hiddenEnd}) {
        saved.clear();
        notices.clear();
        bool leftOpen = false;
        renameTo(typed, &leftOpen);
        click(QStringLiteral("category-rename-adult"));
        // Unlike a blank name, this one gets past the dialog, which closes by itself. The refusal
        // comes after that, so it is told by the page's notice and not inside the dialog.
        EXPECT_FALSE(leftOpen);
        // The length is printed instead of the text, whose odd character would not be seen: 19 (8
        // + 1 + 10) with it in the middle, 9 with it at the end.
        EXPECT_TRUE(saved.empty()) << typed.size();
        EXPECT_EQ(notices, std::vector<std::string>{"Проверь название категории (до 80 символов)."});
    }
}

// The co_return after the throw is not reached, but it makes this a coroutine. The exception is
// therefore kept in the returned task and comes out where the task is awaited; in a plain function
// it would leave the call itself. The count goes up before the throw, so a failed check is counted
// too.
QCoro::Task<void> failingPendingSaveCheck(int* checks) {
    ++*checks;
    throw StateError("Учётная запись изменилась.");
    co_return;
}

// "Проверить сохранение" of the tariff settings runs the check of the kept
// category save; its failure is the 4-second notice; it is off while the
// registry saves.
TEST_F(RentalManagementPageTest, TheCheckOfAKeptCategorySaveRunsFromTheTariffSettings) {
    int checks = 0;
    TariffCataloguePanelInputs inputs;
    inputs.store = store;
    inputs.notice = [this](const std::string& text) { notices.push_back(text); };
    inputs.retryPendingCategorySave = [&checks] { return failingPendingSaveCheck(&checks); };
    {
        TariffSettingsPanel panel(inputs);
        // No help opener given: "Как это работает" is not offered.
        EXPECT_EQ(panel.findChild<QPushButton*>(QStringLiteral("rental_tariffs_help")), nullptr);
        auto* retry = panel.findChild<QPushButton*>(QStringLiteral("retry_pending_category_save"));
        ASSERT_NE(retry, nullptr);
        EXPECT_EQ(retry->text(), QStringLiteral("Проверить сохранение"));
        retry->click();
        flushDeletions();
        EXPECT_EQ(checks, 1);
        EXPECT_EQ(notices, std::vector<std::string>{"Учётная запись изменилась."});
    }
    // The second panel is built after the flag is set, so this checks the state a new panel starts
    // with, not how a living one reacts to the change.
    store->setSaving(true);
    TariffSettingsPanel saving(inputs);
    EXPECT_FALSE(saving.findChild<QPushButton*>(QStringLiteral("retry_pending_category_save"))->isEnabled());
    store->setSaving(false);
}

// A coroutine for the same reason as failingPendingSaveCheck. Its Russian text is expected in the
// notice word for word.
QCoro::Task<void> failingRegistryRefresh(int* refreshes) {
    ++*refreshes;
    throw StateError("Сервер недоступен.");
    co_return;
}

// "Обновить категории" of the tariff settings refreshes the registry once;
// its failure is the notice; it is off while the registry saves.
TEST_F(RentalManagementPageTest, TheTariffSettingsRefreshTheCategoryRegistryAndShowAFailure) {
    int refreshes = 0;
    TariffCataloguePanelInputs inputs;
    inputs.store = store;
    inputs.notice = [this](const std::string& text) { notices.push_back(text); };
    inputs.refreshRegistry = [&refreshes] { return failingRegistryRefresh(&refreshes); };
    {
        TariffSettingsPanel panel(inputs);
        auto* refresh = panel.findChild<QPushButton*>(QStringLiteral("refresh_tariff_categories"));
        ASSERT_NE(refresh, nullptr);
        EXPECT_EQ(refresh->text(), QStringLiteral("Обновить категории"));
        refresh->click();
        flushDeletions();
        EXPECT_EQ(refreshes, 1);
        EXPECT_EQ(notices, std::vector<std::string>{"Сервер недоступен."});
    }
    store->setSaving(true);
    TariffSettingsPanel saving(inputs);
    EXPECT_FALSE(saving.findChild<QPushButton*>(QStringLiteral("refresh_tariff_categories"))->isEnabled());
    store->setSaving(false);
}

// "Комплектация": the prompt flag of a main category; the free quantity of
// a subcategory, whose field refuses what is not a whole number 0..100.
TEST_F(RentalManagementPageTest, TheEquipmentDialogSavesThePromptAndTheFreeQuantity) {
    open();
    whenShown<CategoryEquipmentDialog>([](CategoryEquipmentDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Комплектация · Прокат взрослый"));
        auto* prompt = dialog->findChild<QCheckBox*>(QStringLiteral("equipment-prompt-enabled"));
        // Unchecked at first, so the true found in the save below has to come from this dialog.
        EXPECT_FALSE(prompt->isChecked());
        prompt->setChecked(true);
        dialog->findChild<QPushButton*>(QStringLiteral("category-equipment-save"))->click();
    });
    click(QStringLiteral("category-equipment-adult"));
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_EQ(saved[0].equipment_prompt_enabled, std::optional<bool>(true));

    struct Case {
        QString typed;
        std::optional<std::int64_t> saved;
    };
    // 0 and 100 are the ends of the accepted range, 101 and -1 the nearest whole numbers outside
    // it. " 100 " shows that spaces around the number are allowed, while 2.5 and an empty field
    // are refused because neither is a whole number.
    const std::vector<Case> cases = {{QStringLiteral("0"), 0},
                                     {QStringLiteral(" 100 "), 100},
                                     {QStringLiteral("101"), std::nullopt},
                                     {QStringLiteral("-1"), std::nullopt},
                                     {QStringLiteral("2.5"), std::nullopt},
                                     {QStringLiteral(""), std::nullopt}};
    for (const Case& c : cases) {
        saved.clear();
        QString error;
        whenShown<CategoryEquipmentDialog>([&c, &error](CategoryEquipmentDialog* dialog) {
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("equipment-included-quantity"));
            // Each row starts from the stored 1 again, because the fixture's save only records the
            // category and leaves the registry as it was. The accepted values, 0 and 100, both
            // differ from 1, so they are real changes.
            EXPECT_EQ(field->text(), QStringLiteral("1"));
            field->setText(c.typed);
            dialog->findChild<QPushButton*>(QStringLiteral("category-equipment-save"))->click();
            // A dialog still visible after the press has refused the text; its error line is read
            // before it is closed by hand. When it closes by itself, error stays empty.
            if (dialog->isVisible()) {
                auto* line = dialog->findChild<QLabel*>(QStringLiteral("equipment-included-quantity-error"));
                // A line that holds the right text but is not shown must fail too, so it is
                // replaced by a word that cannot match the expected text.
                error = line->isVisible() ? line->text() : QStringLiteral("<hidden>");
                dialog->reject();
            }
        });
        // The helmets have no row in the main list, so the page's method is called directly in
        // place of a button click.
        const InventoryCategory helmets = *findCategoryRegistryEntry(*store->currentCatalog(), kHelmetCategory);
        page->configureCategoryEquipment(helmets);
        flushDeletions();
        if (c.saved) {
            ASSERT_EQ(saved.size(), 1U) << c.typed.toStdString();
            EXPECT_EQ(saved[0].included_quantity, c.saved);
            EXPECT_TRUE(error.isEmpty());
        } else {
            EXPECT_TRUE(saved.empty()) << c.typed.toStdString();
            EXPECT_EQ(error, QString::fromUtf8(kIncludedQuantityRefusedText)) << c.typed.toStdString();
        }
    }
}

// The tariffs tab lists the first category's tariffs with their terms; the
// picker shows a subcategory under its main one; the online tab is a note.
TEST_F(RentalManagementPageTest, TheTariffsTabListsTheChosenCategorysTariffs) {
    open();
    auto* tabs = find<QWidget>(QStringLiteral("rental-management-tabs"));
    ASSERT_NE(tabs, nullptr);
    QPushButton* tariffsTab = nullptr;
    QPushButton* onlineTab = nullptr;
    for (QPushButton* button : tabs->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Тарифы")) tariffsTab = button;
        if (button->text() == QStringLiteral("Онлайн-прокат")) onlineTab = button;
    }
    ASSERT_NE(tariffsTab, nullptr);
    tariffsTab->click();
    flushDeletions();
    EXPECT_EQ(page->screenState().selectedTab, 1);
    ASSERT_NE(find<QWidget>(QStringLiteral("tariffs-row-ct_adult_daily")), nullptr);
    QStringList lines;
    for (QLabel* label : find<QWidget>(QStringLiteral("tariffs-row-ct_adult_daily"))->findChildren<QLabel*>())
        lines << label->text();
    EXPECT_TRUE(lines.contains(
        QStringLiteral("1 сут. · 2 000 ₽ / клуб 1 500 ₽ · продление 0 сут.")))
        << lines.join("|").toStdString();

    auto* picker = find<QComboBox>(QStringLiteral("tariffs-category"));
    ASSERT_NE(picker, nullptr);
    // The items carry category ids as their data. findData gives -1 for an unknown id, which the
    // check below stops before it is used as an index.
    const int helmets = picker->findData(QString::fromLatin1(kHelmetCategory));
    ASSERT_GE(helmets, 0);
    EXPECT_EQ(picker->itemText(helmets), QStringLiteral("Прокат взрослый → Шлемы"));
    picker->setCurrentIndex(helmets);
    // Qt emits activated for a choice made by a person, not for setCurrentIndex, so the test sends
    // it itself. The index is set first so that a handler reading the picker's current item finds
    // the helmets.
    emit picker->activated(helmets);
    flushDeletions();
    EXPECT_EQ(page->screenState().tariffsCategory, std::optional<std::string>(kHelmetCategory));
    EXPECT_NE(find<QWidget>(QStringLiteral("tariffs-row-ct_helmet_hourly")), nullptr);
    EXPECT_EQ(find<QWidget>(QStringLiteral("tariffs-row-ct_adult_daily")), nullptr);

    // Found again, as the button found earlier may have been deleted when the page was rebuilt
    // after the first tab click.
    for (QPushButton* button : find<QWidget>(QStringLiteral("rental-management-tabs"))->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Онлайн-прокат")) onlineTab = button;
    onlineTab->click();
    flushDeletions();
    EXPECT_EQ(page->screenState().selectedTab, 3);
    EXPECT_EQ(find<QWidget>(QStringLiteral("tariffs-category")), nullptr);
}

// Before the first catalog: nothing to list, and no tariff can be added.
TEST_F(RentalManagementPageTest, WithoutACatalogTheTabsSayWhatToDoFirst) {
    // Replaces the store that SetUp filled. The new registry uses the same database but has had no
    // makeCatalogCurrent call, and the page below is built by hand with just a store and a save,
    // its other inputs left at their defaults.
    store = std::make_shared<StoredInventoryCategoryRegistry>(*database);
    RentalManagementInputs inputs;
    inputs.store = store;
    inputs.save = [this](InventoryCategory category) -> QCoro::Task<void> {
        saved.push_back(category);
        co_return;
    };
    page = std::make_unique<RentalManagementWorkspace>(std::move(inputs));
    page->show();
    flushDeletions();
    auto* empty = find<QLabel>(QStringLiteral("categories-empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("Категории ещё не опубликованы"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("rental-management-version"))->text(),
              QStringLiteral("Категории ещё не загружены"));
    // findChildren returns a list of its own and the rebuild waits for a later turn of the loop,
    // so clicking while walking the buttons does not invalidate them.
    for (QPushButton* button : find<QWidget>(QStringLiteral("rental-management-tabs"))->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Тарифы")) button->click();
    flushDeletions();
    auto* add = find<QPushButton>(QStringLiteral("tariffs-add-tariff"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isEnabled());
    bool told = false;
    for (QLabel* label : page->findChildren<QLabel*>())
        told = told || label->text() == QStringLiteral("Сначала создайте категорию");
    EXPECT_TRUE(told);
}

// At 900 px the list and the opened category fit without a horizontal
// scroll bar.
TEST_F(RentalManagementPageTest, TheListFitsANarrowWindow) {
    open();
    const auto horizontalBar = [this] {
        auto* scroll = find<QScrollArea>(QStringLiteral("rental-management-scroll"));
        return scroll != nullptr && scroll->horizontalScrollBar()->isVisible();
    };
    EXPECT_FALSE(horizontalBar());
    click(QStringLiteral("category-open-adult"));
    EXPECT_FALSE(horizontalBar());
}

TEST_F(RentalManagementPageTest, DialogScreenshots) {
    const InventoryCategoryCatalog catalog = *store->currentCatalog();
    const InventoryCategory adult = catalog.categories[0];
    const InventoryCategory helmets = catalog.categories[1];
    for (bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString theme = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        // Shows the dialog without a modal loop, so the call returns at once and the picture can
        // be taken after the pending events have run. The file name gets the theme's ending, for
        // example rental_management_rename_dark. reject() then hides the dialog before the next
        // one is shot.
        const auto shoot = [&theme](QDialog& dialog, const QString& name) {
            applyActiveTheme(&dialog);
            dialog.show();
            flushDeletions();
            EXPECT_TRUE(saveScreenshot(dialog, name + theme));
            dialog.reject();
        };
        RenameCategoryDialog rename(adult.name);
        shoot(rename, QStringLiteral("rental_management_rename"));
        CategoryEquipmentDialog mainEquipment(adult);
        shoot(mainEquipment, QStringLiteral("rental_management_equipment_main"));
        CategoryEquipmentDialog subEquipment(helmets);
        // A refused value is entered and saved on purpose before the dialog is shown, so that the
        // picture includes the error line.
        subEquipment.findChild<QLineEdit*>(QStringLiteral("equipment-included-quantity"))->setText("2.5");
        subEquipment.findChild<QPushButton*>(QStringLiteral("category-equipment-save"))->click();
        shoot(subEquipment, QStringLiteral("rental_management_equipment_subcategory"));
        NewCategoryDialog created({adult}, std::string("adult"));
        shoot(created, QStringLiteral("rental_management_new_category"));
        open();
        applyActiveTheme(page.get());
        fillWithPageBackground(*page);
        for (QPushButton* button :
             find<QWidget>(QStringLiteral("rental-management-tabs"))->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Тарифы")) button->click();
        // The tab is rebuilt on the loop's next turn and shown on the one after.
        flushDeletions();
        flushDeletions();
        ASSERT_NE(find<QWidget>(QStringLiteral("tariffs-row-ct_adult_daily")), nullptr);
        EXPECT_TRUE(find<QWidget>(QStringLiteral("tariffs-row-ct_adult_daily"))->isVisible());
        EXPECT_TRUE(saveScreenshot(*page, QStringLiteral("rental_management_tariffs") + theme));
        page.reset();
    }
    // The mode is set for the whole application and would otherwise carry over to tests that run
    // later in this process.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing
