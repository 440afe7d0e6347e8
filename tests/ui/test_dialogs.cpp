// The page range dialog and the progress dialog, driven with real key
// presses and clicks on the offscreen platform.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "GuiTestSupport.h"
#include "ui/frm_Page.h"

namespace {

// Every expected text with non-ASCII characters goes through this, so the tests compare against
// strings decoded from UTF-8.
QString Q(const char* s) {
    return QString::fromUtf8(s);
}

// These are the four messages the range check can report. ChecksTheRangeInItsOrder expects exactly
// one of them for each rejected case, and ReportsInTheApplicationsErrorBox looks for kTooSmall in
// the real box.
const char* const kNotInteger = "整数値ではない値が含まれています。";
const char* const kTooSmall = "ページ番号が小さすぎます。";
const char* const kTooLarge = "ページ番号が大きすぎます。";
const char* const kEveryPage = "すべてのページを削除することはできません。";

// A main window with a file of `pages` pages open and its range dialog up.
struct RangeDialog {
    // Builds a PDF with the given page count, named after that count, opens it in the main window,
    // and only then creates and shows the range dialog for that window.
    explicit RangeDialog(int pages)
        : pdf(MakePdf("range-" + std::to_string(pages) + ".pdf", pages)) {
        t.Main->OpenDocument(QString::fromStdString(pdf));
        page = std::make_unique<TfrmPage>(*t.Main);
        page->show();
    }
    std::string pdf;
    MainWindowUnderTest t;
    // Declared last, so it is destroyed before the window it was built from.
    std::unique_ptr<TfrmPage> page;
};

// Press and release both go to the same widget, so a field that acts only on a release it also saw
// going down will act.
void PressAndRelease(QWidget* widget, Qt::Key key) {
    QTest::keyPress(widget, key);
    QTest::keyRelease(widget, key);
}

}  // namespace

TEST(RangeDialog, ShowsItselfAsDescribed) {
    RangeDialog d(12);
    TfrmPage& p = *d.page;
    EXPECT_EQ(p.windowTitle(), Q("ページを指定して削除"));
    // Grown to the right and below for the previews, still of fixed size.
    EXPECT_GE(p.width(), 329);
    EXPECT_GE(p.height(), 112);
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(p.minimumSize(), p.maximumSize());
    EXPECT_FALSE(p.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(p.isModal());
    EXPECT_EQ(p.Label1->text(), Q("有効ページ : 1-12"));
    EXPECT_EQ(p.Edit1->text(), "1");
    EXPECT_EQ(p.Edit2->text(), "1");
    // A label row gives zero width and height, so only its position is compared. Its width is then
    // checked against the text's advance, because label size follows the font.
    const struct {
        QWidget* control;
        QRect geometry;  // labels: at least this size
        QString text;
    } controls[] = {
        {p.Label3, {16, 16, 0, 12}, Q("削除するページ範囲を入力してください")},
        {p.Edit1, {16, 43, 65, 20}, "1"},
        {p.Label2, {93, 47, 0, 12}, "-"},
        {p.Edit2, {112, 43, 65, 20}, "1"},
        {p.Label1, {200, 45, 0, 12}, Q("有効ページ : 1-12")},
        {p.Button1, {157, 76, 75, 23}, "OK"},
        {p.Button2, {245, 76, 75, 23}, Q("キャンセル")},
    };
    const QFontMetrics metrics(p.font());
    for (const auto& c : controls) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(c.control->pos(), c.geometry.topLeft());
        if (auto* label = qobject_cast<QLabel*>(c.control)) {
            EXPECT_EQ(label->text(), c.text);
            EXPECT_LE(metrics.horizontalAdvance(c.text), label->width()) << "not clipped";
            // right() is x + width - 1, so this keeps the label's last pixel inside the dialog.
            EXPECT_LE(label->geometry().right(), p.width() - 1);
        } else {
            EXPECT_EQ(c.control->size(), c.geometry.size());
        }
        if (auto* button = qobject_cast<QPushButton*>(c.control)) {
            EXPECT_EQ(button->text(), c.text);
            // Neither button is default or auto-default, so QDialog never turns Enter into an OK
            // click; EnterActsWhenReleasedInAField checks how the fields handle Enter.
            EXPECT_FALSE(button->isDefault());
            EXPECT_FALSE(button->autoDefault());
            // Requires at least 8 pixels beyond the caption's advance.
            EXPECT_LE(metrics.horizontalAdvance(c.text) + 8, button->width()) << "not clipped";
        }
    }
    // Tab order: the fields, then OK, then Cancel.
    auto next = [](QWidget* w) {
        // Steps along the focus chain past widgets with NoFocus, such as the labels, so only
        // controls that Tab can reach are compared.
        do {
            w = w->nextInFocusChain();
        } while (w->focusPolicy() == Qt::NoFocus);
        return w;
    };
    EXPECT_EQ(next(p.Edit1), p.Edit2);
    EXPECT_EQ(next(p.Edit2), p.Button1);
    EXPECT_EQ(next(p.Button1), p.Button2);
}

