#include "ui/frm_Prog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <chrono>

#include "text/Messages.h"
#include "ui/Controls.h"
#include "ui/frm_Main.h"

TfrmProg::TfrmProg(TfrmMain& owner)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ProgressBar1(new QProgressBar(this)),
      Label1(new QLabel(this)),
      Button1(new QPushButton(this)),
      Owner(owner) {
    Clock = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    FormCreate();
}

TfrmProg::~TfrmProg() {
    if (WatchingKeys) qApp->removeEventFilter(this);
}

void TfrmProg::FormCreate() {
    setObjectName(QStringLiteral("frmProg"));
    setWindowTitle(QString::fromStdString(Say(msg::Creating)));
    setFont(FormFont());
    setFixedSize(328, 76);

    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(16, 12, 297, 25);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Label1->setObjectName(QStringLiteral("Label1"));
    PlaceLabel(*Label1, 267, 56, 0, 12);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setText(QString::fromStdString(Say(msg::Stop)));
    Button1->setGeometry(126, 46, 75, 23);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TfrmProg::Button1Click);

    setTabOrder(ProgressBar1, Button1);
}

void TfrmProg::Button1Click() {
    Owner.CancelRequested = true;
}

bool TfrmProg::TakeEscapePress() {
    const bool pressed = EscapePressed;
    EscapePressed = false;
    return pressed;
}

bool TfrmProg::RedrawDue(bool finished) {
    constexpr qint64 kRedrawIntervalMs = 33;
    if (finished) {
        LastRedraw.reset();
        return true;
    }
    const qint64 now = Clock();
    if (LastRedraw && now - *LastRedraw < kRedrawIntervalMs) return false;
    LastRedraw = now;
    return true;
}

// The title bar offers no close button; Alt+F4 and the window manager's
// close requests are refused as well.
void TfrmProg::closeEvent(QCloseEvent* event) {
    event->ignore();
}

// Escape would close a dialog; here it is the writer's stop key instead.
void TfrmProg::reject() {}

void TfrmProg::keyPressEvent(QKeyEvent* event) {
    // The accelerator N acts without Alt too, as in a Windows dialog whose
    // focused control takes no characters.
    if (event->key() == Qt::Key_N && (event->modifiers() & ~Qt::AltModifier) == 0) {
        Button1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmProg::showEvent(QShowEvent* event) {
    CentreOver(*this, Owner);
    EscapePressed = false;
    LastRedraw.reset();
    if (!WatchingKeys) {
        // Escape counts wherever the program has the keyboard, like the
        // key's state that the writer reads on Windows.
        qApp->installEventFilter(this);
        WatchingKeys = true;
    }
    QDialog::showEvent(event);
}

void TfrmProg::hideEvent(QHideEvent* event) {
    if (WatchingKeys) {
        qApp->removeEventFilter(this);
        WatchingKeys = false;
    }
    QDialog::hideEvent(event);
}

bool TfrmProg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        EscapePressed = true;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
