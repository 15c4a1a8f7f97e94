#pragma once
// A workspace list the shop reads where it is kept instead of a copy of its
// own: the records are either held by the value (shared by its copies, never
// changed through it) or borrowed from an owner that outlives every reader,
// as the shell's lists outlive its section screens. A borrowed list shows
// the owner's current records.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace nurv {

template <typename Record>
class ShopList {
public:
    ShopList() = default;
    ShopList(std::vector<Record> records)  // NOLINT(google-explicit-constructor): a list of its own
        : records_(std::make_shared<const std::vector<Record>>(std::move(records))) {}
    ShopList(std::initializer_list<Record> records) : ShopList(std::vector<Record>(records)) {}

    // The owner's list, read in place; the owner outlives the value.
    static ShopList borrowed(const std::vector<Record>& records) {
        ShopList list;
        list.records_ = std::shared_ptr<const std::vector<Record>>(std::shared_ptr<void>(), &records);
        return list;
    }

    const std::vector<Record>& records() const { return records_ ? *records_ : none(); }
    operator const std::vector<Record>&() const { return records(); }  // NOLINT(google-explicit-constructor)
    auto begin() const { return records().begin(); }
    auto end() const { return records().end(); }
    std::size_t size() const { return records().size(); }
    bool empty() const { return records().empty(); }

private:
    static const std::vector<Record>& none() {
        static const std::vector<Record> empty;
        return empty;
    }

    std::shared_ptr<const std::vector<Record>> records_;
};

}  // namespace nurv
