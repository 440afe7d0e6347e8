// The deletion command along its whole road: the delete button, the range
// dialog, the save dialog, the progress dialog and the writer, with the
// output checked by tools nobody here wrote.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "GuiTestSupport.h"
#include "PdfFixture.h"
#include "analysis/PDFAnalyst.h"
#include "ui/frm_Page.h"

namespace fs = std::filesystem;

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

const QString kInUse = QStringLiteral("このファイルは使用中です。別名で保存してください。");

// Presses the delete button and answers the range dialog with the two texts
// (or Cancel when none) and the save dialog with `output` (or Cancel).
void Delete(MainWindowUnderTest& t, std::optional<std::pair<QString, QString>> range,
            std::optional<QString> output) {
    t.NextSaveName = std::move(output);
    auto driver = WhenModal::Of<TfrmPage>([range](TfrmPage& page) {
        if (range) {
            page.Edit1->setText(range->first);
            page.Edit2->setText(range->second);
            QTest::mouseClick(page.Button1, Qt::LeftButton);
        } else {
            QTest::mouseClick(page.Button2, Qt::LeftButton);
        }
    });
    QTest::mouseClick(t.Main->SpeedButton3, Qt::LeftButton);
    EXPECT_TRUE(driver->Fired()) << "the range dialog came up";
}

std::string PageText(const std::string& pdf, int page) {
    std::string out;
    RunCommand("pdftotext -q -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                   pdf + "' - 2>/dev/null",
               &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\f' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

// The output holds exactly the source pages `kept`, in order, and passes qpdf.
void ExpectPages(const std::string& output, const std::vector<int>& kept) {
    ASSERT_TRUE(fs::exists(output));
    std::string report;
    EXPECT_EQ(RunCommand("qpdf --check '" + output + "' 2>&1", &report), 0) << report;
    TPDFAnalyst analyst;
    analyst.LoadFromFile(output);
    ASSERT_EQ(analyst.PageCount(), static_cast<int>(kept.size()));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(PageText(output, static_cast<int>(i) + 1), "Page " + std::to_string(kept[i]))
            << "output page " << i + 1;
    }
}

std::vector<int> Except(int pages, int first, int last) {
    std::vector<int> kept;
    for (int p = 1; p <= pages; ++p) {
        if (p < first || p > last) kept.push_back(p);
    }
    return kept;
}

}  // namespace

TEST(DeletionCommand, WritesEveryPageOutsideTheRangeAndCanRunAgain) {
    MainWindowUnderTest t;
    const std::string source = MakePdf("delete/source.pdf", 12);
    const std::string sourceBytes = ReadFileBytes(source);
    t.Main->OpenDocument(Q(source));
    const TPDFAnalyst* analyst = t.Main->Analyst.get();
    ASSERT_NE(analyst, nullptr);

    // What the run looks like from inside the progress callback.
    QString progressTitle;
    bool mainEnabledDuringRun = true;
    WhenTrue during([&] { return t.Prog->isVisible(); },
                    [&] {
                        progressTitle = t.Prog->windowTitle();
                        mainEnabledDuringRun = t.Main->isEnabled();
                    });
    t.Main->CancelRequested = true;  // left from an earlier stop: cleared by the command
    const std::string first = TempPath("delete/first.pdf");
    Delete(t, std::pair{QStringLiteral("5"), QStringLiteral("3")}, Q(first));
    EXPECT_TRUE(during.Fired());
    EXPECT_EQ(progressTitle, QStringLiteral("PDFオブジェクトを転送中・・・"));
    EXPECT_FALSE(mainEnabledDuringRun);
    EXPECT_EQ(t.Main->RangeFirst, 3);
    EXPECT_EQ(t.Main->RangeLast, 5);
    EXPECT_FALSE(t.Main->CancelRequested);
    EXPECT_TRUE(t.Errors.isEmpty()) << t.Errors.join("; ").toStdString();
    EXPECT_TRUE(t.Main->isEnabled());
    EXPECT_FALSE(t.Prog->isVisible());
    ExpectPages(first, Except(12, 3, 5));
    const std::string firstBytes = ReadFileBytes(first);

    // Again on the same open file, another range, a name typed without extension.
    const std::string second = TempPath("delete/second");
    Delete(t, std::pair{QStringLiteral("1"), QStringLiteral("2")}, Q(second));
    EXPECT_TRUE(t.Errors.isEmpty()) << t.Errors.join("; ").toStdString();
    ExpectPages(second + ".pdf", Except(12, 1, 2));
    EXPECT_EQ(ReadFileBytes(first), firstBytes) << "the first output is its own file";
    EXPECT_EQ(t.Main->Analyst.get(), analyst) << "the source stays open";
    EXPECT_EQ(ReadFileBytes(source), sourceBytes) << "the source is never changed";
}

