// The dialogs behind the sections' lists and the partner's cabinet, checked
// in their pixels in the light and dark themes: every entry of the row menus
// of every visible row of the kit's lists, what a click on every visible
// cell of the other item views (the analytics tables, plain lists) opens,
// and the partner's own action buttons.

#include "ui/kit/data_list_view.h"

#include "dialog_walk_fixture.h"
#include "tools/standin_server/standin_partner_signing.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QHeaderView>

#include <map>
#include <string_view>
#include <tuple>

namespace nurv::testing {
namespace {

// The shown lists of the kind with rows, in the order they are found.
template <typename View>
std::vector<View*> shownViews(QWidget* root) {
    std::vector<View*> views;
    for (View* view : root->findChildren<View*>())
        if (view->isVisible() && view->model() != nullptr && view->model()->rowCount() > 0) views.push_back(view);
    return views;
}

// The rows of the view that show in its viewport.
std::vector<int> visibleRows(const QAbstractItemView* view) {
    std::vector<int> rows;
    const QRect port = view->viewport()->rect();
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (view->visualRect(view->model()->index(row, 0)).intersects(port)) rows.push_back(row);
    return rows;
}

// The item views that are not the kit's lists (nor a table's headings).
std::vector<QAbstractItemView*> otherItemViews(QWidget* root) {
    std::vector<QAbstractItemView*> views;
    for (QAbstractItemView* view : shownViews<QAbstractItemView>(root))
        if (qobject_cast<DataListView*>(view) == nullptr && qobject_cast<QHeaderView*>(view) == nullptr)
            views.push_back(view);
    return views;
}

TEST_F(LegibilityDialogsTest, TheDialogsOfThePartnersCabinetReadInBothThemes) {
    host->resize(kLegibilitySizes[0].width, kLegibilitySizes[0].height);
    // The partner's agreement signed, as a person sees it after signing: its
    // row in «Партнёрские договоры» opens the signed copy.
    const auto bearer = [this](const char* login, const char* password) {
        const StandinAnswer answer =
            callStandin(standin.baseUrl(), "POST", "/api/auth/login", Json{{"login", login}, {"password", password}});
        return std::map<std::string, std::string>{{"Authorization", "Bearer " + answer.body.value("access_token", "")}};
    };
    StandinAnswer signedAnswer;
    ASSERT_EQ(prepareAndSignPartnerAgreement(standin.baseUrl(), bearer("admin", "velo-admin"),
                                             bearer("partner", "velo-partner"), &signedAnswer)
                  .status,
              200);
    ASSERT_EQ(signedAnswer.status, 200) << signedAnswer.body.dump();
    ASSERT_NO_FATAL_FAILURE(signInBy(QStringLiteral("partner"), QStringLiteral("velo-partner")));
    int checked = 0;
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        // The cabinet is built anew in the theme on the turns after.
        for (int turn = 0; turn < 3; ++turn) spinPending();
        static_cast<void>(runWhileServed([] { return AppHttpClient::requestsInFlightInProcess() == 0; }, 50));
        // (The settlements journal opens in the cabinet itself, checked with it.)
        for (const char* name :
             {"partner-action-requisites", "partner-action-withdrawals", "partner-action-agreements"}) {
            SCOPED_TRACE(name);
            QAbstractButton* button = nullptr;
            if (!runWhileServed([&] { return (button = shownWidget<QAbstractButton>(QString::fromLatin1(name))); }, 50))
                continue;
            const QSet<QDialog*> before = shownDialogs();
            QTest::mouseClick(button, Qt::LeftButton);
            QDialog* dialog = nullptr;
            if (!runWhileServed([&] { return (dialog = newDialog(before)) != nullptr; }, 100)) {
                ADD_FAILURE() << name << " opened no dialog";
                continue;
            }
            static_cast<void>(runWhileServed([] { return AppHttpClient::requestsInFlightInProcess() == 0; }, 50));
            ++checked;
            if (std::string_view(name) == "partner-action-agreements") {
                QAbstractButton* row = nullptr;
                if (!runWhileServed(
                        [&] { return (row = dialog->findChild<QAbstractButton*>(QStringLiteral("agreement-row-1"))); },
                        100))
                    ADD_FAILURE() << "no row of the signed agreement";
                else if (checkDialogOf([row] { QTest::mouseClick(row, Qt::LeftButton); },
                                       QStringLiteral("signed agreement"),
                                       QStringLiteral("legibility_partner_signed_agreement_%1").arg(themeName(dark))))
                    ++checked;
                else
                    ADD_FAILURE() << "the signed agreement's row opened no dialog";
            }
            checkDialog(
                dialog, QString::fromLatin1(name),
                QStringLiteral("legibility_partner_dialog_%1_%2").arg(QString::fromLatin1(name), themeName(dark)));
        }
    }
    EXPECT_GT(checked, 0);
    expectNoFindings(checked);
}

// The dialogs behind the row menus of the sections' lists: in every section
// of the super-administrator, each entry of the menu of every visible row of
// each shown list is chosen once (on the first row that offers it, as rows
// in another state offer other entries), and the dialog it opens (whether
// shown modally or not) checked. An entry that opens no dialog is passed.
// One theme a case: both in one case ran past its shard's time-out on a
// loaded machine.
class LegibilityRowMenusTest : public LegibilityDialogsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LegibilityRowMenusTest, TheDialogsOfTheListsRowMenusRead) {
    const bool dark = GetParam();
    host->resize(kLegibilitySizes[0].width, kLegibilitySizes[0].height);
    ASSERT_NO_FATAL_FAILURE(signInBy(QStringLiteral("super"), QStringLiteral("velo-super")));
    const std::vector<AppSection> sections = sectionsOfLogin();
    int checked = 0;
    std::size_t rowsWalked = 0;
    std::size_t listsWalked = 0;
    setAppDarkMode(dark);
    for (const AppSection section : sections) {
        const auto lists = [this] {
            std::vector<QWidget*> shown;
            for (DataListView* list : shownViews<DataListView>(host.get())) shown.push_back(list);
            return shown;
        };
        if (!openSectionScreen(section, lists)) continue;
        // A list's rows are built on the turns after it shows.
        static_cast<void>(runWhileServed([&] { return !shownViews<DataListView>(host.get()).empty(); }, 20));
        // The entries at any depth, each with the first visible row of
        // the list that offers it.
        std::map<std::pair<std::size_t, QString>, int> entries;
        const std::vector<DataListView*> walked = shownViews<DataListView>(host.get());
        listsWalked += walked.size();
        for (std::size_t index = 0; index < walked.size(); ++index)
            for (const int row : visibleRows(walked[index])) {
                ++rowsWalked;
                const std::function<void(const std::vector<RowContextAction>&)> collect =
                    [&](const std::vector<RowContextAction>& actions) {
                        for (const RowContextAction& action : actions) {
                            if (!action.enabled) continue;
                            if (action.nested.empty()) entries.emplace(std::make_pair(index, action.id), row);
                            collect(action.nested);
                        }
                    };
                if (const DataListRow* shown = walked[index]->listModel()->rowAt(row)) collect(shown->contextActions);
            }
        for (const auto& [entry, rowIndex] : entries) {
            const auto& [index, id] = entry;
            const QString label = QString::fromStdString(appSectionKey(section)) + QStringLiteral("-") + id;
            SCOPED_TRACE(label.toStdString());
            if (!openSectionScreen(section, lists)) continue;
            const std::vector<DataListView*> now = shownViews<DataListView>(host.get());
            if (index >= now.size()) continue;
            const DataListRow* row = now[index]->listModel()->rowAt(rowIndex);
            if (row == nullptr || !row->onContextAction) continue;
            // The row may be built anew by what the entry does.
            const std::function<void(const QString&)> choose = row->onContextAction;
            const QString where =
                QStringLiteral("legibility_row_dialog_%1_%2").arg(QString(label).replace(u'_', u'-'), themeName(dark));
            checked += checkDialogOf([&] { choose(id); }, label, where) ? 1 : 0;
        }
    }
    // More rows than the lists' first ones.
    EXPECT_GT(rowsWalked, listsWalked);
    EXPECT_GT(checked, 0);
    expectNoFindings(checked);
}

