// Damaged versions of a few small real files through info and delete:
// truncations, flipped bytes, broken offsets, page-tree loops and huge
// numbers. Each run ends on its own (no signal, no hang) with success or
// one of the system's messages, and an output reported as written passes
// qpdf --check.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "CorpusSupport.h"
#include "PdfFixture.h"

namespace {

namespace fs = std::filesystem;

// Small files with plain (uncompressed) structure: one, two and three-level
// page trees, CR LF lines, comments, three cross-reference sections.
const char* const kBaseFiles[] = {
    "reportlab-4p-crlf.pdf",
    "qpdf-inherited-mediabox-resources-rotate.pdf",
    "v1.1-comments-inside-image-dict.pdf",
    "qpdf-3xref-deleted-and-reused-objects.pdf",
};

// A guard for hangs, far above what any of these small files needs.
constexpr int kGuardSeconds = 30;

struct TMutant {
    std::string Name;
    std::string Bytes;
};

// ---- Editing helpers --------------------------------------------------------

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsSpace(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

// A fixed pseudo-random sequence, so that every run tries the same mutants.
class TSequence {
  public:
    std::uint32_t Next() {
        state_ = state_ * 1103515245u + 12345u;
        return state_ >> 8;
    }

  private:
    std::uint32_t state_ = 20240607u;
};

// Offset of the newest cross-reference section, as startxref gives it.
std::size_t StartXref(const std::string& bytes) {
    const std::size_t at = bytes.rfind("startxref");
    std::size_t p = at + 9;
    while (p < bytes.size() && IsSpace(bytes[p])) ++p;
    std::size_t value = 0;
    while (p < bytes.size() && IsDigit(bytes[p])) value = value * 10 + (bytes[p++] - '0');
    return value;
}

// The (optionally signed) integer that follows `at` after whitespace:
// its position and length; length 0 when there is none.
std::pair<std::size_t, std::size_t> NumberAfter(const std::string& bytes, std::size_t at) {
    std::size_t p = at;
    while (p < bytes.size() && IsSpace(bytes[p])) ++p;
    const std::size_t start = p;
    if (p < bytes.size() && bytes[p] == '-') ++p;
    while (p < bytes.size() && IsDigit(bytes[p])) ++p;
    return {start, p > start && IsDigit(bytes[p - 1]) ? p - start : 0};
}

// Every integer after `key` replaced by `value`; empty when none was found.
std::string ReplaceNumbersAfter(std::string bytes, const std::string& key,
                                const std::string& value) {
    bool replaced = false;
    for (std::size_t at = bytes.find(key); at != std::string::npos;
         at = bytes.find(key, at + key.size())) {
        const auto [start, length] = NumberAfter(bytes, at + key.size());
        if (length == 0) continue;
        bytes.replace(start, length, value);
        replaced = true;
    }
    return replaced ? bytes : std::string();
}

// The integer after `at` replaced by `value`, right-aligned in the same
// width so that no offset moves; false when it does not fit.
bool ReplaceNumberInPlace(std::string& bytes, std::size_t at, const std::string& value) {
    const auto [start, length] = NumberAfter(bytes, at);
    if (length == 0 || value.size() > length) return false;
    bytes.replace(start, length, std::string(length - value.size(), ' ') + value);
    return true;
}

int FirstNumberAfter(const std::string& bytes, const std::string& key) {
    const std::size_t at = bytes.find(key);
    if (at == std::string::npos) return -1;
    const auto [start, length] = NumberAfter(bytes, at + key.size());
    return length == 0 ? -1 : std::stoi(bytes.substr(start, length));
}

// The number of the object whose body holds position `at`.
int OwnObjectNumber(const std::string& bytes, std::size_t at) {
    const std::size_t obj = bytes.rfind(" obj", at);
    if (obj == std::string::npos) return -1;
    std::size_t line = obj;
    while (line > 0 && bytes[line - 1] != '\n' && bytes[line - 1] != '\r') --line;
    const auto [start, length] = NumberAfter(bytes, line);
    return length == 0 ? -1 : std::stoi(bytes.substr(start, length));
}

// Rewrites the file's objects under one new cross-reference section with the
// last trailer, so that an edit that moves bytes leaves correct offsets and
// the damage tried is only the edit itself.
std::string RebuildXref(const std::string& bytes) {
    const std::size_t xref = bytes.rfind("\nxref");
    const std::size_t trailer = bytes.rfind("trailer");
    const std::size_t startxref = bytes.rfind("startxref");
    if (xref == std::string::npos || trailer == std::string::npos || startxref < trailer) return {};
    std::vector<long> offsets;
    for (std::size_t line = 0; line < xref;) {
        const auto [start, length] = NumberAfter(bytes, line);
        if (start == line && length > 0 && length < 8 &&
            bytes.compare(start + length, 3, " 0 ") == 0) {
            const std::size_t obj = bytes.find_first_not_of("0123456789", start + length + 3);
            if (obj != std::string::npos && bytes.compare(obj, 4, " obj") == 0) {
                const auto n = static_cast<std::size_t>(std::stoi(bytes.substr(start, length)));
                if (offsets.size() <= n) offsets.resize(n + 1, -1);
                offsets[n] = static_cast<long>(start);
            }
        }
        const std::size_t next = bytes.find_first_of("\r\n", line);
        if (next == std::string::npos) break;
        line = next + 1;
    }
    std::string out = bytes.substr(0, xref + 1);
    const std::size_t table = out.size();
    out += "xref\n0 " + std::to_string(offsets.size()) + "\n";
    char entry[32];
    for (std::size_t n = 0; n < offsets.size(); ++n) {
        if (offsets[n] < 0)
            std::snprintf(entry, sizeof entry, "0000000000 65535 f \n");
        else
            std::snprintf(entry, sizeof entry, "%010ld 00000 n \n", offsets[n]);
        out += entry;
    }
    out += bytes.substr(trailer, startxref - trailer);
    out += "startxref\n" + std::to_string(table) + "\n%%EOF\n";
    return out;
}

void Add(std::vector<TMutant>& mutants, std::string name, std::string bytes) {
    if (!bytes.empty()) mutants.push_back({std::move(name), std::move(bytes)});
}

// Body edits that move bytes, with the table rebuilt after them.
void AddRebuilt(std::vector<TMutant>& mutants, std::string name, const std::string& bytes) {
    if (!bytes.empty()) Add(mutants, std::move(name), RebuildXref(bytes));
}

// ---- The mutations ----------------------------------------------------------

std::vector<TMutant> Truncations(const std::string& bytes) {
    std::vector<TMutant> mutants;
    for (int eighth = 1; eighth < 8; ++eighth)
        Add(mutants, "at " + std::to_string(eighth) + "/8",
            bytes.substr(0, bytes.size() * eighth / 8));
    const std::size_t xref = StartXref(bytes);
    for (const std::size_t keep : {xref + 4, xref + 25, xref + 47, bytes.rfind("trailer"),
                                   bytes.rfind("startxref"), bytes.size() - 1, std::size_t{9}})
        Add(mutants, "keeping " + std::to_string(keep), bytes.substr(0, keep));
    // The end kept, a piece of the middle lost: every offset after it is wrong.
    Add(mutants, "middle cut", bytes.substr(0, bytes.size() / 3) + bytes.substr(bytes.size() / 2));
    return mutants;
}

std::vector<TMutant> FlippedBytes(const std::string& bytes) {
    std::vector<TMutant> mutants;
    TSequence random;
    const std::size_t xref = StartXref(bytes);
    for (int i = 0; i < 48; ++i) {
        // Half anywhere, half in the table and trailer where they hurt most.
        const std::size_t from = i % 2 == 0 ? 0 : std::min(xref, bytes.size() - 1);
        const std::size_t at = from + random.Next() % (bytes.size() - from);
        std::string mutant = bytes;
        const std::uint32_t how = random.Next() % 4;
        static const char kBytes[] = {'0', ' ', '/', '<', '>', '[', ']', '(', ')', '%', '\r', 'R'};
        if (how == 0)
            mutant[at] = static_cast<char>(mutant[at] ^ 0xFF);
        else if (how == 1)
            mutant[at] = kBytes[random.Next() % sizeof kBytes];
        else if (how == 2)
            mutant[at] = static_cast<char>(random.Next());
        else
            mutant[at] = static_cast<char>(mutant[at] ^ (1 << (random.Next() % 8)));
        Add(mutants, "byte " + std::to_string(at) + " way " + std::to_string(how), mutant);
    }
    return mutants;
}

std::vector<TMutant> BrokenOffsets(const std::string& bytes) {
    std::vector<TMutant> mutants;
    const std::size_t xref = StartXref(bytes);
    const std::size_t startxref = bytes.rfind("startxref") + 9;
    for (const long long value : {-1LL, 1LL, 20LL, -20LL}) {
        std::string mutant = bytes;
        const auto [start, length] = NumberAfter(mutant, startxref);
        mutant.replace(start, length, std::to_string(static_cast<long long>(xref) + value));
        Add(mutants, "startxref " + std::to_string(value), mutant);
    }
    for (const char* value : {"0", "2147483647", "99999999999999999999", "-2147483648"}) {
        std::string mutant = bytes;
        const auto [start, length] = NumberAfter(mutant, startxref);
        mutant.replace(start, length, value);
        Add(mutants, std::string("startxref ") + value, mutant);
    }
    // The first entries of the newest table moved, zeroed, far away, or free.
    std::size_t firstEntry = xref + 4;
    while (firstEntry < bytes.size() && IsSpace(bytes[firstEntry])) ++firstEntry;
    firstEntry = std::min(bytes.find_first_of("\r\n", firstEntry), bytes.size());
    while (firstEntry < bytes.size() && IsSpace(bytes[firstEntry])) ++firstEntry;
    for (int entry = 1; entry <= 4; ++entry) {
        const std::size_t at = firstEntry + static_cast<std::size_t>(entry) * 20;
        if (at + 20 > bytes.size() || !IsDigit(bytes[at])) break;
        const long offset = std::stol(bytes.substr(at, 10));
        for (const long value : {offset + 1, offset - 1, 0L, 9999999999L}) {
            std::string mutant = bytes;
            char field[16];
            std::snprintf(field, sizeof field, "%010ld", value);
            mutant.replace(at, 10, field);
            Add(mutants, "entry " + std::to_string(entry) + " at " + field, mutant);
        }
        std::string freed = bytes;
        freed[at + 17] = 'f';
        Add(mutants, "entry " + std::to_string(entry) + " free", freed);
    }
    // A /Prev back to the section itself, and to an object instead of a table.
    const std::size_t trailerOpen = bytes.find("<<", bytes.rfind("trailer"));
    std::string self = bytes;
    self.insert(trailerOpen + 2, "/Prev " + std::to_string(xref) + " ");
    Add(mutants, "prev to itself", self);
    std::string toObject = bytes;
    toObject.insert(trailerOpen + 2, "/Prev " + std::to_string(bytes.find(" obj") - 1) + " ");
    Add(mutants, "prev to an object", toObject);
    return mutants;
}

std::vector<TMutant> PageTreeLoops(const std::string& bytes) {
    std::vector<TMutant> mutants;
    const int catalog = FirstNumberAfter(bytes.substr(bytes.rfind("trailer")), "/Root");
    int root = -1;
    for (std::size_t at = bytes.find("/Pages"); at != std::string::npos && root < 0;
         at = bytes.find("/Pages", at + 6)) {
        const auto [start, length] = NumberAfter(bytes, at + 6);
        if (length != 0) root = std::stoi(bytes.substr(start, length));
    }
    // The first kid of every node replaced by the given number.
    auto kidsTo = [&bytes](auto numberFor) {
        std::string mutant = bytes;
        bool changed = false;
        for (std::size_t at = mutant.find("/Kids"); at != std::string::npos;
             at = mutant.find("/Kids", at + 5)) {
            const std::size_t open = mutant.find('[', at);
            if (open == std::string::npos) break;
            changed =
                ReplaceNumberInPlace(mutant, open + 1, std::to_string(numberFor(at))) || changed;
        }
        return changed ? mutant : std::string();
    };
    Add(mutants, "kids to the root", kidsTo([root](std::size_t) { return root; }));
    Add(mutants, "kids to the catalog", kidsTo([catalog](std::size_t) { return catalog; }));
    Add(mutants, "kids to themselves",
        kidsTo([&bytes](std::size_t at) { return OwnObjectNumber(bytes, at); }));
    // Every /Parent to its own object, and to the first page.
    std::string selfParent = bytes;
    for (std::size_t at = selfParent.find("/Parent"); at != std::string::npos;
         at = selfParent.find("/Parent", at + 7))
        ReplaceNumberInPlace(selfParent, at + 7, std::to_string(OwnObjectNumber(bytes, at)));
    Add(mutants, "parents to themselves", selfParent);
    const int firstKid = FirstNumberAfter(bytes, "/Kids [") >= 0
                             ? FirstNumberAfter(bytes, "/Kids [")
                             : FirstNumberAfter(bytes, "/Kids[");
    std::string pageParent = bytes;
    for (std::size_t at = pageParent.find("/Parent"); at != std::string::npos;
         at = pageParent.find("/Parent", at + 7))
        ReplaceNumberInPlace(pageParent, at + 7, std::to_string(firstKid));
    Add(mutants, "parents to the first kid", pageParent);
    // The catalog's /Pages to the catalog itself.
    std::string catalogPages = bytes;
    for (std::size_t at = catalogPages.find("/Pages"); at != std::string::npos;
         at = catalogPages.find("/Pages", at + 6))
        if (ReplaceNumberInPlace(catalogPages, at + 6, std::to_string(catalog))) break;
    Add(mutants, "pages to the catalog", catalogPages);
    return mutants;
}

std::vector<TMutant> HugeNumbers(const std::string& bytes) {
    std::vector<TMutant> mutants;
    const char* const kHuge[] = {
        "2147483647", "2147483648", "-2147483648", "4294967296", "99999999999999999999", "-1", "0"};
    for (const char* value : kHuge) {
        AddRebuilt(mutants, std::string("length ") + value,
                   ReplaceNumbersAfter(bytes, "/Length", value));
        AddRebuilt(mutants, std::string("count ") + value,
                   ReplaceNumbersAfter(bytes, "/Count", value));
        Add(mutants, std::string("size ") + value, ReplaceNumbersAfter(bytes, "/Size", value));
    }
    // The rebuilt table's subsection claiming far more entries or numbers.
    const std::string rebuilt = RebuildXref(bytes);
    const std::size_t subsection = rebuilt.rfind("xref\n0 ") + 5;
    const std::size_t lineEnd = rebuilt.find('\n', subsection);
    for (const char* header :
         {"0 2147483647", "0 99999999", "0 8388607", "2147483000 4", "8388600 4", "-4 4"}) {
        std::string mutant = rebuilt;
        mutant.replace(subsection, lineEnd - subsection, header);
        Add(mutants, std::string("subsection ") + header, mutant);
    }
    std::string boxes = ReplaceNumbersAfter(bytes, "/MediaBox [", "1e308 -99999999999999999999");
    if (boxes.empty())
        boxes = ReplaceNumbersAfter(bytes, "/MediaBox[", "1e308 -99999999999999999999");
    AddRebuilt(mutants, "media box", boxes);
    // A node listing its first kid twenty thousand times.
    const std::size_t kids = bytes.find("/Kids");
    const std::size_t open = kids == std::string::npos ? kids : bytes.find('[', kids);
    if (open != std::string::npos) {
        const auto [start, length] = NumberAfter(bytes, open + 1);
        std::string many = bytes;
        std::string repeated;
        for (int i = 0; i < 20000; ++i) repeated += bytes.substr(start, length) + " 0 R ";
        many.insert(open + 1, repeated);
        AddRebuilt(mutants, "twenty thousand kids", many);
    }
    // Resources nested a hundred thousand levels deep, closed and unclosed.
    const std::size_t resources = bytes.find("/Resources");
    if (resources != std::string::npos) {
        const std::size_t at = resources + 10;
        for (const bool closed : {true, false}) {
            for (const char* pair : {"[]", "<>"}) {
                std::string deep(100000, pair[0]);
                if (pair[0] == '<') deep = std::string(200000, '<');
                if (closed)
                    deep += pair[0] == '<' ? std::string(200000, '>') : std::string(100000, ']');
                std::string mutant = bytes;
                mutant.insert(at, " << /Deep " + deep + " >> % ");
                AddRebuilt(mutants,
                           std::string(closed ? "closed " : "unclosed ") + pair + " nesting",
                           mutant);
            }
        }
    }
    return mutants;
}

// ---- The runs ---------------------------------------------------------------

struct TMutation {
    const char* name;
    std::vector<TMutant> (*make)(const std::string&);
};

const TMutation kMutations[] = {
    {"Truncations", Truncations},     {"FlippedBytes", FlippedBytes},
    {"BrokenOffsets", BrokenOffsets}, {"PageTreeLoops", PageTreeLoops},
    {"HugeNumbers", HugeNumbers},
};

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// True when every error qpdf reports is one of decoding a stream's data.
bool OnlyStreamDataErrors(const std::string& report) {
    bool any = false;
    for (std::size_t at = report.find("ERROR:"); at != std::string::npos;
         at = report.find("ERROR:", at + 6)) {
        const std::string line = report.substr(at, report.find('\n', at) - at);
        if (line.find("errors while decoding content stream") == std::string::npos) return false;
        any = true;
    }
    return any;
}

// info and delete on one mutant.
void CheckMutant(const TMutant& mutant, const std::string& source, const std::string& output) {
    SCOPED_TRACE(mutant.Name);
    WriteFile(source, mutant.Bytes);
    const TCliResult info = RunCli("info " + Quote(source), kGuardSeconds);
    ASSERT_TRUE(info.Status == 0 || info.Status == 1) << "info ended with " << info.Status;
    if (info.Status == 1) {
        EXPECT_TRUE(IsSystemRefusal(info.Err));
    }

    std::remove(output.c_str());
    const int pages = InfoPageCount(info);
    const std::string range = pages >= 3 ? "2" : "1";
    const TCliResult run =
        RunCli("delete " + Quote(source) + " " + range + " -o " + Quote(output) + " --quiet",
               kGuardSeconds);
    ASSERT_TRUE(run.Status == 0 || run.Status == 1) << "delete ended with " << run.Status;
    if (run.Status == 1) {
        EXPECT_TRUE(IsSystemRefusal(run.Err));
        EXPECT_FALSE(fs::exists(output));
        return;
    }
    std::string report;
    if (QpdfCheck(output, &report) != 2) return;
    // Stream data is copied as it is, so data the damage reached inside a
    // compressed stream stays damaged; anything else is the writer's fault.
    std::string sourceReport;
    QpdfCheck(source, &sourceReport);
    const bool sourceDamaged =
        sourceReport.find("error decoding stream data") != std::string::npos ||
        sourceReport.find("errors while decoding content stream") != std::string::npos;
    EXPECT_TRUE(OnlyStreamDataErrors(report) && sourceDamaged) << report;
}

class Mutations : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Mutations, EndWithSuccessOrASystemMessage) {
    const TMutation& mutation = kMutations[std::get<0>(GetParam())];
    const std::string name = kBaseFiles[std::get<1>(GetParam())];
    if (CorpusDir().empty()) GTEST_SKIP() << "no corpus";
    const std::string bytes = ReadFileBytes(CorpusDir() + "/pdf/" + name);
    ASSERT_FALSE(bytes.empty()) << name;
    const std::vector<TMutant> mutants = mutation.make(bytes);
    EXPECT_GE(mutants.size(), 4u);
    const std::string source = TempPath(std::string("mutant-") + mutation.name + "-" + name);
    const std::string output = source + ".out.pdf";
    for (const TMutant& mutant : mutants) {
        const bool failedBefore = HasFailure();
        CheckMutant(mutant, source, output);
        if (failedBefore || !HasFailure()) continue;
        // The failing file is kept, to be replayed by hand or by the fuzz targets.
        const std::string kept =
            source + "-failing-" + std::to_string(&mutant - mutants.data()) + ".pdf";
        WriteFile(kept, mutant.Bytes);
        ADD_FAILURE() << mutant.Name << ": kept as " << kept;
    }
    std::remove(source.c_str());
    std::remove(output.c_str());
}

std::string MutationName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    std::string file = kBaseFiles[std::get<1>(info.param)];
    file = file.substr(0, file.find('-', file.find('-') + 1));
    for (char& c : file)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) c = '_';
    return std::string(kMutations[std::get<0>(info.param)].name) + "_" + file;
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, Mutations,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kMutations))),
                       ::testing::Range(0, static_cast<int>(std::size(kBaseFiles)))),
    MutationName);

}  // namespace
