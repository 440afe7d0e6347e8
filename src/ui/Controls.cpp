/*
 * Window helpers shared by the windows: a font choice, label placement that grows a label to fit
 * its text, centring of a dialog kept on its screen, the error box, and a flat button that paints
 * itself. PlaceLabel sets the minimum size that FitLabel never goes below, so FitLabel can run
 * again whenever a placed label's text changes. TSpeedButton turns on hover events, repaints when
 * the mouse enters or leaves, and in paintEvent draws its edge, picture and caption centred as one
 * block.
 */
#include "ui/Controls.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

QFont FormFont() {
    QFont font;
    // The first family that exists is used; the IPA fonts are the ones the
    // setup installs, drawn to the same metrics as the Windows originals.
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic"),
                      QStringLiteral("TakaoPGothic")});
    font.setPixelSize(12);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void PlaceLabel(QLabel& label, int x, int y, int width, int height) {
    // The minimum set here is the floor FitLabel keeps, on this fit and on later refits.
    label.setMinimumSize(width, height);
    label.move(x, y);
    FitLabel(label);
}

void FitLabel(QLabel& label) {
    const QSize needed = label.fontMetrics().size(Qt::TextSingleLine, label.text());
    const QSize least = label.minimumSize();
    // Example: a minimum of 100 x 13 and a text measuring 140 x 15 give 141 x 15, one pixel added
    // to the measured width.
    label.resize(std::max(least.width(), needed.width() + 1),
                 std::max(least.height(), needed.height()));
}

void CentreOver(QWidget& dialog, const QWidget& owner) {
    const QRect frame = owner.frameGeometry();
    QRect placed(QPoint(0, 0), dialog.frameGeometry().size());
    placed.moveCenter(frame.center());
    // Without a screen the dialog keeps its centred place, even partly off screen.
    if (const QScreen* screen = owner.screen()) {
        const QRect room = screen->availableGeometry();
        // Example: in a room 1920 wide from 0, an 800-wide dialog centred at 1800 would start at
        // 1400 and is pulled back to 1119. std::max keeps the upper bound at or above the lower
        // one when the dialog is larger than the room, so the clamp stays valid and the dialog
        // goes to the room's left or top edge.
        placed.moveLeft(std::clamp(placed.left(), room.left(),
                                   std::max(room.left(), room.right() - placed.width())));
        placed.moveTop(std::clamp(placed.top(), room.top(),
                                  std::max(room.top(), room.bottom() - placed.height())));
    }
    dialog.move(placed.topLeft());
}

void ShowErrorBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(ApplicationTitle), text,
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

TSpeedButton::TSpeedButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Hover events must be delivered for event() to repaint on entering and leaving, which the
    // hover edge in paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setIconSize(QSize(16, 16));
}

void TSpeedButton::SetGlyph(const QPixmap& glyph) {
    setIcon(QIcon(glyph));
}

int TSpeedButton::ContentWidth() const {
    int width = iconSize().width();
    // Example: a 16-pixel picture and a 40-pixel caption need 16 + 4 + 40 + 2*3 = 66.
    if (!text().isEmpty()) width += kSpacing + fontMetrics().horizontalAdvance(text());
    return width + 2 * kEdge;
}

QSize TSpeedButton::sizeHint() const {
    return {ContentWidth(), std::max(iconSize().height(), fontMetrics().height()) + 2 * kEdge};
}

bool TSpeedButton::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
            // underMouse() changes with these events, but nothing else here would repaint the
            // edge.
            update();
            break;
        default:
            break;
    }
    return QAbstractButton::event(e);
}

void TSpeedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect frame = rect();
    if (isEnabled() && (isDown() || underMouse())) {
        // isDown() picks a sunken or a raised shade; a disabled button draws no edge at all.
        qDrawShadePanel(&p, frame, palette(), isDown(), 1);
    }
    const QSize glyph = iconSize();
    const bool hasText = !text().isEmpty();
    const int textWidth = hasText ? fontMetrics().horizontalAdvance(text()) : 0;
    const int contentWidth = glyph.width() + (hasText ? kSpacing + textWidth : 0);
    // Pressed contents move one pixel down and right, as on a real button.
    const int shift = isDown() ? 1 : 0;
    // Picture and caption are centred as one block, and the press shift moves both.
    int x = (frame.width() - contentWidth) / 2 + shift;
    const int glyphY = (frame.height() - glyph.height()) / 2 + shift;
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    icon().paint(&p, QRect(QPoint(x, glyphY), glyph), Qt::AlignCenter, mode);
    if (hasText) {
        x += glyph.width() + kSpacing;
        // The caption's rectangle spans the full height, so the text is centred vertically; it is
        // one pixel wider than measured and moves down with the press shift.
        const QRect textRect(x, shift, textWidth + 1, frame.height());
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::ButtonText));
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
}
