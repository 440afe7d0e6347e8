// The range dialog's page previews: pages drawn by Qt PDF for the range in
// the fields and its kept neighbours, empty frames for what is no range,
// dashes where Qt PDF cannot draw, and fields that keep taking input while a
// page is being drawn.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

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
    explicit Dialog(const std::string& pdf,
                    std::function<std::unique_ptr<TPageRenderer>()> renderer = {}) {
        if (renderer) t.Main->PreviewRenderer = std::move(renderer);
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

// Lets a renderer's calls finish only as the test allows, and notes what it
// was asked to draw and on which thread.
struct RenderGate {
    std::mutex lock;
    std::condition_variable changed;
    int passes = 0;  // calls that may still finish; -1: all
    bool loading = false;
    std::vector<int> drawn;
    bool onUserInterfaceThread = false;
    std::set<int> failing;  // pages it cannot draw

    void Allow(int calls) {
        {
            const std::lock_guard hold(lock);
            passes = calls < 0 ? -1 : passes + calls;
        }
        changed.notify_all();
    }
    void Pass(std::unique_lock<std::mutex>& hold) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            onUserInterfaceThread = true;
        }
        // Not forever: a dialog that waited here would hang the test
        // instead of failing it.
        changed.wait_for(hold, std::chrono::seconds(20), [this] { return passes != 0; });
        if (passes > 0) --passes;
    }
    bool Loading() {
        const std::lock_guard hold(lock);
        return loading;
    }
    std::vector<int> Drawn() {
        const std::lock_guard hold(lock);
        return drawn;
    }
};

// Draws each page in a colour of its own, as the gate allows.
class GatedRenderer : public TPageRenderer {
  public:
    explicit GatedRenderer(std::shared_ptr<RenderGate> gate) : gate_(std::move(gate)) {}
    bool Load(const QString&) override {
        std::unique_lock hold(gate_->lock);
        gate_->loading = true;
        gate_->Pass(hold);
        return true;
    }
    QImage Render(int page, QSize box) override {
        std::unique_lock hold(gate_->lock);
        gate_->drawn.push_back(page);
        gate_->Pass(hold);
        if (gate_->failing.count(page) != 0) return {};
        QImage image(box, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(page * 47 % 360, 255, 200));
        return image;
    }

  private:
    std::shared_ptr<RenderGate> gate_;
};

std::function<std::unique_ptr<TPageRenderer>()> Gated(const std::shared_ptr<RenderGate>& gate) {
    return [gate] { return std::make_unique<GatedRenderer>(gate); };
}

constexpr int kWaitMs = 20000;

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
        }
        EXPECT_FALSE(d.page->PreviewGap->isVisibleTo(d.page.get()));
        EXPECT_TRUE(d.t.Errors.isEmpty()) << "messages come only on OK";
    }
}

TEST(PagePreviews, ShowDashesWhereQtPdfCannotDrawAndTheDialogWorksAsBefore) {
    // The analyst keeps the file it loaded; Qt PDF, opening it afresh by
    // name, finds nothing.
    const std::string pdf = MakeBarPdf("previews/gone.pdf", 6);
    MainWindowUnderTest t;
    t.Main->OpenDocument(Q(pdf));
    ASSERT_NE(t.Main->Analyst, nullptr);
    fs::remove(pdf);
    TfrmPage p(*t.Main);
    p.show();
    p.Edit1->setText("2");
    p.Edit2->setText("3");
    auto unavailable = [&] {
        for (TPreviewFrame* f : {p.PreviewBefore, p.PreviewFirst, p.PreviewLast, p.PreviewAfter}) {
            if (f->State() != TState::Unavailable) return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(unavailable(), kWaitMs);
    EXPECT_EQ(p.PreviewFirst->Page(), 2) << "numbered still";
    EXPECT_EQ(p.PreviewAfter->Page(), 4);
    QTest::mouseClick(p.Button1, Qt::LeftButton);
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(t.Main->RangeAccepted, 1);
    EXPECT_EQ(t.Main->RangeFirst, 2);
    EXPECT_EQ(t.Main->RangeLast, 3);

    // A single page Qt PDF cannot draw gets its dash among drawn ones.
    auto gate = std::make_shared<RenderGate>();
    gate->failing = {5};
    gate->Allow(-1);
    Dialog d(MakeBarPdf("previews/one-bad.pdf", 9), Gated(gate));
    d.Type("5", "6");
    QTRY_VERIFY_WITH_TIMEOUT(d.Pages() == (std::vector<int>{4, 5, 6, 7}) && d.Settled(), kWaitMs);
    EXPECT_EQ(d.page->PreviewFirst->State(), TState::Unavailable);
    for (TPreviewFrame* f : {d.page->PreviewBefore, d.page->PreviewLast, d.page->PreviewAfter}) {
        EXPECT_EQ(f->State(), TState::Shown) << f->Page();
    }
}

TEST(PagePreviews, TheDialogTakesInputWhilePagesAreLoadedAndDrawn) {
    auto gate = std::make_shared<RenderGate>();
    Dialog d(MakeBarPdf("previews/slow.pdf", 30), Gated(gate));
    TfrmPage& p = *d.page;
    // Up, with its fields, while the document is still loading.
    EXPECT_TRUE(p.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(gate->Loading(), kWaitMs);
    d.Type("10", "12");
    EXPECT_EQ(p.Edit1->text(), "10");
    QTRY_VERIFY_WITH_TIMEOUT(d.Pages() == (std::vector<int>{9, 10, 12, 13}), kWaitMs);

    // Loaded; the first picture is being drawn and holds the worker.
    gate->Allow(1);
    QTRY_VERIFY_WITH_TIMEOUT(gate->Drawn() == std::vector<int>{10}, kWaitMs);
    d.Type("20", "21");
    EXPECT_EQ(p.Edit1->text(), "20");
    EXPECT_EQ(p.Edit2->text(), "21");
    QTRY_VERIFY_WITH_TIMEOUT(d.Pages() == (std::vector<int>{19, 20, 21, 22}), kWaitMs);
    EXPECT_FALSE(d.Settled()) << "still waiting for the pictures";
    EXPECT_TRUE(d.t.Errors.isEmpty());

    gate->Allow(-1);
    QTRY_VERIFY_WITH_TIMEOUT(d.Settled(), kWaitMs);
    for (const TPreviewFrame* f : d.Frames()) EXPECT_EQ(f->State(), TState::Shown);
    const std::vector<int> drawn = gate->Drawn();
    {
        const std::lock_guard hold(gate->lock);
        EXPECT_FALSE(gate->onUserInterfaceThread) << "loaded and drawn on the worker only";
    }
    // Only pages that were on show, each once: the held picture of the
    // earlier range, then those of this one, the range's own first.
    EXPECT_EQ(drawn, (std::vector<int>{10, 20, 21, 19, 22}));

    // Back and forth: what was drawn comes from the cache.
    d.Type("21", "21");
    QTRY_VERIFY_WITH_TIMEOUT(d.Pages() == (std::vector<int>{20, 21, 0, 22}) && d.Settled(),
                             kWaitMs);
    d.Type("20", "21");
    QTRY_VERIFY_WITH_TIMEOUT(d.Pages() == (std::vector<int>{19, 20, 21, 22}) && d.Settled(),
                             kWaitMs);
    EXPECT_EQ(gate->Drawn(), drawn) << "nothing drawn twice";
}
