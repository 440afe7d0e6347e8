// The console on Windows: arguments from the UTF-16 command line, text
// written as UTF-16 to a console and as UTF-8 elsewhere, Ctrl+C and
// Ctrl+Break as stop requests.

#include "platform/Console.h"

#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <random>
#include <streambuf>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "platform/windows/WidePath.h"

namespace {

std::atomic<bool> StopRequested{false};

BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            StopRequested = true;
            return TRUE;
        default:
            return FALSE;
    }
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// The length of the start of `bytes` that ends on a whole UTF-8 character;
// the rest waits for the bytes that complete it.
std::size_t WholeCharacters(std::string_view bytes) {
    std::size_t back = 0;
    for (std::size_t i = bytes.size(); i > 0 && back < 4;) {
        --i;
        ++back;
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if ((byte & 0xC0) == 0x80) continue;
        const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return needed > back ? i : bytes.size();
    }
    return bytes.size();
}

// A standard handle as a stream buffer: UTF-8 in, UTF-16 out to a console,
// the bytes themselves to a file or a pipe (no CR is added to a line feed).
class TConsoleBuffer final : public std::streambuf {
  public:
    explicit TConsoleBuffer(DWORD which)
        : Handle(::GetStdHandle(which)), Console(IsConsole(Handle)) {
        setp(Buffer.data(), Buffer.data() + Buffer.size());
    }
    ~TConsoleBuffer() override { Flush(); }
    TConsoleBuffer(const TConsoleBuffer&) = delete;
    TConsoleBuffer& operator=(const TConsoleBuffer&) = delete;

  protected:
    int_type overflow(int_type ch) override {
        if (!Flush()) return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return Flush() ? 0 : -1; }

  private:
    bool Flush() {
        const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        const std::size_t whole = Console ? WholeCharacters(pending) : pending.size();
        const bool written = Console ? WriteWide(windows::Utf8ToWide(pending.substr(0, whole)))
                                     : WriteBytes(pending);
        // A cut character moves to the front to wait for its other bytes.
        const std::string rest(pending.substr(whole));
        setp(Buffer.data(), Buffer.data() + Buffer.size());
        for (const char byte : rest) sputc(byte);
        return written;
    }

    bool WriteWide(std::wstring_view text) {
        while (!text.empty()) {
            DWORD written = 0;
            const auto count = static_cast<DWORD>(std::min<std::size_t>(text.size(), 8192));
            if (!::WriteConsoleW(Handle, text.data(), count, &written, nullptr) || written == 0)
                return false;
            text.remove_prefix(written);
        }
        return true;
    }

    bool WriteBytes(std::string_view bytes) {
        while (!bytes.empty()) {
            DWORD written = 0;
            const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
            if (!::WriteFile(Handle, bytes.data(), count, &written, nullptr) || written == 0)
                return false;
            bytes.remove_prefix(written);
        }
        return true;
    }

    const HANDLE Handle;
    const bool Console;
    std::array<char, 4096> Buffer{};
};

}  // namespace

TCommandLine::TCommandLine(int argc, char** argv) {
    int count = 0;
    LPWSTR* const arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments != nullptr) {
        for (int i = 0; i < count; ++i) Texts.push_back(windows::WideToUtf8(arguments[i]));
        ::LocalFree(arguments);
    } else {
        Texts.assign(argv, argv + argc);
    }
    for (const std::string& text : Texts) Pointers.push_back(text.c_str());
}

struct TConsoleOutput::TState {
    TConsoleBuffer Out{STD_OUTPUT_HANDLE};
    TConsoleBuffer Error{STD_ERROR_HANDLE};
    std::streambuf* OldOut = nullptr;
    std::streambuf* OldError = nullptr;
};

TConsoleOutput::TConsoleOutput() : State(std::make_unique<TState>()) {
    State->OldOut = std::cout.rdbuf(&State->Out);
    State->OldError = std::cerr.rdbuf(&State->Error);
}

TConsoleOutput::~TConsoleOutput() {
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(State->OldOut);
    std::cerr.rdbuf(State->OldError);
}

bool StandardErrorIsTerminal() {
    return IsConsole(::GetStdHandle(STD_ERROR_HANDLE));
}

bool StandardOutputIsTerminal() {
    // A console, not merely a character device: NUL takes a PDF file well.
    return IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE));
}

bool StandardInputIsTerminal() {
    return IsConsole(::GetStdHandle(STD_INPUT_HANDLE));
}

namespace {

constexpr std::size_t kLineLimit = 64 * 1024;

void DropLineEnd(std::string& line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

// One line typed at the console, as UTF-8 with its line end; false when
// the read fails or is cut short by Ctrl+C. The console gives UTF-16
// whatever its code page.
bool ReadConsoleLine(HANDLE input, std::string& line) {
    std::wstring wide;
    wchar_t buffer[256];
    for (;;) {
        // A Ctrl+C that came before the read is no key it would see.
        if (StopRequested) return false;
        DWORD got = 0;
        if (!::ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &got, nullptr))
            return false;
        // Ctrl+C with processed input ends the read with nothing.
        if (got == 0) return false;
        if (wide.size() < kLineLimit) wide.append(buffer, got);
        if (buffer[got - 1] == L'\n') break;
    }
    line = windows::WideToUtf8(wide);
    return true;
}

// The first line of a file or a pipe, reading no further than its end.
bool ReadHandleLine(HANDLE handle, std::string& line, DWORD& error) {
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
            error = ::GetLastError();
            // The writing end of a pipe closed: the end of the input.
            return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF;
        }
        if (got == 0) return true;
        const std::string_view bytes(buffer, got);
        const std::size_t end = bytes.find('\n');
        if (line.size() < kLineLimit)
            line.append(bytes.substr(0, std::min(end, kLineLimit - line.size())));
        if (end != std::string_view::npos) return true;
    }
}

}  // namespace

