#include "ui/frm_Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "analysis/PDFAnalyst.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "text/Messages.h"
#include "ui/PagePreviews.h"
#include "ui/PasswordDialog.h"
#include "ui/Pictures.h"
#include "ui/Settings.h"
#include "ui/frm_Page.h"
#include "ui/frm_Prog.h"
#include "ui/m_Link.h"
#include "writer/Deletion.h"

namespace {

constexpr int kDefaultPosition = 50;

// A text in the user's language (Japanese under a Japanese locale).
QString Text(const TMessage& message) {
    return QString::fromStdString(Say(message));
}

QString ErrorText(const std::exception& error) {
    return QString::fromStdString(Localize(error.what()));
}

// A stored position from another screen arrangement could put the window out
// of reach; its title bar must land on some screen.
QPoint ReachablePosition(QPoint stored) {
    const QPoint titleBar = stored + QPoint(40, 10);
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().contains(titleBar)) return stored;
    }
    return {kDefaultPosition, kDefaultPosition};
}

// The writer holds the thread until its first progress call, which for a
// large file can be a while: draw the dialog (and the window under the
// closed save dialog) first. User input waits for the progress calls.
void PaintNow(QWidget& dialog) {
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    } while (dialog.windowHandle() != nullptr && !dialog.windowHandle()->isExposed() &&
             waited.elapsed() < 250);
    dialog.repaint();
}

// A key that clicks `button` while it is enabled, named in its tooltip.
void AddShortcut(TSpeedButton& button, const QString& what, const QKeySequence& keys) {
    auto* shortcut = new QShortcut(keys, button.window());
    QObject::connect(shortcut, &QShortcut::activated, &button, &QAbstractButton::click);
    button.setToolTip(QStringLiteral("%1 (%2)").arg(what, keys.toString(QKeySequence::NativeText)));
}

}  // namespace

TfrmMain::TfrmMain(QString settingsFile)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      Label2(new QLabel(this)),
      Edit1(new QLineEdit(this)),
      SpeedButton1(new TSpeedButton(this)),
      Panel1(new QLabel(this)),
      Label1(new QLabel(this)),
      SpeedButton3(new TSpeedButton(this)),
      SpeedButton2(new TSpeedButton(this)),
      StatusLine(new QLabel(this)),
      PreviewProgram(DefaultPreviewProgram()),
      SettingsFile(std::move(settingsFile)) {
    Beep = [] { QApplication::beep(); };
    FormCreate();
}

// FormDestroy: the analyst (and with it the source file) and the dialogs go
// with their owner.
TfrmMain::~TfrmMain() = default;

void TfrmMain::FormCreate() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromUtf8(MainTitle));
    setFont(FormFont());
    setFixedSize(428, 140);

    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setText(Text(msg::FileNameLabel));
    PlaceLabel(*Label2, 8, 8, 81, 12);

    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setGeometry(8, 32, 337, 20);

    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->SetGlyph(OpenFilePicture());
    SpeedButton1->setGeometry(352, 32, 23, 22);
    connect(SpeedButton1, &QAbstractButton::clicked, this, &TfrmMain::SpeedButton1Click);
    AddShortcut(*SpeedButton1, Text(msg::OpenFile), QKeySequence(Qt::CTRL | Qt::Key_O));

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setText(Text(msg::PageCountEmpty));
    Panel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PlaceLabel(*Panel1, 216, 56, 129, 17);

    Label1->setObjectName(QStringLiteral("Label1"));
    PlaceLabel(*Label1, 8, 80, 287, 12);
    Label1->hide();

    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setGeometry(8, 80, 412, 16);
    StatusLine->setTextFormat(Qt::PlainText);
    StatusLine->hide();

    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->SetGlyph(DeletePagesPicture());
    SpeedButton3->setText(Text(msg::DeletePages));
    SpeedButton3->setGeometry(160, 104, 145, 25);
    SpeedButton3->setEnabled(false);
    connect(SpeedButton3, &QAbstractButton::clicked, this, &TfrmMain::SpeedButton3Click);
    AddShortcut(*SpeedButton3, SpeedButton3->text(), QKeySequence(Qt::CTRL | Qt::Key_D));

    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->SetGlyph(CancelPicture());
    SpeedButton2->setText(Text(msg::Cancel));
    SpeedButton2->setGeometry(333, 104, 89, 25);
    connect(SpeedButton2, &QAbstractButton::clicked, this, &TfrmMain::SpeedButton2Click);

    const QString filter = QStringLiteral("PDF - Portable Document Format (*.pdf)");
    OpenDialog = std::make_unique<TFileDialog>(TFileDialog::TKind::Open);
    OpenDialog->Filter = filter;
    SaveDialog = std::make_unique<TFileDialog>(TFileDialog::TKind::Save);
    SaveDialog->Filter = filter;
    SaveDialog->DefaultExt = QStringLiteral("pdf");
    SaveDialog->OverwritePrompt = true;

    setAcceptDrops(true);

    move(ReachablePosition(ReadWindowPosition(SettingsFile, objectName())));
}

