// Pictures of the windows as they are drawn, written beside the test
// (screenshots/*.png) for a person to look at: the three windows, the range
// dialog's previews on a real document, the password dialog, and Qt's open
// dialog. The test checks that each is drawn at its size with something in
// it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QTest>
#include <QTreeView>
#include <filesystem>

#include "FakePreviewServer.h"
#include "GuiTestSupport.h"
#include "PdfFixture.h"
#include "ui/PasswordDialog.h"
#include "ui/PreviewFrame.h"
#include "ui/frm_Page.h"

namespace {

// Counts the pixels that differ from the top-left background pixel.
int DrawnPixels(const QImage& image) {
    const QRgb background = image.pixel(0, 0);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) != background;
    }
    return count;
}

void Save(QWidget& window, const QString& name) {
    QDir().mkpath(QStringLiteral("screenshots"));
    const QPixmap picture = window.grab();
    EXPECT_EQ(picture.size(), window.size());
    EXPECT_GT(DrawnPixels(picture.toImage()), 500) << name.toStdString();
    EXPECT_TRUE(picture.save(QStringLiteral("screenshots/%1.png").arg(name)));
    // Three times larger, to judge single pixels.
    picture.toImage()
        .scaled(picture.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(QStringLiteral("screenshots/%1-x3.png").arg(name));
}

// Waits until the four frames hold what they will show.
void WaitForPreviews(const TfrmPage& page, int first) {
    auto settled = [&page, first] {
        if (page.PreviewFirst->Page() != first) return false;
        for (const TPreviewFrame* f :
             {page.PreviewBefore, page.PreviewFirst, page.PreviewLast, page.PreviewAfter}) {
            if (!f->isHidden() && f->State() == TPreviewFrame::TState::Waiting) return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
}

void ShootRange(TfrmPage& page, const char* first, const char* last, const QString& name) {
    page.Edit1->setText(QString::fromUtf8(first));
    page.Edit2->setText(QString::fromUtf8(last));
    WaitForPreviews(page, QString::fromUtf8(first).toInt());
    Save(page, name);
}

}  // namespace

TEST(Screenshots, OfTheThreeWindows) {
    MainWindowUnderTest t;
    Save(*t.Main, QStringLiteral("main-empty"));
    t.Main->OpenDocument(QString::fromStdString(MakePdf("shot.pdf", 1234)));
    t.Main->show();
    QTest::mouseMove(t.Main->SpeedButton3);
    Save(*t.Main, QStringLiteral("main-open"));
    t.Main->OpenDocument(QString::fromStdString(MakePdf("shot-locked.pdf", 3, true)));
    Save(*t.Main, QStringLiteral("main-encrypted"));
    t.Main->OpenDocument(QString::fromStdString(MakePdf("shot.pdf", 1234)));

    // The status line after a save, and for a file of one page.
    {
        t.NextSaveName = QString::fromStdString(TempPath("見積書_2024.12.13"));
        auto driver = WhenModal::Of<TfrmPage>([](TfrmPage& page) {
            page.Edit1->setText(QStringLiteral("3"));
            page.Edit2->setText(QStringLiteral("5"));
            page.Button1Click();
        });
        t.Main->SpeedButton3Click();
        EXPECT_TRUE(driver->Fired());
        Save(*t.Main, QStringLiteral("main-saved"));
        t.Main->OpenDocument(QString::fromStdString(MakePdf("shot-one.pdf", 1)));
        Save(*t.Main, QStringLiteral("main-one-page"));
        t.Main->OpenDocument(QString::fromStdString(MakePdf("shot.pdf", 1234)));
    }

    {
        TfrmPage page(*t.Main);
        page.show();
        ShootRange(page, "5", "8", QStringLiteral("page"));
        page.Edit2->setText(QStringLiteral("1235"));  // beyond the last page
        QTRY_VERIFY_WITH_TIMEOUT(page.PreviewFirst->Page() == 0, 20000);
        Save(page, QStringLiteral("page-invalid"));
        page.Button2Click();
    }

    t.Prog->setWindowTitle(QStringLiteral("PDFオブジェクトを転送中・・・"));
    t.Prog->show();
    UpdateProgress(*t.Prog, 0, 100, 37, false);
    Save(*t.Prog, QStringLiteral("progress"));
    UpdateProgress(*t.Prog, 0, 100, 100, true);
}

TEST(Screenshots, OfTheRangeDialogOnARealDocument) {
    // A fourteen-page paper, opened as the program does with a file argument.
    const std::string paper = TempPath("shots/paper.pdf");
    std::filesystem::create_directories(TempPath("shots"));
    std::filesystem::copy_file(CorpusDir() + "/pdf/quartz-14p-pagetree-incremental-annot.pdf",
                               paper, std::filesystem::copy_options::overwrite_existing);
    MainWindowUnderTest t;
    t.Main->show();
    t.Main->OpenStartupFile({QStringLiteral("pdf-excisor"), QString::fromStdString(paper)});
    Save(*t.Main, QStringLiteral("main-started-with-file"));
    {
        TfrmPage page(*t.Main);
        page.show();
        ShootRange(page, "5", "8", QStringLiteral("paper-5-8"));
        ShootRange(page, "1", "2", QStringLiteral("paper-1-2"));
        ShootRange(page, "14", "14", QStringLiteral("paper-14"));
        page.Button2Click();
    }
    // The open button's dialog, in Japanese.
    QFileDialog open(t.Main.get());
    open.setOption(QFileDialog::DontUseNativeDialog, true);
    open.setNameFilter(t.Main->OpenDialog->Filter);
    open.setDirectory(QString::fromStdString(TempPath("shots")));
    open.show();
    // Its list is filled by a thread of its own.
    const auto* list = open.findChild<QTreeView*>();
    ASSERT_NE(list, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()) > 0, 20000);
    Save(open, QStringLiteral("open-dialog"));
    open.hide();
    // A path longer than the field: the name whole, the folder shortened.
    t.Main->OpenDocument(QString::fromStdString(
        MakePdf("shots/Documents/2026/Conference proceedings/Session 4 - Page "
                "description languages/Final versions/camera-ready paper.pdf",
                12)));
    Save(*t.Main, QStringLiteral("main-long-path"));
    // A page that cannot be drawn, and pages still being drawn behind one
    // that never ends.
    t.Main->PreviewProgram =
        FakePreviews({QStringLiteral("fail-page=3"), QStringLiteral("hang-page=4")});
    t.Main->OpenDocument(QString::fromStdString(MakePdf("shots/frames.pdf", 9)));
    TfrmPage page(*t.Main);
    page.show();
    page.Edit1->setText(QStringLiteral("3"));
    page.Edit2->setText(QStringLiteral("4"));
    ASSERT_TRUE(Eventually([&] {
        return page.PreviewFirst->State() == TPreviewFrame::TState::Unavailable &&
               page.PreviewLast->State() == TPreviewFrame::TState::Waiting;
    }));
    Save(page, QStringLiteral("page-frame-texts"));
    page.Button2Click();
}

TEST(Screenshots, OfThePasswordDialog) {
    MainWindowUnderTest t;
    t.Main->show();
    TPasswordDialog dialog(t.Main.get(), QStringLiteral("見積書_2024.12.13.pdf"),
                           [](const QString&) { return false; });
    dialog.show();
    Save(dialog, QStringLiteral("password"));
    dialog.Field->setText(QStringLiteral("wrong"));
    dialog.OkClick();
    dialog.Field->setText(QStringLiteral("again"));
    Save(dialog, QStringLiteral("password-wrong"));
}
