#include "platform/startup_registry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace nurv::host {

namespace {

constexpr const char* kPreferenceValue = "LaunchAtStartupEnabled";

class SettingsStartupRegistry final : public StartupRegistry {
public:
    SettingsStartupRegistry(QString application, QString runValueName)
        : application_(std::move(application)), runValueName_(std::move(runValueName)) {}

    StoredStartupPreference readPreference() override {
        StoredStartupPreference read;
        const QString path = settingsPath();
        if (!QFile::exists(path)) return read;
        QSettings settings(path, QSettings::IniFormat);
        if (settings.status() != QSettings::NoError) {
            read.state = StoredStartupPreference::State::unreadable;
            return read;
        }
        if (!settings.contains(QString::fromLatin1(kPreferenceValue))) return read;
        const QVariant value = settings.value(QString::fromLatin1(kPreferenceValue));
        // A 32-bit number, as the preference is written; anything else
        // (a word, a list, a wider number) cannot be read.
        bool number = false;
        qlonglong stored = 0;
        switch (value.typeId()) {
            case QMetaType::QString:
                stored = value.toString().trimmed().toLongLong(&number);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
                // As this process wrote it, before the file is read again.
                stored = value.toLongLong(&number);
                break;
            default:
                break;
        }
        if (!number || stored < INT32_MIN || stored > UINT32_MAX) {
            read.state = StoredStartupPreference::State::unreadable;
            return read;
        }
        read.state = StoredStartupPreference::State::stored;
        read.on = stored != 0;
        return read;
    }

    bool writePreference(bool on) override {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue(QString::fromLatin1(kPreferenceValue), on ? 1 : 0);
        settings.sync();
        return settings.status() == QSettings::NoError;
    }

    bool writeRunEntry(const QString& command) override {
        const QString folder = autostartFolder();
        if (!QDir().mkpath(folder)) return false;
        QSaveFile file(entryPath());
        if (!file.open(QIODevice::WriteOnly)) return false;
        const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + runValueName_ +
                              QStringLiteral("\nExec=") + command +
                              QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
        file.write(entry.toUtf8());
        return file.commit();
    }

    bool removeRunEntry() override {
        const QString path = entryPath();
        return !QFile::exists(path) || QFile::remove(path);
    }

private:
    static QString configFolder() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }
    QString settingsPath() const {
        return QDir(configFolder()).filePath(QStringLiteral("NURV/") + application_ + QStringLiteral(".conf"));
    }
    static QString autostartFolder() { return QDir(configFolder()).filePath(QStringLiteral("autostart")); }
    QString entryPath() const { return QDir(autostartFolder()).filePath(runValueName_ + QStringLiteral(".desktop")); }

    QString application_;
    QString runValueName_;
};

}  // namespace

std::unique_ptr<StartupRegistry> settingsStartupRegistry(const QString& application, const QString& runValueName) {
    return std::make_unique<SettingsStartupRegistry>(application, runValueName);
}

StoredStartupPreference RecordingStartupRegistry::readPreference() {
    ++reads;
    return preference;
}

bool RecordingStartupRegistry::writePreference(bool on) {
    ++writes;
    if (!preferenceWriteSucceeds) return false;
    preference = {StoredStartupPreference::State::stored, on};
    return true;
}

bool RecordingStartupRegistry::writeRunEntry(const QString& command) {
    ++writes;
    if (!runEntryWriteSucceeds) return false;
    runEntry = command;
    return true;
}

bool RecordingStartupRegistry::removeRunEntry() {
    ++writes;
    runEntry.reset();
    return true;
}

}  // namespace nurv::host
