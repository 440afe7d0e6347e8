#include "ui/frm_Page.h"

#include <QFrame>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QValidator>
#include <array>
#include <vector>

#include "analysis/PDFAnalyst.h"
#include "text/Messages.h"
#include "ui/Controls.h"
#include "ui/PagePreviews.h"
#include "ui/PreviewFrame.h"
#include "ui/frm_Main.h"
#include "writer/Deletion.h"

namespace {

bool IsAllowedCharacter(QChar c) {
    return c == QChar(8) || c == u'.' || (c >= u'0' && c <= u'9');
}

// The editing keys every field offers: they type no character.
bool IsEditingShortcut(const QKeyEvent& event) {
    for (const QKeySequence::StandardKey key :
         {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut,
          QKeySequence::Undo, QKeySequence::Redo}) {
        if (event.matches(key)) return true;
    }
    return false;
}

// Text that reaches a field without a key press (pasted, dropped) is held
// to the same characters as typed text.
class TRangeTextValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (const QChar c : input) {
            if (c == QChar(8) || !IsAllowedCharacter(c)) return Invalid;
        }
        return Acceptable;
    }
};

// The previews sit below the fields and buttons, which keep their places;
// all stand on one line, so that their numbers line up.
constexpr QSize kDeletedBox(108, 140);
constexpr QSize kKeptBox(68, 88);
constexpr int kPreviewTop = 118;
constexpr int kKeptTop = kPreviewTop + kDeletedBox.height() - kKeptBox.height();
constexpr int kPreviewDelayMs = 150;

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
      PreviewBefore(new TPreviewFrame(kKeptBox, true, this)),
      PreviewFirst(new TPreviewFrame(kDeletedBox, false, this)),
      PreviewLast(new TPreviewFrame(kDeletedBox, false, this)),
      PreviewAfter(new TPreviewFrame(kKeptBox, true, this)),
      PreviewGap(new QLabel(this)),
      Owner(owner) {
    FormCreate();
}

