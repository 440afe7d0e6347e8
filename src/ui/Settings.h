#pragma once
// The settings file: an INI file named after the executable with one section
// per window ("frmMain") holding its screen position under "Left" and "Top".

#include <QPoint>
#include <QString>

// In the folder "pdf-excisor" of the user's configuration folder, never
// beside the executable: the program's folder may be a system folder that
// outlives the package when the program runs as root. The name is the
// executable's with ".ini".
QString SettingsFileFor(const QString& executable, const QString& configFolder);
// The settings file of the running program.
QString DefaultSettingsFile();

// Left and Top of `section`; a missing or unreadable key reads as 50.
QPoint ReadWindowPosition(const QString& file, const QString& section);
// Writes Left and Top as decimal text; failures are not reported.
void WriteWindowPosition(const QString& file, const QString& section, QPoint position);
