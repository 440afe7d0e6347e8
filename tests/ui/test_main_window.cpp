// The main window on the offscreen platform: its controls, opening files by
// the open dialog and by drops (files, shortcuts, folders), refusals, and
// the settings file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "GuiTestSupport.h"
#include "LinkWriter.h"
#include "PdfFixture.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "ui/Pictures.h"
#include "ui/Settings.h"
#include "ui/frm_Page.h"

namespace fs = std::filesystem;

namespace {

// fromStdString reads the bytes as UTF-8, so the Japanese paths and texts keep their characters.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// One snapshot of everything visible: the path field, title, page count, refusal text and its
// visibility, the delete button's state, and whether a document is loaded. The defaulted ==
// compares all seven fields, so one EXPECT_EQ checks the whole window.
struct Shown {
    QString edit, title, panel, refusal;
    bool refusalVisible = false;
    bool deleteEnabled = false;
    bool analyst = false;
    bool operator==(const Shown&) const = default;
};

Shown Observe(const TfrmMain& w) {
    // A hidden Label1 may keep its last text; only a shown one says anything.
    return {w.Edit1->text(),       w.windowTitle(),
            w.Panel1->text(),      w.Label1->isHidden() ? QString() : w.Label1->text(),
            !w.Label1->isHidden(), w.SpeedButton3->isEnabled(),
            w.Analyst != nullptr};
}

// Defined in the same namespace as Shown so gtest can print both sides of a failed comparison.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << "{edit=" << s.edit.toStdString() << " title=" << s.title.toStdString()
               << " panel=" << s.panel.toStdString() << " refusal=" << s.refusal.toStdString()
               << (s.refusalVisible ? " (shown)" : " (hidden)") << " delete=" << s.deleteEnabled
               << " analyst=" << s.analyst << "}";
}

// Drags `files` onto the window and drops them, as the desktop does.
void Drop(TfrmMain& window, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    // fromLocalFile gives file URLs, the form a desktop drag carries.
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // The window must accept the drag enter; on failure ASSERT_TRUE leaves only this void helper,
    // and the test goes on with the failure recorded.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
}

// Texts compared by several tests; kNoCount is the page-count panel before any count is known.
const QString kTitle = QStringLiteral("PDF Excisor v1.20");
const QString kNoCount = QStringLiteral("全ページ数 : ");
const QString kDamaged = QStringLiteral("※このファイルは破損しているか未対応の形式です。");
const QString kEncrypted = QStringLiteral("※このファイルは暗号化されているので対応できません。");
const QString kEncryptionDamaged =
    QStringLiteral("※このファイルの暗号化の情報が壊れているので開けません。");

}  // namespace

