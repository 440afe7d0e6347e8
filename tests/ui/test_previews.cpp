// The range dialog's page previews: pages drawn by Qt PDF in a child process
// for the range in the fields and its kept neighbours, empty frames for what
// is no range, frames that say so where a page cannot be drawn, fields that
// keep taking input while a page is being drawn, and renders that never end
// killed instead of waited for.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "FakePreviewServer.h"
#include "GuiTestSupport.h"
#include "PdfFixture.h"
#include "ui/PagePreviews.h"
#include "ui/PreviewFrame.h"
#include "ui/frm_Page.h"

namespace fs = std::filesystem;

namespace {

using TState = TPreviewFrame::TState;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

constexpr int kMediaHeight = 200;

// The height from the page's top at which page `page` draws its bar.
int BarTop(int page) {
    return 10 + 12 * page;
}

// A file whose page n draws a black bar BarTop(n) points from its top edge,
// so that a picture of a page tells which page it is.
std::string MakeBarPdf(const std::string& name, int pages) {
    PdfFixture pdf;
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.Object(2, "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pages) +
                      "/MediaBox[0 0 150 " + std::to_string(kMediaHeight) + "]>>");
    for (int i = 0; i < pages; ++i) {
        const int page = 3 + 2 * i;
        const std::string content =
            "0 g 10 " + std::to_string(kMediaHeight - BarTop(i + 1) - 8) + " 130 8 re f";
        pdf.Object(page,
                   "<</Type/Page/Parent 2 0 R/Contents " + std::to_string(page + 1) + " 0 R>>");
        pdf.Object(page + 1, "<</Length " + std::to_string(content.size()) + ">>\nstream\n" +
                                 content + "\nendstream");
    }
    const std::string path = TempPath(name);
    fs::create_directories(fs::path(path).parent_path());
    return pdf.WriteTo(path);
}

// The page a picture of MakeBarPdf shows, from where its dark rows are; 0
// when it shows no bar.
int PageInPicture(const QImage& picture) {
    // On white paper, as the frame shows it.
    QImage image(picture.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).drawImage(0, 0, picture);
    double sum = 0;
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        int dark = 0;
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 96;
        if (dark > image.width() / 2) {
            sum += y;
            ++rows;
        }
    }
    if (rows == 0) return 0;
    const double barMiddle = (sum / rows + 0.5) * kMediaHeight / image.height();
    return static_cast<int>(std::lround((barMiddle - 4 - 10) / 12));
}

// A main window with a file open and its range dialog up.
struct Dialog {
    explicit Dialog(const std::string& pdf, std::optional<TPreviewProgram> program = {}) {
        if (program) t.Main->PreviewProgram = std::move(*program);
        t.Main->OpenDocument(Q(pdf));
        page = std::make_unique<TfrmPage>(*t.Main);
        page->show();
    }
    MainWindowUnderTest t;
    std::unique_ptr<TfrmPage> page;

    std::vector<TPreviewFrame*> Frames() const {
        return {page->PreviewBefore, page->PreviewFirst, page->PreviewLast, page->PreviewAfter};
    }
    // The page numbers of the four frames (0: hidden or empty).
    std::vector<int> Pages() const {
        std::vector<int> pages;
        for (const TPreviewFrame* f : Frames()) pages.push_back(f->isHidden() ? 0 : f->Page());
        return pages;
    }
    bool Settled() const {
        for (const TPreviewFrame* f : Frames()) {
            if (!f->isHidden() && f->State() == TState::Waiting) return false;
        }
        return true;
    }
    // Types `first` and `last` into the fields as the user does.
    void Type(const char* first, const char* last) const {
        for (auto [field, text] : {std::pair{page->Edit1, first}, std::pair{page->Edit2, last}}) {
            field->setFocus();
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        }
    }
};

// Lets the fake child's load and pages finish only as the test allows, and
// reads what it was asked to do.
struct RenderGate {
    RenderGate() {
        static int made = 0;
        folder = TempPath("gates/" + std::to_string(++made));
        fs::create_directories(folder);
        log = folder + "/log";
    }
    std::string folder;
    std::string log;