TEST(RangeDialog, ChecksTheRangeInItsOrder) {
    const struct {
        int pages;
        const char* first;
        const char* last;
        const char* message;  // nullptr: accepted
        // These are the window's RangeFirst and RangeLast afterwards. They stay 0 when an earlier
        // check fails. They hold the sorted pair when only the every-page check fails, as "12"
        // then "1" gives 1 and 12.
        int rangeFirst, rangeLast;
    } cases[] = {
        {12, "3", "3", nullptr, 3, 3},
        {12, "7", "4", nullptr, 4, 7},
        {12, "1", "11", nullptr, 1, 11},
        {12, "+2", "12", nullptr, 2, 12},
        {12, "", "1", kNotInteger, 0, 0},
        {12, "2.5", "3", kNotInteger, 0, 0},
        {12, "1.", "3", kNotInteger, 0, 0},
        {12, "-1", "3", kNotInteger, 0, 0},  // the value a failed conversion gives
        {12, "３", "3", kNotInteger, 0, 0},  // full-width digit
        {12, " 3", "3", kNotInteger, 0, 0},
        {12, "2147483648", "3", kNotInteger, 0, 0},
        {12, "0", "x", kNotInteger, 0, 0},  // the integer check comes first
        {12, "-5", "3", kTooSmall, 0, 0},
        {12, "0", "13", kTooSmall, 0, 0},  // the lower bound before the upper
        {12, "13", "2", kTooLarge, 0, 0},
        {12, "2", "2147483647", kTooLarge, 0, 0},
        {12, "1", "12", kEveryPage, 1, 12},
        {12, "12", "1", kEveryPage, 1, 12},
        {1, "1", "1", kEveryPage, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.last + " of " + std::to_string(c.pages));
        RangeDialog d(c.pages);
        TfrmMain& w = *d.t.Main;
        // Text put in the fields as a paste from the context menu would.
        d.page->Edit1->setText(Q(c.first));
        d.page->Edit2->setText(Q(c.last));
        // OK runs the check. Messages are collected in d.t.Errors unless ErrorBox is replaced, as
        // ReportsInTheApplicationsErrorBox does.
        QTest::mouseClick(d.page->Button1, Qt::LeftButton);
        if (c.message == nullptr) {
            EXPECT_TRUE(d.t.Errors.isEmpty());
            EXPECT_FALSE(d.page->isVisible());
            EXPECT_EQ(d.page->result(), QDialog::Accepted);
            // RangeAccepted is 1 after an accepted OK. It stays 0 after a rejected one.
            EXPECT_EQ(w.RangeAccepted, 1);
        } else {
            EXPECT_EQ(d.t.Errors, QStringList{Q(c.message)});
            EXPECT_TRUE(d.page->isVisible()) << "stays open";
            EXPECT_EQ(d.page->Edit1->text(), Q(c.first)) << "fields as they were";
            EXPECT_EQ(d.page->Edit2->text(), Q(c.last));
            EXPECT_EQ(w.RangeAccepted, 0);
        }
        EXPECT_EQ(w.RangeFirst, c.rangeFirst);
        EXPECT_EQ(w.RangeLast, c.rangeLast);
    }
}