TEST(MainWindow, HasItsControlsWhereTheyBelong) {
    MainWindowUnderTest t;
    TfrmMain& w = *t.Main;
    EXPECT_EQ(w.windowTitle(), kTitle);
    // A fixed size with minimum equal to maximum means the window cannot be resized.
    EXPECT_EQ(w.size(), QSize(428, 140));
    EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "not resizable";
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(w.acceptDrops());

    // Each row is a control's designed position and size, text, visibility and enabled state.
    const struct {
        QWidget* control;
        QRect geometry;
        QString text;
        bool visible;
        bool enabled;
    } controls[] = {
        {w.Label2, {8, 8, 81, 12}, QStringLiteral("PDFファイル名 :"), true, true},
        {w.Edit1, {8, 32, 337, 20}, "", true, true},
        {w.SpeedButton1, {352, 32, 23, 22}, "", true, true},
        {w.Panel1, {216, 56, 129, 17}, kNoCount, true, true},
        {w.Label1, {8, 80, 287, 12}, "", false, true},
        {w.SpeedButton3, {160, 104, 145, 25}, QStringLiteral("ページを指定して削除"), true, false},
        {w.SpeedButton2, {333, 104, 89, 25}, QStringLiteral("キャンセル"), true, true},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        EXPECT_EQ(c.control->pos(), c.geometry.topLeft());
        // Labels may only grow, to keep their text whole.
        if (qobject_cast<QLabel*>(c.control) != nullptr) {
            EXPECT_GE(c.control->width(), c.geometry.width());
            EXPECT_GE(c.control->height(), c.geometry.height());
            EXPECT_LE(c.control->height(), c.geometry.height() + 4);
        } else {
            EXPECT_EQ(c.control->size(), c.geometry.size());
        }
        // isHidden is used because the window is never shown here, and Qt reports every child of
        // an unshown window as not visible.
        EXPECT_EQ(!c.control->isHidden(), c.visible);
        EXPECT_EQ(c.control->isEnabled(), c.enabled);
        if (auto* label = qobject_cast<QLabel*>(c.control)) {
            EXPECT_EQ(label->text(), c.text);
        }
        if (auto* button = qobject_cast<TSpeedButton*>(c.control)) {
            EXPECT_EQ(button->text(), c.text);
        }
    }
    EXPECT_TRUE(w.Edit1->isReadOnly());
    EXPECT_EQ(w.SpeedButton1->toolTip(), QStringLiteral("ファイルを開く (Ctrl+O)"));
    EXPECT_EQ(w.SpeedButton3->toolTip(), QStringLiteral("ページを指定して削除 (Ctrl+D)"));
    EXPECT_EQ(w.SpeedButton1->focusPolicy(), Qt::NoFocus);

    EXPECT_EQ(w.OpenDialog->Filter, QStringLiteral("PDF - Portable Document Format (*.pdf)"));
    EXPECT_EQ(w.SaveDialog->Filter, w.OpenDialog->Filter);
    EXPECT_EQ(w.SaveDialog->DefaultExt, QStringLiteral("pdf"));
    EXPECT_TRUE(w.SaveDialog->OverwritePrompt);
    // Before anything is opened, no cancel is pending and the page range fields are zero.
    EXPECT_EQ(w.CancelRequested, false);
    EXPECT_EQ(w.RangeFirst, 0);
    EXPECT_EQ(w.RangeLast, 0);
    EXPECT_EQ(w.RangeAccepted, 0);
    EXPECT_FALSE(t.Prog->isVisible());
}

TEST(MainWindow, DrawsJapaneseTextWholeInAJapaneseFont) {
    MainWindowUnderTest t;
    TfrmMain& w = *t.Main;
    const QFontInfo info(w.font());
    EXPECT_EQ(info.pixelSize(), 12);
    EXPECT_EQ(w.font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    // The family actually used must be one of the families the window lists, so no outside
    // substitute does the drawing.
    EXPECT_TRUE(w.font().families().contains(info.family()))
        << "one of the Japanese fonts, not " << info.family().toStdString();
    const QFontMetrics metrics(w.font());
    // The u"" literal ends in a zero character, which the test below skips.
    for (const char16_t c : u"全ページ数削除暗号化破損") {
        if (c != 0) {
            EXPECT_TRUE(metrics.inFont(QChar(c))) << info.family().toStdString();
        }
    }
    // The longest texts each control shows.
    w.Panel1->setText(QStringLiteral("全ページ数 : %1ページ").arg(99999, 4));
    FitLabel(*w.Panel1);
    w.Label1->setText(kEncrypted);
    FitLabel(*w.Label1);
    for (QLabel* label : {w.Label2, w.Panel1, w.Label1}) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width());
        EXPECT_LE(metrics.height(), label->height());
        // geometry().right() is x + width - 1, hence the comparison with w.width() - 1.
        EXPECT_LE(label->geometry().right(), w.width() - 1) << "inside the window";
    }
    for (TSpeedButton* button : {w.SpeedButton1, w.SpeedButton2, w.SpeedButton3}) {
        EXPECT_LE(button->ContentWidth(), button->width()) << button->text().toStdString();
    }
}

