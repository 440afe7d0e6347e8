#include "ui/PagePreviews.h"

#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <algorithm>

namespace {

// A few hundred previews at the sizes the dialog shows.
constexpr qsizetype kDrawnBytesLimit = 32 * 1024 * 1024;

class TQtPdfRenderer : public TPageRenderer {
  public:
    bool Load(const QString& fileName) override {
        Document = std::make_unique<QPdfDocument>(nullptr);
        return Document->load(fileName) == QPdfDocument::Error::None && Document->pageCount() > 0;
    }

    QImage Render(int page, QSize box) override {
        // Qt PDF may count the pages differently from the analyst of a
        // damaged file: a page it lacks is one it cannot draw.
        if (!Document || page < 1 || page > Document->pageCount()) return {};
        const QSizeF points = Document->pagePointSize(page - 1);
        if (points.isEmpty()) return {};
        const QSize size = points.scaled(QSizeF(box), Qt::KeepAspectRatio).toSize();
        if (size.isEmpty()) return {};
        return Document->render(page - 1, size);
    }

  private:
    std::unique_ptr<QPdfDocument> Document;
};

}  // namespace

std::unique_ptr<TPageRenderer> MakeQtPdfRenderer() {
    return std::make_unique<TQtPdfRenderer>();
}

TPagePreviews::TPagePreviews(QString fileName, std::unique_ptr<TPageRenderer> renderer)
    : FileName(std::move(fileName)), Renderer(std::move(renderer)) {
    Worker = std::thread([this] { Work(); });
}

TPagePreviews::~TPagePreviews() {
    {
        const std::lock_guard lock(Lock);
        Stopping = true;
        Waiting.clear();
    }
    Wake.notify_one();
    Worker.join();
}

TPagePreviews::TKey TPagePreviews::KeyOf(const TPreviewRequest& request) {
    return (static_cast<TKey>(static_cast<std::uint32_t>(request.Page)) << 32) |
           (static_cast<TKey>(request.Box.width() & 0xFFFF) << 16) |
           static_cast<TKey>(request.Box.height() & 0xFFFF);
}

void TPagePreviews::Request(const std::vector<TPreviewRequest>& requests) {
    {
        const std::lock_guard lock(Lock);
        Waiting.clear();
        for (const TPreviewRequest& request : requests) {
            const TKey key = KeyOf(request);
            if (Drawn.count(key) != 0 || Drawing == key) continue;
            Waiting.push_back(request);
        }
    }
    Wake.notify_one();
}

std::optional<QImage> TPagePreviews::Find(const TPreviewRequest& request) const {
    const auto found = Drawn.find(KeyOf(request));
    if (found == Drawn.end()) return std::nullopt;
    return found->second;
}

bool TPagePreviews::NextRequest(TPreviewRequest& next) {
    std::unique_lock lock(Lock);
    Drawing.reset();
    Wake.wait(lock, [this] { return Stopping || !Waiting.empty(); });
    if (Stopping) return false;
    next = Waiting.front();
    Waiting.pop_front();
    Drawing = KeyOf(next);
    return true;
}

void TPagePreviews::Work() {
    // Loading a large document takes a while: it starts at once, before the
    // first request.
    bool loaded = false;
    try {
        loaded = Renderer->Load(FileName);
    } catch (...) {
        loaded = false;
    }
    if (!loaded) {
        QMetaObject::invokeMethod(
            this, [this] { Fail(); }, Qt::QueuedConnection);
        return;
    }
    TPreviewRequest next;
    while (NextRequest(next)) {
        QImage image;
        try {
            image = Renderer->Render(next.Page, next.Box);
        } catch (...) {
            image = QImage();  // out of memory: this page cannot be drawn
        }
        // Delivered through the event queue: a dialog closed meanwhile, or
        // this object being destroyed, simply never sees it.
        QMetaObject::invokeMethod(
            this, [this, next, image] { Store(next, image); }, Qt::QueuedConnection);
    }
}

void TPagePreviews::Store(const TPreviewRequest& request, const QImage& image) {
    const TKey key = KeyOf(request);
    if (!Drawn.emplace(key, image).second) return;
    DrawnOrder.push_back(key);
    DrawnBytes += image.sizeInBytes();
    while (DrawnBytes > kDrawnBytesLimit && DrawnOrder.size() > 1) {
        const auto oldest = Drawn.find(DrawnOrder.front());
        DrawnBytes -= oldest->second.sizeInBytes();
        Drawn.erase(oldest);
        DrawnOrder.pop_front();
    }
    emit Changed();
}

void TPagePreviews::Fail() {
    DocumentFailed = true;
    emit Changed();
}