TEST(DeletionCommand, CancellingEitherDialogWritesNothing) {
    MainWindowUnderTest t;
    const std::string folder = TempPath("cancel");
    t.Main->OpenDocument(Q(MakePdf("cancel/source.pdf", 6)));
    int saveDialogs = 0;
    t.Main->SaveDialog->Chooser = [&](const TFileDialog&) -> std::optional<QString> {
        ++saveDialogs;
        return std::exchange(t.NextSaveName, {});
    };

    Delete(t, std::nullopt, Q(folder + "/never.pdf"));
    EXPECT_EQ(saveDialogs, 0) << "no save dialog after a cancelled range";
    EXPECT_EQ(t.Main->RangeAccepted, 2);

    Delete(t, std::pair{QStringLiteral("2"), QStringLiteral("3")}, std::nullopt);
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_EQ(t.Main->RangeAccepted, 1);

    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "only the source";
    EXPECT_TRUE(t.Main->isEnabled());
    EXPECT_TRUE(t.Main->SpeedButton3->isEnabled());
    EXPECT_FALSE(t.Prog->isVisible());
    EXPECT_TRUE(t.Errors.isEmpty());
}

TEST(DeletionCommand, TheOpenSourceAsOutputIsInUse) {
    MainWindowUnderTest t;
    const std::string source = MakePdf("inuse/source.pdf", 4);
    const std::string bytes = ReadFileBytes(source);
    t.Main->OpenDocument(Q(source));
    bool enabledAtBox = false;
    bool progressShownAtBox = true;
    t.OnErrorBox = [&] {
        enabledAtBox = t.Main->isEnabled();
        progressShownAtBox = t.Prog->isVisible();
    };
    Delete(t, std::pair{QStringLiteral("2"), QStringLiteral("2")}, Q(source));
    EXPECT_EQ(t.Errors, QStringList{kInUse});
    EXPECT_TRUE(enabledAtBox) << "the window is usable before the box appears";
    EXPECT_FALSE(progressShownAtBox) << "the progress dialog is gone before the box appears";
    EXPECT_EQ(ReadFileBytes(source), bytes);
    ASSERT_NE(t.Main->Analyst, nullptr) << "the source stays open";

    // The window stays usable: the next run works.
    t.Errors.clear();
    t.OnErrorBox = nullptr;
    const std::string output = TempPath("inuse/out.pdf");
    Delete(t, std::pair{QStringLiteral("2"), QStringLiteral("2")}, Q(output));
    EXPECT_TRUE(t.Errors.isEmpty());
    ExpectPages(output, {1, 3, 4});
}

TEST(DeletionCommand, StopsOnTheStopButtonAndOnEscape) {
    const std::string source = MakePdf("stop/source.pdf", 400);
    const struct {
        const char* what;
        std::function<void(TfrmProg&)> stop;
    } ways[] = {
        {"stop button", [](TfrmProg& p) { QTest::mouseClick(p.Button1, Qt::LeftButton); }},
        {"Escape", [](TfrmProg& p) { QTest::keyClick(&p, Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        MainWindowUnderTest t;
        t.Main->OpenDocument(Q(source));
        const TPDFAnalyst* analyst = t.Main->Analyst.get();
        const std::string output = TempPath(std::string("stop/") + way.what + ".pdf");
        bool closed = true;
        WhenTrue during([&] { return t.Prog->isVisible(); },
                        [&] {
                            // Nothing may pull the open file from under the writer.
                            closed = t.Main->close();
                            t.Main->OpenDocument(Q(MakePdf("stop/other.pdf", 2)));
                            way.stop(*t.Prog);
                        });
        Delete(t, std::pair{QStringLiteral("10"), QStringLiteral("20")}, Q(output));
        EXPECT_TRUE(during.Fired());
        EXPECT_FALSE(closed);
        EXPECT_EQ(t.Main->Analyst.get(), analyst);
        EXPECT_FALSE(fs::exists(output)) << "a stopped run leaves no file";
        EXPECT_TRUE(t.Main->isEnabled());
        EXPECT_FALSE(t.Prog->isVisible());
        EXPECT_TRUE(t.Errors.isEmpty()) << t.Errors.join("; ").toStdString();
    }
}
