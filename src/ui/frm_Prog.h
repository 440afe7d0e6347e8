#pragma once
// The progress dialog: shows how far a deletion run has come and offers the
// stop button. Created once, hidden, right after the main window; a run
// shows it and the writer's final progress call hides it again. It has no
// close button and ignores close requests: only the program ends it.

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class TfrmMain;

class TfrmProg : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmProg(TfrmMain& owner);
    ~TfrmProg() override;

    QProgressBar* ProgressBar1;
    QLabel* Label1;
    QPushButton* Button1;

    // The stop action: asks the running writer to stop, nothing else.
    void Button1Click();
    // True when Escape was pressed anywhere in the program while the dialog
    // was shown, since the last call.
    bool TakeEscapePress();
    // True when the progress should be drawn now: the first call of a run,
    // the final one, and otherwise at most about 30 times a second. Events
    // are pumped and the bar redrawn only then, as each costs far more than
    // the step of the writer that reports it.
    bool RedrawDue(bool finished);
    // Milliseconds of a steady clock; tests set their own.
    std::function<qint64()> Clock;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();

    TfrmMain& Owner;
    bool EscapePressed = false;
    bool WatchingKeys = false;
    // Clock time of the last redraw of this run; none before its first.
    std::optional<qint64> LastRedraw;
};
