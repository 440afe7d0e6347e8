// pdf-excisor-cli delete: the window's delete command without a window. The
// range is checked with the page-range dialog's messages, the output is
// written by the same use case the window runs, Ctrl-C (and SIGTERM or
// SIGHUP) stops like the stop button, and a progress bar goes to standard
// error when it is a terminal.

#include "DeleteCommand.h"

#include <algorithm>
#include <iostream>
#include <string_view>

#include "Commands.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "writer/Deletion.h"

namespace cli {

namespace {

constexpr const char* kInUseMessage = "このファイルは使用中です。別名で保存してください。";

// "A-B" or a single "A"; the dialog's two fields.
std::pair<std::string_view, std::string_view> SplitRange(std::string_view range) {
    const auto dash = range.find('-', 1);
    if (dash == std::string_view::npos) return {range, range};
    return {range.substr(0, dash), range.substr(dash + 1)};
}

// A bar of 40 cells and the percentage, redrawn when the percentage changes.
class TProgressBar {
  public:
    explicit TProgressBar(bool visible) : Visible(visible) {}

    void Update(std::int32_t min, std::int32_t max, std::int32_t position, bool finished) {
        if (!Visible) return;
        if (finished) {
            if (Drawn) std::cerr << '\r' << std::string(kWidth + 8, ' ') << '\r' << std::flush;
            Drawn = false;
            Percent = -1;
            return;
        }
        const std::int32_t span = max > min ? max - min : 1;
        const std::int32_t percent = std::clamp((position - min) * 100 / span, 0, 100);
        if (percent == Percent) return;
        Percent = percent;
        const int cells = percent * kWidth / 100;
        std::cerr << "\r[" << std::string(static_cast<std::size_t>(cells), '#')
                  << std::string(static_cast<std::size_t>(kWidth - cells), '.') << "] " << percent
                  << "%" << std::flush;
        Drawn = true;
    }

  private:
    static constexpr int kWidth = 40;
    const bool Visible;
    bool Drawn = false;
    std::int32_t Percent = -1;
};

int Refuse(const std::string& message) {
    std::cerr << message << '\n';
    return kExitRefused;
}

}  // namespace

int RunDelete(const TDeleteArguments& arguments) {
    // Taken first, so that a stop asked for while the source is read or the
    // output checked ends the run like one asked for while writing.
    const TStopRequests stopRequests;
    TPDFAnalyst analyst;
    try {
        analyst.LoadFromFile(arguments.Source);
    } catch (const EReadFailure& error) {
        return Refuse(error.what());  // no damage: the system could not read the file
    } catch (const std::exception& error) {
        std::cerr << kDamagedLine << '\n' << error.what() << '\n';
        return kExitRefused;
    }
    if (analyst.Encrypted()) return Refuse(kEncryptedLine);

    const auto [firstText, lastText] = SplitRange(arguments.Range);
    const TPageRangeCheck range = CheckPageRange(firstText, lastText, analyst.PageCount());
    if (!range.Accepted()) return Refuse(range.Message);

    // The source itself, or a file someone holds, gets the window's in-use
    // message before the question whether it may be replaced at all.
    try {
        CheckWritable(arguments.Output);
    } catch (const std::exception&) {
        return Refuse(kInUseMessage);
    }
    if (!arguments.Force && FileExists(arguments.Output))
        return Refuse(
            arguments.Output +
            "\nこのファイルは既に存在します。上書きするには --force を指定してください。");

    const bool shown = StandardErrorIsTerminal() && !arguments.Quiet;
    TProgressBar bar(shown);
    if (stopRequests.Requested()) return kExitStopped;
    bool cancelRequested = false;
    TDeletionOptions options;
    options.PageBookmarks = arguments.PageBookmarks;
    options.PagesOnly = arguments.PagesOnly;
    if (shown) options.Beep = [] { std::cerr << '\a' << std::flush; };
    const TPDFProgressProc progress = [&](std::int32_t min, std::int32_t max, std::int32_t position,
                                          bool finished) {
        // Only a transfer step may be stopped; the final call reports the end.
        if (!finished && stopRequests.Requested()) cancelRequested = true;
        bar.Update(min, max, position, finished);
    };
    try {
        RunDeletion(analyst, arguments.Output, range.First, range.Last, &cancelRequested, progress,
                    options);
    } catch (const std::exception& error) {
        return Refuse(error.what());
    }
    return cancelRequested ? kExitStopped : kExitOk;
}

}  // namespace cli
