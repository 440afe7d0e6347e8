#include "ui/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <exception>

#include "ui/Controls.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromUtf8(ApplicationTitle));
    LoadQtTranslations();
}

// Japanese whatever the user's locale, as every text of the program is.
// Without the translation files Qt's texts stay English.
void TApplication::LoadQtTranslations() {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    if (QtTexts.load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(&QtTexts);
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowErrorBox(activeWindow(), QString::fromUtf8(error.what()));
    }
    return false;
}
