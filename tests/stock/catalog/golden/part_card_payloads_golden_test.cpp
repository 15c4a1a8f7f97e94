// The payloads the part card writer stages and the rows it caches, byte for
// byte as they are stored: new cards with their purchase and selling prices
// over amounts whole, with kopecks, small, large and a sum inexact as a
// double. The golden file was recorded from the writer before its money
// became one value, but for the sum inexact as a double: taken to the
// kopeck, it is written 0.3, no longer 0.30000000000000004. A change of any
// byte fails here. NURV_RECORD_GOLDEN=1 writes the file anew.

#include "stock/catalog/part_card.h"
#include "support/golden_text.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "operations_fixture.h"

namespace nurv::testing {
namespace {

constexpr const char* kPoint = "5e5e5e5e-0000-4000-8000-000000000001";

std::string goldenFile() {
    return QCoreApplication::applicationDirPath().toStdString() + "/" + NURV_TESTS_DIR_FROM_TEST +
           "/stock/catalog/golden/part_card_payloads.golden";
}

// Each random (version-4) id as the n-th one met.
std::string maskedIds(const std::string& text) {
    static const std::regex random("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::map<std::string, int> seen;
    std::string masked;
    auto at = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), random), end; it != end; ++it) {
        masked.append(at, (*it)[0].first);
        const bool fixed = it->str().find("-0000-4000-8000-") != std::string::npos;
        const int index = seen.try_emplace(it->str(), static_cast<int>(seen.size()) + 1).first->second;
        masked += fixed ? it->str() : "<id-" + std::to_string(index) + ">";
        at = (*it)[0].second;
    }
    return masked.append(at, text.cend());
}

class PartCardPayloadsGoldenTest : public OperationsDatabaseTest {};

TEST_F(PartCardPayloadsGoldenTest, ThePartCardPayloadsAreTheRecordedOnesByteForByte) {
    const double amounts[] = {1500, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2};
    CatalogCardRepository repository(*store);
    int n = 0;
    for (const double amount : amounts) {
        ++n;
        savePartCardOnNext(repository, "Колёса", "Покрышка " + std::to_string(n), RentalPoint{1, "Центр", kPoint}, 0,
                           std::nullopt, Money::fromRoubles(amount), Money::fromRoubles(amount),
                           "K-" + std::to_string(n), "");
        clock.advance(std::chrono::seconds(1));
    }
    std::ostringstream out;
    out << "## next_outbox_events\n"
        << sqlite3Output(file(), "SELECT entity_type, operation, payload_json FROM next_outbox_events ORDER BY rowid")
        << "\n## next_entity_cache\n"
        << sqlite3Output(
               file(),
               "SELECT entity_type, revision, payload_json FROM next_entity_cache WHERE entity_type = 'parts' "
               "ORDER BY rowid")
        << "\n";
    expectGoldenText(maskedIds(out.str()), goldenFile());
}

}  // namespace
}  // namespace nurv::testing
