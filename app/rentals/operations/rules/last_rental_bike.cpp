/*
 * Picks a bike to offer from a client's rental history. findBikeFromLastRental filters the rentals
 * by client, takes the most recent one and looks its bike up twice: among all bikes, to learn its
 * size, price and category, and among those at the point, to offer it again. If that bike cannot
 * be selected there, the others of its category group are scored against it and the best becomes
 * the choice. The functions keep no state and work on the lists passed in.
 */
#include "rentals/operations/rules/last_rental_bike.h"

#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"
#include "core/text/russian_phone.h"
#include "core/words/word_key.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rule_words.h"

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

// Used for a bike without an inventory number, so that on equal scores it comes after bikes with
// smaller numbers.
constexpr std::int64_t kMissingInventoryNumber = 1073741824;

// Expects lower-cased input: capitals are not in the ranges and would split a token. "ё" is tested
// apart because its code point lies outside а–я.
bool isTokenCodePoint(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'а' && c <= U'я') || c == U'ё' || (c >= U'0' && c <= U'9');
}

// The found bike's current category wins over the one stored on the rental, which serves when no
// bike was found or its category key is empty.
std::string bikeGroupKey(const std::optional<InventoryItemRecord>& lastBike, const RentalRecord& rental) {
    if (lastBike) {
        std::string key = inventoryCategoryKeyOfItem(*lastBike);
        if (!key.empty()) return key;
    }
    return rental.inventory_category;
}

}  // namespace

std::set<std::string> nameTokens(const std::string& text) {
    const std::string lowered = lowerTrim(text);
    std::set<std::string> tokens;
    std::string current;
    std::size_t units = 0;
    const auto flush = [&] {
        // Counts code points, not bytes: a single Cyrillic letter takes two bytes in UTF-8 but is
        // still too short. "Trek X 29" gives "trek" and "29".
        if (units >= 2) tokens.insert(current);
        current.clear();
        units = 0;
    };
    for (std::size_t pos = 0; pos < lowered.size();) {
        const Utf8CodePoint point = decodeUtf8At(lowered, pos);
        if (point.valid && isTokenCodePoint(point.codePoint)) {
            current.append(lowered, pos, point.length);
            ++units;
        } else {
            flush();
        }
        pos += point.length;
    }
    // The last token has no separator after it, so it is stored here.
    flush();
    return tokens;
}

std::string phoneDigits(const std::string& text) { return digitsOnly(normalizeRussianPhone(text)); }

// When both sides have a phone, the phones alone decide: a different number is no match even under
// the same name. Names are compared only if either phone has no digits, and a client with an empty
// name key matches nothing.
bool rentalMatchesClientContact(const ClientRecord& client, const std::string& clientName,
                                const std::string& clientPhone) {
    const std::string own = trimText(client.phone_normalized).empty() ? client.phone : client.phone_normalized;
    const std::string a = phoneDigits(own);
    const std::string b = phoneDigits(clientPhone);
    if (!a.empty() && !b.empty()) return a == b;
    const std::string name = normaliseWordKey(clientDisplayName(client));
    return !name.empty() && name == normaliseWordKey(clientName);
}

// An equal client id settles it; a missing or different id still leaves the match by phone or name
// open.
bool rentalBelongsToClient(const ClientRecord& client, const RentalRecord& rental) {
    if (client.id > 0 && rental.client_id && *rental.client_id == client.id) return true;
    return rentalMatchesClientContact(client, rental.client_name, rental.client_phone);
}

// Cancelled rentals do not count, nor do those with no trace of a bike: no local key, no positive
// id and no name.
bool isClientBikeRental(const ClientRecord& client, const RentalRecord& rental) {
    if (isWordOf(lowerTrim(rental.status), {"canceled", "cancelled"})) return false;
    if (!rentalBelongsToClient(client, rental)) return false;
    return !trimText(rental.local_inventory_id.value_or(std::string())).empty() ||
           rental.inventory_id.value_or(0) >= 1 || !trimText(rental.inventory_name).empty();
}

// Takes the first text that parses in this order, not the latest of the four times. A rental with
// no readable time gets the epoch and so loses to one with any later time.
Instant rentalRecencyTime(const RentalRecord& rental) {
    for (const std::optional<std::string>* text :
         {&rental.start_time, &rental.created_at, &rental.closed_at, &rental.end_time}) {
        if (std::optional<Instant> time = parseDateTextLocal(*text)) return *time;
    }
    return Instant::fromMicrosSinceEpoch(0, false);
}

// Uses the strongest reference the rental holds: local key, then id, then name. A key or id that
// matches no bike ends the search, so that a bike that merely shares the name is not taken for the
// rented one.
std::optional<InventoryItemRecord> findRentalBike(const RentalRecord& rental,
                                                  const std::vector<InventoryItemRecord>& bikes) {
    const std::string key = trimText(rental.local_inventory_id.value_or(std::string()));
    if (!key.empty()) {
        for (const InventoryItemRecord& bike : bikes) {
            if (trimText(bike.local_ref.value_or(std::string())) == key) return bike;
        }
        return std::nullopt;
    }
    if (rental.inventory_id.value_or(0) > 0) {
        for (const InventoryItemRecord& bike : bikes) {
            if (bike.id == *rental.inventory_id) return bike;
        }
        return std::nullopt;
    }
    const std::string name = lowerTrim(rental.inventory_name);
    if (name.empty()) return std::nullopt;
    const std::string group = categoryGroupLabel(rental.inventory_category);
    for (const InventoryItemRecord& bike : bikes) {
        if (lowerTrim(bike.name) != name) continue;
        // Bikes of the same name are told apart by category group; when the rental's group is
        // empty, the first one with the name is taken.
        if (group.empty() || categoryGroupLabel(inventoryCategoryKeyOfItem(bike)) == group) return bike;
    }
    return std::nullopt;
}

