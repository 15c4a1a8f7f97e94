/*
 * Checks how a point's external id is turned into a register binding, first on plain catalogues
 * and then through the asynchronous lookup. The lookup takes a catalogue from the server if it
 * comes within four seconds and the stored copy otherwise; a failed fetch is logged and gives no
 * binding. KassaCatalogueScript stands behind the lookup's callbacks: the test decides when its
 * answer completes, and the fake clock decides when the time runs out. The scripts are reached
 * through raw pointers, so each must outlive the fetches started on it.
 */
#include "fiscal/api/kassa_binding.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/errors/errors_http.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

// The two constants name the same point. The key is "pt_" followed by the id in lower case without
// its dashes, so the upper-case letters here also test the case folding.
const std::string kBindingPoint = "A0A0A0A0-0000-4000-8000-00000000000F";
const std::string kBindingKey = "pt_a0a0a0a000004000800000000000000f";

KassaCatalogueEntry kassaEntry(std::string id, bool enabled, Json properties) {
    return KassaCatalogueEntry{std::move(id), enabled, std::move(properties)};
}

// A binding needs an enabled entry, a device object and an integer tax_system; a missing serial is
// tolerated and reads as an empty string. The first entry with the point's key settles the matter,
// even when a later one with the same key would do.
TEST(KassaBinding, ThePointsFirstEntryDecides) {
    const Json usable = Json{{"device", {{"id", 7}, {"serial", "SN-7"}}}, {"tax_system", 1}};
    struct Case {
        const char* name;
        KassaCatalogue entries;
        std::optional<std::string> externalId;
        std::optional<std::string> serial;  // none: no binding
    };
    // The blank id is paired with an entry keyed "pt_", exactly what a blank id would produce if
    // it were not refused first. The "bound" case pads the id to show that it is trimmed.
    const std::vector<Case> cases = {
        {"bound", {kassaEntry(kBindingKey, true, usable)}, " " + kBindingPoint + " ", "SN-7"},
        {"no serial",
         {kassaEntry(kBindingKey, true, Json{{"device", {{"id", 7}}}, {"tax_system", 1}})},
         kBindingPoint,
         ""},
        {"disabled", {kassaEntry(kBindingKey, false, usable)}, kBindingPoint, std::nullopt},
        {"device not an object",
         {kassaEntry(kBindingKey, true, Json{{"device", 7}, {"tax_system", 1}})},
         kBindingPoint,
         std::nullopt},
        {"tax system not an integer",
         {kassaEntry(kBindingKey, true, Json{{"device", {{"id", 7}}}, {"tax_system", "1"}})},
         kBindingPoint,
         std::nullopt},
        {"second entry never consulted",
         {kassaEntry(kBindingKey, false, usable), kassaEntry(kBindingKey, true, usable)},
         kBindingPoint,
         std::nullopt},
        {"other point", {kassaEntry("pt_other", true, usable)}, kBindingPoint, std::nullopt},
        {"no external id", {kassaEntry(kBindingKey, true, usable)}, std::nullopt, std::nullopt},
        {"blank external id", {kassaEntry("pt_", true, usable)}, "  ", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<KassaRegisterBinding> binding = kassaDeviceFromConnections(c.entries, c.externalId);
        // ASSERT keeps the two optionals in step: past this line a binding exists exactly when a
        // serial is expected, so *c.serial below is never read empty.
        ASSERT_EQ(binding.has_value(), c.serial.has_value()) << c.name;
        if (!binding) continue;
        EXPECT_EQ(binding->connectionKey, kBindingKey) << c.name;
        EXPECT_EQ(binding->serial, *c.serial) << c.name;
    }
}

// What one lookup sees and leaves behind: answer ends the fetch when the test sets it, stored is
// the local copy, logs and fetches record what the lookup did.
struct KassaCatalogueScript {
    Completion<std::optional<KassaCatalogue>> answer;
    std::optional<KassaCatalogue> stored;
    std::vector<std::string> logs;
    int fetches = 0;
};

// Suspends until the test sets a value or an error on answer; an error is rethrown here into the
// lookup. The script is used again after the suspension, so it must still be alive then.
QCoro::Task<std::optional<KassaCatalogue>> kassaScriptedFetch(KassaCatalogueScript* script) {
    ++script->fetches;
    co_return co_await script->answer;
}

KassaCatalogueSources kassaSources(testing::FakeClock& clock, KassaCatalogueScript& script) {
    KassaCatalogueSources sources;
    sources.clock = &clock;
    // The lambdas capture this pointer by value. Capturing the reference parameter's address this
    // way keeps them valid after the function returns, for as long as the caller's script lives.
    KassaCatalogueScript* s = &script;
    sources.fetch = [s] { return kassaScriptedFetch(s); };
    sources.stored = [s] { return s->stored; };
    sources.log = [s](const std::string& line) { s->logs.push_back(line); };
    return sources;
}

const Json kBindingUsable = Json{{"device", {{"id", 7}, {"serial", "SN-S"}}}, {"tax_system", 1}};

TEST(KassaBinding, AServerSlowerThanFourSecondsGivesTheStoredCopy) {
    testing::FakeClock clock;
    KassaCatalogueScript script;
    script.stored = KassaCatalogue{kassaEntry(kBindingKey, true, kBindingUsable)};
    testing::StartedTask<std::optional<KassaRegisterBinding>> lookup(
        findKassaBinding(kassaSources(clock, script), kBindingPoint));
    // Pins the limit from both sides: at 3999 ms the lookup still waits, and one millisecond later
    // it falls back to the stored catalogue.
    clock.advance(std::chrono::milliseconds(3999));
    EXPECT_FALSE(lookup.done());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testing::spinUntil([&] { return lookup.done(); }));
    ASSERT_TRUE(lookup.result().has_value());
    EXPECT_EQ(lookup.result()->serial, "SN-S");

    // The same timeout without a stored copy. The clock already stands at 4 s, but the limit runs
    // from this lookup's own start, so another full 4 s are needed.
    KassaCatalogueScript none;
    testing::StartedTask<std::optional<KassaRegisterBinding>> bare(
        findKassaBinding(kassaSources(clock, none), kBindingPoint));
    clock.advance(std::chrono::seconds(4));
    ASSERT_TRUE(testing::spinUntil([&] { return bare.done(); }));
    EXPECT_FALSE(bare.result().has_value());
    // Running out of time is an expected outcome and not a failure, so nothing is logged.
    EXPECT_TRUE(none.logs.empty());
    // The late answers end the dropped fetches.
    script.answer.setValue(std::nullopt);
    none.answer.setValue(std::nullopt);
    // Lets the resumed fetches run to their end while both scripts are still in scope; they hold
    // pointers to these locals.
    testing::spinPending();
}

