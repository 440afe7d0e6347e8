/*
 * Writes classic PDF files built from sections, each holding objects, freed numbers and an
 * optional trailer. The first section is the original file and each later one an incremental
 * update. Build walks the sections in order: it appends each object's text, records its offset in
 * offsets_, then writes the section's xref table and trailer, whose /Prev names the previous
 * table. Line ends, subsection layout, offset shifts, the startxref value and the tail can be
 * changed so tests can feed malformed files. The free functions give tests temporary paths, file
 * reading, corpus and command-line tool locations, environment edits and command runs.
 */
#include "PdfFixture.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

PdfFixture::PdfFixture() {
    // Starts with one section, so Object, Free and Trailer have a back() to add to before any
    // Update.
    sections_.emplace_back();
}

PdfFixture& PdfFixture::Version(std::string version) {
    version_ = std::move(version);
    return *this;
}

PdfFixture& PdfFixture::Object(int n, std::string body) {
    return RawObject(n, std::to_string(n) + " 0 obj\n" + body + "\nendobj\n");
}

PdfFixture& PdfFixture::RawObject(int n, std::string text) {
    sections_.back().objects.emplace_back(n, std::move(text));
    return *this;
}

PdfFixture& PdfFixture::Free(int n) {
    sections_.back().freed.push_back(n);
    return *this;
}

PdfFixture& PdfFixture::Trailer(std::string entries) {
    sections_.back().trailer = std::move(entries);
    sections_.back().trailerSet = true;
    return *this;
}

PdfFixture& PdfFixture::Update() {
    sections_.emplace_back();
    return *this;
}

PdfFixture& PdfFixture::EntryLineEnd(std::string eol) {
    eol_ = std::move(eol);
    return *this;
}

PdfFixture& PdfFixture::SingleSubsection(bool single) {
    single_ = single;
    return *this;
}

PdfFixture& PdfFixture::ShiftOffset(int n, long delta) {
    shifts_[n] += delta;
    return *this;
}

PdfFixture& PdfFixture::AfterHeader(std::string text) {
    afterHeader_ = std::move(text);
    return *this;
}

PdfFixture& PdfFixture::StartXref(long offset) {
    startXref_ = offset;
    return *this;
}

PdfFixture& PdfFixture::Tail(std::string text) {
    tail_ = std::move(text);
    return *this;
}

namespace {

std::string Entry(long offset, int generation, char type, const std::string& eol) {
    char line[32];
    // A ten-digit offset, a five-digit generation and the type make 18 bytes, and eol adds the
    // rest: Entry(17, 0, 'n', " \n") gives "0000000017 00000 n \n".
    std::snprintf(line, sizeof line, "%010ld %05d %c", offset, generation, type);
    return line + eol;
}

}  // namespace

std::string PdfFixture::Build() const {
    std::string out = "%PDF-" + version_ + "\n" + afterHeader_;
    // offsets_ is mutable and cleared here, so Offsets reflects only the latest Build.
    offsets_.clear();
    long prev = -1;
    int highest = 0;
    for (const Section& section : sections_) {
        std::map<int, std::string> entries;  // number -> 20-byte entry
        // prev < 0 marks the first section, the only one whose table lists object 0.
        if (prev < 0) entries[0] = Entry(0, 65535, 'f', eol_);
        for (const auto& [n, text] : section.objects) {
            offsets_[n] = static_cast<long>(out.size());
            const auto shift = shifts_.find(n);
            entries[n] =
                Entry(static_cast<long>(out.size()) + (shift == shifts_.end() ? 0 : shift->second),
                      0, 'n', eol_);
            out += text;
            // highest carries across sections, so the default /Size in an update also covers
            // numbers from earlier sections.
            highest = std::max(highest, n);
        }
        for (const int n : section.freed) {
            entries[n] = Entry(0, 1, 'f', eol_);
            highest = std::max(highest, n);
        }
        const long xref = static_cast<long>(out.size());
        out += "xref\n";
        // Only the first section can be one subsection; updates always use runs.
        if (single_ && prev < 0) {
            // One subsection from 0 to the highest number; gaps are free.
            out += "0 " + std::to_string(highest + 1) + "\n";
            for (int n = 0; n <= highest; ++n) {
                const auto it = entries.find(n);
                out += it != entries.end() ? it->second : Entry(0, 0, 'f', eol_);
            }
        } else {
            // Groups consecutive numbers into runs: entries 0, 1, 2, 5 give "0 3" with three
            // lines, then "5 1" with one.
            for (auto it = entries.begin(); it != entries.end();) {
                auto end = it;
                int next = it->first;
                while (end != entries.end() && end->first == next) {
                    ++end;
                    ++next;
                }
                out += std::to_string(it->first) + " " + std::to_string(next - it->first) + "\n";
                for (; it != end; ++it) out += it->second;
            }
        }
        std::string trailer = section.trailerSet
                                  ? section.trailer
                                  : "/Size " + std::to_string(highest + 1) + " /Root 1 0 R";
        if (prev >= 0) trailer += " /Prev " + std::to_string(prev);
        out += "trailer\n<< " + trailer + " >>\nstartxref\n";
        // Only the final section uses StartXref and Tail; earlier ones end with their real offset
        // and a newline.
        const bool last = &section == &sections_.back();
        out += std::to_string(last && startXref_ >= 0 ? startXref_ : xref) + "\n%%EOF" +
               (last ? tail_ : std::string("\n"));
        prev = xref;
    }
    return out;
}

std::string PdfFixture::WriteTo(const std::string& path) const {
    std::ofstream(path, std::ios::binary) << Build();
    return path;
}

std::string TempPath(const std::string& name) {
    // Runs once per process and tries random names until create_directory makes a new folder, so
    // separate test processes get separate folders.
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        std::random_device device;
        for (;;) {
            const fs::path made =
                fs::temp_directory_path() / ("pdfex-test-" + std::to_string(device()));
            if (fs::create_directory(made)) return made.generic_string();
        }
    }();
    return folder + "/" + name;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string CorpusDir() {
    const char* fromEnv = std::getenv("PDFEX_CORPUS");
    std::error_code error;
    // The environment variable wins, then the build-time path, then a fixed shared folder. error
    // keeps exists from throwing, and a failing check counts as absent.
    for (const char* dir : {fromEnv, PDFEX_CORPUS_DIR, "/work/shared/corpus"})
        if (dir != nullptr && std::filesystem::exists(dir, error)) return dir;
    return "";
}

std::string CliPath() {
    const char* fromEnv = std::getenv("PDFEX_CLI");
    return fromEnv != nullptr ? fromEnv : PDFEX_CLI_PATH;
}

std::string CliSaid(const std::string& lines) {
    std::string said;
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        // Each piece keeps its own newline. A last line without one gets the prefix, but no
        // newline is added.
        end = end == std::string::npos ? lines.size() : end + 1;
        said += "pdf-excisor-cli: " + lines.substr(start, end - start);
        start = end;
    }
    return said;
}

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    ::_putenv_s(name, value != nullptr ? value : "");
#else
    if (value != nullptr)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
#endif
}

#ifdef _WIN32
// The command interpreter gives the exit code itself.
#define popen _popen
#define pclose _pclose
// Any status other than -1 counts as a normal exit.
#define WIFEXITED(status) ((status) != -1)
#define WEXITSTATUS(status) (status)
#endif

int RunCommand(const std::string& command, std::string* output) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (output != nullptr) *output = text;
    // -1 means the pipe could not open or the child did not exit normally. output is filled even
    // when the exit status is nonzero.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
