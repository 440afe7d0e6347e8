#include "ui/frm_Main.h"

#include <QApplication>
#include <QCloseEvent>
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
#include <QUrl>
#include <QWindow>
#include <filesystem>

#include "analysis/PDFAnalyst.h"
#include "text/Messages.h"
#include "ui/PagePreviews.h"
#include "ui/Pictures.h"
#include "ui/Settings.h"
#include "ui/frm_Page.h"
#include "ui/frm_Prog.h"
#include "ui/m_Link.h"
#include "writer/Deletion.h"

namespace {

constexpr int kDefaultPosition = 50;

// A file, not a folder or a device: only a file can be a PDF document, and
// reading a FIFO would block the window.
bool IsRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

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
      SettingsFile(std::move(settingsFile)) {
    Beep = [] { QApplication::beep(); };
    PreviewRenderer = MakeQtPdfRenderer;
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
    FormClose();
    event->accept();
    emit Closed();
}

void TfrmMain::SpeedButton1Click() {
    if (Busy) return;
    if (OpenDialog->Execute(this)) OpenDocument(OpenDialog->FileName);
}

void TfrmMain::SpeedButton2Click() {
    close();
}

void TfrmMain::ShowRefusal(const TMessage& message) {
    Label1->setText(Text(message));
    FitLabel(*Label1);
    Label1->show();
}

void TfrmMain::OpenDocument(const QString& path) {
    if (Busy) return;
    const std::string name = QFile::encodeName(path).toStdString();
    const std::string target = HasFileExt(name, ".lnk") ? ResolveShortcut(name) : name;
    if (target.empty() || !IsRegularFile(target) || !HasFileExt(target, ".pdf")) {
        Beep();
        return;
    }

    Analyst.reset();
    PagePreviews.reset();
    const QString shown = QFile::decodeName(QByteArray::fromStdString(target));
    Edit1->setText(shown);
    // The beginning of a long path, as a read-only field shows it.
    Edit1->setCursorPosition(0);
    setWindowTitle(QString::fromUtf8(MainTitle) + QStringLiteral(" - ") +
                   QFileInfo(shown).fileName());
    Label1->hide();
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
    Panel1->setText(Text(msg::PageCount).arg(Analyst->PageCount(), 4));
    FitLabel(*Panel1);
    SpeedButton3->setEnabled(true);
    if (Analyst->Encrypted()) {
        Analyst.reset();
        SpeedButton3->setEnabled(false);
        ShowRefusal(msg::Encrypted);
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
    if (!Analyst) return nullptr;
    if (!PagePreviews)
        PagePreviews = std::make_unique<TPagePreviews>(DocumentPath, PreviewRenderer());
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

void TfrmMain::SpeedButton3Click() {
    if (Busy || !Analyst || frmProg == nullptr) return;
    Busy = true;
    const auto notBusy = qScopeGuard([this] { Busy = false; });

    TfrmPage frmPage(*this);
    frmPage.exec();
    if (RangeAccepted != 1) return;
    CancelRequested = false;
    if (!SaveDialog->Execute(this)) return;

    frmProg->setWindowTitle(Text(msg::Transferring));
    frmProg->show();
    setEnabled(false);
    PaintNow(*frmProg);
    QString error;
    try {
        RunWriter(SaveDialog->FileName);
    } catch (const std::exception& e) {
        error = ErrorText(e);
    }
    // The window is usable again and the dialog gone before any error box.
    setEnabled(true);
    frmProg->hide();
    if (!error.isNull()) ErrorBox(this, error);
}

void TfrmMain::RunWriter(const QString& outputFile) {
    TDeletionOptions options;
    options.Beep = Beep;
    options.EscapePressed = [this] { return frmProg->TakeEscapePress(); };
    RunDeletion(
        *Analyst, QFile::encodeName(outputFile).toStdString(), RangeFirst, RangeLast,
        &CancelRequested,
        [this](std::int32_t min, std::int32_t max, std::int32_t position, bool finished) {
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
