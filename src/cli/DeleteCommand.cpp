// pdf-excisor-cli delete: the window's delete command without a window. The
// range is checked with the page-range dialog's messages, the output is
// written by the same use case the window runs, Ctrl-C stops like the stop
// button, and a progress bar goes to standard error when it is a terminal.

#include "DeleteCommand.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <optional>
#include <string_view>

#include "Commands.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "writer/Deletion.h"

namespace cli {

namespace {

constexpr const char* kUsage =
    "usage: pdf-excisor-cli delete FILE RANGE -o OUT [--force] [--page-bookmarks] [--quiet]\n";
constexpr const char* kInUseMessage = "このファイルは使用中です。別名で保存してください。";

struct TDeleteArguments {
    std::string Source;
    std::string Range;
    std::string Output;
    bool Force = false;
    bool PageBookmarks = false;
    bool Quiet = false;
};

std::optional<TDeleteArguments> ParseArguments(const std::vector<std::string>& args) {
    TDeleteArguments parsed;
    std::vector<std::string> positional;
    bool haveOutput = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-o") {
            if (haveOutput || ++i == args.size()) return std::nullopt;
            parsed.Output = args[i];
            haveOutput = true;
        } else if (arg == "--force") {
            parsed.Force = true;
        } else if (arg == "--page-bookmarks") {
            parsed.PageBookmarks = true;
        } else if (arg == "--quiet") {
            parsed.Quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            return std::nullopt;
        } else {
            // Anything else is positional, a range such as "-5" included: it
            // is refused by the range check with the dialog's message.
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2 || !haveOutput || parsed.Output.empty()) return std::nullopt;
    parsed.Source = positional[0];
    parsed.Range = positional[1];
    return parsed;
}

// "A-B" or a single "A"; the dialog's two fields.
std::pair<std::string_view, std::string_view> SplitRange(std::string_view range) {
    const auto dash = range.find('-', 1);
    if (dash == std::string_view::npos) return {range, range};
    return {range.substr(0, dash), range.substr(dash + 1)};
}

// Ctrl-C only raises this flag; the progress callback hands it to the
// writer's stop flag, which the writer reads right after that call.
volatile std::sig_atomic_t Interrupted = 0;

extern "C" void OnInterrupt(int) {
    Interrupted = 1;
}

// Installs the Ctrl-C handler for the length of a run.
class TInterruptHandler {
  public:
    TInterruptHandler() {
        Interrupted = 0;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &Previous);
    }
    ~TInterruptHandler() { ::sigaction(SIGINT, &Previous, nullptr); }
    TInterruptHandler(const TInterruptHandler&) = delete;
    TInterruptHandler& operator=(const TInterruptHandler&) = delete;

  private:
    struct sigaction Previous {};
};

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

int RunDelete(const std::vector<std::string>& args) {
    const auto parsed = ParseArguments(args);
    if (!parsed) {
        std::cerr << kUsage;
        return kExitUsage;
    }
    TPDFAnalyst analyst;
    try {
        analyst.LoadFromFile(parsed->Source);
    } catch (const std::exception& error) {
        std::cerr << kDamagedLine << '\n' << error.what() << '\n';
        return kExitRefused;
    }
    if (analyst.Encrypted()) return Refuse(kEncryptedLine);

    const auto [firstText, lastText] = SplitRange(parsed->Range);
    const TPageRangeCheck range = CheckPageRange(firstText, lastText, analyst.PageCount());
    if (!range.Accepted()) return Refuse(range.Message);

    // The source itself, or a file someone holds, gets the window's in-use
    // message before the question whether it may be replaced at all.
    try {
        CheckWritable(parsed->Output);
    } catch (const std::exception&) {
        return Refuse(kInUseMessage);
    }
    if (!parsed->Force && FileExists(parsed->Output))
        return Refuse(
            parsed->Output +
            "\nこのファイルは既に存在します。上書きするには --force を指定してください。");

    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    TProgressBar bar(terminal && !parsed->Quiet);
    bool cancelRequested = false;
    const TInterruptHandler interrupts;
    TDeletionOptions options;
    options.PageBookmarks = parsed->PageBookmarks;
    if (terminal && !parsed->Quiet) options.Beep = [] { std::cerr << '\a' << std::flush; };
    const TPDFProgressProc progress = [&](std::int32_t min, std::int32_t max, std::int32_t position,
                                          bool finished) {
        // Only a transfer step may be stopped; the final call reports the end.
        if (!finished && Interrupted != 0) cancelRequested = true;
        bar.Update(min, max, position, finished);
    };
    try {
        RunDeletion(analyst, parsed->Output, range.First, range.Last, &cancelRequested, progress,
                    options);
    } catch (const std::exception& error) {
        return Refuse(error.what());
    }
    return cancelRequested ? kExitStopped : kExitOk;
}

}  // namespace cli
