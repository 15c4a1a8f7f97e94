#pragma once
// The editors' table of a flat category list (service or part categories)
// published from the catalogue dialog over a card: the second entry's title,
// the first one hidden, the hidden third shown again, the third moved to the
// top and a new entry, each changed alone, published with a reason, and read
// back from the engine and from the list the card offers; every other entry
// stays as it was.

#include "core/base/json.h"
#include "navigation/catalog/catalog_editor_list.h"
#include "navigation/catalog/catalog_picker_dialog.h"
#include "support/catalog_engine_routes.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/shown_widget.h"

namespace nurv::testing {

struct CategoryListEntry {
    std::string id;
    std::string title;
    bool enabled = true;
    bool operator==(const CategoryListEntry&) const = default;
};

// The list the table starts from: two shown entries and a hidden one, with
// ids of `prefix` ("svc", "prt").
inline std::vector<CategoryListEntry> categoryListStart(const std::string& prefix) {
    return {{prefix + "_transmission", "Трансмиссия", true},
            {prefix + "_wheels", "Колёса", true},
            {prefix + "_old", "Старое", false}};
}

inline Json categoryListDocument(const std::string& kind, const std::vector<CategoryListEntry>& entries) {
    Json records = Json::array();
    for (const CategoryListEntry& e : entries) records.push_back(catalogRecord(e.id, e.title, e.enabled));
    return catalogDocumentJson(kind, 1, std::move(records));
}

// Runs the table: `until` is the fixture's wait (it moves the fixture's clock),
// `openList` presses the card's «Изменить список категорий», `current` is the
// engine's document, `offered` the categories the card offers as its screen
// reads them.
using CategoryListWait = std::function<bool(const std::function<bool()>&)>;
inline void runCategoryListEdits(std::vector<CategoryListEntry> held, const CategoryListWait& until,
                                 const std::function<void()>& openList, const std::function<Json()>& current,
                                 const std::function<std::vector<std::string>()>& offered) {
    const auto click = [](QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
    };
    struct Case {
        const char* edit;
        std::function<void(CatalogPickerDialog&)> apply;
        std::function<void(std::vector<CategoryListEntry>&)> expect;
    };
    const std::string second = held[1].id;
    const std::string first = held[0].id;
    const std::string third = held[2].id;
    const std::vector<Case> cases{
        {"a title",
         [&](CatalogPickerDialog& d) {
             auto* title = d.findChild<QLineEdit*>(QString::fromStdString("nurv-catalog-title-" + second));
             ASSERT_NE(title, nullptr);
             // Focused as a person's click leaves it: "ё" elsewhere opens the search.
             QTest::mouseClick(title, Qt::LeftButton);
             title->selectAll();
             for (const QChar c : QStringLiteral("Колёса и камеры"))
                 QTest::sendKeyEvent(QTest::Click, title, Qt::Key_unknown, QString(c), Qt::NoModifier);
         },
         [](std::vector<CategoryListEntry>& e) { e[1].title = "Колёса и камеры"; }},
        {"hidden",
         [&](CatalogPickerDialog& d) {
             click(d.findChild<QCheckBox*>(QString::fromStdString("nurv-catalog-enabled-" + first)));
         },
         [](std::vector<CategoryListEntry>& e) { e[0].enabled = false; }},
        {"shown again",
         [&](CatalogPickerDialog& d) {
             click(d.findChild<QCheckBox*>(QString::fromStdString("nurv-catalog-enabled-" + third)));
         },
         [](std::vector<CategoryListEntry>& e) { e[2].enabled = true; }},
        {"the order", [](CatalogPickerDialog& d) { d.editor()->dropRecord(2, 0); },
         [](std::vector<CategoryListEntry>& e) { std::rotate(e.begin(), e.begin() + 2, e.end()); }},
        {"a new entry",
         [&](CatalogPickerDialog& d) {
             d.findChild<QLineEdit*>(QStringLiteral("nurv-catalog-new-title"))->setText(QStringLiteral("Тормоза"));
             click(d.findChild<QPushButton*>(QStringLiteral("nurv-catalog-add")));
         },
         [](std::vector<CategoryListEntry>& e) {
             e.push_back({"", "Тормоза", true});
         }},
    };
    std::int64_t revision = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        openList();
        CatalogPickerDialog* dialog = nullptr;
        ASSERT_TRUE(until([&] {
            dialog =
                qobject_cast<CatalogPickerDialog*>(findShownWidget<QWidget>(QStringLiteral("nurv-catalog-dialog")));
            return dialog != nullptr && !dialog->editor()->state().busy && dialog->editor()->state().copy;
        }));
        c.apply(*dialog);
        click(dialog->findChild<QPushButton*>(QStringLiteral("nurv-catalog-save")));
        ASSERT_TRUE(until([] { return findShownWidget<QLineEdit>(QStringLiteral("nurv-catalog-reason")) != nullptr; }));
        findShownWidget<QLineEdit>(QStringLiteral("nurv-catalog-reason"))->setText(QStringLiteral("Правка прайса"));
        click(findShownWidget<QPushButton>(QStringLiteral("nurv-catalog-reason-confirm")));
        ASSERT_TRUE(until([] { return findShownWidget<QWidget>(QStringLiteral("nurv-catalog-dialog")) == nullptr; }));
        ++revision;

        c.expect(held);
        const Json document = current();
        EXPECT_EQ(document.at("revision"), revision);
        std::vector<CategoryListEntry> stored;
        for (const Json& record : document.at("records"))
            stored.push_back({record.at("id").get<std::string>(), record.at("title").get<std::string>(),
                              record.at("enabled").get<bool>()});
        if (held.back().id.empty() && stored.size() == held.size()) held.back().id = stored.back().id;
        EXPECT_EQ(stored, held);
        std::vector<std::string> titles;
        for (const CategoryListEntry& entry : held)
            if (entry.enabled) titles.push_back(entry.title);
        ASSERT_TRUE(until([&] { return offered() == titles; }));
    }
}

}  // namespace nurv::testing
