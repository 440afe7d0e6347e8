#pragma once
// The main window: shows the path and page count of the open PDF file,
// asks for the password of a protected file, refuses encrypted files it
// cannot open and unreadable files with a line of text, opens files
// from the open dialog (Ctrl+O), dropped on it or named at start (shortcuts
// resolved), runs the deletion command (Ctrl+D), keeps the page previews of
// the open file, and remembers its screen position in the settings file.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "ui/Controls.h"
#include "ui/FileDialogs.h"
#include "ui/PagePreviews.h"
#include "writer/Deletion.h"

class QLabel;
class QLineEdit;
class QSocketNotifier;
class QUrl;
class TPDFAnalyst;
struct TMessage;
class TPageRenderer;
class TPagePreviews;
class TStopRequests;
class TfrmProg;

// The project's version as major.minor ("v1.20" for 1.20.0).
inline constexpr char MainTitle[] = "PDF Excisor v" PDFEX_SHORT_VERSION;

class TfrmMain : public QWidget {
    Q_OBJECT
  public:
    // Reads its position from `settingsFile` (FormCreate).
    explicit TfrmMain(QString settingsFile);
    ~TfrmMain() override;  // FormDestroy

    // The progress dialog the program created right after this window.
    void AttachProgressDialog(TfrmProg& dialog) { frmProg = &dialog; }
    TfrmProg* ProgressDialog() const { return frmProg; }

    // The one way a file is opened: by the open dialog and by a drop. A name
    // that cannot be taken (missing, no file, not a PDF, a shortcut that
    // resolves to none of these) beeps and changes nothing.
    void OpenDocument(const QString& path);
    // The program's arguments after Qt took its own: a FILE given after the
    // program's name is opened as if it had been dropped on the window.
    void OpenStartupFile(const QStringList& arguments);
    // Ends the program cleanly on SIGTERM, SIGHUP or SIGINT: a running
    // deletion stops (its unfinished file removed) and the window closes
    // once it has; open dialogs are cancelled. `requests` outlives the window.
    void WatchStopRequests(const TStopRequests& requests);

    void SpeedButton1Click();
    void SpeedButton2Click();
    // The deletion command.
    void SpeedButton3Click();
    // Opens the first of the dropped files, the window disabled meanwhile.
    void WMDropFiles(const QList<QUrl>& urls);

    QLabel* Label2;
    QLineEdit* Edit1;
    TSpeedButton* SpeedButton1;
    QLabel* Panel1;
    QLabel* Label1;
    TSpeedButton* SpeedButton3;
    TSpeedButton* SpeedButton2;
    // What became of the last deletion, and why a file's pages cannot be
    // deleted; in Label1's place while Label1 is hidden.
    QLabel* StatusLine;

    std::unique_ptr<TFileDialog> OpenDialog;
    std::unique_ptr<TFileDialog> SaveDialog;
    std::unique_ptr<TPDFAnalyst> Analyst;
    bool CancelRequested = false;
    std::int32_t RangeFirst = 0;
    std::int32_t RangeLast = 0;
    std::int32_t RangeAccepted = 0;

    // Where errors of the window's commands are reported.
    TErrorBox ErrorBox = ShowErrorBox;
    // Page previews of the open file for the range dialog, made when first
    // asked for; none while no file is open or once its file has changed.
    TPagePreviews* Previews();
    // The child program that draws the previews; tests supply their own.
    TPreviewProgram PreviewProgram;
    // What a deletion run is given beyond the range; tests force choices.
    TDeletionOptions DeletionOptions;

    // The platform's default beep: a name that cannot be taken, and the
    // writer's stop. Tests count the beeps.
    std::function<void()> Beep;

  signals:
    // The window has closed: the program ends.
    void Closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    enum class TRunEnd { Written, Stopped, Failed, SourceChanged };
    enum class TUnlock { Opened, Cancelled, Damaged };

    void FormCreate();
    void FormClose();
    void ShowRefusal(const TMessage& message);
    void ShowRefusal(const QString& text);
    // Closes the loaded encrypted file with `text` as the refusal.
    void RefuseEncrypted(const QString& text);
    // Asks for the password of the loaded file until one opens it.
    TUnlock AskPassword(const QString& fileName);
    bool AskOwnerPassword();
    void ShowStatus(const QString& text);
    void ShowPath(const QString& path);
    void CloseDocument();
    // Says that the file changed under the window and opens it afresh.
    void ReopenChangedDocument();
    void StopRequested();
    // One pass of the deletion command after the range dialog.
    TRunEnd SaveRange(const QString& outputFile);
    void RunWriter(const QString& outputFile);
    QString SuggestedOutputName() const;

    const QString SettingsFile;
    // The path of the open file as the analyst loaded it.
    QString DocumentPath;
    // The password that opened it, for the previews' child; empty when it
    // needed none. Kept only while the file is open.
    QString Password;
    std::unique_ptr<TPagePreviews> PagePreviews;
    TfrmProg* frmProg = nullptr;
    // A deletion request is under way (range dialog, save dialog or the
    // writer): opening another file or closing would pull the analyst from
    // under it.
    bool Busy = false;
    // The previews found that the open file is no longer the one loaded.
    bool SourceChangeSeen = false;
    const TStopRequests* StopRequests = nullptr;
    std::unique_ptr<QSocketNotifier> StopNotifier;
    // A stop signal came: the window closes as soon as nothing runs.
    bool Stopping = false;
};

// The progress callback of a deletion run: lets waiting events run, shows
// the position, and hides the dialog on the final call; between the first
// and the final call only as often as the dialog finds a redraw due.
void UpdateProgress(TfrmProg& dialog, std::int32_t min, std::int32_t max, std::int32_t position,
                    bool finished);