// Adds up likeness in group, size, child seat, price and name words; the result can be negative.
// Same group, size and seat, a price of 1200 against 1000 and two shared words give 100 + 50 + 20
// + 20 + 10 = 200.
int bikeSimilarityScore(const InventoryItemRecord& candidate, const RentalRecord& lastRental,
                        const std::optional<InventoryItemRecord>& lastBike) {
    const std::string group = categoryGroupLabel(bikeGroupKey(lastBike, lastRental));
    int score = !group.empty() && group == categoryGroupLabel(inventoryCategoryKeyOfItem(candidate)) ? 100 : 0;
    const std::string lastSize = lastBike ? lowerTrim(lastBike->size) : std::string();
    const std::string size = lowerTrim(candidate.size);
    // A size missing on either side neither adds nor subtracts; only two known, different sizes
    // cost points.
    if (!lastSize.empty() && !size.empty()) score += lastSize == size ? 50 : -20;
    if (lastBike) {
        score += lastBike->has_child_seat == candidate.has_child_seat ? 20 : -10;
        // Both prices must be positive, as the last one is the divisor. The gap is capped at 1, so
        // a price twice the last one or higher adds 0 and never subtracts.
        if (candidate.price.isPositive() && lastBike->price.isPositive()) {
            const double gap =
                std::min(std::fabs((candidate.price - lastBike->price).roubles()) / lastBike->price.roubles(), 1.0);
            score += static_cast<int>(std::lround(25.0 * (1.0 - gap)));
        }
    }
    // Without a found bike, the name stored on the rental is compared, and the seat and price
    // parts are left out.
    const std::set<std::string> lastTokens = nameTokens(lastBike ? lastBike->name : lastRental.inventory_name);
    int shared = 0;
    for (const std::string& token : nameTokens(candidate.name)) shared += lastTokens.count(token) > 0 ? 1 : 0;
    return score + 5 * shared;
}

std::optional<LastRentalBikeChoice> findBikeFromLastRental(
    const std::vector<InventoryItemRecord>& allBikes, const std::vector<InventoryItemRecord>& bikesAtPoint,
    const ClientRecord& client, const std::function<bool(const InventoryItemRecord&)>& selectable,
    const std::vector<RentalRecord>& rentals) {
    std::optional<RentalRecord> last;
    Instant lastTime;
    for (const RentalRecord& rental : rentals) {
        if (!isClientBikeRental(client, rental)) continue;
        const Instant time = rentalRecencyTime(rental);
        // On equal times the higher rental id wins, so the result does not depend on the order of
        // the list.
        if (!last || time > lastTime || (time == lastTime && rental.id > last->id)) {
            last = rental;
            lastTime = time;
        }
    }
    if (!last) return std::nullopt;
    // Searched among all bikes, so the last bike can serve as the model for the scores even when
    // it is not at the form's point.
    LastRentalBikeChoice choice{*last, findRentalBike(*last, allBikes), std::nullopt, false};
    const std::optional<InventoryItemRecord> here = findRentalBike(*last, bikesAtPoint);
    // The same bike is taken at once, without scoring, if the caller's test allows it.
    if (here && selectable(*here)) {
        if (!choice.lastBike) choice.lastBike = here;
        choice.chosenBike = here;
        choice.sameBike = true;
        return choice;
    }
    const std::string group = categoryGroupLabel(bikeGroupKey(choice.lastBike, *last));
    struct Candidate {
        // Points into bikesAtPoint, which must stay unchanged until the chosen bike is copied out
        // below.
        const InventoryItemRecord* bike;
        int score;
    };
    std::vector<Candidate> candidates;
    for (const InventoryItemRecord& bike : bikesAtPoint) {
        if (!selectable(bike) || (here && isSameBike(bike, *here))) continue;
        // An empty group lets every category through. Otherwise all candidates share the group and
        // its 100 points, so the other parts of the score decide their order.
        if (!group.empty() && categoryGroupLabel(inventoryCategoryKeyOfItem(bike)) != group) continue;
        candidates.push_back({&bike, bikeSimilarityScore(bike, *last, choice.lastBike)});
    }
    // The last rental is still returned, with no chosen bike, so a result does not by itself mean
    // that there is a bike to offer.
    if (candidates.empty()) return choice;
    // Highest score first, then the lower inventory number, then the name; the stable sort keeps
    // the list's order for bikes equal in all three.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        const std::int64_t an = a.bike->inventory_number.value_or(kMissingInventoryNumber);
        const std::int64_t bn = b.bike->inventory_number.value_or(kMissingInventoryNumber);
        if (an != bn) return an < bn;
        return toLowerText(a.bike->name) < toLowerText(b.bike->name);
    });
    choice.chosenBike = *candidates.front().bike;
    return choice;
}

std::string lastBikeLabel(const LastRentalBikeChoice& choice) {
    if (choice.lastBike) {
        std::string name = trimText(choice.lastBike->name);
        if (!name.empty()) return name;
    }
    std::string stored = trimText(choice.lastRental.inventory_name);
    return stored.empty() ? std::string("велосипед из прошлого проката") : stored;
}

}  // namespace nurv
