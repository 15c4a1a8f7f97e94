// The knowledge base's body over the built-in catalogue: the category
// column or drop-down by width, the search, the article and its related
// links, driven through its widgets; screenshots light and dark.
#include "settings/screens/knowledge_base_body.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/screenshot_path.h"

namespace nurv {
namespace {

template <typename T = QWidget>
T* kbFind(QWidget* root, const QString& name) {
    return root->findChild<T*>(name);
}

bool kbShown(QWidget* root, const QString& name) {
    QWidget* w = root->findChild<QWidget*>(name);
    return w != nullptr && w->isVisibleTo(root);
}

std::vector<std::string> listedIds(QWidget* root) {
    std::vector<std::string> ids;
    QWidget* list = kbFind(root, QStringLiteral("nurv_knowledge_article_list"));
    if (list == nullptr || !list->isVisibleTo(root)) return ids;
    for (QPushButton* card : list->findChildren<QPushButton*>()) {
        const QString name = card->objectName();
        if (name.startsWith(QStringLiteral("nurv_kb_"))) ids.push_back(name.mid(8).toStdString());
    }
    return ids;
}

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Key presses carrying the characters, as a person types (Cyrillic too),
// then the pause after which the results are drawn.
void kbType(QWidget* widget, const QString& text, testing::FakeClock& clock) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &release);
        QApplication::processEvents();
    }
    clock.advance(kKnowledgeSearchPause);
    settle();
}

struct OpenKnowledgeBase {
    explicit OpenKnowledgeBase(QSize windowSize, std::optional<std::string> topic = std::nullopt,
                               std::optional<KnowledgeCategory> category = std::nullopt) {
        registerAppPalette(&window, currentAppColors().isDark);
        window.resize(windowSize);
        dialog = buildKnowledgeBaseDialog(knowledgeBaseBodyOn(clock), KnowledgeBaseStart{std::move(topic), category},
                                          &window);
        dialog->show();
        EXPECT_TRUE(nurv::testing::waitForWindowExposed(dialog.get()));
        settle();
    }
    testing::FakeClock clock;
    QWidget window;
    std::unique_ptr<QDialog> dialog;
};