    QStringList Behaviour() const { return {Q("gate=" + folder), Q("log=" + log)}; }
    void AllowLoad() const { std::ofstream(folder + "/load"); }
    void Allow(std::initializer_list<int> pages) const {
        for (const int page : pages) std::ofstream(folder + "/page-" + std::to_string(page));
    }
    // What the children were asked: "load" as 0, pages by their numbers.
    std::vector<int> Asked() const {
        std::vector<int> asked;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            asked.push_back(line == "load" ? 0 : std::stoi(line));
        return asked;
    }
    std::vector<int> Drawn() const {
        std::vector<int> pages = Asked();
        pages.erase(std::remove(pages.begin(), pages.end(), 0), pages.end());
        return pages;
    }
};

constexpr int kWaitMs = 20000;

// True once no process of that id is left, reaped included.
bool ProcessGone(qint64 pid) {
    return pid <= 0 || !fs::exists("/proc/" + std::to_string(pid));
}

}  // namespace

TEST(PagePreviews, ShowTheRangeAndTheKeptPagesBesideItAsQtPdfDrawsThem) {
    Dialog d(MakeBarPdf("previews/bars.pdf", 12));
    TfrmPage& p = *d.page;
    const QSize before = p.size();
    // The fields' 1 and 1: page 1 goes, page 2 stays.
    QTRY_VERIFY_WITH_TIMEOUT(d.Settled(), kWaitMs);
    EXPECT_EQ(d.Pages(), (std::vector<int>{0, 1, 0, 2}));
    EXPECT_FALSE(p.PreviewGap->isVisibleTo(&p));

    d.Type("7", "4");
    EXPECT_EQ(p.Edit1->text(), "7");
    EXPECT_EQ(p.Edit2->text(), "4");
    EXPECT_EQ(d.Pages(), (std::vector<int>{0, 1, 0, 2})) << "not before the typing pauses";
    QTRY_VERIFY_WITH_TIMEOUT(d.Pages() == (std::vector<int>{3, 4, 7, 8}) && d.Settled(), kWaitMs);
    EXPECT_TRUE(p.PreviewGap->isVisibleTo(&p)) << "pages 5 and 6 lie between";
    for (const TPreviewFrame* frame : d.Frames()) {
        SCOPED_TRACE(frame->Page());
        EXPECT_EQ(frame->State(), TState::Shown);
        EXPECT_EQ(PageInPicture(frame->Image()), frame->Page()) << "the picture is that page";
        // Drawn at the size of the larger frames: it fills their picture
        // area one way.
        const QSize area = p.PreviewFirst->PictureSize();
        EXPECT_TRUE(frame->Image().width() == area.width() ||
                    frame->Image().height() == area.height());
        EXPECT_LE(frame->Image().width(), area.width());
        EXPECT_LE(frame->Image().height(), area.height());
    }
    EXPECT_LT(p.PreviewBefore->height(), p.PreviewFirst->height()) << "kept pages smaller";

    // A single page at the end: no second page of the range, no page after.
    d.Type("12", "12");
    QTRY_VERIFY_WITH_TIMEOUT(d.Pages() == (std::vector<int>{11, 12, 0, 0}) && d.Settled(), kWaitMs);
    EXPECT_EQ(PageInPicture(p.PreviewFirst->Image()), 12);
    EXPECT_EQ(PageInPicture(p.PreviewBefore->Image()), 11);
    EXPECT_FALSE(p.PreviewGap->isVisibleTo(&p));
    EXPECT_EQ(p.size(), before);

    // The range is still taken as before.
    QTest::mouseClick(p.Button1, Qt::LeftButton);
    EXPECT_EQ(d.t.Main->RangeAccepted, 1);
    EXPECT_EQ(d.t.Main->RangeFirst, 12);
    EXPECT_TRUE(d.t.Errors.isEmpty());
}