INSTANTIATE_TEST_SUITE_P(Themes, LegibilityRowMenusTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return themeName(info.param).toStdString();
                         });

// The item views of the sections that are not the kit's lists (the
// analytics tables and their like): a click on every visible cell of every
// visible row, and the dialog it opens checked in either theme. A cell that
// opens nothing is passed.
TEST_F(LegibilityDialogsTest, TheDialogsOfTheSectionsTablesReadInBothThemes) {
    host->resize(kLegibilitySizes[0].width, kLegibilitySizes[0].height);
    ASSERT_NO_FATAL_FAILURE(signInBy(QStringLiteral("super"), QStringLiteral("velo-super")));
    const std::vector<AppSection> sections = sectionsOfLogin();
    int checked = 0;
    std::size_t cellsClicked = 0;
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        for (const AppSection section : sections) {
            const auto tables = [this] {
                std::vector<QWidget*> shown;
                for (QAbstractItemView* table : otherItemViews(host.get())) shown.push_back(table);
                return shown;
            };
            if (!openSectionScreen(section, tables)) continue;
            // (view, row, column) of every visible cell, the views by their order.
            std::vector<std::tuple<std::size_t, int, int>> cells;
            const std::vector<QAbstractItemView*> views = otherItemViews(host.get());
            for (std::size_t index = 0; index < views.size(); ++index)
                for (const int row : visibleRows(views[index]))
                    for (int column = 0; column < views[index]->model()->columnCount(); ++column)
                        cells.emplace_back(index, row, column);
            // The section is opened anew after a dialog only (a click that
            // opened nothing left it as it was).
            bool reopen = false;
            for (const auto& [index, row, column] : cells) {
                if (reopen && !openSectionScreen(section, tables)) continue;
                const std::vector<QAbstractItemView*> now = otherItemViews(host.get());
                if (index >= now.size()) continue;
                QAbstractItemView* table = now[index];
                const QRect cell = table->visualRect(table->model()->index(row, column));
                if (!cell.intersects(table->viewport()->rect())) continue;
                ++cellsClicked;
                const QString label =
                    QStringLiteral("%1-%2-%3-%4")
                        .arg(QString::fromStdString(appSectionKey(section)), legibility::nameOf(table))
                        .arg(row)
                        .arg(column);
                SCOPED_TRACE(label.toStdString());
                const QString where = QStringLiteral("legibility_cell_dialog_%1_%2")
                                          .arg(QString(label).replace(u'_', u'-').replace(u' ', u'-'), themeName(dark));
                reopen = checkDialogOf([&] { QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center()); },
                                       label, where, 20);
                checked += reopen ? 1 : 0;
            }
        }
    }
    EXPECT_GT(cellsClicked, 0u);
    expectNoFindings(checked);
}

}  // namespace
}  // namespace nurv::testing
