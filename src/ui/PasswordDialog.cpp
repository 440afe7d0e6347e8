/*
 * Builds the dialog's widgets in the constructor, lays them out at a fixed size and sends OK
 * through OkClick. OkClick asks the caller's check, then either accepts, keeping the password for
 * Password(), or shows the wrong-password line and keeps the dialog up for another try; Cancel
 * rejects.
 */
#include "ui/PasswordDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/Messages.h"
#include "ui/Controls.h"

namespace {

QString Text(const TMessage& message) {
    return QString::fromStdString(Say(message));
}

constexpr int kQuestionWidth = 320;

}  // namespace

// CustomizeWindowHint with only these hints leaves a title, a system menu and a close button, and
// no minimize or maximize buttons.
TPasswordDialog::TPasswordDialog(QWidget* owner, const QString& fileName, TCheck check)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Question(new QLabel(this)),
      Field(new QLineEdit(this)),
      Message(new QLabel(this)),
      OkButton(new QPushButton(this)),
      CancelButton(new QPushButton(this)),
      Owner(owner),
      Check(std::move(check)) {
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(Text(msg::PasswordTitle));
    setFont(FormFont());
    setModal(true);

    // A name without spaces cannot wrap: a long one gives way in its middle.
    const QString shownName =
        fontMetrics().elidedText(fileName, Qt::ElideMiddle, kQuestionWidth * 3 / 4);
    Question->setObjectName(QStringLiteral("Question"));
    Question->setTextFormat(Qt::PlainText);
    Question->setText(Text(msg::PasswordAsk).arg(shownName));
    Question->setWordWrap(true);
    Question->setFixedWidth(kQuestionWidth);

    Field->setObjectName(QStringLiteral("Password"));
    // Input methods stay on: a password may be Japanese.
    Field->setEchoMode(QLineEdit::Password);

    Message->setObjectName(QStringLiteral("Message"));
    Message->setTextFormat(Qt::PlainText);
    // Its line is kept while empty, so that the dialog does not grow under
    // the mouse when a password was wrong.
    Message->setMinimumHeight(Message->fontMetrics().height());

    OkButton->setObjectName(QStringLiteral("OK"));
    OkButton->setText(Text(msg::OK));
    // Enter in the field presses OK; Cancel never becomes the default button by taking focus.
    OkButton->setDefault(true);
    CancelButton->setObjectName(QStringLiteral("Cancel"));
    CancelButton->setText(Text(msg::Cancel));
    CancelButton->setAutoDefault(false);
    for (QPushButton* button : {OkButton, CancelButton}) button->setFixedSize(75, 23);
    connect(OkButton, &QPushButton::clicked, this, &TPasswordDialog::OkClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    // The dialog takes the size of its layout and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(Question);
    layout->addWidget(Field);
    layout->addWidget(Message);
    layout->addLayout(buttons);

    setTabOrder(Field, OkButton);
    setTabOrder(OkButton, CancelButton);
    Field->setFocus(Qt::OtherFocusReason);
}

void TPasswordDialog::showEvent(QShowEvent* event) {
    // Centred over the owner each time it is shown.
    if (Owner != nullptr) CentreOver(*this, *Owner);
    QDialog::showEvent(event);
}

void TPasswordDialog::OkClick() {
    const QString password = Field->text();
    // Cleared before the check, so a wrong password has to be typed again from nothing.
    Field->clear();
    if (Check(password)) {
        Accepted = password;
        accept();
        return;
    }
    // Stays until the dialog closes; a later right password accepts without clearing it.
    Message->setText(Text(msg::PasswordWrong));
    Field->setFocus(Qt::OtherFocusReason);
}
