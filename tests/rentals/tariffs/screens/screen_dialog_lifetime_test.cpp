// Every dialog the category workspace opens ("Договоры и правила" and the
// category list) while its owner is rebuilt or goes: a change of the category
// store (a pull, a save, the periodic refresh) waits until the dialog is
// answered; a rebuild of the screen that opened it (a point or theme switch)
// closes it unanswered; the window going (a sign-out) takes it along. Run
// under AddressSanitizer: a dialog freed with its screen fails here.

#include "rentals/tariffs/screens/category_small_dialogs.h"
#include "rentals/tariffs/screens/contract_document_dialogs.h"
#include "rentals/tariffs/screens/new_category_dialog.h"
#include "rentals/tariffs/screens/tariff_scheme_editor_dialog.h"

#include "rental_management_page_fixture.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>

namespace nurv::testing {
namespace {

Json documentsWith(bool profiles) {
    Json document = {{"revision", 3},
                     {"base_template", "Договор проката № {{rental_number}}"},
                     {"profiles", Json::array()},
                     {"category_rules", Json::array()},
                     {"category_options", {{{"id", "adult"}, {"name", "Взрослые"}}}}};
    if (profiles)
        document["profiles"] = {{{"id", "rdp_1"},
                                 {"name", "Основной договор"},
                                 {"enabled", true},
                                 {"terms_template", "Стоимость имущества — {{replacement_value}}."},
                                 {"defaults", {{"replacement_value", "85 000 ₽"}}}}};
    return document;
}

// What happens to the dialog's owner while the dialog is open.
enum class OwnerEvent {
    storeChange,    // the category store changes: the page's rebuild waits
    screenRebuilt,  // the page builds its screen anew: the opener goes
    windowGoes,     // the page's window goes with everything in it
};

struct DialogCase {
    const char* name;
    bool profiles;
    std::vector<QString> clicks;  // the buttons that lead to the dialog, the last one opens it
    std::function<bool(QWidget*)> isTheDialog;
    bool opensFromTheRulesScreen;  // opened by the tab's screen, not by the page itself
};

template <typename T>
std::function<bool(QWidget*)> ofType() {
    return [](QWidget* widget) { return qobject_cast<T*>(widget) != nullptr; };
}

std::function<bool(QWidget*)> named(const char* name) {
    return [name](QWidget* widget) { return widget->objectName() == QLatin1String(name); };
}

std::vector<DialogCase> dialogCases() {
    const QString rules = QStringLiteral("system-category-contract-sup");
    return {
        {"profile first notice",
         false,
         {rules, QStringLiteral("document_rule_adult")},
         named("rental_documents_profile_first"),
         true},
        {"rule dialog",
         true,
         {rules, QStringLiteral("document_rule_adult")},
         ofType<CategoryDocumentRuleDialog>(),
         true},
        {"profile editor",
         true,
         {rules, QStringLiteral("rental_documents_tab_1"), QStringLiteral("new_contract_profile")},
         ofType<ContractProfileEditor>(),
         true},
        {"contract preview",
         true,
         {rules, QStringLiteral("rental_documents_preview")},
         ofType<ContractPreviewDialog>(),
         true},
        {"discard question",
         true,
         {rules, QStringLiteral("rental_documents_tab_2"), QStringLiteral("rental_documents_refresh")},
         named("discard_rental_documents_question"),
         true},
        {"new category", true, {QStringLiteral("new-category")}, ofType<NewCategoryDialog>(), false},
        {"rename", true, {QStringLiteral("category-rename-adult")}, ofType<RenameCategoryDialog>(), false},
        {"equipment", true, {QStringLiteral("category-equipment-adult")}, ofType<CategoryEquipmentDialog>(), false},
        {"tariff editor",
         true,
         {QStringLiteral("category-open-adult"), QStringLiteral("category-add-tariff")},
         ofType<TariffSchemeEditorDialog>(),
         false},
    };
}

class ScreenDialogLifetimeTest : public RentalManagementPageTest {
protected:
    void openWorkspace(bool profiles) {
        RentalManagementInputs inputs;
        inputs.store = store;
        inputs.save = [this](InventoryCategory category) -> QCoro::Task<void> {
            saved.push_back(category);
            co_return;
        };
        inputs.loadFleetOptions = [] { return std::vector<IdTitleOption>{{"sup", "Сапборды"}}; };
        inputs.notice = [this](const std::string& text) { notices.push_back(text); };
        RentalDocumentsPanel panel;
        panel.key = "rental-documents:41:1";
        const Json document = documentsWith(profiles);
        panel.load = [document]() -> QCoro::Task<Json> {
            Json answer = document;
            co_return answer;
        };
        panel.save = [](Json) -> QCoro::Task<Json> { throw std::runtime_error("not used"); };
        inputs.documents = panel;
        page = std::make_unique<RentalManagementWorkspace>(std::move(inputs));
        page->resize(1000, 760);
        page->show();
        flushDeletions();
    }
    // The revision the page's header shows.
    QString shownVersion() {
        auto* version = find<QLabel>(QStringLiteral("rental-management-version"));
        return version != nullptr ? version->text() : QString();
    }
    void changeTheStore() {
        InventoryCategoryCatalog next = readableSampleRegistry();
        next.revision += ++changes;
        store->makeCatalogCurrent(next);
    }
    int changes = 0;
};

// Runs `act` on the first visible top-level dialog `isTheDialog` accepts
// once the event loop shows one (a modal dialog's own loop included).
void whenDialogShown(std::function<bool(QWidget*)> isTheDialog, std::function<void(QPointer<QDialog>)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, isTheDialog, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog == nullptr || !dialog->isVisible() || !isTheDialog(dialog)) continue;
            poll->stop();
            poll->deleteLater();
            act(QPointer<QDialog>(dialog));
            return;
        }
    });
    poll->start(0);
}

