#pragma once
// The application object: Qt's own texts (file dialogs, message box buttons,
// the fields' context menus) in Japanese like the rest of the program, and
// an error that escapes an event handler shown in the application's error
// box instead of ending the program.

#include <QApplication>
#include <QTranslator>

class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    void LoadQtTranslations();

    QTranslator QtTexts;
};
