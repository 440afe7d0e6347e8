#pragma once
// What the windows share: the application's title and error box, the form
// font, labels that size themselves to their text, and the flat picture
// button of the main window.

#include <QAbstractButton>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <functional>

class QLabel;

// Caption of the application's error boxes.
inline constexpr char ApplicationTitle[] = "PDF Excisor";

// "ＭＳ Ｐゴシック" 12 pixels high where it exists, else an installed
// Japanese Gothic font of the same kind.
QFont FormFont();

// Places a label at (x, y) with at least the given size; a longer text widens
// it, as an auto-sized label would, so that nothing is cut off.
void PlaceLabel(QLabel& label, int x, int y, int width, int height);
// Fits a placed label to its current text again (never below its minimum).
void FitLabel(QLabel& label);

// Moves a dialog about to be shown over the middle of its owner, kept on
// the owner's screen.
void CentreOver(QWidget& dialog, const QWidget& owner);

// The application's error report: a modal box with the text, the
// application's title as caption, an error icon and an OK button.
void ShowErrorBox(QWidget* parent, const QString& text);
// How a window reports an error; tests replace it to observe the boxes.
using TErrorBox = std::function<void(QWidget* parent, const QString& text)>;

// A flat button with a picture and an optional caption, centred together.
// It shows a raised edge while the mouse is over it and a sunken one while
// pressed, never takes the keyboard focus, and greys its picture and caption
// when disabled.
class TSpeedButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    void SetGlyph(const QPixmap& glyph);
    QSize sizeHint() const override;
    // Width the picture and caption need, edges included.
    int ContentWidth() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    static constexpr int kSpacing = 4;  // between picture and caption
    static constexpr int kEdge = 3;     // room for the raised edge
};