TEST_F(ScreenDialogLifetimeTest, EveryDialogOutlastsAStoreChangeAndGoesWithItsScreen) {
    for (const DialogCase& c : dialogCases()) {
        for (const OwnerEvent event : {OwnerEvent::storeChange, OwnerEvent::screenRebuilt, OwnerEvent::windowGoes}) {
            if (event == OwnerEvent::screenRebuilt && !c.opensFromTheRulesScreen) continue;
            SCOPED_TRACE(std::string(c.name) + " / event " + std::to_string(static_cast<int>(event)));
            openWorkspace(c.profiles);
            const QString before = shownVersion();
            bool reached = false;
            bool openAfterTheEvent = false;
            bool goneAfterTheEvent = false;
            QString versionWhileOpen;
            whenDialogShown(c.isTheDialog, [&](QPointer<QDialog> dialog) {
                reached = true;
                switch (event) {
                    case OwnerEvent::storeChange:
                        changeTheStore();
                        break;
                    case OwnerEvent::screenRebuilt:
                        page->rebuild();
                        break;
                    case OwnerEvent::windowGoes:
                        page.reset();
                        break;
                }
                flushDeletions();
                flushDeletions();
                openAfterTheEvent = !dialog.isNull() && dialog->isVisible();
                goneAfterTheEvent = dialog.isNull() || !dialog->isVisible();
                if (page) versionWhileOpen = shownVersion();
                if (openAfterTheEvent) dialog->reject();
            });
            for (std::size_t i = 0; i < c.clicks.size(); ++i) {
                if (c.clicks[i] == QStringLiteral("rental_documents_refresh")) {
                    // Something unsaved, so that a reload asks first.
                    auto* base = find<QPlainTextEdit>(QStringLiteral("rental_documents_base_template"));
                    ASSERT_NE(base, nullptr);
                    base->setPlainText(QStringLiteral("Изменённый договор"));
                }
                click(c.clicks[i]);
                flushDeletions();
            }
            flushDeletions();
            flushDeletions();
            ASSERT_TRUE(reached) << "the dialog never showed";
            if (event == OwnerEvent::storeChange) {
                EXPECT_TRUE(openAfterTheEvent) << "a store change closed the dialog";
                EXPECT_EQ(versionWhileOpen, before) << "the page was rebuilt under its open dialog";
                ASSERT_TRUE(page);
                EXPECT_NE(shownVersion(), before) << "the held rebuild never ran";
            } else {
                EXPECT_TRUE(goneAfterTheEvent) << "the dialog outlived the screen that opened it";
            }
            EXPECT_TRUE(saved.empty());
            saved.clear();
            page.reset();
            flushDeletions();
        }
    }
}

// Two store changes while a dialog is open: the page keeps its look until
// the dialog closes, then shows the last change.
TEST_F(ScreenDialogLifetimeTest, AHeldRebuildRunsOnceWhenTheDialogCloses) {
    openWorkspace(true);
    const QString before = shownVersion();
    int versionsWhileOpen = 0;
    whenDialogShown(ofType<RenameCategoryDialog>(), [&](QPointer<QDialog> dialog) {
        changeTheStore();
        flushDeletions();
        changeTheStore();
        flushDeletions();
        if (shownVersion() != before) ++versionsWhileOpen;
        dialog->reject();
    });
    click(QStringLiteral("category-rename-adult"));
    flushDeletions();
    EXPECT_EQ(versionsWhileOpen, 0);
    EXPECT_NE(shownVersion(), before);
}

}  // namespace
}  // namespace nurv::testing