// Cancel, the title bar close and Enter on a focused Cancel all hide the dialog. Each sets the
// range to -1 and -1 and sets RangeAccepted to 2.
TEST(RangeDialog, EveryWayOfClosingButOkIsCancel) {
    const struct {
        const char* what;
        std::function<void(TfrmPage&)> close;
    } ways[] = {
        {"Cancel button", [](TfrmPage& p) { QTest::mouseClick(p.Button2, Qt::LeftButton); }},
        {"title bar", [](TfrmPage& p) { p.close(); }},
        {"Cancel focused, Enter",
         [](TfrmPage& p) {
             p.Button2->setFocus();
             QTest::keyClick(p.Button2, Qt::Key_Return);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        RangeDialog d(12);
        TfrmMain& w = *d.t.Main;
        // Starts from what an accepted run leaves (4, 6 and RangeAccepted 1), so the test proves a
        // cancel overwrites those values.
        w.RangeFirst = 4;  // an earlier accepted range
        w.RangeLast = 6;
        w.RangeAccepted = 1;
        way.close(*d.page);
        EXPECT_FALSE(d.page->isVisible());
        EXPECT_EQ(w.RangeFirst, -1);
        EXPECT_EQ(w.RangeLast, -1);
        EXPECT_EQ(w.RangeAccepted, 2);
    }

    // Escape means nothing to the dialog, in a field or on a button.
    RangeDialog d(12);
    // Escape is sent both to a field and to a focused button; neither closes the dialog nor
    // touches RangeAccepted.
    QTest::keyClick(d.page->Edit1, Qt::Key_Escape);
    d.page->Button1->setFocus();
    QTest::keyClick(d.page->Button1, Qt::Key_Escape);
    EXPECT_TRUE(d.page->isVisible());
    EXPECT_EQ(d.t.Main->RangeAccepted, 0);

    // A one-page file: only Cancel leaves.
    RangeDialog one(1);
    // On a one-page file, OK always fails the every-page check, so the dialog stays. Cancel then
    // closes it and sets RangeAccepted from 0 to 2.
    QTest::mouseClick(one.page->Button1, Qt::LeftButton);
    EXPECT_TRUE(one.page->isVisible());
    QTest::mouseClick(one.page->Button2, Qt::LeftButton);
    EXPECT_FALSE(one.page->isVisible());
    EXPECT_EQ(one.t.Main->RangeAccepted, 2);
}

// Typing "a1b2.-3 x+" keeps only digits and the point, giving "12.3". Backspace removes the last
// character. Left then Delete removes the character after the cursor, so keys that type nothing
// pass the filter.
TEST(RangeDialog, FieldsTakeOnlyDigitsPointAndBackspace) {
    RangeDialog d(12);
    QLineEdit* field = d.page->Edit2;
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, "a1b2.-3 x+");
    EXPECT_EQ(field->text(), "12.3");
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "12.");
    QTest::keyClick(field, Qt::Key_Left);  // keys that type nothing still work
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), "12");
    QTest::keyClick(field, Qt::Key_Q);
    EXPECT_EQ(field->text(), "12");
    EXPECT_TRUE(d.t.Errors.isEmpty());
}

// The editing keys work as in every field; pasted text is held to the
// characters that can be typed.
TEST(RangeDialog, FieldsTakeTheEditingKeysAndRefusePastedLetters) {
    RangeDialog d(12);
    QLineEdit* field = d.page->Edit1;
    field->setFocus();
    QClipboard* clipboard = QGuiApplication::clipboard();
    field->setText("34");

    // Ctrl shortcuts reach the field's own editing despite the character filter.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), "34") << "Ctrl+A selects all";
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "34") << "Ctrl+C copies";
    QTest::keyClicks(field, "7");
    EXPECT_EQ(field->text(), "7") << "typing replaces the selection";
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "34") << "Ctrl+Z undoes";
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "") << "Ctrl+X cuts";
    EXPECT_EQ(clipboard->text(), "34");

    const struct {
        const char* pasted;
        const char* result;
    } pastes[] = {{"12", "12"}, {"1.5", "1.5"}, {"7a", ""}, {"３", ""}, {" 4", ""}, {"x", ""}};
    for (const auto& p : pastes) {
        SCOPED_TRACE(p.pasted);
        field->clear();
        clipboard->setText(QString::fromUtf8(p.pasted));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text(), QString::fromUtf8(p.result));
    }
    EXPECT_TRUE(d.t.Errors.isEmpty());
    EXPECT_TRUE(d.page->isVisible()) << "no editing key closes the dialog";
}

