// Password-protected files in the window: the question for the password, a
// wrong one said inside it, Cancel refusing the file, files that open
// without a password, the previews opened with the same password, and the
// delete command refused where the file does not allow it.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "GuiTestSupport.h"
#include "PdfFixture.h"
#include "analysis/PDFAnalyst.h"
#include "ui/PasswordDialog.h"
#include "ui/PreviewFrame.h"
#include "ui/frm_Page.h"

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

const QString kEncrypted = QStringLiteral("※このファイルは暗号化されているので対応できません。");
const QString kWrong = QStringLiteral("パスワードが違います。");
const QString kNotPermitted = QStringLiteral(
    "このファイルはページの削除が許可されていません。削除するには所有者パスワードで開いてください"
    "。");
const QString kNoCount = QStringLiteral("全ページ数 : ");
const QString kFiveCount = QStringLiteral("全ページ数 :    5ページ");
// Not ASCII, so that it reaches the analyst and the previews as UTF-8.
const std::string kUser = "ひらけ-42";

// A five-page file encrypted by qpdf with AES-256; `restrictions` are
// qpdf's options for the rights (none: every right).
std::string Encrypt(const std::string& name, const std::string& user, const std::string& owner,
                    const std::string& restrictions = "") {
    const std::string plain = MakePdf("password/plain.pdf", 5);
    const std::string out = TempPath("password/" + name);
    std::string said;
    // The passwords in the order every qpdf takes them.
    const int status = RunCommand("qpdf --encrypt '" + user + "' '" + owner + "' 256 " +
                                      restrictions + " -- '" + plain + "' '" + out + "' 2>&1",
                                  &said);
    EXPECT_EQ(status, 0) << said;
    return out;
}

// Types `text` key by key; QTest's own typing knows only ASCII keys.
void Type(QLineEdit& field, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, &field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// What the password dialog showed and how it answered the passwords typed.
struct Asked {
    QString title, question, okText, cancelText;
    bool masked = false;
    bool enabled = false;
    // After each wrong password, while the dialog stays up: the message,
    // the field's text and whether it has the focus.
    QStringList messages;
    QStringList fieldsAfter;
    bool focusKept = true;
};

// Types each password and presses OK, then gives up with `cancel` (or
// closes the dialog) unless the last one opened the file.
std::unique_ptr<WhenModal> Answer(const QStringList& passwords, Asked& asked,
                                  const std::function<void(TPasswordDialog&)>& cancel = {}) {
    return WhenModal::Of<TPasswordDialog>([passwords, &asked, cancel](TPasswordDialog& d) {
        asked.title = d.windowTitle();
        asked.question = d.Question->text();
        asked.okText = d.OkButton->text();
        asked.cancelText = d.CancelButton->text();
        asked.masked = d.Field->echoMode() == QLineEdit::Password;
        asked.enabled = d.isEnabled() && d.OkButton->isEnabled();
        for (const QString& password : passwords) {
            if (!d.isVisible()) break;
            Type(*d.Field, password);
            QTest::mouseClick(d.OkButton, Qt::LeftButton);
            if (!d.isVisible()) break;
            asked.messages << d.Message->text();
            asked.fieldsAfter << d.Field->text();
            asked.focusKept = asked.focusKept && d.focusWidget() == d.Field;
        }
        // A dialog still up after the last password would hold the test.
        if (d.isVisible()) cancel ? cancel(d) : d.reject();
    });
}

}  // namespace