void TfrmPage::FormCreate() {
    setObjectName(QStringLiteral("frmPage"));
    setWindowTitle(QString::fromStdString(Say(msg::DeletePages)));
    setFont(FormFont());
    setFixedSize(428, 286);
    setModal(true);

    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setText(QString::fromStdString(Say(msg::EnterRange)));
    PlaceLabel(*Label3, 16, 16, 0, 12);

    for (QLineEdit* field : {Edit1, Edit2}) {
        // Digits only: an input method would hand over text without key presses.
        field->setAttribute(Qt::WA_InputMethodEnabled, false);
        field->setValidator(new TRangeTextValidator(field));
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
    Button2->setText(QString::fromStdString(Say(msg::Cancel)));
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
    CreatePreviews();
}

void TfrmPage::CreatePreviews() {
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(8, 107, width() - 16, 2);

    PreviewBefore->setObjectName(QStringLiteral("PreviewBefore"));
    PreviewBefore->move(16, kKeptTop);
    PreviewFirst->setObjectName(QStringLiteral("PreviewFirst"));
    PreviewFirst->move(96, kPreviewTop);
    PreviewLast->setObjectName(QStringLiteral("PreviewLast"));
    PreviewLast->move(224, kPreviewTop);
    PreviewAfter->setObjectName(QStringLiteral("PreviewAfter"));
    PreviewAfter->move(344, kKeptTop);

    PreviewGap->setObjectName(QStringLiteral("PreviewGap"));
    PreviewGap->setText(QStringLiteral("…"));
    PreviewGap->setAlignment(Qt::AlignCenter);
    PreviewGap->setGeometry(204, kPreviewTop, 20, kDeletedBox.height());
    PreviewGap->hide();

    PreviewDelay.setSingleShot(true);
    PreviewDelay.setInterval(kPreviewDelayMs);
    connect(&PreviewDelay, &QTimer::timeout, this, &TfrmPage::ShowPreviews);
    for (QLineEdit* field : {Edit1, Edit2}) {
        connect(field, &QLineEdit::textChanged, &PreviewDelay, qOverload<>(&QTimer::start));
    }
}

void TfrmPage::showEvent(QShowEvent* event) {
    CentreOver(*this, Owner);
    FormShow();
    QDialog::showEvent(event);
}

void TfrmPage::hideEvent(QHideEvent* event) {
    // Pictures nobody will see are not drawn.
    PreviewDelay.stop();
    if (Previews != nullptr) Previews->Request({});
    QDialog::hideEvent(event);
}

void TfrmPage::FormShow() {
    const std::int32_t pageCount = Owner.Analyst ? Owner.Analyst->PageCount() : 0;
    Label1->setText(QString::fromStdString(Say(msg::ValidPages)).arg(pageCount));
    FitLabel(*Label1);
    Edit1->setText(Preset ? Preset->first : QStringLiteral("1"));
    Edit2->setText(Preset ? Preset->second : QStringLiteral("1"));
    Edit1->setFocus(Qt::TabFocusReason);
    Edit1->selectAll();
    EnterDownIn = nullptr;

    Previews = Owner.Previews();
    if (Previews != nullptr) {
        connect(Previews, &TPagePreviews::Changed, this, &TfrmPage::FillPreviews,
                Qt::UniqueConnection);
        // The page count shown is that of a file that is no longer there.
        connect(Previews, &TPagePreviews::SourceChanged, this, &TfrmPage::reject,
                Qt::UniqueConnection);
    }
    ShowPreviews();
}

void TfrmPage::PresetRange(const QString& first, const QString& last) {
    Preset = std::pair{first, last};
}

void TfrmPage::ShowPreviews() {
    PreviewDelay.stop();
    const std::int32_t pageCount = Owner.Analyst ? Owner.Analyst->PageCount() : 0;
    const TPageRangeCheck check =
        CheckPageRange(Edit1->text().toStdString(), Edit2->text().toStdString(), pageCount);
    const std::array<TPreviewFrame*, 4> frames = {PreviewFirst, PreviewLast, PreviewBefore,
                                                  PreviewAfter};
    if (!check.Accepted() || Previews == nullptr) {
        for (TPreviewFrame* frame : frames) {
            frame->Clear();
            frame->show();
        }
        PreviewGap->hide();
        if (Previews != nullptr) Previews->Request({});
        return;
    }
    const std::array<int, 4> pages = {check.First, check.Last != check.First ? check.Last : 0,
                                      check.First - 1, check.Last < pageCount ? check.Last + 1 : 0};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i]->setVisible(pages[i] > 0);
        if (pages[i] > 0) frames[i]->ShowPage(pages[i]);
    }
    PreviewGap->setVisible(check.Last - check.First >= 2);
    FillPreviews();
    // Most wanted first: the pages that go, then their neighbours.
    std::vector<TPreviewRequest> wanted;
    for (const TPreviewFrame* frame : frames) {
        if (frame->isVisibleTo(this) && frame->State() == TPreviewFrame::TState::Waiting) {
            wanted.push_back({frame->Page(), PictureSize()});
        }
    }
    Previews->Request(wanted);
}

// Every page is drawn once, at the size of the larger frames; the kept
// pages' frames show it smaller.
QSize TfrmPage::PictureSize() const {
    return PreviewFirst->PictureSize();
}

void TfrmPage::FillPreviews() {
    if (Previews == nullptr) return;
    for (TPreviewFrame* frame : {PreviewFirst, PreviewLast, PreviewBefore, PreviewAfter}) {
        if (frame->State() != TPreviewFrame::TState::Waiting) continue;
        if (Previews->Unavailable()) {
            frame->SetUnavailable();
        } else if (const auto image = Previews->Find({frame->Page(), PictureSize()})) {
            frame->SetImage(*image);
        }
    }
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
        Owner.ErrorBox(this, QString::fromStdString(Localize(check.Message)));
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
    // Select all, copy, paste, cut, undo and redo edit as in every field;
    // what a paste brings is checked by the field's validator.
    if (IsEditingShortcut(event)) return true;
    const QString text = event.text();
    if (text.isEmpty()) {
        // Other Ctrl combinations would type a control character, which
        // the filter discards; keys that type nothing (arrows, Delete,
        // Home) move and edit as usual.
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
            // Keys the filter discards must not act as the window's
            // shortcuts either; the editing keys the field takes itself.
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
