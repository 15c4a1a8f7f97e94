// The bike card closed by hand in the same turn as its "Сохранить": the save
// still stores the edit and leaves the closed card alone (finishing it a
// second time resumed its finished opener and crashed).

#include "inventory/inventory_window_support.h"
#include "inventory_section_fixture.h"

#include <QLineEdit>
#include <QPushButton>

namespace nurv::testing {
namespace {

const QString kClosedCardDialog = QStringLiteral("bike-edit-dialog");

class InventoryCardCloseWindowTest : public InventorySectionFixture {
protected:
    void SetUp() override {
        InventorySectionFixture::SetUp();
        mountSection({});
    }
};

TEST_F(InventoryCardCloseWindowTest, ACardClosedBeforeItsSaveRanIsLeftAloneAndTheEditIsStored) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("042")));
    for (int turn = 0; turn < 3; ++turn) spinPending();
    DataListView* table = screen()->table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      QPoint(120, table->visualRect(table->listModel()->index(0)).center().y()));
    for (int turn = 0; turn < 3; ++turn) spinPending();
    auto* open = screen()->findChild<QPushButton*>(QStringLiteral("inventory-open"));
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(runUntil([] { return shownDialog(kClosedCardDialog) != nullptr; })) << view->state().statusMessage();

    QLineEdit* name = newestIn<QLineEdit>(kClosedCardDialog, QStringLiteral("bike-card-name"));
    ASSERT_NE(name, nullptr);
    const QString renamed = QStringLiteral("Merida Big Nine, новая цепь");
    name->setText(renamed);
    emit name->textEdited(renamed);
    for (int turn = 0; turn < 3; ++turn) spinPending();
    QPushButton* save = newestIn<QPushButton>(kClosedCardDialog, QStringLiteral("bike-card-save"));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    QPointer<QDialog> card = shownDialog(kClosedCardDialog);
    QTest::mouseClick(save, Qt::LeftButton);
    // The save waits for the next turn; the card is closed by hand before.
    card->done(QDialog::Rejected);
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    for (int turn = 0; turn < 5; ++turn) spinPending();

    EXPECT_EQ(shownDialog(kClosedCardDialog), nullptr);
    EXPECT_EQ(rows("SELECT json_extract(payload_json, '$.name') FROM next_entity_cache WHERE entity_type = 'bikes' "
                   "AND json_extract(payload_json, '$.inventory_number') = 42"),
              std::vector<std::string>{"Merida Big Nine, новая цепь"});
}

}  // namespace
}  // namespace nurv::testing