TEST(PagePreviews, AreEmptyFramesForWhatIsNoRangeAndMessagesWaitForOk) {
    Dialog d(MakeBarPdf("previews/empty.pdf", 12));
    QTRY_VERIFY_WITH_TIMEOUT(d.Settled(), kWaitMs);
    const struct {
        const char* first;
        const char* last;
    } cases[] = {{"", "3"}, {"0", "3"}, {"2", "13"}, {"2.", "3"}, {"1", "12"}, {"12", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "-" + c.last);
        d.Type("5", "6");
        QTRY_VERIFY_WITH_TIMEOUT(d.Pages() == (std::vector<int>{4, 5, 6, 7}), kWaitMs);
        d.Type(c.first, c.last);
        QTRY_VERIFY_WITH_TIMEOUT(d.Pages() == (std::vector<int>(4, 0)), kWaitMs);
        for (const TPreviewFrame* frame : d.Frames()) {
            EXPECT_TRUE(frame->isVisibleTo(d.page.get())) << "the frames stay";
            EXPECT_EQ(frame->State(), TState::Empty);
            EXPECT_EQ(frame->Explanation(), QStringLiteral("範囲が正しくありません"));
        }
        EXPECT_FALSE(d.page->PreviewGap->isVisibleTo(d.page.get()));
        EXPECT_TRUE(d.t.Errors.isEmpty()) << "messages come only on OK";
    }
}

TEST(PagePreviews, SayWhereQtPdfCannotDrawAndTheDialogWorksAsBefore) {
    // A file the analyst reads and the renderer cannot load.
    Dialog none(MakeBarPdf("previews/unloadable.pdf", 6), FakePreviews({"fail-load"}));
    TfrmPage& p = *none.page;
    p.Edit1->setText("2");
    p.Edit2->setText("3");
    auto unavailable = [&] {
        for (TPreviewFrame* f : none.Frames()) {
            if (f->State() != TState::Unavailable) return false;
        }
        return true;
    };
    ASSERT_TRUE(Eventually([&] { return unavailable(); }));
    EXPECT_EQ(p.PreviewFirst->Page(), 2) << "numbered still";
    EXPECT_EQ(p.PreviewAfter->Page(), 4);
    EXPECT_EQ(p.PreviewFirst->Explanation(), QStringLiteral("表示できません"));
    QTest::mouseClick(p.Button1, Qt::LeftButton);
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(none.t.Main->RangeAccepted, 1);
    EXPECT_EQ(none.t.Main->RangeFirst, 2);
    EXPECT_EQ(none.t.Main->RangeLast, 3);

    // A single page the renderer cannot draw gets its frame among drawn ones.
    Dialog d(MakeBarPdf("previews/one-bad.pdf", 9), FakePreviews({"fail-page=5"}));
    d.Type("5", "6");
    ASSERT_TRUE(Eventually([&] {
        return d.Pages() == (std::vector<int>{4, 5, 6, 7}) && d.Settled();
    }));
    EXPECT_EQ(d.page->PreviewFirst->State(), TState::Unavailable);
    for (TPreviewFrame* f : {d.page->PreviewBefore, d.page->PreviewLast, d.page->PreviewAfter}) {
        EXPECT_EQ(f->State(), TState::Shown) << f->Page();
        EXPECT_EQ(f->Image().pixel(2, 2), FakePageColour(f->Page()).rgb()) << f->Page();
    }
}

