#pragma once
// One page preview of the range dialog: a frame of fixed size with the page's
// picture in it and its number under it. A frame may be empty (the fields
// hold no valid range), waiting for its picture, showing it, or unavailable
// when the page cannot be drawn; a frame without a picture says which in
// words. Pages that stay in the file are shown dimmed.

#include <QImage>
#include <QSize>
#include <QWidget>

class TPreviewFrame : public QWidget {
    Q_OBJECT
  public:
    enum class TState { Empty, Waiting, Shown, Unavailable };

    // `box` is the size of the picture area; the number goes below it.
    TPreviewFrame(QSize box, bool kept, QWidget* parent);

    void Clear();
    void ShowPage(int page);
    // The page's picture; a null image marks the page as not drawable.
    void SetImage(const QImage& image);
    void SetUnavailable();

    TState State() const { return State_; }
    // What the frame says in place of a picture; empty while it shows one.
    QString Explanation() const;
    int Page() const { return Page_; }
    const QImage& Image() const { return Image_; }
    // The size in device pixels at which the picture is wanted.
    QSize PictureSize() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    static constexpr int kCaptionHeight = 16;
    void PaintPicture(QPainter& painter, const QRect& area) const;

    const QSize Box;
    const bool Kept;
    TState State_ = TState::Empty;
    int Page_ = 0;
    QImage Image_;
};
