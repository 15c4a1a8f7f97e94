#include "host_edition.h"

#include "app_window_channel.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace nurv::host {

namespace {

QString withoutExeSuffix(QString name) {
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) name.chop(4);
    return name;
}

bool sameEditionName(const QString& a, const QString& b) {
    return withoutExeSuffix(a).compare(withoutExeSuffix(b), Qt::CaseInsensitive) == 0;
}

QString runningFileName() {
    // The text after the last separator of the executable's path.
    const QString path = QCoreApplication::applicationFilePath();
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

}  // namespace

HostEdition editionOfFileName(const QString& fileName) {
    // The application module reads its edition by the same rule.
    switch (mainWindowEditionOf(fileName.toStdString())) {
        case MainWindowEdition::demo:
            return HostEdition::demo;
        case MainWindowEdition::cloud:
            return HostEdition::cloud;
        case MainWindowEdition::stable:
            break;
    }
    return HostEdition::stable;
}

bool IsRunningAsExecutable(const QString& fileName) { return sameEditionName(runningFileName(), fileName); }

bool IsDemoEdition() { return IsRunningAsExecutable(QStringLiteral("NURV_Demo.exe")); }

bool IsCloudEdition() { return IsRunningAsExecutable(QStringLiteral("NURV.exe")); }

HostEdition currentHostEdition() {
    if (IsDemoEdition()) return HostEdition::demo;
    if (IsCloudEdition()) return HostEdition::cloud;
    return HostEdition::stable;
}

QString ScopedInstanceName(const QString& base, HostEdition edition, const QString& scope) {
    QString name = base;
    if (edition == HostEdition::demo) name += QStringLiteral("_NurvDemo");
    if (edition == HostEdition::cloud) name += QStringLiteral("_NurvCloud");
    if (!scope.isEmpty() && scope.size() <= 127) name += QLatin1Char('_') + scope;
    return name;
}

QString ScopedInstanceName(const QString& base) {
    return ScopedInstanceName(base, currentHostEdition(), qEnvironmentVariable("KARISTO_INSTANCE_SCOPE"));
}

QStringList ReadCommandLineArguments() {
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    return arguments;
}

HostSwitches readHostSwitches(const QStringList& arguments) {
    HostSwitches switches;
    switches.probe = arguments.contains(QStringLiteral("--remote-desktop-capture-probe"));
    switches.background = arguments.contains(QStringLiteral("--background"));
    return switches;
}

QString mainWindowTitle(HostEdition edition) {
    switch (edition) {
        case HostEdition::demo:
            return QString::fromUtf8(kDemoMainWindowTitle);
        case HostEdition::cloud:
            return QString::fromUtf8(kCloudMainWindowTitle);
        case HostEdition::stable:
            break;
    }
    return QString::fromUtf8(kStableMainWindowTitle);
}

std::string WideToUtf8(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate()) return {};
            ++i;
        } else if (c.isLowSurrogate()) {
            return {};
        }
    }
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool Utf8ToWide(const std::string& bytes, QString& text) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > n) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
        if (overlong || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return false;
        i += length;
    }
    text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return true;
}

}  // namespace nurv::host