std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    if (!IsConsole(input) || !::GetConsoleMode(input, &saved)) return std::nullopt;
    const DWORD quiet = (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT |
                        ENABLE_PROCESSED_INPUT;
    if (!::SetConsoleMode(input, quiet)) return std::nullopt;
    std::cerr << prompt << std::flush;
    std::string line;
    const bool read = ReadConsoleLine(input, line);
    ::SetConsoleMode(input, saved);
    std::cerr << '\n' << std::flush;
    if (!read || line.empty()) return std::nullopt;
    DropLineEnd(line);
    return line;
}

std::string ReadFirstLine(const std::string& path) {
    std::string line;
    if (path.empty()) {
        const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        if (IsConsole(input)) {
            if (!ReadConsoleLine(input, line)) line.clear();
        } else {
            DWORD error = 0;
            if (!ReadHandleLine(input, line, error))
                throw EReadFailure(WithSystemCause("標準入力を読み込めません。",
                                                   static_cast<int>(error), TFileStep::Read));
        }
        DropLineEnd(line);
        return line;
    }
    const HANDLE file =
        ::CreateFileW(windows::SystemPath(path).c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw EFOpenError(WithSystemCause("ファイル " + path + " を開けません。",
                                          static_cast<int>(::GetLastError()), TFileStep::Read));
    DWORD error = 0;
    const bool read = ReadHandleLine(file, line, error);
    ::CloseHandle(file);
    if (!read)
        throw EReadFailure(WithSystemCause("ファイル " + path + " を開けません。",
                                           static_cast<int>(error), TFileStep::Read));
    DropLineEnd(line);
    return line;
}

namespace {

std::string TemporaryFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return ".";
    std::wstring_view text(folder, length);
    // Without its last separator, as the folder appears in messages.
    if (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.remove_suffix(1);
    return windows::WideToUtf8(text);
}

[[noreturn]] void RaiseCopyError(const std::string& folder, DWORD error) {
    throw EFCreateError(WithSystemCause("ファイル " + folder + " に一時ファイルを作成できません。",
                                        static_cast<int>(error), TFileStep::Write));
}

// A new file of a random name in `folder` for this handle alone to write.
HANDLE CreateCopyFile(const std::string& folder, std::string& path) {
    std::random_device device;
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
    for (;;) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
        path = folder + "\\pdf-excisor-stdin-" + suffix + ".tmp";
        const HANDLE handle = ::CreateFileW(windows::SystemPath(path).c_str(), GENERIC_WRITE, 0,
                                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            RaiseCopyError(folder, error);
    }
}

void CopyStandardInput(HANDLE target, const std::string& folder) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(input, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            const DWORD error = ::GetLastError();
            // The writing end of a pipe closed: the end of the input.
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
            throw EReadFailure(WithSystemCause("標準入力を読み込めません。",
                                               static_cast<int>(error), TFileStep::Read));
        }
        if (got == 0) break;
        for (DWORD done = 0; done < got;) {
            DWORD written = 0;
            if (!::WriteFile(target, buffer.data() + done, got - done, &written, nullptr) ||
                written == 0)
                RaiseCopyError(folder, ::GetLastError());
            done += written;
        }
    }
}

}  // namespace

// The copy is written through a handle of its own and closed, so that the
// source is then opened as any other file. A handle that deletes the file
// when it closes would need every later reader to share deletion, which
// the source's own handle rightly does not; the file goes in the
// destructor instead, and a handle that shares only reading keeps anyone
// from writing it meanwhile.
TStandardInputFile::TStandardInputFile() {
    const std::string folder = TemporaryFolder();
    std::string path;
    const HANDLE writer = CreateCopyFile(folder, path);
    try {
        CopyStandardInput(writer, folder);
    } catch (...) {
        ::CloseHandle(writer);
        ::DeleteFileW(windows::SystemPath(path).c_str());
        throw;
    }
    const bool closed = ::CloseHandle(writer) != 0;
    const HANDLE keeper =
        closed ? ::CreateFileW(windows::SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr)
               : INVALID_HANDLE_VALUE;
    if (keeper == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(windows::SystemPath(path).c_str());
        RaiseCopyError(folder, error);
    }
    Handle_ = reinterpret_cast<std::intptr_t>(keeper);
    Path_ = path;
}

TStandardInputFile::~TStandardInputFile() {
    if (Handle_ == -1) return;
    ::CloseHandle(reinterpret_cast<HANDLE>(Handle_));
    ::DeleteFileW(windows::SystemPath(Path_).c_str());
}

TStopRequests::TStopRequests() {
    StopRequested = false;
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

TStopRequests::~TStopRequests() {
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

bool TStopRequests::Requested() const {
    return StopRequested;
}

// The window is not built for Windows: nothing waits on a descriptor there.
int TStopRequests::WakeDescriptor() const {
    return -1;
}

void EndWithParent() {}
