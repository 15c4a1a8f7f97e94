/*
 * Gives the page's tests a registry over a temporary database and callbacks that record what the
 * page sends out. SetUp fills the store, open() builds and shows the page over it, find() and
 * click() drive the widgets, and the results are read from saved, notices and logged. A dialog is
 * handled by arming whenShown before the click that opens it. Saves are recorded but not written
 * back to the registry, so after a save the page still works from the catalog it had.
 */
#pragma once
// The rental management page over a registry holding the sample catalog,
// with a recording save, refresh and notice; shared by the page's tests.

#include "rentals/tariffs/screens/rental_management_page.h"

#include "cache/records/projections/stored_inventory_category_registry.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"

#include "category_registry_fixture.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {

// The sample catalog with the titles a person gives tariffs.
inline InventoryCategoryCatalog readableSampleRegistry() {
    InventoryCategoryCatalog catalog = sampleRegistry();
    for (InventoryCategory& category : catalog.categories)
        for (TariffDefinition& tariff : category.tariffs)
            tariff.title = tariff.base_duration_minutes >= 1440 ? "Сутки" : "Час";
    return catalog;
}

// Runs `act` on the first shown top-level dialog of type T once the event
// loop shows one (a modal dialog's own loop included).
template <typename T>
void whenShown(std::function<void(T*)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        T* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<T*>(widget); shown && shown->isVisible()) dialog = shown;
        if (dialog == nullptr) return;
        // Stopped before act runs, because act may enter a nested loop in which a live
        // zero-interval timer would fire again and call act twice. deleteLater is used since the
        // timer is still inside its own signal.
        poll->stop();
        poll->deleteLater();
        act(dialog);
    });
    poll->start(0);
}

// A plain processEvents call may hold back objects given to deleteLater, so their deletion is sent
// explicitly: once for those already waiting, and once more for those released by the events in
// between.
inline void flushDeletions() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class RentalManagementPageTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        AppDataLocation location;
        location.buildOverride = (tempDir() / "data").string();
        database = std::make_unique<MainDatabase>(location);
        store = std::make_shared<StoredInventoryCategoryRegistry>(*database);
        store->makeCatalogCurrent(readableSampleRegistry());
    }
    void TearDown() override {
        // The page goes first, as it shares the store, and the store goes before the database it
        // was built on.
        page.reset();
        flushDeletions();
        store.reset();
        if (database) database->open()->close();
        database.reset();
        TempDirTest::TearDown();
    }

    void open(RentalManagementDialogs dialogs = defaultRentalManagementDialogs()) {
        RentalManagementInputs inputs;
        inputs.store = store;
        inputs.save = [this](InventoryCategory category) -> QCoro::Task<void> {
            // Recorded before either failure is raised, so a test of a failed save still finds the
            // category in saved.
            saved.push_back(category);
            if (saveFailure) throw std::runtime_error(*saveFailure);
            if (saveRefusal) throw StateError(*saveRefusal);
            co_return;
        };
        inputs.refresh = []() -> QCoro::Task<void> { co_return; };
        inputs.loadFleetOptions = [] { return std::vector<IdTitleOption>{{"adult", "Взрослые"}, {"sup", "Сапборды"}}; };
        inputs.notice = [this](const std::string& text) { notices.push_back(text); };
        inputs.log = [this](const std::string& line) { logged.push_back(line); };
        inputs.dialogs = std::move(dialogs);
        page = std::make_unique<RentalManagementWorkspace>(std::move(inputs));
        page->resize(900, 640);
        page->show();
        flushDeletions();
    }
    template <typename W>
    W* find(const QString& name) {
        // Widgets waiting for deletion still answer to their names, so they are cleared first;
        // otherwise a lookup after a rebuild could return the old one.
        flushDeletions();
        return page->findChild<W*>(name);
    }
    void click(const QString& name) {
        auto* button = find<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
        flushDeletions();
    }

    std::unique_ptr<MainDatabase> database;
    std::shared_ptr<StoredInventoryCategoryRegistry> store;
    std::unique_ptr<RentalManagementWorkspace> page;
    std::vector<InventoryCategory> saved;
    std::vector<std::string> notices;
    std::optional<std::string> saveFailure;
    // The program's own refusal (a StateError) the save raises.
    std::optional<std::string> saveRefusal;
    std::vector<std::string> logged;
};

}  // namespace nurv::testing