void TfrmMain::FormClose() {
    WriteWindowPosition(SettingsFile, objectName(), pos());
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (Busy) {
        event->ignore();
        return;
    }
    // Nothing is drawn for a window that is gone, and the program must not
    // outlive it waiting for a page.
    PagePreviews.reset();
    FormClose();
    event->accept();
    emit Closed();
}

void TfrmMain::SpeedButton1Click() {
    if (Busy) return;
    // Next to the open file, where the user most likely left the others.
    if (!DocumentPath.isEmpty()) OpenDialog->FileName = DocumentPath;
    if (OpenDialog->Execute(this)) OpenDocument(OpenDialog->FileName);
}

void TfrmMain::SpeedButton2Click() {
    close();
}

void TfrmMain::ShowRefusal(const TMessage& message) {
    ShowRefusal(Text(message));
}

void TfrmMain::ShowRefusal(const QString& text) {
    StatusLine->hide();
    Label1->setText(text);
    FitLabel(*Label1);
    Label1->show();
}

void TfrmMain::RefuseEncrypted(const QString& text) {
    // The page count where the file let it be read, as for any refused file
    // that has one.
    if (Analyst->PageCount() >= 0) {
        Panel1->setText(Text(msg::PageCount).arg(Analyst->PageCount(), 4));
        FitLabel(*Panel1);
    }
    Analyst.reset();
    ShowRefusal(text);
}

TfrmMain::TUnlock TfrmMain::AskPassword(const QString& fileName) {
    bool damaged = false;
    TPasswordDialog dialog(this, fileName, [this, &damaged](const QString& password) {
        try {
            return Analyst->Unlock(password.toStdString());
        } catch (...) {
            // Opened, but its pages cannot be read: as any load that fails.
            damaged = true;
            return true;
        }
    });
    if (dialog.exec() != QDialog::Accepted) return TUnlock::Cancelled;
    if (damaged) return TUnlock::Damaged;
    Password = dialog.Password();
    return TUnlock::Opened;
}

// A file whose rights do not allow deleting pages: the owner password,
// asked for with the reason, gives every right. False when the user gives up.
bool TfrmMain::AskOwnerPassword() {
    TPasswordDialog dialog(
        this, QFileInfo(DocumentPath).fileName(), [this](const QString& password) {
            try {
                return Analyst->Unlock(password.toStdString()) && Analyst->MayDeletePages();
            } catch (...) {
                return false;
            }
        });
    dialog.Message->setText(Text(msg::DeleteNotPermitted));
    return dialog.exec() == QDialog::Accepted;
}

void TfrmMain::ShowStatus(const QString& text) {
    StatusLine->setToolTip(text);
    StatusLine->setText(
        StatusLine->fontMetrics().elidedText(text, Qt::ElideMiddle, StatusLine->width()));
    StatusLine->show();
}

// A long path keeps the file's name whole; the folder gives way in its
// middle. The whole path is the field's tooltip.
void TfrmMain::ShowPath(const QString& path) {
    const QFontMetrics metrics = Edit1->fontMetrics();
    // The field's frame and text margins.
    const int room = Edit1->contentsRect().width() - 8;
    QString shown = path;
    if (metrics.horizontalAdvance(path) > room) {
        const QFileInfo info(path);
        const QString name = QLatin1Char('/') + info.fileName();
        const int folderRoom = room - metrics.horizontalAdvance(name);
        shown = folderRoom > metrics.horizontalAdvance(QStringLiteral("/…/"))
                    ? metrics.elidedText(info.path(), Qt::ElideMiddle, folderRoom) + name
                    : metrics.elidedText(path, Qt::ElideMiddle, room);
    }
    Edit1->setText(shown);
    Edit1->setToolTip(path);
    Edit1->setCursorPosition(0);
}

void TfrmMain::CloseDocument() {
    Analyst.reset();
    PagePreviews.reset();
    Password.clear();
    SourceChangeSeen = false;
    DocumentPath.clear();
    Edit1->clear();
    Edit1->setToolTip(QString());
    setWindowTitle(QString::fromUtf8(MainTitle));
    Label1->hide();
    StatusLine->hide();
    Panel1->setText(Text(msg::PageCountEmpty));
    FitLabel(*Panel1);
    SpeedButton3->setEnabled(false);
}

