#pragma once
// The question for the password of a protected file: the file's name, a
// masked field, OK and Cancel. OK hands the password to the caller's check;
// one that does not open the file is said so inside the dialog, which stays
// up for another try. Cancel (or Escape) gives up on the file.

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TPasswordDialog : public QDialog {
    Q_OBJECT
  public:
    // True when the password opens the file.
    using TCheck = std::function<bool(const QString& password)>;

    // `fileName` is the name the question shows; `check` is asked on OK.
    TPasswordDialog(QWidget* owner, const QString& fileName, TCheck check);

    QLabel* Question;
    QLineEdit* Field;
    // Empty until a password was wrong.
    QLabel* Message;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // The password that opened the file; empty before.
    const QString& Password() const { return Accepted; }

    // The OK action: the check, then the dialog closes or says the password
    // was wrong.
    void OkClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* const Owner;
    const TCheck Check;
    QString Accepted;
};