void kbScreenshots(const QString& name, QSize windowSize, const std::function<void(QDialog*)>& drive) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        OpenKnowledgeBase open(windowSize);
        if (drive) drive(open.dialog.get());
        settle();
        QImage image(open.dialog->size() + QSize(40, 40), QImage::Format_ARGB32);
        image.fill(currentAppColors().pageBackground);
        QPainter painter(&image);
        open.dialog->render(&painter, QPoint(20, 20), QRegion(), QWidget::DrawChildren);
        painter.end();
        EXPECT_TRUE(
            image.save(testing::screenshotPath(name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")))));
    }
    setAppDarkMode(false);
}

TEST(KnowledgeBaseBodyTest, ColumnFromEightHundredTwentyPixels) {
    EXPECT_FALSE(knowledgeBaseShowsCategoryColumn(819));
    EXPECT_TRUE(knowledgeBaseShowsCategoryColumn(820));
    KnowledgeBaseState state(KnowledgeBaseStart{}, visibleKnowledgeTopics());
    testing::FakeClock clock;
    KnowledgeBaseBody body(&state, clock);
    body.resize(819, 600);
    body.show();
    settle();
    EXPECT_TRUE(kbShown(&body, QStringLiteral("nurv_knowledge_category_picker")));
    EXPECT_FALSE(kbShown(&body, QStringLiteral("nurv_knowledge_categories")));
    body.resize(820, 600);
    settle();
    EXPECT_FALSE(kbShown(&body, QStringLiteral("nurv_knowledge_category_picker")));
    EXPECT_TRUE(kbShown(&body, QStringLiteral("nurv_knowledge_categories")));
    // The counts of the demo build: all 54, per category, unchanged by a search.
    EXPECT_EQ(kbFind<QLabel>(&body, QStringLiteral("nurv_knowledge_category_all_count"))->text(), QStringLiteral("54"));
    EXPECT_EQ(kbFind<QLabel>(&body, QStringLiteral("nurv_knowledge_category_rental_count"))->text(),
              QStringLiteral("7"));
    kbType(kbFind<QLineEdit>(&body, QStringLiteral("nurv_knowledge_search")), QStringLiteral("касса"), clock);
    EXPECT_EQ(kbFind<QLabel>(&body, QStringLiteral("nurv_knowledge_category_all_count"))->text(), QStringLiteral("54"));
}

// A category's name that takes two lines in the narrow column (at 1600 px
// «Настройки и работа без связи») shows both: its entry is as high as they.
TEST(KnowledgeBaseBodyTest, ACategoryNameOnTwoLinesShowsWhole) {
    KnowledgeBaseState state(KnowledgeBaseStart{}, visibleKnowledgeTopics());
    KnowledgeBaseBody body(&state);
    body.resize(1140, 640);
    body.show();
    settle();
    int wrapped = 0;
    for (QLabel* label : body.findChildren<QLabel*>()) {
        if (!label->objectName().startsWith(QStringLiteral("nurv_knowledge_category_")) ||
            !label->objectName().endsWith(QStringLiteral("_label")) || !label->isVisibleTo(&body))
            continue;
        const int needed = label->heightForWidth(label->width());
        if (needed > label->fontMetrics().height() + 4) ++wrapped;
        EXPECT_GE(label->height() + 1, needed) << label->text().toStdString();
    }
    EXPECT_GT(wrapped, 0);
}

TEST(KnowledgeBaseBodyTest, SearchOpenArticleAndFollowARelatedLink) {
    OpenKnowledgeBase open(QSize(1280, 860));
    QDialog* dialog = open.dialog.get();
    EXPECT_EQ(listedIds(dialog).size(), 54u);
    auto* search = kbFind<QLineEdit>(dialog, QStringLiteral("nurv_knowledge_search"));
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(kbShown(dialog, QStringLiteral("nurv_knowledge_search_clear")));
    search->setFocus();
    kbType(search, QStringLiteral("закрыть прокат"), open.clock);
    settle();
    EXPECT_TRUE(search->hasFocus());  // typing keeps the field
    EXPECT_TRUE(kbShown(dialog, QStringLiteral("nurv_knowledge_search_clear")));
    const std::vector<std::string> found = listedIds(dialog);
    ASSERT_NE(std::find(found.begin(), found.end(), "return_rental"), found.end());
    QTest::mouseClick(kbFind<QPushButton>(dialog, QStringLiteral("nurv_kb_return_rental")), Qt::LeftButton);
    settle();
    ASSERT_TRUE(kbShown(dialog, QStringLiteral("nurv_kb_article_return_rental")));
    EXPECT_EQ(kbFind<QLabel>(dialog, QStringLiteral("nurv_knowledge_article_title"))->text(),
              QStringLiteral("Как принять возврат и закрыть прокат"));
    EXPECT_TRUE(kbShown(dialog, QStringLiteral("nurv_knowledge_step_1")));
    // Related links: titles of the offered topics in the related order.
    auto* link = kbFind<QPushButton>(dialog, QStringLiteral("nurv_kb_related_rental_deposit"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QStringLiteral("Как принять, вернуть или удержать залог"));
    QTest::mouseClick(link, Qt::LeftButton);
    settle();
    EXPECT_TRUE(kbShown(dialog, QStringLiteral("nurv_kb_article_rental_deposit")));
    EXPECT_TRUE(search->text().isEmpty());  // the link empties the query
    auto* rental = kbFind<QPushButton>(dialog, QStringLiteral("nurv_knowledge_category_rental"));
    EXPECT_TRUE(rental->isChecked());
    QTest::mouseClick(kbFind<QPushButton>(dialog, QStringLiteral("nurv_knowledge_back")), Qt::LeftButton);
    settle();
    EXPECT_EQ(listedIds(dialog).size(), 7u);  // the whole rental category
    // A query that matches only other categories: the notice, counts unchanged.
    QTest::mouseClick(kbFind<QPushButton>(dialog, QStringLiteral("nurv_knowledge_category_reports")), Qt::LeftButton);
    kbType(search, QStringLiteral("залог"), open.clock);
    settle();
    EXPECT_TRUE(kbShown(dialog, QStringLiteral("nurv_knowledge_nothing_found")));
    EXPECT_EQ(kbFind<QLabel>(dialog, QStringLiteral("nurv_knowledge_nothing_found_text"))->text(),
              QStringLiteral("Ничего не найдено. Попробуйте более короткий запрос."));
    QTest::mouseClick(kbFind<QToolButton>(dialog, QStringLiteral("nurv_knowledge_search_clear")), Qt::LeftButton);
    settle();
    EXPECT_EQ(listedIds(dialog).size(), 3u);
}

// Counts the results drawn into the search area: each drawing adds its list
// (or its "nothing found" notice) to the area's widget.
class DrawnResults final : public QObject {
public:
    int drawn = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (qobject_cast<QScrollArea*>(child) != nullptr || child->objectName() == "nurv_knowledge_nothing_found")
                ++drawn;
        }
        return false;
    }
};

