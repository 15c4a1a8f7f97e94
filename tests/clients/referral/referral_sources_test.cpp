// The answers of the acquisition source chooser: the catalog's when it has
// some, else the local list cleaned up, and the text a choice gives.

#include "clients/referral/referral_sources.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

TEST(ReferralSourcesTest, LocalListIsTrimmedDeduplicatedAndEndsWithTheCustomEntry) {
    struct Case {
        // The stored preference as raw JSON text; nullopt means nothing was stored.
        std::optional<std::string> preference;
        std::vector<std::string> titles;
    };
    const std::vector<std::string> defaults = defaultReferralSources();
    // In the first case " Авито " is trimmed, the second "Авито" then counts as a duplicate, the
    // empty title is dropped and the custom entry is appended. In the second the custom entry is
    // already listed, so it keeps its place and is not added twice. An empty list, an object,
    // broken JSON and no value give the defaults.
    for (const Case& c : std::vector<Case>{
             {R"([" Авито ", "Авито", "", "Друзья"])", {"Авито", "Друзья", "Свой вариант ответа"}},
             {R"(["Свой вариант ответа", "Авито"])", {"Свой вариант ответа", "Авито"}},
             {R"([])", defaults},
             {R"({"not":"a list"})", defaults},
             {"not json", defaults},
             {std::nullopt, defaults},
         }) {
        const ReferralSourceOptions options = localReferralSourceOptions(c.preference);
        EXPECT_EQ(options.titles, c.titles) << c.preference.value_or("none");
        EXPECT_EQ(options.customTitle, std::optional<std::string>("Свой вариант ответа"));
        EXPECT_FALSE(options.fromCatalog);
    }
}

TEST(ReferralSourcesTest, CatalogOptionsWinAndOnlyAnAdministratorMayEditThem) {
    ReferralSourceCatalogHooks hooks;
    bool administrator = false;
    hooks.isAdministrator = [&] { return administrator; };
    hooks.editCatalog = []() -> QCoro::Task<std::optional<ReferralSourceOptions>> { co_return std::nullopt; };
    hooks.readCatalog = []() -> QCoro::Task<std::optional<ReferralSourceOptions>> {
        // The last value, the catalog flag, is false here although the loaded options are expected
        // to have it true: the loader sets it and does not rely on the hook.
        co_return ReferralSourceOptions{{"Реклама"}, std::nullopt, false};
    };
    ReferralSourceOptions options = runTask(loadReferralSourceOptions(hooks, std::nullopt));
    EXPECT_EQ(options.titles, std::vector<std::string>{"Реклама"});
    EXPECT_TRUE(options.fromCatalog);
    EXPECT_FALSE(referralSourceListEditable(options, hooks));
    administrator = true;
    EXPECT_TRUE(referralSourceListEditable(options, hooks));

    // An empty or failing catalog falls back to the local list, not editable.
    hooks.readCatalog = []() -> QCoro::Task<std::optional<ReferralSourceOptions>> {
        // No titles at all counts as no answer, so the preference passed below is used instead,
        // with the custom entry added to it.
        co_return ReferralSourceOptions{};
    };
    options = runTask(loadReferralSourceOptions(hooks, std::string(R"(["Авито"])")));
    EXPECT_EQ(options.titles, (std::vector<std::string>{"Авито", "Свой вариант ответа"}));
    // The administrator flag is still true at this point, so the refusal comes from the list being
    // local.
    EXPECT_FALSE(referralSourceListEditable(options, hooks));
    hooks.readCatalog = []() -> QCoro::Task<std::optional<ReferralSourceOptions>> {
        // The co_return after the throw makes the lambda a coroutine; the exception then travels
        // through the awaited task, as a failed request's would, and not out of the call itself.
        throw std::runtime_error("offline");
        co_return std::nullopt;
    };
    EXPECT_FALSE(runTask(loadReferralSourceOptions(hooks, std::nullopt)).fromCatalog);
}

TEST(ReferralSourcesTest, ChoiceTextAndTheChoiceAfterAnEdit) {
    const ReferralSourceOptions options = localReferralSourceOptions(std::nullopt);
    // Without a choice the typed text "x" is ignored. It counts just for the custom entry, where
    // it is trimmed, and a blank one gives an empty answer.
    EXPECT_EQ(chosenReferralSource(options, std::nullopt, "x"), "");
    EXPECT_EQ(chosenReferralSource(options, std::string("Яндекс"), "ignored"), "Яндекс");
    EXPECT_EQ(chosenReferralSource(options, std::string("Свой вариант ответа"), "  Листовка "), "Листовка");
    EXPECT_EQ(chosenReferralSource(options, std::string("Свой вариант ответа"), "   "), "");
    const ReferralSourceOptions edited{{"2ГИС"}, std::nullopt, true};
    // A choice that the edited list no longer holds is dropped, so the form can't keep a source
    // that isn't offered.
    EXPECT_EQ(referralChoiceAfterEdit(edited, std::string("Яндекс")), std::nullopt);
    EXPECT_EQ(referralChoiceAfterEdit(edited, std::string("2ГИС")), std::optional<std::string>("2ГИС"));
}

}  // namespace
}  // namespace nurv::testing