// OK runs on the release of Enter in a field, not on the press. Edit2 holds "x", so each run adds
// one message to Errors.
TEST(RangeDialog, EnterActsWhenReleasedInAField) {
    RangeDialog d(12);
    TfrmPage& p = *d.page;
    p.Edit1->setText("5");
    p.Edit2->setText("x");  // so that each OK shows a message

    QTest::keyPress(p.Edit2, Qt::Key_Return);
    EXPECT_TRUE(d.t.Errors.isEmpty()) << "not on the press";
    EXPECT_EQ(p.Edit2->text(), "x") << "Enter types nothing";
    QTest::keyRelease(p.Edit2, Qt::Key_Return);
    EXPECT_EQ(d.t.Errors.size(), 1) << "on the release";

    // Enter that went down elsewhere (it closed the error box) and comes up
    // in the field does not run OK again.
    QTest::keyRelease(p.Edit2, Qt::Key_Return);
    EXPECT_EQ(d.t.Errors.size(), 1);

    // Key_Enter is handled like Key_Return.
    PressAndRelease(p.Edit1, Qt::Key_Enter);  // the keypad's Enter too
    EXPECT_EQ(d.t.Errors.size(), 2);

    p.Edit2->setText("9");
    // With 5 and 9 in the fields, Enter's release accepts the range 5 to 9.
    PressAndRelease(p.Edit1, Qt::Key_Return);
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(d.t.Main->RangeAccepted, 1);
    EXPECT_EQ(d.t.Main->RangeFirst, 5);
    EXPECT_EQ(d.t.Main->RangeLast, 9);
}

TEST(RangeDialog, ReportsInTheApplicationsErrorBox) {
    RangeDialog d(12);
    // ShowErrorBox puts up a real QMessageBox instead of collecting the text.
    d.t.Main->ErrorBox = ShowErrorBox;  // the real box
    d.page->Edit1->setText("0");
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // The driver acts once the box is modal. It records the title, text, icon and buttons, then
    // clicks Ok so the box's modal loop ends and the click on Button1 returns.
    auto driver = WhenModal::Of<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        icon = box.icon();
        buttons = box.standardButtons();
        box.button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(d.page->Button1, Qt::LeftButton);
    EXPECT_TRUE(driver->Fired());
    EXPECT_EQ(title, "PDF Excisor");
    EXPECT_EQ(text, Q(kTooSmall));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QMessageBox::Ok);
    EXPECT_TRUE(d.page->isVisible());
}