TEST(MainWindow, SpeaksEnglishOutsideAJapaneseLocale) {
    const std::string damaged = TempPath("english-damaged.pdf");
    std::ofstream(damaged) << "%PDF-1.4\nthis is not really a PDF file\n";
    ::setenv("LC_MESSAGES", "C.UTF-8", 1);
    const auto japaneseAgain = qScopeGuard([] { ::setenv("LC_MESSAGES", "ja_JP.UTF-8", 1); });
    MainWindowUnderTest t;
    TfrmMain& w = *t.Main;
    EXPECT_EQ(w.windowTitle(), kTitle);
    EXPECT_EQ(w.Label2->text(), QStringLiteral("PDF file name:"));
    EXPECT_EQ(w.Panel1->text(), QStringLiteral("Pages: "));
    EXPECT_EQ(w.SpeedButton3->text(), QStringLiteral("Delete pages"));
    // A damaged file shows its refusal in English too.
    w.OpenDocument(QString::fromStdString(damaged));
    EXPECT_EQ(w.Label1->text(),
              QStringLiteral("* This file is damaged or in an unsupported format."));
}

TEST(MainWindow, PicturesAreSmallAndTransparentAroundTheirColour) {
    const struct {
        QPixmap picture;
        QColor colour;
        const char* what;
    } pictures[] = {
        {OpenFilePicture(), QColor(255, 224, 96), "yellow folder"},
        {OpenFilePicture(), QColor(0, 150, 40), "green arrow"},
        {DeletePagesPicture(), QColor(20, 70, 200), "blue arrow"},
        {CancelPicture(), QColor(210, 20, 20), "red cross"},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.what);
        const QImage image = p.picture.toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.size(), QSize(16, 16));
        // The two bottom corners must be fully transparent.
        EXPECT_EQ(qAlpha(image.pixel(0, 15)), 0);
        EXPECT_EQ(qAlpha(image.pixel(15, 15)), 0);
        int matching = 0;
        int opaque = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 255) ++opaque;
                // A pixel matches when it is opaque and each channel lies within 7 of the wanted
                // colour.
                if (c.alpha() == 255 && std::abs(c.red() - p.colour.red()) < 8 &&
                    std::abs(c.green() - p.colour.green()) < 8 &&
                    std::abs(c.blue() - p.colour.blue()) < 8) {
                    ++matching;
                }
            }
        }
        EXPECT_GE(matching, 6);
        // 16 * 16 * 3 / 4 is 192, so at least a quarter of the 256 pixels must be non-opaque.
        EXPECT_LT(opaque, 16 * 16 * 3 / 4) << "mostly background";
    }
}

TEST(MainWindow, OpensTheFileChosenInTheOpenDialog) {
    MainWindowUnderTest t;
    TfrmMain& w = *t.Main;
    const std::string pdf = MakePdf("twelve.pdf", 12);

    t.NextOpenName.reset();  // cancelled
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(Observe(w), (Shown{"", kTitle, kNoCount, "", false, false, false}));

    t.NextOpenName = Q(pdf);
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(Observe(w),
              (Shown{Q(pdf), kTitle + " - twelve.pdf", QStringLiteral("全ページ数 :   12ページ"),
                     "", false, true, true}));
    EXPECT_EQ(w.Analyst->PageCount(), 12);
    EXPECT_TRUE(t.Errors.isEmpty());
}

