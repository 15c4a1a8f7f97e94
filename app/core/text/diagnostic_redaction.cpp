#include "core/text/diagnostic_redaction.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace nurv {

namespace {

constexpr int kDiagnosticErrorLimit = 700;

QString diagnosticQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString truncatedQString(const QString& text, int n) { return text.left(std::max(n, 0)); }

QString normalizedQString(const QString& text, int limit) {
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        const bool control = c.unicode() <= 0x1F || c.unicode() == 0x7F;
        if (control || c.isSpace()) {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty()) out += QLatin1Char(' ');
        blank = false;
        out += c;
    }
    return truncatedQString(out, limit);
}

// A step runs its pattern only when the text holds what every match of the
// pattern must hold; most texts need few of the patterns.
struct RedactionStep {
    QRegularExpression pattern;
    QString replacement;
    bool (*mayMatch)(const QString& text) = nullptr;
};

bool holds(const QString& text, const char* part, Qt::CaseSensitivity sensitivity = Qt::CaseSensitive) {
    return text.contains(QLatin1String(part), sensitivity);
}
bool holdsKeyValue(const QString& text) { return holds(text, ":") || holds(text, "="); }

const std::vector<RedactionStep>& sensitiveTextSteps() {
    const auto ci = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
    const auto cs = QRegularExpression::UseUnicodePropertiesOption;
    static const std::vector<RedactionStep> steps = {
        {QRegularExpression(QStringLiteral("\\bbearer\\s+[^\\s,;]+"), ci), QStringLiteral("Bearer [redacted]"),
         [](const QString& t) { return holds(t, "bearer", Qt::CaseInsensitive); }},
        {QRegularExpression(QStringLiteral("\\b(access[_-]?token|refresh[_-]?token|api[_-]?key|device[_-]?key|"
                                           "client[_-]?secret|password|passwd)\\s*[:=]\\s*[^\\s,;]+"),
                            ci),
         QStringLiteral("\\1=[redacted]"), holdsKeyValue},
        {QRegularExpression(QStringLiteral("([?&](?:token|api_key|key|password|secret)=)[^&#\\s]+"), ci),
         QStringLiteral("\\1[redacted]"),
         [](const QString& t) { return holds(t, "=") && (holds(t, "?") || holds(t, "&")); }},
        {QRegularExpression(QStringLiteral("(https?://)[^/@\\s]+:[^/@\\s]+@"), ci), QStringLiteral("\\1[redacted]@"),
         [](const QString& t) { return holds(t, "://") && holds(t, "@"); }},
        // The bank link's API tokens: "t." and the token body.
        {QRegularExpression(QStringLiteral("\\bt\\.[A-Za-z0-9_-]{20,}\\b"), cs), QStringLiteral("[redacted-token]"),
         [](const QString& t) { return holds(t, "t."); }},
        {QRegularExpression(QStringLiteral("\\beyJ[A-Za-z0-9_-]{10,}\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\b"), cs),
         QStringLiteral("[redacted-token]"), [](const QString& t) { return holds(t, "eyJ"); }},
        {QRegularExpression(QStringLiteral("([A-Za-z]:\\\\Users\\\\)[^\\\\]+"), ci), QStringLiteral("\\1[redacted]"),
         [](const QString& t) { return holds(t, ":\\"); }},
        {QRegularExpression(QStringLiteral("(/home/)[^/\\s]+"), ci), QStringLiteral("\\1[redacted]"),
         [](const QString& t) { return holds(t, "/home/", Qt::CaseInsensitive); }},
        {QRegularExpression(QStringLiteral("\\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,}\\b"), ci),
         QStringLiteral("[redacted-email]"), [](const QString& t) { return holds(t, "@"); }},
        {QRegularExpression(QStringLiteral("\\b[A-Za-z0-9_-]{40,}\\b"), cs), QStringLiteral("[redacted-value]"),
         [](const QString& t) { return t.size() >= 40; }},
    };
    return steps;
}

QString redactedQString(const QString& text, int limit) {
    QString out = normalizedQString(text, 2 * std::max(limit, 0));
    for (const RedactionStep& step : sensitiveTextSteps()) {
        if (step.mayMatch == nullptr || step.mayMatch(out)) out.replace(step.pattern, step.replacement);
    }
    return truncatedQString(out, limit);
}

}  // namespace

std::string truncateToLength(std::string_view text, int n) {
    return truncatedQString(diagnosticQString(text), n).toStdString();
}

std::string normalizeDiagnosticText(std::string_view text, int limit) {
    return normalizedQString(diagnosticQString(text), limit).toStdString();
}

std::string redactSensitiveText(std::string_view text, int limit) {
    return redactedQString(diagnosticQString(text), limit).toStdString();
}

std::string redactDiagnosticError(std::string_view text) {
    static const QRegularExpression statement(QStringLiteral("^\\s*Causing statement:"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dumpStart(
        QStringLiteral("\\b(?:sql|args|arguments|parameters|payload|body|response)(?:\\s*[:=]|\\s+\\[)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quotedSecret(
        QStringLiteral("([\"']?(?:password|passwd|secret|access_token|refresh_token|device_key|api_key|"
                       "authorization|cookie)[\"']?\\s*[:=]\\s*)[\"'][^\"']*[\"']"),
        QRegularExpression::CaseInsensitiveOption);
    QString error = diagnosticQString(text);
    if (error.contains(QLatin1String("causing statement:"), Qt::CaseInsensitive) && statement.match(error).hasMatch())
        return "[SQL statement and parameters omitted]";
    if (holdsKeyValue(error) || holds(error, "[")) {
        if (const QRegularExpressionMatch dump = dumpStart.match(error); dump.hasMatch())
            error = error.left(dump.capturedStart());
    }
    if (holdsKeyValue(error) && (holds(error, "\"") || holds(error, "'")))
        error.replace(quotedSecret, QStringLiteral("\\1[redacted]"));
    return redactedQString(error, kDiagnosticErrorLimit).toStdString();
}

}  // namespace nurv