// The progress dialog is created hidden, fixed in size, modeless and without a close button.
TEST(ProgressDialog, IsBuiltToBeClosedOnlyByTheProgram) {
    MainWindowUnderTest t;
    TfrmProg& p = *t.Prog;
    EXPECT_FALSE(p.isVisible()) << "created hidden";
    EXPECT_EQ(p.windowTitle(), Q("PDF オブジェクトを作成中・・・"));
    EXPECT_EQ(p.size(), QSize(328, 76));
    EXPECT_EQ(p.minimumSize(), p.maximumSize());
    EXPECT_FALSE(p.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(p.isModal());
    EXPECT_EQ(p.ProgressBar1->geometry(), QRect(16, 12, 297, 25));
    EXPECT_EQ(p.ProgressBar1->minimum(), 0);
    EXPECT_EQ(p.ProgressBar1->maximum(), 100);
    EXPECT_EQ(p.ProgressBar1->value(), 0);
    EXPECT_EQ(p.Label1->pos(), QPoint(267, 56));
    EXPECT_EQ(p.Label1->text(), "");
    EXPECT_EQ(p.Button1->geometry(), QRect(126, 46, 75, 23));
    // "&N" makes N the button's mnemonic.
    EXPECT_EQ(p.Button1->text(), Q("中止(&N)"));

    p.show();
    // close() returns false because the close request is refused.
    EXPECT_FALSE(p.close()) << "close requests are refused";
    QTest::keyClick(&p, Qt::Key_Escape);
    EXPECT_TRUE(p.isVisible()) << "Escape does not close it";
    // Escape is recorded instead of closing the dialog. TakeEscapePress returns true once, then
    // clears the flag.
    EXPECT_TRUE(p.TakeEscapePress()) << "Escape is the writer's stop key";
    EXPECT_FALSE(p.TakeEscapePress());
    // Escape counts wherever the program has the keyboard during a run.
    QTest::keyClick(t.Main.get(), Qt::Key_Escape);
    EXPECT_TRUE(p.TakeEscapePress());
    p.hide();
    // Escape pressed while the dialog is hidden is not recorded, even after the dialog is shown
    // again.
    QTest::keyClick(t.Main.get(), Qt::Key_Escape);
    p.show();
    EXPECT_FALSE(p.TakeEscapePress()) << "only while shown";
    p.hide();
}

// A click, Alt+N and a bare N each set Main->CancelRequested and leave the dialog open. A second
// press keeps the flag set and still does not close it.
TEST(ProgressDialog, StopButtonAndItsAcceleratorOnlySetTheFlag) {
    const struct {
        const char* what;
        std::function<void(TfrmProg&)> press;
    } presses[] = {
        {"click", [](TfrmProg& p) { QTest::mouseClick(p.Button1, Qt::LeftButton); }},
        {"Alt+N", [](TfrmProg& p) { QTest::keyClick(&p, Qt::Key_N, Qt::AltModifier); }},
        {"N", [](TfrmProg& p) { QTest::keyClick(&p, Qt::Key_N); }},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.what);
        MainWindowUnderTest t;
        t.Prog->show();
        // Makes the progress dialog the active window so the key presses reach its shortcut
        // handling.
        QApplication::setActiveWindow(t.Prog.get());
        press.press(*t.Prog);
        // Waits up to 2000 ms, in case the flag is set from a queued event.
        QTRY_VERIFY_WITH_TIMEOUT(t.Main->CancelRequested, 2000);
        EXPECT_TRUE(t.Prog->isVisible()) << "stays open until the final call";
        press.press(*t.Prog);
        // Lets any queued effect of the second press run before checking that the dialog is still
        // open.
        QTest::qWait(150);
        EXPECT_TRUE(t.Main->CancelRequested);
        EXPECT_TRUE(t.Prog->isVisible());
        t.Prog->hide();
    }
}

TEST(ProgressDialog, UpdateProgressShowsThePositionAndEndsTheRun) {
    MainWindowUnderTest t;
    TfrmProg& p = *t.Prog;
    p.show();
    bool pendingRan = false;
    // A queued call is posted before the update, to show that UpdateProgress processes pending
    // events before it returns.
    QMetaObject::invokeMethod(
        &p, [&] { pendingRan = true; }, Qt::QueuedConnection);
    // The arguments are minimum, maximum, position and whether the run is finished. The bar takes
    // the position, and the label shows position/maximum.
    UpdateProgress(p, 0, 100, 37, false);
    EXPECT_TRUE(pendingRan) << "waiting events run first";
    EXPECT_EQ(p.ProgressBar1->value(), 37);
    EXPECT_EQ(p.Label1->text(), "37/100");
    EXPECT_TRUE(p.isVisible());

    // The final call hides the dialog and resets the bar to 0, but the label keeps "100/100".
    UpdateProgress(p, 0, 100, 100, true);
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(p.ProgressBar1->value(), 0);
    EXPECT_EQ(p.Label1->text(), "100/100");
    p.show();  // the next run starts empty, with the old label
    EXPECT_EQ(p.ProgressBar1->value(), 0);
    EXPECT_EQ(p.Label1->text(), "100/100");
    const QFontMetrics metrics(p.font());
    EXPECT_LE(metrics.horizontalAdvance(p.Label1->text()), p.Label1->width());
    EXPECT_LE(p.Label1->geometry().right(), p.width() - 1);

    // The maximum is applied on every call, so the bar follows a new total of 250.
    UpdateProgress(p, 0, 250, 5, false);
    EXPECT_EQ(p.ProgressBar1->maximum(), 250);
    EXPECT_EQ(p.Label1->text(), "5/250");
    p.hide();
}