TEST(MainWindow, OpensDroppedFilesAndRefusesWhatItCannotUse) {
    const std::string dir = TempPath("drops");
    // A folder whose name ends in .pdf must be refused like any folder.
    fs::create_directories(dir + "/folder.pdf");
    const std::string good = MakePdf("drops/good.pdf", 12);
    const std::string capital = MakePdf("drops/CAPITAL.PDF", 3);
    const std::string other = MakePdf("drops/other.pdf", 7);
    const std::string encrypted = MakePdf("drops/locked.pdf", 5, true);
    const std::string damaged = dir + "/damaged.pdf";
    std::ofstream(damaged) << "%PDF-1.4\nthis is not really a PDF file\n";
    const std::string text = dir + "/notes.txt";
    std::ofstream(text) << "plain text\n";
    ASSERT_EQ(::mkfifo((dir + "/pipe.pdf").c_str(), 0600), 0);
    LinkSpec toGood;
    // This shortcut's LinkInfo holds the absolute path of other.pdf, and its name ends in
    // upper-case ".LNK".
    toGood.linkInfo = LinkInfoSpec();
    toGood.linkInfo->localBase = other;
    const std::string shortcut = WriteLink(dir + "/Shortcut to other.LNK", toGood);
    LinkSpec toText;
    // A relative path to an existing file that is no PDF.
    toText.relativePath = u"notes.txt";
    const std::string textShortcut = WriteLink(dir + "/notes.lnk", toText);
    const std::string brokenShortcut = dir + "/broken.lnk";
    std::ofstream(brokenShortcut) << "no link";
    // Made on Windows: the drive path does not exist here, the relative one does.
    LinkSpec fromWindows;
    fromWindows.linkInfo = LinkInfoSpec();
    fromWindows.linkInfo->localBase = "C:\\Users\\u\\Desktop\\CAPITAL.PDF";
    fromWindows.relativePath = u".\\CAPITAL.PDF";
    const std::string windowsShortcut = WriteLink(dir + "/from windows.lnk", fromWindows);
    // A copy of the Windows-made link whose relative path leads to a folder that does not exist,
    // so neither target is found.
    LinkSpec nowhere = fromWindows;
    nowhere.relativePath = u"..\\elsewhere\\CAPITAL.PDF";
    const std::string lostShortcut = WriteLink(dir + "/lost.lnk", nowhere);

    const Shown goodShown{
        Q(good), kTitle + " - good.pdf", QStringLiteral("全ページ数 :   12ページ"), "", false, true,
        true};
    // The cases run in order on one window, so an expected nullopt means the state left by the
    // previous case, e.g. "a folder" must keep CAPITAL.PDF shown.
    const struct {
        const char* what;
        QStringList drop;
        std::optional<Shown> expected;  // none: as before the drop
    } cases[] = {
        {"a PDF file", {Q(good)}, goodShown},
        {"three files: only the first",
         {Q(other), Q(good), Q(capital)},
         Shown{Q(other), kTitle + " - other.pdf", QStringLiteral("全ページ数 :    7ページ"), "",
               false, true, true}},
        {"capital extension",
         {Q(capital)},
         Shown{Q(capital), kTitle + " - CAPITAL.PDF", QStringLiteral("全ページ数 :    3ページ"), "",
               false, true, true}},
        {"a folder", {Q(dir)}, std::nullopt},
        {"a folder named .pdf", {Q(dir + "/folder.pdf")}, std::nullopt},
        {"a missing file", {Q(dir + "/missing.pdf")}, std::nullopt},
        {"a text file", {Q(text)}, std::nullopt},
        {"a text file first, a PDF second", {Q(text), Q(good)}, std::nullopt},
        {"a FIFO named .pdf", {Q(dir + "/pipe.pdf")}, std::nullopt},
        {"a shortcut to a non-PDF file", {Q(textShortcut)}, std::nullopt},
        {"a broken shortcut", {Q(brokenShortcut)}, std::nullopt},
        {"a shortcut to a PDF: the target is shown",
         {Q(shortcut)},
         Shown{Q(other), kTitle + " - other.pdf", QStringLiteral("全ページ数 :    7ページ"), "",
               false, true, true}},
        {"a shortcut made on Windows: its relative path",
         {Q(windowsShortcut)},
         Shown{Q(capital), kTitle + " - CAPITAL.PDF", QStringLiteral("全ページ数 :    3ページ"), "",
               false, true, true}},
        {"a shortcut whose targets are nowhere", {Q(lostShortcut)}, std::nullopt},
        {"a damaged file after a good one",
         {Q(damaged)},
         Shown{Q(damaged), kTitle + " - damaged.pdf", kNoCount, kDamaged, true, false, false}},
        {"an encrypted file whose encryption dictionary is damaged",
         {Q(encrypted)},
         Shown{Q(encrypted), kTitle + " - locked.pdf", QStringLiteral("全ページ数 :    5ページ"),
               kEncryptionDamaged, true, false, false}},
        {"a good file again", {Q(good)}, goodShown},
    };

    MainWindowUnderTest t;
    TfrmMain& w = *t.Main;
    // The window is disabled while a drop is handled and enabled afterwards.
    QList<bool> enabledChanges;
    // Records the window's enabled state at each EnabledChange; returning false lets every event
    // go on as usual.
    struct Recorder : QObject {
        QList<bool>* changes;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::EnabledChange)
                *changes << static_cast<QWidget*>(o)->isEnabled();
            return false;
        }
    } recorder;
    recorder.changes = &enabledChanges;
    w.installEventFilter(&recorder);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Shown before = Observe(w);
        // Kept as a pointer so a refused drop can be shown to leave the same document object in
        // place.
        const TPDFAnalyst* analystBefore = w.Analyst.get();
        enabledChanges.clear();
        t.Beeps = 0;
        Drop(w, c.drop);
        EXPECT_EQ(Observe(w), c.expected.value_or(before));
        if (!c.expected) {
            EXPECT_EQ(w.Analyst.get(), analystBefore) << "the open file stays open";
        }
        // A refused name beeps once; a name that is taken, even a damaged or encrypted file, beeps
        // not at all and shows a refusal text instead.
        EXPECT_EQ(t.Beeps, c.expected ? 0 : 1) << "a name that cannot be taken beeps";
        // Every drop, taken or refused, disables the window once and enables it once.
        EXPECT_EQ(enabledChanges, (QList<bool>{false, true}));
        EXPECT_TRUE(w.isEnabled());
    }
    EXPECT_TRUE(t.Errors.isEmpty());
}