void TfrmMain::ReopenChangedDocument() {
    ErrorBox(this, QString::fromStdString(Localize(kSourceChangedMessage)));
    const QString path = DocumentPath;
    CloseDocument();
    // A file that is gone or no longer a PDF file leaves the window empty.
    OpenDocument(path);
}

void TfrmMain::OpenDocument(const QString& path) {
    if (Busy) return;
    const std::string name = QFile::encodeName(path).toStdString();
    const std::string target = HasFileExt(name, ".lnk") ? ResolveShortcut(name) : name;
    // A file, not a folder or a device: only a file can be a PDF document,
    // and reading a FIFO would block the window.
    if (target.empty() || !IsRegularFile(target) || !HasFileExt(target, ".pdf")) {
        Beep();
        return;
    }

    CloseDocument();
    const QString shown = QFile::decodeName(QByteArray::fromStdString(target));
    ShowPath(shown);
    setWindowTitle(QString::fromUtf8(MainTitle) + QStringLiteral(" - ") +
                   QFileInfo(shown).fileName());
    Panel1->setText(Text(msg::PageCountEmpty));
    FitLabel(*Panel1);
    SpeedButton3->setEnabled(false);

    DocumentPath = shown;
    Analyst = std::make_unique<TPDFAnalyst>();
    try {
        Analyst->LoadFromFile(target);
    } catch (...) {
        // Every load error means the same to the user; its own text is not shown.
        Analyst.reset();
        ShowRefusal(msg::Damaged);
        return;
    }
    if (!Analyst->EncryptionRefusal().empty()) {
        RefuseEncrypted(QString::fromStdString(Localize(Analyst->EncryptionRefusal())));
        return;
    }
    if (Analyst->Locked()) {
        switch (AskPassword(QFileInfo(shown).fileName())) {
            case TUnlock::Opened:
                break;
            case TUnlock::Cancelled:
                RefuseEncrypted(Text(msg::Encrypted));
                return;
            case TUnlock::Damaged:
                Analyst.reset();
                Password.clear();
                ShowRefusal(msg::Damaged);
                return;
        }
    }
    Panel1->setText(Text(msg::PageCount).arg(Analyst->PageCount(), 4));
    FitLabel(*Panel1);
    SpeedButton3->setEnabled(true);
    if (Analyst->PageCount() < 2) {
        // Its only page cannot go: the range dialog would refuse every range.
        SpeedButton3->setEnabled(false);
        ShowStatus(Text(msg::OnePage));
    }
}

void TfrmMain::OpenStartupFile(const QStringList& arguments) {
    if (arguments.size() < 2) return;
    const QString& file = arguments.at(1);
    // A drop hands over an absolute path; a file manager may hand a URL.
    const QUrl url = file.startsWith(QStringLiteral("file:"))
                         ? QUrl(file)
                         : QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    WMDropFiles({url});
}