TEST(PagePreviews, TheDialogTakesInputWhilePagesAreLoadedAndDrawn) {
    RenderGate gate;
    Dialog d(MakeBarPdf("previews/slow.pdf", 30), FakePreviews(gate.Behaviour()));
    TfrmPage& p = *d.page;
    // Up, with its fields, while the document is still loading.
    EXPECT_TRUE(p.isVisible());
    ASSERT_TRUE(Eventually([&] { return gate.Asked() == std::vector<int>{0}; }));
    d.Type("10", "12");
    EXPECT_EQ(p.Edit1->text(), "10");
    ASSERT_TRUE(Eventually([&] { return d.Pages() == (std::vector<int>{9, 10, 12, 13}); }));
    for (const TPreviewFrame* f : d.Frames()) {
        EXPECT_EQ(f->Explanation(), QStringLiteral("描画中…")) << "never a blank page";
    }

    // Loaded; the first picture is being drawn and holds the child.
    gate.AllowLoad();
    ASSERT_TRUE(Eventually([&] { return gate.Drawn() == std::vector<int>{10}; }));
    d.Type("20", "21");
    EXPECT_EQ(p.Edit1->text(), "20");
    EXPECT_EQ(p.Edit2->text(), "21");
    ASSERT_TRUE(Eventually([&] { return d.Pages() == (std::vector<int>{19, 20, 21, 22}); }));
    EXPECT_FALSE(d.Settled()) << "still waiting for the pictures";
    EXPECT_TRUE(d.t.Errors.isEmpty());

    // Page 10 is no longer wanted: its child goes, and a new one draws the
    // pages on show, the range's own first.
    gate.Allow({19, 20, 21, 22});
    ASSERT_TRUE(Eventually([&] { return d.Settled(); }));
    for (const TPreviewFrame* f : d.Frames()) {
        EXPECT_EQ(f->State(), TState::Shown);
        EXPECT_EQ(f->Image().pixel(2, 2), FakePageColour(f->Page()).rgb()) << f->Page();
    }
    const std::vector<int> drawn = gate.Drawn();
    EXPECT_EQ(drawn, (std::vector<int>{10, 20, 21, 19, 22}));
    EXPECT_EQ(gate.Asked(), (std::vector<int>{0, 10, 0, 20, 21, 19, 22})) << "loaded anew";

    // Back and forth: what was drawn comes from the cache.
    d.Type("21", "21");
    ASSERT_TRUE(Eventually([&] {
        return d.Pages() == (std::vector<int>{20, 21, 0, 22}) && d.Settled();
    }));
    d.Type("20", "21");
    ASSERT_TRUE(Eventually([&] {
        return d.Pages() == (std::vector<int>{19, 20, 21, 22}) && d.Settled();
    }));
    EXPECT_EQ(gate.Drawn(), drawn) << "nothing drawn twice";
}