TEST(MainWindow, CtrlOOpensAndCtrlDDeletesWhileTheirButtonsAreEnabled) {
    MainWindowUnderTest t;
    TfrmMain& w = *t.Main;
    // Key shortcuts reach only an active window, so the window is shown and activated first.
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const std::string pdf = MakePdf("keys.pdf", 5);
    int rangeDialogs = 0;
    auto cancelRangeDialogs = [&] {
        // Each range dialog that opens is counted and its Button2Click is called.
        return WhenModal::Of<TfrmPage>([&](TfrmPage& page) {
            ++rangeDialogs;
            page.Button2Click();
        });
    };

    {
        auto driver = cancelRangeDialogs();
        QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
        // Gives a dialog time to open; with the delete button disabled, none may appear.
        QTest::qWait(50);
        EXPECT_EQ(rangeDialogs, 0) << "nothing to delete before a file is open";
    }
    // With the focus in the path field, which takes no such keys.
    for (QWidget* target : {static_cast<QWidget*>(&w), static_cast<QWidget*>(w.Edit1)}) {
        SCOPED_TRACE(target->objectName().toStdString());
        QApplication::setActiveWindow(&w);  // back from the range dialog
        target->setFocus();
        if (target == w.Edit1) {
            ASSERT_TRUE(w.Edit1->hasFocus());
        }
        t.NextOpenName = Q(pdf);
        QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(w.Edit1->text(), Q(pdf)) << "the open dialog answered";
        EXPECT_FALSE(t.NextOpenName.has_value());

        auto driver = cancelRangeDialogs();
        const int before = rangeDialogs;
        QTest::keyClick(target, Qt::Key_D, Qt::ControlModifier);
        EXPECT_TRUE(driver->Fired());
        EXPECT_EQ(rangeDialogs, before + 1) << "the delete command ran";
        EXPECT_EQ(w.RangeAccepted, 2);
        w.OpenDocument({});  // beeps, changes nothing
    }
}

