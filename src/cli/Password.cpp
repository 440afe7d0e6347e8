/*
 * Unlocks an encrypted source already loaded into a TPDFAnalyst, before a command reads it
 * further. OpenWithPassword returns at once for a file that is not encrypted or whose encryption
 * is refused. With a password file it reads one line, strips a UTF-8 byte order mark and tries it
 * once; without one, a locked file is asked for at the terminal, up to kTries times. Each refusal
 * comes back as an exit code from Refuse, and nothing at all means the caller may go on.
 */
#include "Password.h"

#include <string_view>

#include "Commands.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Console.h"
#include "platform/Errors.h"
#include "text/Messages.h"

namespace cli {

namespace {

constexpr int kTries = 3;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::optional<int> AskAtTheTerminal(TPDFAnalyst& analyst, const TStopRequests* stopRequests) {
    // Without a handler, Ctrl-C would end the process with the echo off.
    std::optional<TStopRequests> own;
    // When the caller passes no handler, `own` holds one for the whole loop and `stopRequests`
    // points into it.
    if (stopRequests == nullptr) stopRequests = &own.emplace();
    for (int attempt = 1;; ++attempt) {
        const std::optional<std::string> password =
            ReadPasswordFromTerminal(Say(msg::PasswordPrompt));
        // Checked before the missing answer, so Ctrl-C during the prompt yields kExitStopped
        // rather than "password needed".
        if (stopRequests->Requested()) return kExitStopped;
        if (!password) return Refuse(Say(msg::PasswordNeeded));
        if (analyst.Unlock(*password)) return std::nullopt;
        // With kTries = 3, the third wrong answer ends the run; the first two only print a
        // complaint and ask again.
        if (attempt == kTries) return Refuse(Say(msg::PasswordWrong));
        Complain(Say(msg::PasswordWrong));
    }
}

}  // namespace

std::optional<int> OpenWithPassword(TPDFAnalyst& analyst, const std::string& passwordFile,
                                    const TStopRequests* stopRequests) {
    if (!analyst.Encrypted() || !analyst.EncryptionRefusal().empty()) return std::nullopt;
    if (passwordFile.empty()) {
        if (!analyst.Locked()) return std::nullopt;
        // Without a terminal there is no one to ask, so the run is refused rather than left
        // waiting on redirected input.
        if (!StandardInputIsTerminal()) return Refuse(Say(msg::PasswordNeeded));
        return AskAtTheTerminal(analyst, stopRequests);
    }
    std::string password;
    try {
        // "-" is passed on as an empty path; any other value is the file named.
        password = ReadFirstLine(passwordFile == "-" ? std::string() : passwordFile);
    } catch (const Exception& error) {
        return Refuse(error.what());
    }
    // Notepad starts a UTF-8 file with a byte order mark; no password does.
    if (password.starts_with(kByteOrderMark)) password.erase(0, kByteOrderMark.size());
    if (!analyst.Unlock(password)) return Refuse(Say(msg::PasswordWrong));
    return std::nullopt;
}

}  // namespace cli
