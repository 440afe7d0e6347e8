/*
 * A widget whose state is set by Clear, ShowPage, SetImage and SetUnavailable, each of which
 * repaints. paintEvent draws either the picture or a framed explanation in the Box, then the page
 * number in a caption strip below it, unless the frame is empty. The Kept flag picks a dimmed
 * picture with a grey edge over a full one with a red edge.
 */
#include "ui/PreviewFrame.h"

#include <QPainter>

#include "text/Messages.h"

namespace {

// Deleted pages are framed in red; kept ones in grey and dimmed.
const QColor kDeletedEdge(200, 40, 40);
const QColor kKeptEdge(128, 128, 128);
constexpr qreal kKeptOpacity = 0.45;

}  // namespace

TPreviewFrame::TPreviewFrame(QSize box, bool kept, QWidget* parent)
    : QWidget(parent), Box(box), Kept(kept) {
    setFocusPolicy(Qt::NoFocus);
    // Tall enough for the picture area and the caption strip under it.
    resize(Box.width(), Box.height() + kCaptionHeight);
}

void TPreviewFrame::Clear() {
    State_ = TState::Empty;
    Page_ = 0;
    Image_ = QImage();
    update();
}

void TPreviewFrame::ShowPage(int page) {
    // Asking again for the page it already holds keeps its picture or state instead of going back
    // to waiting.
    if (page == Page_ && State_ != TState::Empty) return;
    State_ = TState::Waiting;
    Page_ = page;
    Image_ = QImage();
    update();
}

void TPreviewFrame::SetImage(const QImage& image) {
    // A null image means the page cannot be drawn.
    if (image.isNull()) {
        SetUnavailable();
        return;
    }
    State_ = TState::Shown;
    Image_ = image;
    update();
}

void TPreviewFrame::SetUnavailable() {
    State_ = TState::Unavailable;
    Image_ = QImage();
    update();
}

QString TPreviewFrame::Explanation() const {
    switch (State_) {
        case TState::Empty:
            return QString::fromStdString(Say(msg::RangeInvalid));
        case TState::Waiting:
            return QString::fromStdString(Say(msg::Drawing));
        case TState::Unavailable:
            return QString::fromStdString(Say(msg::CannotShow));
        case TState::Shown:
            break;
    }
    return {};
}

// A Box of 100 x 140 at a device pixel ratio of 2 asks for 196 x 276.
QSize TPreviewFrame::PictureSize() const {
    // Inside the one-pixel edge.
    return (Box - QSize(2, 2)) * devicePixelRatioF();
}

void TPreviewFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area(QPoint(0, 0), Box);
    if (State_ == TState::Shown) {
        PaintPicture(painter, area);
    } else {
        painter.setPen(palette().color(QPalette::Mid));
        painter.setBrush(palette().color(QPalette::Base));
        // The adjustment keeps the 1-pixel outline inside the widget.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        // An empty frame says why, so that it never passes for a blank page.
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(area.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWrapAnywhere,
                         Explanation());
    }
    if (State_ != TState::Empty) {
        painter.setFont(font());
        painter.setPen(
            palette().color(Kept ? QPalette::Disabled : QPalette::Active, QPalette::WindowText));
        painter.drawText(QRect(0, Box.height(), Box.width(), kCaptionHeight), Qt::AlignCenter,
                         QString::number(Page_));
    }
}

// The picture centred in its area on white paper, with an edge around it;
// smaller when it was drawn for a larger frame.
void TPreviewFrame::PaintPicture(QPainter& painter, const QRect& area) const {
    const QSizeF inside = QSizeF(Box - QSize(2, 2));
    // The image is in device pixels; dividing by the ratio gives its size on screen. It is only
    // made smaller to fit, never larger.
    QSizeF shown = QSizeF(Image_.size()) / devicePixelRatioF();
    if (shown.width() > inside.width() || shown.height() > inside.height()) {
        shown.scale(inside, Qt::KeepAspectRatio);
    }
    QRectF paper(QPointF(0, 0), shown);
    paper.moveCenter(QRectF(area).center());
    painter.save();
    if (Kept) painter.setOpacity(kKeptOpacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(paper, Qt::white);
    painter.drawImage(paper, Image_);
    painter.setPen(QPen(Kept ? kKeptEdge : kDeletedEdge, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel out on each side puts the 1-pixel edge just outside the paper instead of over
    // it.
    painter.drawRect(paper.adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.restore();
}