TEST(MainWindow, ALongPathShowsTheFilesNameAndShortensTheFolderInItsMiddle) {
    MainWindowUnderTest t;
    TfrmMain& w = *t.Main;
    w.show();
    // Three folders of 60 characters each make the path more than twice as wide as the field, as
    // the assertion below checks.
    const std::string deep = "long/" + std::string(60, 'a') + "/" + std::string(60, 'b') + "/" +
                             std::string(60, 'c') + "/end-of-the-path.pdf";
    const std::string pdf = MakePdf(deep, 2);
    ASSERT_GT(w.Edit1->fontMetrics().horizontalAdvance(Q(pdf)), w.Edit1->width() * 2);
    w.OpenDocument(Q(pdf));
    const QString shown = w.Edit1->text();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/end-of-the-path.pdf"))) << shown.toStdString();
    // The first 8 characters of the full path must stay at the start of the shortened text.
    EXPECT_TRUE(shown.startsWith(Q(pdf.substr(0, 8)))) << "the folder's start stays";
    // QChar(0x2026) is the horizontal ellipsis, which stands in for the middle of the folder.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << "the folder's middle gives way";
    EXPECT_LE(w.Edit1->fontMetrics().horizontalAdvance(shown), w.Edit1->width());
    EXPECT_EQ(w.Edit1->toolTip(), Q(pdf)) << "the whole path on hover";
    // Cursor position 0 keeps the start of the text in view.
    EXPECT_EQ(w.Edit1->cursorPosition(), 0);

    // A short path is shown whole.
    const std::string near = MakePdf("short.pdf", 2);
    w.OpenDocument(Q(near));
    EXPECT_EQ(w.Edit1->text(), Q(near));
}

TEST(MainWindow, OpensTheFileGivenAtStartAsIfItHadBeenDropped) {
    const std::string dir = TempPath("start");
    const std::string pdf = MakePdf("start/given.pdf", 4);
    LinkSpec toPdf;
    toPdf.relativePath = u"given.pdf";
    const std::string link = WriteLink(dir + "/given.lnk", toPdf);
    const QString here = QDir::currentPath();
    // The working folder is changed so the relative arguments resolve in dir; the guard restores
    // it when the test ends.
    ASSERT_TRUE(QDir::setCurrent(Q(dir)));
    const auto back = qScopeGuard([&] { QDir::setCurrent(here); });

    const struct {
        const char* what;
        QStringList arguments;
        QString shown;  // empty: nothing opened
        int beeps;
    } cases[] = {
        {"no argument", {"pdf-excisor"}, "", 0},
        {"an absolute path", {"pdf-excisor", Q(pdf)}, Q(pdf), 0},
        {"a path relative to the working folder", {"pdf-excisor", "given.pdf"}, Q(pdf), 0},
        {"a file URL", {"pdf-excisor", QUrl::fromLocalFile(Q(pdf)).toString()}, Q(pdf), 0},
        {"a shortcut", {"pdf-excisor", "given.lnk"}, Q(pdf), 0},
        {"a missing file", {"pdf-excisor", "missing.pdf"}, "", 1},
        {"only the first of several", {"pdf-excisor", "given.pdf", "missing.pdf"}, Q(pdf), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window for each case, so nothing from the previous case carries over.
        MainWindowUnderTest t;
        QList<bool> enabledChanges;
        struct Recorder : QObject {
            QList<bool>* changes;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::EnabledChange)
                    *changes << static_cast<QWidget*>(o)->isEnabled();
                return false;
            }
        } recorder;
        recorder.changes = &enabledChanges;
        t.Main->installEventFilter(&recorder);
        t.Main->OpenStartupFile(c.arguments);
        EXPECT_EQ(t.Main->Edit1->text(), c.shown);
        EXPECT_EQ(t.Main->Analyst != nullptr, !c.shown.isEmpty());
        EXPECT_EQ(t.Beeps, c.beeps);
        // With a name given, the window is disabled and enabled once, as for a drop; with no
        // argument this is not checked.
        if (c.arguments.size() > 1) {
            EXPECT_EQ(enabledChanges, (QList<bool>{false, true})) << "handled as a drop";
        }
    }
}

