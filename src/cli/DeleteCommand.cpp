// pdf-excisor-cli delete: the window's delete command without a window. The
// pages are checked with the page-range dialog's messages, the output is
// written by the same use case the window runs, Ctrl-C (and SIGTERM or
// SIGHUP) stops like the stop button, and a progress bar goes to standard
// error when it is a terminal. The output may be standard output, a
// character device, or the source itself (--replace-input). A protected
// source is opened with its password (Password.h) and keeps its protection
// unless --decrypt, which needs the owner's.

#include "DeleteCommand.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

#include "Commands.h"
#include "PageList.h"
#include "Password.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "text/Messages.h"
#include "writer/Deletion.h"
#include "writer/OutputFile.h"

namespace cli {

namespace {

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

// The in-use refusal with the check's own cause on the next line (the
// check's message names the file first, then the cause).
int RefuseInUse(const std::string& cause) {
    const auto newline = cause.rfind('\n');
    return Refuse(Say(msg::InUse) + "\n" +
                  Localize(newline == std::string::npos ? cause : cause.substr(newline + 1)));
}

// The output checks before anything is written: never the source, never a
// file someone holds or that is read-only, never an existing file without
// --force. A character device is written into as it is.
std::optional<int> CheckOutput(const TDeleteArguments& arguments) {
    const std::string& output = arguments.Output;
    if (IsSameFile(output, arguments.Source)) return RefuseInUse(Say(msg::OutputIsSource));
    try {
        CheckWritable(output);
    } catch (const std::exception& error) {
        return RefuseInUse(error.what());
    }
    if (!arguments.Force && FileExists(output) && !IsCharacterDevice(output))
        return Refuse(output + "\n" + Say(msg::OutputExists));
    return std::nullopt;
}

// The source written over by the result, through the same unnamed file and
// rename as any output: replaced only once the result is complete, with
// the source's permissions.
bool ReplaceSource(TPDFAnalyst& analyst, const std::string& source, const TKeptPages& kept,
                   const bool* stopFlag, const TPDFProgressProc& progress,
                   const TDeletionOptions& options) {
    TOutputFile output(source);
    const bool stopped = RunDeletion(analyst, output.Stream(), kept, stopFlag, progress, options);
    if (stopped) {
        output.Discard();
        return true;
    }
    output.Close();
    output.Commit();
    return false;
}

// The result on standard output; a failed write there is a failed run.
bool WriteToStandardOutput(TPDFAnalyst& analyst, const TKeptPages& kept, const bool* stopFlag,
                           const TPDFProgressProc& progress, const TDeletionOptions& options) {
    const std::unique_ptr<TFileStream> output = TFileStream::StandardOutput();
    const bool stopped = RunDeletion(analyst, *output, kept, stopFlag, progress, options);
    output->Close();
    return stopped;
}

}  // namespace

int RunDelete(const TDeleteArguments& arguments) {
    // Taken first, so that a stop asked for while the source is read or the
    // output checked ends the run like one asked for while writing.
    const TStopRequests stopRequests;

    // A list that is wrong in any file is wrong usage, told before the file
    // is read.
    const TPageSelection syntax = CheckPageListSyntax(arguments.Range);
    if (syntax.Malformed) {
        Complain(syntax.Message);
        return kExitUsage;
    }

    std::optional<TStandardInputFile> standardInput;
    TPDFAnalyst analyst;
    try {
        if (arguments.Source == "-") standardInput.emplace();
        analyst.LoadFromFile(standardInput ? standardInput->Path() : arguments.Source);
        if (!analyst.EncryptionRefusal().empty()) return Refuse(analyst.EncryptionRefusal());
        if (const std::optional<int> refused =
                OpenWithPassword(analyst, arguments.PasswordFile, &stopRequests))
            return *refused;
    } catch (const EReadFailure& error) {
        return Refuse(error.what());  // no damage: the system could not read the file
    } catch (const EFCreateError& error) {
        return Refuse(error.what());  // standard input could not be kept
    } catch (const std::exception& error) {
        return Refuse(Say(msg::Damaged) + "\n" + error.what());
    }
    if (!analyst.MayDeletePages()) return Refuse(Say(msg::DeleteNotPermitted));
    // An unprotected source has nothing to remove.
    const bool decrypt = arguments.Decrypt && analyst.Encrypted();
    const TSecurityHandler* const security = analyst.Security();
    if (decrypt && (security == nullptr || !security->OwnerAccess()))
        return Refuse(Say(msg::DecryptNeedsOwner));

    const TPageSelection pages = SelectPages(arguments.Range, analyst.PageCount());
    if (!pages.Accepted()) {
        Complain(pages.Message);
        return pages.Malformed ? kExitUsage : kExitRefused;
    }

    const bool toStandardOutput = arguments.Output == "-";
    if (arguments.ReplaceInput) {
        if (IsReadOnlyFile(arguments.Source))
            return RefuseInUse(arguments.Source +
                               "\n指定されたファイルは読み込み専用です。上書き出来ません。");
    } else if (!toStandardOutput) {
        if (const std::optional<int> refused = CheckOutput(arguments)) return *refused;
    }

    const bool shown = StandardErrorIsTerminal() && !arguments.Quiet;
    TProgressBar bar(shown);
    if (stopRequests.Requested()) return kExitStopped;
    bool cancelRequested = false;
    TDeletionOptions options;
    options.PageBookmarks = arguments.PageBookmarks;
    options.PagesOnly = arguments.PagesOnly;
    options.Decrypt = decrypt;
    if (shown) options.Beep = [] { std::cerr << '\a' << std::flush; };
    const TPDFProgressProc progress = [&](std::int32_t min, std::int32_t max, std::int32_t position,
                                          bool finished) {
        // Only a transfer step may be stopped; the final call reports the end.
        if (!finished && stopRequests.Requested()) cancelRequested = true;
        bar.Update(min, max, position, finished);
    };
    try {
        if (arguments.ReplaceInput)
            ReplaceSource(analyst, arguments.Source, pages.Kept, &cancelRequested, progress,
                          options);
        else if (toStandardOutput)
            WriteToStandardOutput(analyst, pages.Kept, &cancelRequested, progress, options);
        else
            RunDeletion(analyst, arguments.Output, pages.Kept, &cancelRequested, progress, options);
    } catch (const std::exception& error) {
        return Refuse(error.what());
    }
    return cancelRequested ? kExitStopped : kExitOk;
}

}  // namespace cli