TEST(PasswordDialog, AsksUntilAPasswordOpensTheFileAndCancelRefusesIt) {
    const std::string locked = Encrypt("locked.pdf", kUser, "o");
    const struct {
        const char* what;
        QStringList passwords;
        // How the user gives up when no password opened the file.
        std::function<void(TPasswordDialog&)> cancel;
        bool opens;
    } cases[] = {
        {"the user password at once", {Q(kUser)}, {}, true},
        {"two wrong ones, then the owner password", {"wrong", "", "o"}, {}, true},
        {"a wrong one, then Cancel",
         {"ひらけ-43"},
         [](TPasswordDialog& d) { QTest::mouseClick(d.CancelButton, Qt::LeftButton); },
         false},
        {"Escape", {}, [](TPasswordDialog& d) { QTest::keyClick(d.Field, Qt::Key_Escape); }, false},
    };
    MainWindowUnderTest t;
    TfrmMain& w = *t.Main;
    w.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Asked asked;
        auto driver = Answer(c.passwords, asked, c.cancel);
        // Dropped: the window is disabled meanwhile, the dialog is not.
        w.WMDropFiles({QUrl::fromLocalFile(Q(locked))});
        ASSERT_TRUE(driver->Fired()) << "the dialog came up";
        EXPECT_EQ(asked.title, QStringLiteral("パスワード"));
        EXPECT_EQ(asked.question,
                  QStringLiteral(
                      "locked.pdf はパスワードで保護されています。パスワードを入力してください。"));
        EXPECT_EQ(asked.okText, QStringLiteral("OK"));
        EXPECT_EQ(asked.cancelText, QStringLiteral("キャンセル"));
        EXPECT_TRUE(asked.masked);
        EXPECT_TRUE(asked.enabled);
        const qsizetype wrong = c.passwords.size() - (c.opens ? 1 : 0);
        EXPECT_EQ(asked.messages, QStringList(wrong, kWrong));
        EXPECT_EQ(asked.fieldsAfter, QStringList(wrong, QString())) << "cleared for the next try";
        EXPECT_TRUE(asked.focusKept);

        EXPECT_EQ(w.Edit1->text(), Q(locked));
        if (c.opens) {
            EXPECT_EQ(w.Panel1->text(), kFiveCount);
            EXPECT_TRUE(w.Label1->isHidden());
            EXPECT_TRUE(w.SpeedButton3->isEnabled());
            ASSERT_NE(w.Analyst, nullptr);
            EXPECT_EQ(w.Analyst->PageCount(), 5);
        } else {
            EXPECT_EQ(w.Panel1->text(), kNoCount);
            EXPECT_FALSE(w.Label1->isHidden());
            EXPECT_EQ(w.Label1->text(), kEncrypted);
            EXPECT_FALSE(w.SpeedButton3->isEnabled());
            EXPECT_EQ(w.Analyst, nullptr);
        }
        EXPECT_TRUE(w.isEnabled());
    }
    EXPECT_TRUE(t.Errors.isEmpty());
}

TEST(PasswordDialog, IsNotAskedWhereNoPasswordIsNeededOrNoneCanHelp) {
    const std::string ownerOnly = Encrypt("owner-only.pdf", "", "o");
    // Another security handler than the standard one, whose dictionary
    // keeps the file's offsets.
    std::string other = ReadFileBytes(MakePdf("password/handler.pdf", 5, true));
    other.replace(other.find("/Filter/Standard"), 16, "/Filter/Elsewher");
    const std::string otherHandler = TempPath("password/other-handler.pdf");
    {
        QFile file(Q(otherHandler));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(other.data(), static_cast<qint64>(other.size()));
    }
    MainWindowUnderTest t;
    TfrmMain& w = *t.Main;
    Asked asked;
    auto driver = Answer({}, asked, [](TPasswordDialog& d) { d.reject(); });

    w.OpenDocument(Q(ownerOnly));
    EXPECT_EQ(w.Panel1->text(), kFiveCount);
    EXPECT_TRUE(w.Label1->isHidden());
    EXPECT_TRUE(w.SpeedButton3->isEnabled());

    w.OpenDocument(Q(otherHandler));
    EXPECT_FALSE(w.Label1->isHidden());
    EXPECT_EQ(w.Label1->text(), kEncrypted);
    EXPECT_FALSE(w.SpeedButton3->isEnabled());
    EXPECT_EQ(w.Analyst, nullptr);

    EXPECT_FALSE(driver->Fired()) << "no password was asked for";
    EXPECT_TRUE(t.Errors.isEmpty());
}