TEST(MainWindow, KeepsTheSourceOpenForReadingOnly) {
    MainWindowUnderTest t;
    const std::string pdf = MakePdf("held.pdf", 2);
    t.Main->OpenDocument(Q(pdf));
    ASSERT_NE(t.Main->Analyst, nullptr);
    // While the file is open nothing else may open it for exclusive writing, but it can still be
    // read.
    EXPECT_FALSE(CanOpenForExclusiveWrite(pdf)) << "others may not write it";
    EXPECT_TRUE(std::ifstream(pdf).good()) << "others may read it";
    t.Main->OpenDocument(Q(MakePdf("next.pdf", 2)));
    // Opening another file releases the first one.
    EXPECT_TRUE(CanOpenForExclusiveWrite(pdf)) << "released when another file opens";
}

TEST(Settings, LiveInTheUsersConfigurationFolderWhereverTheProgramIs) {
    // The folder is pdf-excisor below the configuration folder in each case, and the file takes
    // the program's base name, so "tool.bin" gives tool.ini.
    EXPECT_EQ(SettingsFileFor("/opt/tools/pdf-excisor", "/home/u/.config"),
              "/home/u/.config/pdf-excisor/pdf-excisor.ini");
    EXPECT_EQ(SettingsFileFor("/usr/bin/pdf-excisor", "/home/u/.config"),
              "/home/u/.config/pdf-excisor/pdf-excisor.ini");
    EXPECT_EQ(SettingsFileFor("/opt/x/tool.bin", "/cfg"), "/cfg/pdf-excisor/tool.ini");
    // Run as root from a writable folder, with XDG_CONFIG_HOME set.
    const QString config = QString::fromStdString(TempPath("xdg-config"));
    // isNull tells an unset variable from one set to empty text, so the guard restores exactly the
    // earlier state.
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    const auto restore = qScopeGuard([&] {
        if (before.isNull()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", before);
        }
    });
    const QString file = DefaultSettingsFile();
    EXPECT_TRUE(file.startsWith(config + QStringLiteral("/pdf-excisor/"))) << file.toStdString();
    WriteWindowPosition(file, QStringLiteral("frmMain"), {120, 130});
    EXPECT_EQ(ReadWindowPosition(file, QStringLiteral("frmMain")), QPoint(120, 130));
    // Nothing may be written beside the program itself.
    EXPECT_FALSE(QFileInfo::exists(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                   QFileInfo(file).fileName()));
}

