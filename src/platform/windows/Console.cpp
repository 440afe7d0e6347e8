// The console on Windows: arguments from the UTF-16 command line, text
// written as UTF-16 to a console and as UTF-8 elsewhere, Ctrl+C and
// Ctrl+Break as stop requests.

#include "platform/Console.h"

#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <array>
#include <atomic>
#include <iostream>
#include <streambuf>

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
