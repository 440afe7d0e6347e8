#include "ui/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <exception>

#include "text/Messages.h"
#include "ui/Controls.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromUtf8(ApplicationTitle));
    LoadQtTranslations();
}

// Qt's own texts speak the program's language: Japanese under a Japanese
// locale, else English. Without the translation files they stay English.
void TApplication::LoadQtTranslations() {
    if (!JapaneseLocale()) return;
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
        ShowErrorBox(activeWindow(), QString::fromStdString(Localize(error.what())));
    }
    return false;
}