TEST(Settings, TheWindowReturnsWhereItWasClosed) {
    const QString file = Q(TempPath("position/pdf-excisor.ini"));
    {
        MainWindowUnderTest t(file);
        // Without a settings file the window starts at 50, 50.
        EXPECT_EQ(t.Main->pos(), QPoint(50, 50)) << "no settings file yet";
        t.Main->show();
        t.Main->move(120, 90);
        QSignalSpy closed(t.Main.get(), &TfrmMain::Closed);
        QTest::mouseClick(t.Main->SpeedButton2, Qt::LeftButton);  // closes the window
        EXPECT_FALSE(t.Main->isVisible());
        EXPECT_EQ(closed.count(), 1) << "which ends the program";
    }
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    // Closing wrote the position as Left and Top in the frmMain section.
    EXPECT_TRUE(text.contains("[frmMain]")) << text.toStdString();
    EXPECT_TRUE(text.contains("Left=120")) << text.toStdString();
    EXPECT_TRUE(text.contains("Top=90")) << text.toStdString();
    {
        MainWindowUnderTest t(file);
        EXPECT_EQ(t.Main->pos(), QPoint(120, 90));
    }

    const struct {
        const char* content;
        QPoint expected;
    } files[] = {
        {"[frmMain]\nLeft=200\n", {200, 50}},
        {"[frmMain]\nTop=30\n", {50, 30}},
        {"[other]\nLeft=200\nTop=200\n", {50, 50}},
        {"[frmMain]\nLeft=abc\nTop=\n", {50, 50}},
        // Off every screen: the window must stay reachable.
        {"[frmMain]\nLeft=-30000\nTop=-30000\n", {50, 50}},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.content);
        // All cases share one path; ofstream truncates, so each case sees only its own content.
        const QString path = Q(TempPath("position/case.ini"));
        std::ofstream(path.toStdString()) << f.content;
        MainWindowUnderTest t(path);
        EXPECT_EQ(t.Main->pos(), f.expected);
    }
}

TEST(Application, ReportsAnErrorThatEscapesAnEventHandler) {
    struct Throwing : QObject {
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User) throw EInvalidOperation("なにかが失敗しました。");
            return QObject::event(e);
        }
    } receiver;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Catches the message box when it becomes modal, records its title, text and icon, and accepts
    // it so the test goes on.
    auto driver = WhenModal::Of<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        icon = box.icon();
        box.accept();
    });
    QEvent event(QEvent::User);
    // The exception must not leave sendEvent; it is reported in a critical message box titled with
    // the program's name instead.
    EXPECT_NO_THROW(QApplication::sendEvent(&receiver, &event));
    EXPECT_TRUE(driver->Fired());
    EXPECT_EQ(title, "PDF Excisor");
    EXPECT_EQ(text, QStringLiteral("なにかが失敗しました。"));
    EXPECT_EQ(icon, QMessageBox::Critical);
}

namespace {

// True when any character lies in the hiragana and katakana blocks (0x3040–0x30FF) or the CJK
// unified ideographs (0x4E00–0x9FFF).
bool HasJapanese(const QString& text) {
    for (const QChar c : text) {
        if ((c >= QChar(0x3040) && c <= QChar(0x30FF)) ||
            (c >= QChar(0x4E00) && c <= QChar(0x9FFF)))
            return true;
    }
    return false;
}

}  // namespace

TEST(Application, ShowsQtsOwnTextsInJapanese) {
    QStringList texts;
    // The context menu of the edit fields.
    QLineEdit field;
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) texts << action->text();
    }
    // The line edit's context menu has 7 entries besides its separators.
    EXPECT_EQ(texts.size(), 7);
    // The open and save dialogs as the window shows them, and their question
    // before a file is overwritten.
    for (const auto mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
        QFileDialog dialog;
        // The non-native dialog is built from Qt's own widgets, so its labels and buttons can be
        // read.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(mode);
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) texts << label->text();
        }
        const auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        for (const QAbstractButton* button : buttons->buttons()) texts << button->text();
    }
    // The overwrite question is looked up under the same context and source text QFileDialog uses.
    texts << QCoreApplication::translate("QFileDialog",
                                         "%1 already exists.\nDo you want to replace it?");
    QMessageBox question(QMessageBox::Warning, "", "", QMessageBox::Yes | QMessageBox::No);
    texts << question.button(QMessageBox::Yes)->text() << question.button(QMessageBox::No)->text();
    for (const QString& text : texts) EXPECT_TRUE(HasJapanese(text)) << text.toStdString();
    // At least 15 texts must have been collected, so an empty list cannot pass.
    EXPECT_GE(texts.size(), 15);
}