TPagePreviews* TfrmMain::Previews() {
    if (!Analyst || SourceChangeSeen) return nullptr;
    if (!PagePreviews) {
        // The child reads the file by its name: it must still be the one
        // that was loaded, and the child says which one it read.
        if (!SourceUnchanged(*Analyst)) {
            SourceChangeSeen = true;
            return nullptr;
        }
        PagePreviews = std::make_unique<TPagePreviews>(DocumentPath, PreviewProgram,
                                                       LoadedIdentity(*Analyst), Password);
        connect(PagePreviews.get(), &TPagePreviews::SourceChanged, this,
                [this] { SourceChangeSeen = true; });
    }
    return PagePreviews.get();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (!Busy && mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void TfrmMain::dragMoveEvent(QDragMoveEvent* event) {
    if (!Busy) event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
    WMDropFiles(event->mimeData()->urls());
    event->acceptProposedAction();
}

void TfrmMain::WMDropFiles(const QList<QUrl>& urls) {
    if (Busy || urls.isEmpty()) return;
    const QString name = urls.first().toLocalFile();
    setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { setEnabled(true); });
    try {
        if (!name.isEmpty()) OpenDocument(name);
    } catch (const std::exception& error) {
        ErrorBox(this, ErrorText(error));
    }
}

void TfrmMain::WatchStopRequests(const TStopRequests& requests) {
    StopRequests = &requests;
    if (requests.WakeDescriptor() < 0) return;
    StopNotifier =
        std::make_unique<QSocketNotifier>(requests.WakeDescriptor(), QSocketNotifier::Read);
    connect(StopNotifier.get(), &QSocketNotifier::activated, this, [this] {
        // Once is enough: the program is ending.
        StopNotifier->setEnabled(false);
        StopRequested();
    });
}

void TfrmMain::StopRequested() {
    Stopping = true;
    // A dialog waiting for the user is cancelled, and its command ends with
    // it; a running writer sees the flag at its next object.
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    if (Busy) {
        CancelRequested = true;
        return;
    }
    close();
}

// The source's name with the range, beside it: 報告書_p3-5削除.pdf.
QString TfrmMain::SuggestedOutputName() const {
    const QFileInfo source(DocumentPath);
    const QString range = RangeFirst == RangeLast
                              ? QString::number(RangeFirst)
                              : QStringLiteral("%1-%2").arg(RangeFirst).arg(RangeLast);
    return source.absolutePath() + QLatin1Char('/') + source.completeBaseName() +
           Text(msg::DeletedSuffix).arg(range) + QStringLiteral(".pdf");
}

void TfrmMain::SpeedButton3Click() {
    if (Busy || !Analyst || frmProg == nullptr) return;
    if (!Analyst->MayDeletePages() && !AskOwnerPassword()) return;
    bool changed = false;
    {
        Busy = true;
        const auto notBusy = qScopeGuard([this] { Busy = false; });
        // The fields as the user typed them, for the dialog that comes back
        // after a failed save.
        std::optional<std::pair<QString, QString>> typed;
        for (;;) {
            if (SourceChangeSeen || !SourceUnchanged(*Analyst)) {
                changed = true;
                break;
            }
            TfrmPage frmPage(*this);
            if (typed) frmPage.PresetRange(typed->first, typed->second);
            frmPage.exec();
            if (SourceChangeSeen) {
                changed = true;
                break;
            }
            if (RangeAccepted != 1 || Stopping) break;
            typed = std::pair{frmPage.Edit1->text(), frmPage.Edit2->text()};
            CancelRequested = false;
            SaveDialog->FileName = SuggestedOutputName();
            if (!SaveDialog->Execute(this) || Stopping) break;
            const TRunEnd end = SaveRange(SaveDialog->FileName);
            if (end == TRunEnd::SourceChanged) changed = true;
            if (end != TRunEnd::Failed || Stopping) break;
        }
    }
    if (changed) ReopenChangedDocument();
    if (Stopping) close();
}

TfrmMain::TRunEnd TfrmMain::SaveRange(const QString& outputFile) {
    frmProg->setWindowTitle(Text(msg::Transferring));
    frmProg->show();
    setEnabled(false);
    PaintNow(*frmProg);
    QString error;
    bool sourceChanged = false;
    try {
        RunWriter(outputFile);
    } catch (const ESourceChanged&) {
        sourceChanged = true;
    } catch (const std::exception& e) {
        error = ErrorText(e);
    }
    // The window is usable again and the dialog gone before any error box.
    setEnabled(true);
    frmProg->hide();
    if (sourceChanged) return TRunEnd::SourceChanged;
    if (!error.isNull()) {
        ErrorBox(this, error);
        return TRunEnd::Failed;
    }
    if (CancelRequested) {
        ShowStatus(Text(msg::StoppedNothingWritten));
        return TRunEnd::Stopped;
    }
    const int kept = Analyst->PageCount() - (RangeLast - RangeFirst + 1);
    ShowStatus(Text(msg::Saved).arg(QFileInfo(outputFile).fileName()).arg(kept));
    return TRunEnd::Written;
}

void TfrmMain::RunWriter(const QString& outputFile) {
    TDeletionOptions options = DeletionOptions;
    options.Beep = Beep;
    options.EscapePressed = [this] {
        // Noted in the stop flag too, so that the command knows it stopped.
        if (!frmProg->TakeEscapePress()) return false;
        CancelRequested = true;
        return true;
    };
    RunDeletion(
        *Analyst, QFile::encodeName(outputFile).toStdString(), RangeFirst, RangeLast,
        &CancelRequested,
        [this](std::int32_t min, std::int32_t max, std::int32_t position, bool finished) {
            // A stop signal between two redraws counts at once.
            if (!finished && StopRequests != nullptr && StopRequests->Requested()) {
                Stopping = true;
                CancelRequested = true;
            }
            UpdateProgress(*frmProg, min, max, position, finished);
        },
        options);
}

void UpdateProgress(TfrmProg& dialog, std::int32_t min, std::int32_t max, std::int32_t position,
                    bool finished) {
    if (!dialog.RedrawDue(finished)) return;
    QCoreApplication::processEvents();
    dialog.ProgressBar1->setRange(min, max);
    dialog.ProgressBar1->setValue(position);
    dialog.Label1->setText(QStringLiteral("%1/%2").arg(position).arg(max));
    FitLabel(*dialog.Label1);
    if (finished) {
        dialog.hide();
        dialog.ProgressBar1->setValue(0);
    }
}
