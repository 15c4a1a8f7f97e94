#include "clients/screens/clubcard/club_card_qr_image.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace nurv {
namespace {

bool isInnerReference(QStringView value) {
    const QString trimmed = value.trimmed().toString();
    return trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive);
}

// Every url(...) inside the text points into the document.
bool urlsAreInner(const QString& text) {
    static const QRegularExpression url(QStringLiteral(R"(url\s*\(\s*['"]?([^'")]*))"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (auto it = url.globalMatch(text); it.hasNext();) {
        if (!it.next().captured(1).trimmed().startsWith(QLatin1Char('#'))) return false;
    }
    return true;
}

}  // namespace

bool isSelfContainedSvg(const std::string& svg) {
    QXmlStreamReader reader(QByteArray::fromStdString(svg));
    bool sawRoot = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) return false;
        if (token == QXmlStreamReader::Characters && !urlsAreInner(reader.text().toString())) return false;
        if (token == QXmlStreamReader::ProcessingInstruction &&
            reader.processingInstructionTarget().compare(QStringLiteral("xml-stylesheet"), Qt::CaseInsensitive) == 0)
            return false;
        if (token != QXmlStreamReader::StartElement) continue;
        const QString name = reader.name().toString().toLower();
        if (!sawRoot && name != QStringLiteral("svg")) return false;
        sawRoot = true;
        if (name == QStringLiteral("script") || name == QStringLiteral("foreignobject")) return false;
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            const QString attributeName = attribute.name().toString().toLower();
            if (attributeName.startsWith(QStringLiteral("on"))) return false;
            if (attributeName == QStringLiteral("href") && !isInnerReference(attribute.value())) return false;
            if (!urlsAreInner(attribute.value().toString())) return false;
        }
    }
    return sawRoot && !reader.hasError();
}

QImage drawClubCardQr(const std::string& svg, int side) {
    if (side <= 0 || !isSelfContainedSvg(svg)) return {};
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    if (!renderer.isValid()) return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, side, side));
    return image;
}

}  // namespace nurv
