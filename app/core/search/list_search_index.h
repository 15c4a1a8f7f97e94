#pragma once
// The search index of one list (clients, services, parts, shop goods): each
// row's searchable text prepared once, ranked by the shared matcher, with the
// learned catalogue matches of the list's kind as weak extra hits.

#include "core/search/prepared_text_cache.h"
#include "core/search/search_query_matcher.h"
#include "core/search/search_vocabulary.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr int kLearnedTargetScore = 20;

struct ListSearchEntry {
    PreparedSearchText text;
    std::string id;  // empty when the list has no entry ids
};

struct SearchHitPosition {
    int score = 0;
    std::size_t position = 0;
};

// The hits kept, in their order: when the best scores 120 or more, hits
// under 70 drop out; from 70 to 119, hits under 50.
std::vector<SearchHitPosition> keptSearchHits(std::vector<SearchHitPosition> hits);

// The positions of the hits kept, best first (equal scores in list order).
std::vector<std::size_t> rankSearchHitPositions(std::vector<SearchHitPosition> hits,
                                                std::optional<std::size_t> limit = std::nullopt);

// The ranked positions of the entries that match; every position in order for
// a query that has no tokens and is not identifier-like. The vocabulary's row
// i holds entry i's words.
std::vector<std::size_t> searchListEntries(const std::vector<ListSearchEntry>& entries,
                                           const SearchVocabulary& vocabulary, const std::string& kind,
                                           std::string_view query);

template <typename Row>
struct SearchHit {
    Row row;
    int score = 0;
    std::size_t position = 0;
};

template <typename Row>
std::vector<Row> rankSearchHits(const std::vector<SearchHit<Row>>& hits,
                                std::optional<std::size_t> limit = std::nullopt) {
    std::vector<SearchHitPosition> positions;
    positions.reserve(hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) positions.push_back({hits[i].score, i});
    std::vector<Row> rows;
    for (std::size_t i : rankSearchHitPositions(std::move(positions), limit)) rows.push_back(hits[i].row);
    return rows;
}

template <typename Row>
class ListSearchIndex {
public:
    using FieldsOf = std::function<std::vector<std::optional<std::string>>(const Row&)>;
    using EntryIdOf = std::function<std::string(const Row&)>;

    ListSearchIndex(std::vector<Row> rows, const FieldsOf& fieldsOf, std::string kind = "",
                    const EntryIdOf& entryIdOf = {})
        : rows_(std::move(rows)), kind_(std::move(kind)) {
        PreparedTextCache cache;
        entries_.reserve(rows_.size());
        for (const Row& row : rows_) {
            entries_.push_back({cache.preparedRow(fieldsOf(row)), entryIdOf ? entryIdOf(row) : std::string()});
            vocabulary_.addRow(entries_.back().text.tokens);
        }
    }

    const std::vector<Row>& rows() const { return rows_; }
    const std::vector<ListSearchEntry>& entries() const { return entries_; }
    const SearchVocabulary& vocabulary() const { return vocabulary_; }
    const std::string& kind() const { return kind_; }

private:
    std::vector<Row> rows_;
    std::vector<ListSearchEntry> entries_;
    SearchVocabulary vocabulary_;
    std::string kind_;
};

// The matching rows, ranked; they point into the index's rows and stay valid
// while the index lives (no row is copied per keystroke).
template <typename Row>
std::vector<const Row*> searchListIndex(const ListSearchIndex<Row>& index, std::string_view query) {
    std::vector<const Row*> rows;
    const std::vector<std::size_t> positions =
        searchListEntries(index.entries(), index.vocabulary(), index.kind(), query);
    rows.reserve(positions.size());
    for (std::size_t i : positions) rows.push_back(&index.rows()[i]);
    return rows;
}

}  // namespace nurv
