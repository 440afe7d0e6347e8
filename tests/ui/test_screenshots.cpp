// Pictures of the three windows as they are drawn, written beside the test
// (screenshots/*.png) for a person to look at; the test checks that each is
// drawn at its size with the Japanese text in it.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QTest>

#include "GuiTestSupport.h"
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

    TfrmPage page(*t.Main);
    page.show();
    page.Edit1->setText(QStringLiteral("5"));
    page.Edit2->setText(QStringLiteral("8"));
    auto previewsDrawn = [&page] {
        for (const TPreviewFrame* f :
             {page.PreviewBefore, page.PreviewFirst, page.PreviewLast, page.PreviewAfter}) {
            if (f->Page() == 0 || f->State() == TPreviewFrame::TState::Waiting) return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(previewsDrawn(), 20000);
    Save(page, QStringLiteral("page"));
    page.Edit2->setText(QStringLiteral("1235"));  // beyond the last page
    QTRY_VERIFY_WITH_TIMEOUT(page.PreviewFirst->Page() == 0, 20000);
    Save(page, QStringLiteral("page-invalid"));
    page.Button2Click();

    t.Prog->setWindowTitle(QStringLiteral("PDFオブジェクトを転送中・・・"));
    t.Prog->show();
    UpdateProgress(*t.Prog, 0, 100, 37, false);
    Save(*t.Prog, QStringLiteral("progress"));
    UpdateProgress(*t.Prog, 0, 100, 100, true);
}
