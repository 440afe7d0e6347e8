#pragma once
// The page range dialog: asks for the first and last page to delete, checks
// them against the page count of the open file, and reports the outcome only
// through the main window's RangeFirst, RangeLast and RangeAccepted.

#include <QDialog>
#include <cstdint>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class TfrmMain;

class TfrmPage : public QDialog {
    Q_OBJECT
  public:
    // Owned by the main window, whose analysed file gives the page count.
    explicit TfrmPage(TfrmMain& owner);

    QLabel* Label3;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QLabel* Label1;
    QPushButton* Button1;
    QPushButton* Button2;

    void FormShow();
    // The OK action: the checks, then the range and RangeAccepted = 1.
    void Button1Click();
    // The Cancel action: range -1 to -1 and RangeAccepted = 2.
    void Button2Click();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    // True when a typed key may reach the field.
    bool Edit1KeyPress(const QKeyEvent& event) const;
    void Edit1KeyUp(QLineEdit& field, const QKeyEvent& event);

    TfrmMain& Owner;
    // The field in which Enter went down: only its release there runs OK,
    // so the release of an Enter that closed an error box does not.
    QLineEdit* EnterDownIn = nullptr;
};
