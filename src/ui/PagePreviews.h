#pragma once
// Pictures of single pages of the open file for the range dialog, drawn on a
// worker thread so that the dialog never waits for them: the document is
// loaded there too, only the pages asked for are drawn, each at the size it
// is shown, and what was drawn is kept by page number and size.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

// What draws the pages; used by the worker thread only.
class TPageRenderer {
  public:
    virtual ~TPageRenderer() = default;
    // Opens the document; false when none of its pages can be drawn.
    virtual bool Load(const QString& fileName) = 0;
    // Page `page` (counted from 1) as large as fits into `box` with its
    // shape kept; a null image when that page cannot be drawn.
    virtual QImage Render(int page, QSize box) = 0;
};

// Qt PDF's renderer.
std::unique_ptr<TPageRenderer> MakeQtPdfRenderer();

struct TPreviewRequest {
    int Page = 0;
    QSize Box;
};

class TPagePreviews : public QObject {
    Q_OBJECT
  public:
    // Starts loading `fileName` with `renderer` on the worker thread.
    TPagePreviews(QString fileName, std::unique_ptr<TPageRenderer> renderer);
    // Waits for the page being drawn, if any; nothing else is drawn.
    ~TPagePreviews() override;

    // The pages wanted now, most wanted first: replaces whatever still waits
    // from earlier requests. Pages already drawn at that size are not drawn
    // again.
    void Request(const std::vector<TPreviewRequest>& requests);
    // The drawn page: none while it waits, a null image when that page
    // cannot be drawn.
    std::optional<QImage> Find(const TPreviewRequest& request) const;
    // True once the document turned out not to load: no page will come.
    bool Unavailable() const { return DocumentFailed; }

  signals:
    // A page was drawn, or the document turned out not to load.
    void Changed();

  private:
    using TKey = std::uint64_t;
    static TKey KeyOf(const TPreviewRequest& request);
    void Work();
    bool NextRequest(TPreviewRequest& next);
    void Store(const TPreviewRequest& request, const QImage& image);
    void Fail();

    const QString FileName;
    // The worker's alone.
    const std::unique_ptr<TPageRenderer> Renderer;

    // Shared with the worker.
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<TPreviewRequest> Waiting;
    std::optional<TKey> Drawing;
    bool Stopping = false;

    // The user-interface thread's alone: drawn pages, the oldest dropped
    // first once they hold more than a bound of memory.
    std::unordered_map<TKey, QImage> Drawn;
    std::deque<TKey> DrawnOrder;
    qsizetype DrawnBytes = 0;
    bool DocumentFailed = false;

    std::thread Worker;
};
