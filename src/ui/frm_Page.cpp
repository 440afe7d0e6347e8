#include "ui/frm_Page.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "analysis/PDFAnalyst.h"
#include "ui/Controls.h"
#include "ui/frm_Main.h"
#include "writer/Deletion.h"

namespace {

bool IsAllowedCharacter(QChar c) {
    return c == QChar(8) || c == u'.' || (c >= u'0' && c <= u'9');
}

}  // namespace

TfrmPage::TfrmPage(TfrmMain& owner)
    : QDialog(&owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Label3(new QLabel(this)),
      Edit1(new QLineEdit(this)),
      Label2(new QLabel(this)),
      Edit2(new QLineEdit(this)),
      Label1(new QLabel(this)),
      Button1(new QPushButton(this)),
      Button2(new QPushButton(this)),
      Owner(owner) {
    FormCreate();
}

void TfrmPage::FormCreate() {
    setObjectName(QStringLiteral("frmPage"));
    setWindowTitle(QStringLiteral("ページを指定して削除"));
    setFont(FormFont());
    setFixedSize(329, 112);
    setModal(true);

    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setText(QStringLiteral("削除するページ範囲を入力してください"));
    PlaceLabel(*Label3, 16, 16, 0, 12);

    for (QLineEdit* field : {Edit1, Edit2}) {
        // Digits only: an input method would hand over text without key presses.
        field->setAttribute(Qt::WA_InputMethodEnabled, false);
        field->installEventFilter(this);
    }
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(16, 43, 65, 20);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(112, 43, 65, 20);

    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setText(QStringLiteral("-"));
    PlaceLabel(*Label2, 93, 47, 0, 12);

    Label1->setObjectName(QStringLiteral("Label1"));
    PlaceLabel(*Label1, 200, 45, 0, 12);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setText(QStringLiteral("OK"));
    Button1->setGeometry(157, 76, 75, 23);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setText(QStringLiteral("キャンセル"));
    Button2->setGeometry(245, 76, 75, 23);
    // Neither button is the dialog's default: Enter means OK only through
    // the fields' key release, or on a button that has the focus.
    for (QPushButton* button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, &TfrmPage::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmPage::Button2Click);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Button1);
    setTabOrder(Button1, Button2);
}

void TfrmPage::showEvent(QShowEvent* event) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) move(screen->availableGeometry().center() - rect().center());
    FormShow();
    QDialog::showEvent(event);
}

void TfrmPage::FormShow() {
    const std::int32_t pageCount = Owner.Analyst ? Owner.Analyst->PageCount() : 0;
    Label1->setText(QStringLiteral("有効ページ : 1-%1").arg(pageCount));
    FitLabel(*Label1);
    Edit1->setText(QStringLiteral("1"));
    Edit2->setText(QStringLiteral("1"));
    Edit1->setFocus(Qt::TabFocusReason);
    Edit1->selectAll();
    EnterDownIn = nullptr;
}

void TfrmPage::Button1Click() {
    const std::int32_t pageCount = Owner.Analyst ? Owner.Analyst->PageCount() : 0;
    const TPageRangeCheck check =
        CheckPageRange(Edit1->text().toStdString(), Edit2->text().toStdString(), pageCount);
    // The ordered range is stored before the every-page check refuses it.
    if (check.First != -1) {
        Owner.RangeFirst = check.First;
        Owner.RangeLast = check.Last;
    }
    if (!check.Accepted()) {
        Owner.ErrorBox(this, QString::fromStdString(check.Message));
        return;
    }
    Owner.RangeAccepted = 1;
    QDialog::accept();
}

void TfrmPage::Button2Click() {
    reject();
}

// Every way of closing other than an accepted OK counts as Cancel.
void TfrmPage::reject() {
    Owner.RangeFirst = -1;
    Owner.RangeLast = -1;
    Owner.RangeAccepted = 2;
    QDialog::reject();
}

void TfrmPage::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // Escape has no dialog-wide meaning.
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter on a focused push button presses it, as usual.
            if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

bool TfrmPage::Edit1KeyPress(const QKeyEvent& event) const {
    const QString text = event.text();
    if (text.isEmpty()) {
        // Ctrl with a letter types a control character (Ctrl+V pastes by
        // typing one), which the filter discards; keys that type nothing
        // (arrows, Delete, Home) move and edit as usual.
        const bool controlLetter = (event.modifiers() & Qt::ControlModifier) != 0 &&
                                   event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z;
        return !controlLetter;
    }
    // Tab moves between the controls; it is no character for the field.
    if (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) return true;
    for (const QChar c : text) {
        if (!IsAllowedCharacter(c)) return false;
    }
    return true;
}

void TfrmPage::Edit1KeyUp(QLineEdit& field, const QKeyEvent& event) {
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) return;
    if (event.isAutoRepeat()) return;
    const bool wentDownHere = EnterDownIn == &field;
    EnterDownIn = nullptr;
    if (wentDownHere) Button1Click();
}

bool TfrmPage::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field == nullptr || (field != Edit1 && field != Edit2)) {
        return QDialog::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // Paste and the other editing shortcuts type control characters,
            // which are filtered: keep them from acting as shortcuts.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!Edit1KeyPress(*key)) {
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !key->isAutoRepeat()) {
                EnterDownIn = field;
            }
            if (!Edit1KeyPress(*key)) return true;
            break;
        }
        case QEvent::KeyRelease:
            Edit1KeyUp(*field, *static_cast<QKeyEvent*>(event));
            break;
        case QEvent::InputMethod: {
            const auto* input = static_cast<QInputMethodEvent*>(event);
            for (const QChar c : input->commitString()) {
                if (!IsAllowedCharacter(c)) return true;
            }
            break;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}