// A renderer that never finishes (a load, or one page) never holds the
// window: opening another file, closing the dialog and closing the window
// return at once, and the child is killed, not left running.
TEST(PagePreviews, ARenderThatNeverEndsNeverHoldsTheWindow) {
    const std::string pdf = MakeBarPdf("previews/hangs.pdf", 8);
    const std::string other = MakeBarPdf("previews/other.pdf", 3);
    const struct {
        const char* what;
        const char* behaviour;
        std::function<void(Dialog&)> leave;
    } cases[] = {
        {"load, then another file", "hang-load",
         [&](Dialog& d) {
             d.page->Button2Click();
             d.t.Main->OpenDocument(Q(other));
             EXPECT_EQ(d.t.Main->Edit1->toolTip(), Q(other));
         }},
        {"page, then another file", "hang-page=1",
         [&](Dialog& d) {
             d.page->Button2Click();
             d.t.Main->OpenDocument(Q(other));
         }},
        {"load, then the window closes", "hang-load",
         [](Dialog& d) {
             d.page->Button2Click();
             EXPECT_TRUE(d.t.Main->close());
         }},
        {"page, then the window closes", "hang-page=2",
         [](Dialog& d) {
             d.page->Button2Click();
             EXPECT_TRUE(d.t.Main->close());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RenderGate log;
        Dialog d(pdf, FakePreviews({Q(c.behaviour), Q("log=" + log.log)}));
        // The fields' 1 and 1: pages 1 and 2 are wanted.
        const std::vector<int> stuck =
            std::string(c.behaviour) == "hang-load" ? std::vector<int>{0} : std::vector<int>{0, 1};
        const auto hanging = [&] {
            const std::vector<int> asked = log.Asked();
            return asked == stuck || asked == std::vector<int>{0, 1, 2};
        };
        ASSERT_TRUE(Eventually([&] { return hanging(); }));
        TPagePreviews* previews = d.t.Main->Previews();
        ASSERT_NE(previews, nullptr);
        const qint64 child = previews->ProcessId();
        ASSERT_GT(child, 0);
        c.leave(d);
        ASSERT_TRUE(Eventually([&] { return ProcessGone(child); }));
    }
}

// A page that takes too long is given up: its frame says it cannot be
// drawn, the others are drawn by a new child.
TEST(PagePreviews, APageThatTakesTooLongSaysItCannotBeDrawn) {
    TPreviewProgram program = FakePreviews({"hang-page=5"});
    program.PageTimeoutMs = 300;
    Dialog d(MakeBarPdf("previews/slow-page.pdf", 9), program);
    d.Type("5", "6");
    ASSERT_TRUE(Eventually([&] {
        return d.Pages() == (std::vector<int>{4, 5, 6, 7}) && d.Settled();
    }));
    EXPECT_EQ(d.page->PreviewFirst->State(), TState::Unavailable);
    EXPECT_EQ(d.page->PreviewFirst->Explanation(), QStringLiteral("表示できません"));
    for (TPreviewFrame* f : {d.page->PreviewBefore, d.page->PreviewLast, d.page->PreviewAfter}) {
        EXPECT_EQ(f->State(), TState::Shown) << f->Page();
    }
}

// The corpus's file that Qt PDF never finishes loading, read by the real
// child: a load that is waited for is given up after its time, one that
// nobody waits for any more is ended at once, and the window closes.
TEST(PagePreviews, TheFileQtPdfNeverLoadsIsGivenUp) {
    const std::string corpus = CorpusDir() + "/pdf/qpdf-108-level-page-tree.pdf";
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    const std::string pdf = TempPath("previews/never-loads.pdf");
    fs::create_directories(fs::path(pdf).parent_path());
    fs::copy_file(corpus, pdf, fs::copy_options::overwrite_existing);
    TPreviewProgram program = DefaultPreviewProgram();
    program.LoadTimeoutMs = 1000;
    {
        TPagePreviews previews(Q(pdf), program, std::nullopt);
        previews.Request({{1, QSize(106, 138)}});
        const qint64 child = previews.ProcessId();
        ASSERT_GT(child, 0);
        ASSERT_TRUE(Eventually([&] { return previews.Unavailable(); }));
        EXPECT_TRUE(Eventually([&] { return ProcessGone(child); }));
        EXPECT_EQ(previews.Find({1, QSize(106, 138)}), std::nullopt);
    }
    {
        TPagePreviews previews(Q(pdf), program, std::nullopt);
        previews.Request({{1, QSize(106, 138)}});
        const qint64 child = previews.ProcessId();
        previews.Request({});
        EXPECT_EQ(previews.ProcessId(), 0);
        EXPECT_TRUE(Eventually([&] { return ProcessGone(child); }));
        EXPECT_FALSE(previews.Unavailable()) << "asked for again, it is tried again";
    }
    // In the window: its only page cannot go, and closing leaves no child.
    Dialog d(pdf, program);
    ASSERT_NE(d.t.Main->Analyst, nullptr);
    EXPECT_FALSE(d.t.Main->SpeedButton3->isEnabled());
    TPagePreviews* previews = d.t.Main->Previews();
    ASSERT_NE(previews, nullptr);
    previews->Request({{1, QSize(106, 138)}});
    const qint64 child = previews->ProcessId();
    d.page->Button2Click();
    EXPECT_TRUE(d.t.Main->close());
    EXPECT_TRUE(Eventually([&] { return ProcessGone(child); }));
}

// The password goes to every child, also to the one started again after a
// page took too long; without it the file does not load.
TEST(PagePreviews, EveryChildIsGivenThePassword) {
    const QString pdf = Q(MakeBarPdf("previews/protected.pdf", 4));
    TPreviewProgram program = FakePreviews({"password=s3cret", "hang-page=2"});
    program.PageTimeoutMs = 300;
    const QSize box(106, 138);
    {
        TPagePreviews previews(pdf, program, std::nullopt, QStringLiteral("s3cret"));
        for (const int page : {1, 2, 3}) {
            SCOPED_TRACE(page);
            previews.Request({{page, box}});
            ASSERT_TRUE(Eventually([&] { return previews.Find({page, box}).has_value(); }));
            EXPECT_EQ(previews.Find({page, box})->isNull(), page == 2) << "drawn unless it hangs";
        }
        EXPECT_FALSE(previews.Unavailable());
    }
    TPagePreviews previews(pdf, program, std::nullopt);
    previews.Request({{1, box}});
    ASSERT_TRUE(Eventually([&] { return previews.Unavailable(); }));
}
