/*
 * Finds the INI settings file in the user's configuration folder and reads or writes a window's
 * Left and Top in its section. Each call opens its own QSettings on the file, and unreadable
 * values fall back to kDefaultPosition.
 */
#include "ui/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

constexpr int kDefaultPosition = 50;

int ReadInteger(const QSettings& settings, const QString& key) {
    bool ok = false;
    // Read as text and trimmed, so " 120 " gives 120, while a missing key or "abc" fails toInt and
    // gives 50.
    const int value = settings.value(key).toString().trimmed().toInt(&ok);
    return ok ? value : kDefaultPosition;
}

}  // namespace

QString SettingsFileFor(const QString& executable, const QString& configFolder) {
    // completeBaseName drops only the last suffix: "/opt/a.b.exe" becomes "a.b.ini".
    const QString name = QFileInfo(executable).completeBaseName() + QStringLiteral(".ini");
    return configFolder + QStringLiteral("/pdf-excisor/") + name;
}

QString DefaultSettingsFile() {
    // $XDG_CONFIG_HOME, or ~/.config without it.
    return SettingsFileFor(QCoreApplication::applicationFilePath(),
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QPoint ReadWindowPosition(const QString& file, const QString& section) {
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(section);
    const int left = ReadInteger(settings, QStringLiteral("Left"));
    const int top = ReadInteger(settings, QStringLiteral("Top"));
    return {left, top};
}

// Both values are stored as decimal text, which ReadInteger parses back.
void WriteWindowPosition(const QString& file, const QString& section, QPoint position) {
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(section);
    settings.setValue(QStringLiteral("Left"), QString::number(position.x()));
    settings.setValue(QStringLiteral("Top"), QString::number(position.y()));
    settings.endGroup();
    settings.sync();
}
