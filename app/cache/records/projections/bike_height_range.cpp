/*
 * Guesses a rider height range from texts. Size and name are first joined into one normalised
 * string; a size letter found there decides at once, otherwise the bike is classed as child or
 * adult, a plausible number is picked and looked up in that class's table. The class matters
 * twice, for the highest number accepted and for the table.
 */
#include "cache/records/projections/bike_height_range.h"

#include <QRegularExpression>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace nurv {

namespace {

QString lettersOf(std::string_view name, std::string_view size) {
    QString text = (QString::fromUtf8(size.data(), static_cast<qsizetype>(size.size())) + QLatin1Char(' ') +
                    QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))
                       .toUpper();
    // Runs after toUpper, so one replacement covers both cases; the size patterns are written with
    // a Latin X.
    text.replace(QChar(0x0425), QLatin1Char('X'));  // Cyrillic "Х"
    // Lets a decimal comma count: a child's "20,5" is read as 20.5 and gives "130-155 см", where
    // 20 would give "100-135 см".
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

bool isChildBike(std::string_view category, std::string_view name) {
    const QString words = (QString::fromUtf8(category.data(), static_cast<qsizetype>(category.size())) +
                           QLatin1Char(' ') + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))
                              .toLower();
    for (const char* marker : {"дет", "подрост", "child", "kid", "junior", "bmx"}) {
        if (words.contains(QString::fromUtf8(marker))) return true;
    }
    return false;
}

struct LetterSize {
    QRegularExpression token;
    const char* range;
};

// Longer sizes first, so that "XL" is not read as "L". Compiled once: a
// board paints the size of every bike in view.
const std::array<LetterSize, 7>& letterSizes() {
    static const std::array<std::pair<const char*, const char*>, 7> sizes = {{{"XXL", "205+ см"},
                                                                              {"XL", "190-205 см"},
                                                                              {"XXS", "135-150 см"},
                                                                              {"XS", "145-165 см"},
                                                                              {"S", "160-175 см"},
                                                                              {"M", "170-185 см"},
                                                                              {"L", "180-195 см"}}};
    static const std::array<LetterSize, 7> compiled = [] {
        std::array<LetterSize, 7> out;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // The size must not touch another letter, but digits and signs may: "17L" matches L,
            // "BLUE" does not. With two sizes in the text the table order decides, so "M/L" gives
            // M.
            out[i].token = QRegularExpression(QStringLiteral("(^|[^A-ZА-Я])") + QLatin1String(sizes[i].first) +
                                              QStringLiteral("([^A-ZА-Я]|$)"));
            out[i].range = sizes[i].second;
        }
        return out;
    }();
    return compiled;
}

std::optional<std::string> bikeLetterSize(const QString& letters) {
    for (const LetterSize& size : letterSizes()) {
        if (size.token.match(letters).hasMatch()) return std::string(size.range);
    }
    return std::nullopt;
}

std::optional<double> bikeSizeNumber(const QString& letters, bool child) {
    // Takes runs of exactly two digits, with decimals if present, so "150" gives nothing. The
    // lookahead leaves the separator unconsumed for the next match; without it "17 19" would lose
    // the 19.
    static const QRegularExpression number(QStringLiteral("(^|[^\\d])(\\d{2}(?:\\.\\d+)?)(?=($|[^\\d]))"));
    const double top = child ? 26 : 24;
    std::optional<double> last;
    for (QRegularExpressionMatchIterator it = number.globalMatch(letters); it.hasNext();) {
        bool ok = false;
        const double value = it.next().captured(2).toDouble(&ok);
        // The last number in range stands, and the name follows the size. For size "18" and name
        // "Bike 26" an adult bike drops 26 and gives 18, a child's bike takes 26.
        if (ok && value >= 12 && value <= top) last = value;
    }
    return last;
}

std::string childRange(double v) {
    // Upper bounds are inclusive here, exclusive in adultRange: a child's 16 falls in "85-110 см",
    // while an adult 17 falls in "170-185 см".
    if (v <= 12) return "70-95 см";
    if (v <= 16) return "85-110 см";
    if (v <= 20) return "100-135 см";
    if (v <= 24) return "130-155 см";
    return "145-165 см";
}

std::string adultRange(double v) {
    if (v < 15) return "145-165 см";
    if (v < 17) return "160-175 см";
    if (v < 19) return "170-185 см";
    if (v < 21) return "180-195 см";
    if (v < 23) return "190-205 см";
    return "205+ см";
}

}  // namespace

std::string bikeHeightRange(std::string_view category, std::string_view name, std::string_view size) {
    const QString letters = lettersOf(name, size);
    // Comes before the child check, so a letter size wins for children's bikes too.
    if (std::optional<std::string> range = bikeLetterSize(letters)) return *range;
    const bool child = isChildBike(category, name);
    const std::optional<double> value = bikeSizeNumber(letters, child);
    if (!value) return "-";
    return child ? childRange(*value) : adultRange(*value);
}

std::string bikeHeightRangeOfItem(const InventoryItemRecord& item) {
    return bikeHeightRange(item.category + " " + item.category_name, item.name, item.size);
}

}  // namespace nurv
