#pragma once
// The application object: an error that escapes an event handler is shown in
// the application's error box instead of ending the program.

#include <QApplication>

class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
