#include "core/errors/stock_shortage_message.h"

#include "core/base/text.h"
#include "core/json/lenient_double.h"

#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

// An available amount whose absolute value is below this counts as none.
constexpr double kNoStock = 0.0001;

QRegularExpression caseless(const QString& source) {
    return QRegularExpression(source, QRegularExpression::CaseInsensitiveOption);
}

// "Недостаточно запчасти «…»: остаток 1, требуется 2" (or товара, доступно).
const QRegularExpression& namedShortagePattern() {
    static const QRegularExpression p =
        caseless(QStringLiteral(u"^Недостаточно (?:запчасти|товара) [\"«](.+?)[\"»]: (?:остаток|доступно) "
                                u"([0-9]+(?:[.,][0-9]+)?), требуется ([0-9]+(?:[.,][0-9]+)?)\\.?$"));
    return p;
}

// "Продажа невозможна: «…» — остаток 1, требуется 2".
const QRegularExpression& saleShortagePattern() {
    static const QRegularExpression p =
        caseless(QStringLiteral(u"^Продажа невозможна: [\"«](.+?)[\"»] — остаток ([0-9]+(?:[.,][0-9]+)?), требуется "
                                u"([0-9]+(?:[.,][0-9]+)?)\\.?$"));
    return p;
}

// "Продажа невозможна: у товара «…» нет остатка".
const QRegularExpression& saleNoStockPattern() {
    static const QRegularExpression p =
        caseless(QStringLiteral(u"^Продажа невозможна: у товара [\"«](.+?)[\"»] нет остатка\\.?$"));
    return p;
}

// "Недостаточно запчасти #12: остаток 1, требуется 2".
const QRegularExpression& numberedShortagePattern() {
    static const QRegularExpression p = caseless(
        QStringLiteral(u"^Недостаточно запчасти #([^:]+): (?:остаток|доступно) ([0-9]+(?:[.,][0-9]+)?), требуется "
                       u"([0-9]+(?:[.,][0-9]+)?)\\.?$"));
    return p;
}

std::string group(const QRegularExpressionMatch& match, int index) { return toStdString(match.captured(index)); }

std::string withPoint(std::string amount) {
    std::replace(amount.begin(), amount.end(), ',', '.');
    return amount;
}

bool isNoStock(const std::string& available) {
    const std::optional<double> value = parseDecimalReal(available);
    return value && std::fabs(*value) < kNoStock;
}

// `subject` is "«name»" or "запчасть #part".
std::string shortageMessage(const std::string& subject, const QRegularExpressionMatch& match) {
    const std::string available = withPoint(group(match, 2));
    const std::string required = withPoint(group(match, 3));
    if (isNoStock(available)) return "Нет остатка: " + subject + ". Требуется: " + required + ".";
    return "Недостаточный остаток: " + subject + ". Есть: " + available + ", требуется: " + required + ".";
}

}  // namespace

std::optional<std::string> describeStockShortageText(std::string_view text) {
    const QString subject = toQString(text);
    QRegularExpressionMatch match = namedShortagePattern().match(subject);
    if (!match.hasMatch()) match = saleShortagePattern().match(subject);
    if (match.hasMatch()) return shortageMessage("«" + trimText(group(match, 1)) + "»", match);
    match = saleNoStockPattern().match(subject);
    if (match.hasMatch()) return "Нет остатка: «" + trimText(group(match, 1)) + "».";
    match = numberedShortagePattern().match(subject);
    if (match.hasMatch()) return shortageMessage("запчасть #" + trimText(group(match, 1)), match);
    return std::nullopt;
}

}  // namespace nurv