TEST(ProgressDialog, PumpsAndRedrawsAtMostAboutThirtyTimesASecond) {
    MainWindowUnderTest t;
    TfrmProg& p = *t.Prog;
    qint64 now = 1000;
    // An injected clock returning milliseconds, so the throttle can be driven exactly.
    p.Clock = [&now] { return now; };
    p.show();
    int pumped = 0;
    // Queues one counter increment before each call. pumped rises only if that call processes
    // pending events.
    auto post = [&] {
        QMetaObject::invokeMethod(
            &p, [&] { ++pumped; }, Qt::QueuedConnection);
    };
    // A call draws when at least 33 ms have passed since the last drawn call: 1010 and 1032 are
    // too soon after 1000, and 1033 draws. A finished call always draws. The next run's first call
    // draws even 1 ms later.
    const struct {
        qint64 at;
        int position;
        bool finished;
        bool drawn;
    } calls[] = {
        {1000, 1, false, true},                            // the first call of a run
        {1010, 2, false, false},                           // too soon
        {1032, 3, false, false}, {1033, 4, false, true},   // a frame later
        {1034, 5, false, false}, {1035, 100, true, true},  // the final call always
        {1036, 7, false, true},                            // and the next run's first
    };
    int expectedPumps = 0;
    QString shown = p.Label1->text();
    for (const auto& c : calls) {
        SCOPED_TRACE(c.position);
        now = c.at;
        post();
        UpdateProgress(p, 0, 100, c.position, c.finished);
        if (c.drawn) {
            ++expectedPumps;
            shown = QStringLiteral("%1/100").arg(c.position);
        }
        EXPECT_EQ(pumped, expectedPumps) << "waiting events run only with a redraw";
        EXPECT_EQ(p.Label1->text(), shown);
        // The finished call hid the dialog. Showing it again starts a new run, whose first call
        // draws whatever the time.
        if (c.finished) p.show();  // the next run
        // Flushes the increment a skipped call left queued. Resetting pumped afterwards means the
        // next check counts only what the next call itself runs.
        QCoreApplication::processEvents();
        pumped = expectedPumps;
    }
    p.hide();
}

// The save dialog adds ".pdf" unless the name ends with it, whatever dots
// the name holds; the open dialog takes names as they are.
TEST(SaveDialog, AddsPdfUnlessTheNameEndsWithIt) {
    const struct {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"/d/見積書_2024.12.13", "/d/見積書_2024.12.13.pdf"},
        {"/d/report", "/d/report.pdf"},
        {"/d/report.pdf", "/d/report.pdf"},
        {"/d/REPORT.PDF", "/d/REPORT.PDF"},
        {"/d/report.Pdf", "/d/report.Pdf"},
        {"/d/notes.txt", "/d/notes.txt.pdf"},
        {"/d.pdf/report", "/d.pdf/report.pdf"},
        {"/d/report.pdf.bak", "/d/report.pdf.bak.pdf"},
    };
    // Chooser stands in for the platform dialog. Execute stores the chosen path in FileName and
    // returns true. The save dialog appends DefaultExt unless the name already ends in ".pdf", in
    // any letter case. An existing ".txt" is kept, and a directory named "d.pdf" does not count.
    TFileDialog save(TFileDialog::TKind::Save);
    save.DefaultExt = QStringLiteral("pdf");
    TFileDialog open(TFileDialog::TKind::Open);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        const QString chosen = QString::fromUtf8(c.chosen);
        // The lambda captures chosen by reference, so it is valid only within this iteration. Each
        // iteration assigns a new one.
        save.Chooser = [&](const TFileDialog&) { return std::optional<QString>(chosen); };
        ASSERT_TRUE(save.Execute(nullptr));
        EXPECT_EQ(save.FileName, QString::fromUtf8(c.saved));
        // The open dialog gets the same chooser and keeps the name exactly as chosen.
        open.Chooser = save.Chooser;
        ASSERT_TRUE(open.Execute(nullptr));
        EXPECT_EQ(open.FileName, chosen);
    }
}
