#pragma once
// What the window tests share: PDF files made for them, a main window wired
// like the program's with its dialogs answered by the test, and a way to act
// on a modal dialog once it is up.

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/frm_Main.h"
#include "ui/frm_Prog.h"

// Processes events until `condition` holds; false when it still does not
// after `timeoutMs` (a bound that only catches hangs). For GoogleTest's
// ASSERT_TRUE, which sees the failure as QTest's macros would not.
[[nodiscard]] bool Eventually(const std::function<bool()>& condition, int timeoutMs = 20000);

// A PDF file of `pages` pages, each with a small content stream.
std::string MakePdf(const std::string& name, int pages, bool encrypted = false);

// The main window and progress dialog as the program creates them, with a
// settings file in a fresh folder and every error box recorded.
struct MainWindowUnderTest {
    explicit MainWindowUnderTest(const QString& settingsFile = QString());
    ~MainWindowUnderTest();

    QString SettingsFile;
    std::unique_ptr<TfrmMain> Main;
    std::unique_ptr<TfrmProg> Prog;
    QStringList Errors;
    // Beeps of the window since it was made.
    int Beeps = 0;
    // Called inside every error box, while it would be on screen.
    std::function<void()> OnErrorBox;
    // The next names the open and save dialogs return (none: cancelled).
    std::optional<QString> NextOpenName;
    std::optional<QString> NextSaveName;
};

// Runs `action` once on the first modal widget of type T that comes up while
// the current call runs its event loop (a dialog's exec()).
class WhenModal {
  public:
    template <typename T>
    static std::unique_ptr<WhenModal> Of(std::function<void(T&)> action) {
        auto driver = std::unique_ptr<WhenModal>(new WhenModal);
        driver->Poll([action](QWidget* w) {
            if (auto* t = qobject_cast<T*>(w)) {
                action(*t);
                return true;
            }
            return false;
        });
        return driver;
    }
    // Runs `action` on every modal widget of type T that comes up, with the
    // number of those that came before it.
    template <typename T>
    static std::unique_ptr<WhenModal> Each(std::function<void(T&, int)> action) {
        auto driver = std::unique_ptr<WhenModal>(new WhenModal);
        WhenModal* self = driver.get();
        driver->PollEach([action, self](QWidget* w) {
            if (auto* t = qobject_cast<T*>(w)) {
                action(*t, self->count_);
                return true;
            }
            return false;
        });
        return driver;
    }
    bool Fired() const { return fired_; }
    int Count() const { return count_; }

  private:
    WhenModal() = default;
    void Poll(std::function<bool(QWidget*)> tryAction);
    void PollEach(std::function<bool(QWidget*)> tryAction);
    QTimer timer_;
    bool fired_ = false;
    int count_ = 0;
    QPointer<QWidget> handled_;
};

// Runs `action` once as soon as `condition` holds while events are processed.
class WhenTrue {
  public:
    WhenTrue(std::function<bool()> condition, std::function<void()> action);
    bool Fired() const { return fired_; }

  private:
    QTimer timer_;
    bool fired_ = false;
};
