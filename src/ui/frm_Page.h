#pragma once
// The page range dialog: asks for the first and last page to delete, checks
// them against the page count of the open file, and reports the outcome only
// through the main window's RangeFirst, RangeLast and RangeAccepted. Below
// its fields it previews the first and last page of the range and, dimmed,
// the kept pages on either side, following the fields shortly after the
// typing stops.

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <utility>

#include "ui/PagePreviews.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class TPreviewFrame;
class TfrmMain;

class TfrmPage : public QDialog {
    Q_OBJECT
  public:
    // Owned by the main window, whose analysed file gives the page count.
    explicit TfrmPage(TfrmMain& owner);

    QLabel* Label3;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QLabel* Label1;
    QPushButton* Button1;
    QPushButton* Button2;
    // The last kept page before the range, the range's first and last
    // page, and the first kept page after it.
    TPreviewFrame* PreviewBefore;
    TPreviewFrame* PreviewFirst;
    TPreviewFrame* PreviewLast;
    TPreviewFrame* PreviewAfter;
    // Between first and last when the range holds more pages.
    QLabel* PreviewGap;

    void FormShow();
    // Texts the fields show instead of "1" and "1": the range typed before
    // a save that failed.
    void PresetRange(const QString& first, const QString& last);
    // The OK action: the checks, then the range and RangeAccepted = 1.
    void Button1Click();
    // The Cancel action: range -1 to -1 and RangeAccepted = 2.
    void Button2Click();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    // True when a typed key may reach the field.
    bool Edit1KeyPress(const QKeyEvent& event) const;
    void Edit1KeyUp(QLineEdit& field, const QKeyEvent& event);
    void CreatePreviews();
    // The frames for the range in the fields, and their pictures asked for.
    void ShowPreviews();
    // The pictures that have come since.
    void FillPreviews();
    QSize PictureSize() const;

    TfrmMain& Owner;
    std::optional<std::pair<QString, QString>> Preset;
    // The field in which Enter went down: only its release there runs OK,
    // so the release of an Enter that closed an error box does not.
    QLineEdit* EnterDownIn = nullptr;
    // Restarted by every change of a field; the previews follow when it runs out.
    QTimer PreviewDelay;
    // The main window's, for the open file; none without one.
    QPointer<TPagePreviews> Previews;
};