// Forty keys 20 ms apart through the window's queue, as a person types:
// every key reaches the search, nothing is drawn while typing goes on, and
// the results are drawn once for the text as typed when typing pauses.
TEST(KnowledgeBaseBodyTest, KeysTypedFasterThanTheResultsAreDrawnAreAllKept) {
    OpenKnowledgeBase open(QSize(1200, 860));
    auto* search = kbFind<QLineEdit>(open.dialog.get(), QStringLiteral("nurv_knowledge_search"));
    ASSERT_NE(search, nullptr);
    QWidget* list = kbFind(open.dialog.get(), QStringLiteral("nurv_knowledge_article_list"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->parentWidget(), nullptr);
    DrawnResults results;
    list->parentWidget()->installEventFilter(&results);
    search->setFocus();
    settle();
    const QString typed = QStringLiteral("как закрыть прокат и выдать ремонт велос");
    ASSERT_EQ(typed.size(), 40);
    QWindow* window = open.dialog->windowHandle();
    ASSERT_NE(window, nullptr);
    for (const QChar character : typed) {
        QCoreApplication::postEvent(
            window, new QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character)));
        QCoreApplication::postEvent(
            window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character)));
        settle();
        open.clock.advance(std::chrono::milliseconds(20));
    }
    settle();
    EXPECT_EQ(search->text(), typed);
    EXPECT_EQ(results.drawn, 0);
    EXPECT_TRUE(kbShown(open.dialog.get(), QStringLiteral("nurv_knowledge_search_clear")));
    open.clock.advance(kKnowledgeSearchPause);
    settle();
    EXPECT_EQ(results.drawn, 1);
    EXPECT_EQ(search->text(), typed);
    EXPECT_TRUE(search->hasFocus());
}

TEST(KnowledgeBaseBodyTest, OpensOnATopicOrOnTheList) {
    OpenKnowledgeBase approval(QSize(1280, 860), "approval_workflow");
    EXPECT_TRUE(kbShown(approval.dialog.get(), QStringLiteral("nurv_kb_article_approval_workflow")));
    EXPECT_TRUE(kbFind<QPushButton>(approval.dialog.get(), QStringLiteral("nurv_knowledge_category_settingsAndSync"))
                    ->isChecked());
    // Not offered in the demo build: the list with the initial category.
    OpenKnowledgeBase stable(QSize(1280, 860), "kassa_connect", KnowledgeCategory::team);
    EXPECT_FALSE(kbShown(stable.dialog.get(), QStringLiteral("nurv_kb_article_kassa_connect")));
    EXPECT_EQ(listedIds(stable.dialog.get()).size(), 5u);
    // The narrow body's drop-down filters as the column does.
    OpenKnowledgeBase narrow(QSize(760, 700));
    auto* picker = kbFind<QComboBox>(narrow.dialog.get(), QStringLiteral("nurv_knowledge_category_picker"));
    ASSERT_TRUE(picker != nullptr && picker->isVisibleTo(narrow.dialog.get()));
    EXPECT_EQ(picker->count(), 11);
    picker->setCurrentIndex(8);  // "Отчёты и аналитика"
    emit picker->activated(8);
    settle();
    EXPECT_EQ(listedIds(narrow.dialog.get()).size(), 3u);
}

TEST(KnowledgeBaseBodyTest, Screenshots) {
    kbScreenshots(QStringLiteral("knowledge_list"), QSize(1280, 860), nullptr);
    kbScreenshots(QStringLiteral("knowledge_article"), QSize(1280, 860), [](QDialog* dialog) {
        QTest::mouseClick(kbFind<QPushButton>(dialog, QStringLiteral("nurv_kb_workday_quick_start")), Qt::LeftButton);
    });
    kbScreenshots(QStringLiteral("knowledge_narrow"), QSize(760, 700), nullptr);
}

}  // namespace
}  // namespace nurv