TEST(KassaBinding, AFailingLookupIsLoggedAndGivesNone) {
    testing::FakeClock clock;
    KassaCatalogueScript script;
    testing::StartedTask<std::optional<KassaRegisterBinding>> lookup(
        findKassaBinding(kassaSources(clock, script), kBindingPoint));
    // The log keeps the failure's own text, not the sentence a person reads
    // of it ("no connection").
    script.answer.setError(std::make_exception_ptr(HttpClientError("Connection refused by 127.0.0.1:9")));
    ASSERT_TRUE(testing::spinUntil([&] { return lookup.done(); }));
    EXPECT_FALSE(lookup.result().has_value());
    EXPECT_EQ(script.logs, std::vector<std::string>{"kassa binding unavailable: Connection refused by 127.0.0.1:9"});
}

TEST(KassaBinding, AServerAnswerInTimeIsUsed) {
    testing::FakeClock clock;
    KassaCatalogueScript script;
    // An empty stored catalogue could give no binding, so the binding found below can only come
    // from the server's answer. The clock is never moved, which keeps the timeout out of play.
    script.stored = KassaCatalogue{};
    testing::StartedTask<std::optional<KassaRegisterBinding>> lookup(
        findKassaBinding(kassaSources(clock, script), kBindingPoint));
    script.answer.setValue(KassaCatalogue{kassaEntry(kBindingKey, true, kBindingUsable)});
    ASSERT_TRUE(testing::spinUntil([&] { return lookup.done(); }));
    ASSERT_TRUE(lookup.result().has_value());
    EXPECT_EQ(lookup.result()->connectionKey, kBindingKey);
}

}  // namespace
}  // namespace nurv