TEST(PasswordDialog, ThePreviewsOpenTheFileWithThePasswordGiven) {
    const std::string locked = Encrypt("previewed.pdf", kUser, "o");
    MainWindowUnderTest t;
    Asked asked;
    auto driver = Answer({Q(kUser)}, asked);
    t.Main->OpenDocument(Q(locked));
    ASSERT_TRUE(driver->Fired());
    ASSERT_NE(t.Main->Analyst, nullptr);

    TfrmPage page(*t.Main);
    page.show();
    ASSERT_TRUE(Eventually([&] {
        return page.PreviewFirst->State() != TPreviewFrame::TState::Waiting &&
               page.PreviewAfter->State() != TPreviewFrame::TState::Waiting;
    }));
    EXPECT_EQ(page.PreviewFirst->State(), TPreviewFrame::TState::Shown);
    EXPECT_EQ(page.PreviewAfter->State(), TPreviewFrame::TState::Shown);

    // Handed over through the pipe: not among the child's arguments.
    const qint64 child = t.Main->Previews()->ProcessId();
    ASSERT_GT(child, 0);
    const std::string arguments = ReadFileBytes("/proc/" + std::to_string(child) + "/cmdline");
    EXPECT_NE(arguments.find("previewed.pdf"), std::string::npos);
    EXPECT_EQ(arguments.find(kUser), std::string::npos);
    EXPECT_EQ(arguments.find(QByteArray::fromStdString(kUser).toHex().toStdString()),
              std::string::npos);
}

TEST(PasswordDialog, TheDeleteCommandKeepsToTheRightsTheFileGives) {
    // Neither modifying nor assembling pages is allowed to the user.
    const std::string restrictions = "--modify=none --assemble=n";
    const std::string userLocked = Encrypt("restricted.pdf", "u", "o", restrictions);
    const std::string ownerOnly = Encrypt("restricted-owner-only.pdf", "", "o", restrictions);
    const struct {
        const char* what;
        std::string file;
        QStringList passwords;  // when the file opens; none: no question
        QStringList atDelete;   // when deleting is not allowed; none: the user gives up
        bool permitted;
    } cases[] = {
        {"opened with the user password, given up", userLocked, {"u"}, {}, false},
        {"opened with the user password, then the owner's", userLocked, {"u"}, {"u", "o"}, true},
        {"opened with the owner password", userLocked, {"o"}, {}, true},
        {"opened without a password, given up", ownerOnly, {}, {}, false},
        {"opened without a password, then the owner's", ownerOnly, {}, {"o"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowUnderTest t;
        TfrmMain& w = *t.Main;
        Asked asked;
        auto password = Answer(c.passwords, asked);
        w.OpenDocument(Q(c.file));
        EXPECT_EQ(password->Fired(), !c.passwords.isEmpty());
        password.reset();  // the next question is the delete command's
        ASSERT_NE(w.Analyst, nullptr);
        EXPECT_TRUE(w.SpeedButton3->isEnabled());

        // Asked for the owner password with the reason, when the rights the
        // file opened with do not allow deleting.
        const bool restricted = c.passwords != QStringList{"o"};
        QString reason;
        Asked owner;
        auto ownerPassword = WhenModal::Of<TPasswordDialog>([&](TPasswordDialog& d) {
            reason = d.Message->text();
            for (const QString& typed : c.atDelete) {
                if (!d.isVisible()) break;
                d.Field->setText(typed);
                QTest::mouseClick(d.OkButton, Qt::LeftButton);
            }
            if (d.isVisible()) d.reject();
        });
        int rangeDialogs = 0;
        auto range = WhenModal::Of<TfrmPage>([&](TfrmPage& p) {
            ++rangeDialogs;
            p.Edit1->setText(QStringLiteral("2"));
            p.Edit2->setText(QStringLiteral("3"));
            p.Button1Click();
        });
        const std::string output = c.file + "-without-2-3.pdf";
        std::filesystem::remove(output);
        t.NextSaveName = Q(output);
        QTest::mouseClick(w.SpeedButton3, Qt::LeftButton);
        EXPECT_EQ(ownerPassword->Fired(), restricted);
        if (restricted) {
            EXPECT_EQ(reason, kNotPermitted);
        }
        EXPECT_EQ(rangeDialogs, c.permitted ? 1 : 0);
        EXPECT_EQ(t.Errors, QStringList());
        if (c.permitted) {
            // Written, and readable by a tool nobody here wrote.
            std::string pages;
            EXPECT_EQ(RunCommand("qpdf --password=o --show-npages '" + output + "' 2>&1", &pages),
                      0)
                << pages;
            EXPECT_EQ(pages, "3\n");
            if (c.file == userLocked) {
                EXPECT_EQ(RunCommand("qpdf --requires-password '" + output + "'"), 0)
                    << "still protected";
            }
        } else {
            EXPECT_FALSE(std::filesystem::exists(output));
        }
    }
}
