/*
 * Builds the PDFs the window tests open and wires a main window whose dialogs the tests answer.
 * MakePdf numbers objects so pages and contents alternate after the catalog and pages tree, with
 * the font last. MainWindowUnderTest swaps the error box, beep and file choosers for hooks that
 * record or reply. WhenModal and WhenTrue run a QTimer that fires inside whatever event loop is
 * running, including a modal exec(), so tests can act while a dialog or run is in progress.
 */
#include "GuiTestSupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "PdfFixture.h"

// Object numbers: 1 catalog, 2 pages tree, page i at 3+2i with its content at 4+2i, then the font
// and, when encrypted, the encryption dictionary. For 2 pages: pages 3 and 5, contents 4 and 6,
// font 7, encryption 8, /Size 9.
std::string MakePdf(const std::string& name, int pages, bool encrypted) {
    PdfFixture pdf;
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.Object(2, "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pages) +
                      "/MediaBox[0 0 200 200]>>");
    for (int i = 0; i < pages; ++i) {
        const int page = 3 + 2 * i;
        // Page numbers in the text are 1-based, so the output's text shows which source page it
        // came from.
        const std::string content =
            "BT /F1 24 Tf 20 100 Td (Page " + std::to_string(i + 1) + ") Tj ET";
        pdf.Object(page, "<</Type/Page/Parent 2 0 R/Contents " + std::to_string(page + 1) +
                             " 0 R/Resources<</Font<</F1 " + std::to_string(3 + 2 * pages) +
                             " 0 R>>>>>>");
        pdf.Object(page + 1, "<</Length " + std::to_string(content.size()) + ">>\nstream\n" +
                                 content + "\nendstream");
    }
    const int font = 3 + 2 * pages;
    pdf.Object(font, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    if (encrypted) {
        pdf.Object(font + 1, "<</Filter/Standard/V 1/R 2/O<00>/U<00>/P -4>>");
        // A trailer is set only for an encrypted file, to add /Encrypt and /ID.
        pdf.Trailer("/Size " + std::to_string(font + 2) + " /Root 1 0 R /Encrypt " +
                    std::to_string(font + 1) + " 0 R /ID[<01><02>]");
    }
    const std::string path = TempPath(name);
    // Names may hold folders such as "delete/source.pdf", so the parent folder is made first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return pdf.WriteTo(path);
}

bool Eventually(const std::function<bool()>& condition, int timeoutMs) {
    // qWaitFor processes events while it waits and returns false on timeout.
    return QTest::qWaitFor(condition, timeoutMs);
}

MainWindowUnderTest::MainWindowUnderTest(const QString& settingsFile)
    : SettingsFile(
          settingsFile.isEmpty()
              ? QString::fromStdString(TempPath(
                    "settings-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".ini"))
              : settingsFile),
      Main(std::make_unique<TfrmMain>(SettingsFile)),
      Prog(std::make_unique<TfrmProg>(*Main)) {
    Main->AttachProgressDialog(*Prog);
    // No box is shown: the text is recorded and OnErrorBox runs inside the call, where the box
    // would be on screen.
    Main->ErrorBox = [this](QWidget*, const QString& text) {
        Errors << text;
        if (OnErrorBox) OnErrorBox();
    };
    Main->Beep = [this] { ++Beeps; };
    Main->OpenDialog->Chooser = [this](const TFileDialog&) {
        // std::exchange hands over the queued name and resets it to nullopt, so each name answers
        // one dialog and the next gets a cancel.
        return std::exchange(NextOpenName, {});
    };
    Main->SaveDialog->Chooser = [this](const TFileDialog&) {
        return std::exchange(NextSaveName, {});
    };
}

MainWindowUnderTest::~MainWindowUnderTest() {
    // Prog is destroyed first because it was built with a reference to *Main.
    Prog.reset();
    Main.reset();
}

// Every 5 ms the active modal widget is offered to tryAction. A widget it refuses leaves the timer
// running; the first one it takes stops the timer.
void WhenModal::Poll(std::function<bool(QWidget*)> tryAction) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, tryAction] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible() && tryAction(modal)) {
            fired_ = true;
            timer_.stop();
        }
    });
    timer_.start();
}

void WhenModal::PollEach(std::function<bool(QWidget*)> tryAction) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, tryAction] {
        // handled_ is a QPointer, so it becomes null when the dialog is destroyed; a hidden one is
        // cleared too. Either way, a later dialog at the same address is acted on again.
        if (handled_ != nullptr && !handled_->isVisible()) handled_ = nullptr;
        QWidget* modal = QApplication::activeModalWidget();
        // The same visible dialog is offered only once. The timer never stops, so every later
        // dialog gets its turn.
        if (modal == nullptr || !modal->isVisible() || modal == handled_) return;
        handled_ = modal;
        if (tryAction(modal)) {
            fired_ = true;
            // The count rises after the action, so Each's action sees how many dialogs came before
            // it.
            ++count_;
        }
    });
    timer_.start();
}

WhenTrue::WhenTrue(std::function<bool()> condition, std::function<void()> action) {
    // Interval 0 fires each time the event loop has nothing queued.
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this, condition, action] {
        if (condition()) {
            // Stopped before the action runs, so an action that processes events cannot fire it a
            // second time.
            timer_.stop();
            fired_ = true;
            action();
        }
    });
    timer_.start();
}
