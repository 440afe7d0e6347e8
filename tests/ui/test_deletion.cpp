// The deletion command along its whole road: the delete button, the range
// dialog, the save dialog, the progress dialog and the writer, with the
// output checked by tools nobody here wrote.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "FakePreviewServer.h"
#include "GuiTestSupport.h"
#include "PdfFixture.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Console.h"
#include "platform/Files.h"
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

// The writer's hidden temporary files in `folder`.
std::vector<std::string> TemporaryFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".pdf-excisor-", 0) == 0) names.push_back(name);
    }
    return names;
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

TEST(DeletionCommand, TheOpenSourceAsOutputIsInUseAndTheRangeComesBack) {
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
    // After the failed save the dialog comes back with the range as typed.
    QStringList shownAgain;
    t.NextSaveName = Q(source);
    auto driver = WhenModal::Each<TfrmPage>([&](TfrmPage& page, int count) {
        if (count == 0) {
            page.Edit1->setText(QStringLiteral("3"));
            page.Edit2->setText(QStringLiteral("2"));
            QTest::mouseClick(page.Button1, Qt::LeftButton);
        } else {
            shownAgain << page.Edit1->text() << page.Edit2->text();
            QTest::mouseClick(page.Button2, Qt::LeftButton);
        }
    });
    QTest::mouseClick(t.Main->SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(driver->Count(), 2);
    driver.reset();
    EXPECT_EQ(shownAgain, (QStringList{QStringLiteral("3"), QStringLiteral("2")}));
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

namespace {

const QString kChanged = QStringLiteral("ファイルが変更されています。開き直してください。");

// A source as users have them: written long ago, so that a rewrite a moment
// after it was opened does not share its modification time.
std::string OldPdf(const std::string& name, int pages) {
    const std::string path = MakePdf(name, pages);
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    return path;
}

enum class Change { Renamed, RewrittenSameLength, Truncated };

// What an editor does when it saves `path`.
void ChangeFile(const std::string& path, Change change) {
    const std::string bytes = ReadFileBytes(path);
    if (change == Change::Renamed) {
        // How editors save: a new file of three pages renamed over it.
        fs::rename(MakePdf(fs::path(path).filename().string() + "-new/new.pdf", 3), path);
    } else if (change == Change::RewrittenSameLength) {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(bytes.find("(Page 1)")));
        file << "(Gone 1)";
    } else {
        fs::resize_file(path, bytes.size() / 2);
    }
}

}  // namespace

// A source changed under the window is never written: not when the delete
// button is pressed, not while the range dialog's previews load, not when
// it changes while the output is written. The window says so and opens the
// file again, as it now is.
TEST(DeletionCommand, AChangedSourceIsNeverWrittenAndIsOpenedAgain) {
    enum class When { BeforeTheCommand, WhileThePreviewsLoad, WhileWriting };
    const struct {
        Change change;
        When when;
        const char* what;
    } cases[] = {
        {Change::Renamed, When::BeforeTheCommand, "renamed before the command"},
        {Change::RewrittenSameLength, When::BeforeTheCommand, "rewritten before the command"},
        {Change::Truncated, When::BeforeTheCommand, "truncated before the command"},
        {Change::Renamed, When::WhileThePreviewsLoad, "renamed while the previews load"},
        {Change::RewrittenSameLength, When::WhileThePreviewsLoad,
         "rewritten while the previews load"},
        {Change::Renamed, When::WhileWriting, "renamed while writing"},
        {Change::RewrittenSameLength, When::WhileWriting, "rewritten while writing"},
        {Change::Truncated, When::WhileWriting, "truncated while writing"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = "changed-" + std::to_string(run++);
        const std::string source = OldPdf(folder + "/source.pdf", 300);
        const std::string output = TempPath(folder + "/out.pdf");
        MainWindowUnderTest t;
        const std::string gate = TempPath(folder + "/gate");
        fs::create_directories(gate);
        t.Main->PreviewProgram = FakePreviews({Q("gate=" + gate)});
        t.Main->OpenDocument(Q(source));
        ASSERT_NE(t.Main->Analyst, nullptr);

        if (c.when == When::BeforeTheCommand) ChangeFile(source, c.change);
        WhenTrue duringWrite([&] { return t.Prog->isVisible(); },
                             [&] {
                                 if (c.when == When::WhileWriting) ChangeFile(source, c.change);
                             });
        t.NextSaveName = Q(output);
        int dialogs = 0;
        auto driver = WhenModal::Each<TfrmPage>([&](TfrmPage& page, int) {
            ++dialogs;
            EXPECT_EQ(page.Label1->text(), QStringLiteral("有効ページ : 1-300"));
            if (c.when == When::WhileThePreviewsLoad) {
                // The child waits to load; the file changes meanwhile.
                ChangeFile(source, c.change);
                std::ofstream(gate + "/load");
                return;  // the dialog closes itself
            }
            page.Edit1->setText(QStringLiteral("2"));
            page.Edit2->setText(QStringLiteral("3"));
            QTest::mouseClick(page.Button1, Qt::LeftButton);
        });
        QTest::mouseClick(t.Main->SpeedButton3, Qt::LeftButton);

        EXPECT_EQ(dialogs, c.when == When::BeforeTheCommand ? 0 : 1);
        EXPECT_EQ(t.Errors, QStringList{kChanged});
        EXPECT_FALSE(fs::exists(output)) << "nothing written";
        EXPECT_TRUE(TemporaryFilesIn(TempPath(folder)).empty());
        EXPECT_TRUE(t.Main->isEnabled());
        // Opened again as it is now (a file cut short, as far as it goes).
        ASSERT_NE(t.Main->Analyst, nullptr);
        EXPECT_EQ(LoadedIdentity(*t.Main->Analyst), FileIdentity(source));
        if (c.change != Change::Truncated) {
            EXPECT_EQ(t.Main->Analyst->PageCount(), c.change == Change::Renamed ? 3 : 300);
        }
        EXPECT_EQ(t.Main->Edit1->toolTip(), Q(source));
    }
}

// Logging out or shutting down during a save (SIGTERM, SIGHUP) stops the
// write, removes its hidden temporary file and ends the window; so does the
// signal while the window waits for the user.
TEST(DeletionCommand, StopsCleanlyAndClosesOnTerminationSignals) {
    const std::string source = MakePdf("signals/source.pdf", 400);
    const struct {
        int signal;
        bool duringSave;
        const char* what;
    } cases[] = {
        {SIGTERM, true, "SIGTERM during a save"},
        {SIGHUP, true, "SIGHUP during a save"},
        {SIGTERM, false, "SIGTERM with the range dialog up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TStopRequests stopRequests;
        MainWindowUnderTest t;
        t.Main->WatchStopRequests(stopRequests);
        // The file system may lack nameless files: the hidden name is used.
        t.Main->DeletionOptions.NamedTemporary = true;
        t.Main->OpenDocument(Q(source));
        t.Main->show();
        QSignalSpy closed(t.Main.get(), &TfrmMain::Closed);
        const std::string folder = TempPath("signals");
        const std::string output = folder + "/out.pdf";
        std::vector<std::string> temporaryDuringSave;
        // Once the writer has made its file.
        WhenTrue during(
            [&] {
                return c.duringSave && t.Prog->isVisible() && !TemporaryFilesIn(folder).empty();
            },
            [&] {
                temporaryDuringSave = TemporaryFilesIn(folder);
                ::raise(c.signal);
            });
        t.NextSaveName = Q(output);
        auto driver = WhenModal::Each<TfrmPage>([&](TfrmPage& page, int) {
            if (!c.duringSave) {
                ::raise(c.signal);
                return;  // cancelled by the signal
            }
            page.Edit1->setText(QStringLiteral("10"));
            page.Edit2->setText(QStringLiteral("20"));
            QTest::mouseClick(page.Button1, Qt::LeftButton);
        });
        QTest::mouseClick(t.Main->SpeedButton3, Qt::LeftButton);
        ASSERT_TRUE(Eventually([&] { return closed.count() == 1; }));
        EXPECT_EQ(driver->Count(), 1);
        if (c.duringSave) {
            EXPECT_TRUE(during.Fired());
            EXPECT_EQ(temporaryDuringSave.size(), 1u) << "written under a hidden name";
        }
        EXPECT_FALSE(fs::exists(output));
        EXPECT_TRUE(TemporaryFilesIn(folder).empty()) << "no temporary file left";
        EXPECT_TRUE(t.Errors.isEmpty()) << t.Errors.join("; ").toStdString();
    }
}

// After a save the status line says what was written, after a stop that
// nothing was; the save dialog suggests a name beside the source; a file
// of one page cannot lose it, and the status line says why.
TEST(DeletionCommand, SaysWhatBecameOfTheRunInTheStatusLine) {
    MainWindowUnderTest t;
    const std::string source = MakePdf("status/報告書.pdf", 400);
    t.Main->OpenDocument(Q(source));
    EXPECT_TRUE(t.Main->StatusLine->isHidden());
    QString suggested;
    t.Main->SaveDialog->Chooser = [&](const TFileDialog& dialog) -> std::optional<QString> {
        suggested = dialog.FileName;
        return std::exchange(t.NextSaveName, {});
    };
    Delete(t, std::pair{QStringLiteral("3"), QStringLiteral("5")}, Q(TempPath("status/done.pdf")));
    EXPECT_EQ(suggested, Q(TempPath("status/報告書_p3-5削除.pdf")));
    EXPECT_FALSE(t.Main->StatusLine->isHidden());
    EXPECT_EQ(t.Main->StatusLine->text(), QStringLiteral("保存しました: done.pdf（397ページ）"));

    WhenTrue during([&] { return t.Prog->isVisible(); },
                    [&] { QTest::mouseClick(t.Prog->Button1, Qt::LeftButton); });
    Delete(t, std::pair{QStringLiteral("7"), QStringLiteral("7")},
           Q(TempPath("status/stopped.pdf")));
    EXPECT_EQ(suggested, Q(TempPath("status/報告書_p7削除.pdf")));
    EXPECT_EQ(t.Main->StatusLine->text(),
              QStringLiteral("中止しました。ファイルは書き込まれていません。"));
    EXPECT_FALSE(fs::exists(TempPath("status/stopped.pdf")));
    EXPECT_TRUE(t.Errors.isEmpty()) << t.Errors.join("; ").toStdString();

    t.Main->OpenDocument(Q(MakePdf("status/one.pdf", 1)));
    EXPECT_FALSE(t.Main->SpeedButton3->isEnabled());
    EXPECT_TRUE(t.Main->Label1->isHidden());
    EXPECT_EQ(t.Main->StatusLine->text(),
              QStringLiteral("1ページしかないため、ページを削除できません。"));
    t.Main->OpenDocument(Q(source));
    EXPECT_TRUE(t.Main->StatusLine->isHidden()) << "it belongs to the file it was about";
}
