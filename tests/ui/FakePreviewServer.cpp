/*
 * Stands in for the preview child's page renderer so that window tests decide how loading and
 * drawing behave. FakePreviews describes a program that starts this same executable with the
 * marker argument followed by behaviour words. In that child, FakePreviewServerMain spots the
 * marker, builds a TFakeRenderer from the words and runs RunPreviewServer with the final argument
 * as a file name. The renderer can log each call, wait for gate files, hang or fail.
 */
#include "FakePreviewServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "ui/PreviewServer.h"

namespace {

// Hangs as a renderer stuck in a damaged file would: busy, never returning.
[[noreturn]] void HangForEver() {
    // Sleeping in 50 ms steps keeps the stuck child idle instead of spinning a core.
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

class TFakeRenderer : public TPageRenderer {
  public:
    // Each word is compared with every option. The value is the text after the first '=', and
    // toInt gives 0 for non-numbers. Page options add up; a repeated gate, log or password keeps
    // the last.
    explicit TFakeRenderer(const QStringList& behaviour) {
        for (const QString& word : behaviour) {
            const QString value = word.section(QLatin1Char('='), 1);
            if (word == QLatin1String("hang-load")) HangLoad = true;
            if (word == QLatin1String("fail-load")) FailLoad = true;
            if (word.startsWith(QLatin1String("hang-page="))) HangPages.insert(value.toInt());
            if (word.startsWith(QLatin1String("fail-page="))) FailPages.insert(value.toInt());
            if (word.startsWith(QLatin1String("gate="))) Gate = value.toStdString();
            if (word.startsWith(QLatin1String("log="))) Log = value.toStdString();
            if (word.startsWith(QLatin1String("password="))) Password = value;
        }
    }
    // Logs, then waits at the gate, then may hang, in that order, so a test sees "load" before a
    // hang. With no password= word, Password is empty and only an empty password loads.
    bool Load(const QString&, const QString& password) override {
        Note("load");
        Pass("load");
        if (HangLoad) HangForEver();
        return !FailLoad && password == Password;
    }
    // A failing page returns a null QImage; any other page is box-sized and filled with its own
    // colour.
    QImage Render(int page, QSize box) override {
        Note(std::to_string(page));
        Pass("page-" + std::to_string(page));
        if (HangPages.count(page) != 0) HangForEver();
        if (FailPages.count(page) != 0) return {};
        QImage image(box, QImage::Format_RGB32);
        image.fill(FakePageColour(page));
        return image;
    }

  private:
    // Opening and closing the file for each line writes that line out before the renderer may
    // hang.
    void Note(const std::string& line) const {
        if (Log.empty()) return;
        if (std::FILE* log = std::fopen(Log.c_str(), "a")) {
            std::fprintf(log, "%s\n", line.c_str());
            std::fclose(log);
        }
    }
    // Polls every 5 ms with no timeout until the file DIR/what exists.
    void Pass(const std::string& what) const {
        if (Gate.empty()) return;
        while (!std::filesystem::exists(Gate + "/" + what))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    bool HangLoad = false;
    bool FailLoad = false;
    std::set<int> HangPages;
    std::set<int> FailPages;
    std::string Gate;
    std::string Log;
    QString Password;
};

}  // namespace

QColor FakePageColour(int page) {
    // The hue moves 47 degrees per page modulo 360: page 1 gives 47, page 8 gives 16. Because 47
    // and 360 share no factor, hues repeat only every 360 pages.
    return QColor::fromHsv(page * 47 % 360, 255, 200);
}

TPreviewProgram FakePreviews(const QStringList& behaviour) {
    TPreviewProgram program;
    program.Program = QCoreApplication::applicationFilePath();
    program.Arguments = QStringList{QString::fromLatin1(kFakePreviewServerArgument)} + behaviour;
    return program;
}

std::optional<int> FakePreviewServerMain(int argc, char** argv) {
    // Anything else returns nullopt so that main carries on; the child needs the marker and at
    // least one more argument.
    if (argc < 3 || std::string(argv[1]) != kFakePreviewServerArgument) return std::nullopt;
    QStringList behaviour;
    // The behaviour words are arguments 2 to argc-2; the last argument is left out here.
    for (int i = 2; i < argc - 1; ++i) behaviour << QString::fromLocal8Bit(argv[i]);
    TFakeRenderer renderer(behaviour);
    return RunPreviewServer(QFile::decodeName(argv[argc - 1]), renderer);
}
