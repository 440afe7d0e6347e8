#include "writer/ContentScanner.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/PDFModel.h"

namespace {

constexpr std::string_view kCategoryKeys[kResourceCategoryCount] = {
    "/XObject", "/Font", "/ExtGState", "/ColorSpace", "/Pattern", "/Shading", "/Properties"};

// Operands older than this many before an operator are never looked at.
constexpr std::size_t kOperandWindow = 8;
// How much of what follows a possible end of inline image data is read to
// tell whether operators follow.
constexpr std::size_t kProbeWindow = 1024;

struct TOperand {
    bool IsName = false;
    std::string Name;  // decoded, with its slash
};

class TContentReader {
  public:
    TContentReader(std::string_view content, TUsedNames& used) : Tokens_(content), Used_(used) {}

    // False when the content could not be read to its end.
    bool Run() {
        for (;;) {
            std::string_view word;
            switch (Tokens_.Next(word)) {
                case TPdfToken::End:
                    return Complete_;
                case TPdfToken::Name:
                    PushName(word);
                    break;
                case TPdfToken::String:
                    PushOther();
                    break;
                case TPdfToken::OpenArray:
                case TPdfToken::OpenDict:
                    Tokens_.SkipNested();
                    PushOther();
                    break;
                case TPdfToken::Word:
                    if (IsNumberStart(word[0])) {
                        PushOther();
                    } else {
                        Operator(word);
                        Operands_.clear();
                    }
                    break;
                default:
                    break;  // a stray delimiter
            }
        }
    }

  private:
    static bool IsNumberStart(char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    }

    void PushName(std::string_view raw) { Push(TOperand{true, DecodeName(raw)}); }
    void PushOther() { Push(TOperand{}); }
    void Push(TOperand operand) {
        if (Operands_.size() == kOperandWindow) Operands_.erase(Operands_.begin());
        Operands_.push_back(std::move(operand));
    }

    void Use(TResourceCategory category, const TOperand* operand) {
        if (operand != nullptr && operand->IsName) Used_[category].insert(operand->Name);
    }
    const TOperand* Last() const { return Operands_.empty() ? nullptr : &Operands_.back(); }
    const TOperand* FromEnd(std::size_t k) const {
        return Operands_.size() > k ? &Operands_[Operands_.size() - 1 - k] : nullptr;
    }

    void Operator(std::string_view op) {
        if (op == "Do") {
            Use(TResourceCategory::XObject, Last());
        } else if (op == "Tf") {
            Use(TResourceCategory::Font, FromEnd(1));
        } else if (op == "gs") {
            Use(TResourceCategory::ExtGState, Last());
        } else if (op == "cs" || op == "CS") {
            Use(TResourceCategory::ColorSpace, Last());
        } else if (op == "scn" || op == "SCN") {
            Use(TResourceCategory::Pattern, Last());
        } else if (op == "sh") {
            Use(TResourceCategory::Shading, Last());
        } else if (op == "BDC" || op == "DP") {
            Use(TResourceCategory::Properties, Last());
        } else if (op == "BI") {
            InlineImage();
        }
    }

    // BI, key-value pairs, ID, one white-space byte, the data, EI. The
    // colour space may name a resource; /L (or /Length) may give the
    // data's length.
    void InlineImage() {
        std::string key;
        std::optional<std::size_t> length;
        for (;;) {
            std::string_view word;
            const TPdfToken token = Tokens_.Next(word);
            if (token == TPdfToken::End) break;
            if (token == TPdfToken::Name) {
                const std::string name = DecodeName(word);
                if (!key.empty()) {
                    if (key == "/CS" || key == "/ColorSpace")
                        Used_[TResourceCategory::ColorSpace].insert(name);
                    key.clear();
                } else {
                    key = name;
                }
                continue;
            }
            const std::string valueOf = std::exchange(key, std::string());
            if (token == TPdfToken::OpenArray || token == TPdfToken::OpenDict) {
                Tokens_.SkipNested();
            } else if (token != TPdfToken::Word) {
                continue;
            } else if (word == "ID") {
                SkipImageData(length);
                return;
            } else if (valueOf == "/L" || valueOf == "/Length") {
                length = ReadLength(word);
            }
        }
        Complete_ = false;  // the content ends inside the image's dictionary
    }

    static std::optional<std::size_t> ReadLength(std::string_view word) {
        std::size_t value = 0;
        const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
        if (result.ec != std::errc() || result.ptr != word.data() + word.size())
            return std::nullopt;
        return value;
    }

    // An "EI" at `at` standing alone: white space (or the end) after it.
    bool EndsImage(std::size_t at) const {
        const std::string_view text = Tokens_.Text();
        return at + 2 <= text.size() && text[at] == 'E' && text[at + 1] == 'I' &&
               (at + 2 == text.size() || IsPdfSpace(static_cast<unsigned char>(text[at + 2])));
    }

    // The data ends where its length says, when "EI" follows there. Else
    // at the first "EI" after white space that stands alone and is followed
    // by what reads as operators: binary data may hold "EI" by chance.
    // Without such an end the rest of the content cannot be read.
    void SkipImageData(std::optional<std::size_t> length) {
        const std::string_view text = Tokens_.Text();
        const std::size_t dataStart = std::min(Tokens_.Position() + 1, text.size());
        if (length && *length <= text.size() - dataStart) {
            std::size_t at = dataStart + *length;
            while (at < text.size() && IsPdfSpace(static_cast<unsigned char>(text[at]))) ++at;
            if (EndsImage(at)) {
                Tokens_.SetPosition(at + 2);
                return;
            }
        }
        for (std::size_t at = dataStart; at + 2 <= text.size(); ++at) {
            if (at == 0 || !IsPdfSpace(static_cast<unsigned char>(text[at - 1])) ||
                !EndsImage(at) || !OperatorsFollow(at + 2))
                continue;
            Tokens_.SetPosition(at + 2);
            return;
        }
        Tokens_.SetPosition(text.size());
        Complete_ = false;
    }

    // True when the text from `from` reads, as this reader reads it, as
    // operands and known operators up to the end or the second operator.
    // Only a window is read, so that data holding many "EI" costs little;
    // what the window cuts off counts as read.
    bool OperatorsFollow(std::size_t from) const {
        const std::string_view rest = Tokens_.Text().substr(from);
        TUsedNames unused;
        TContentReader probe(rest.substr(0, kProbeWindow), unused);
        return probe.ReadsAsOperators(rest.size() > kProbeWindow);
    }

    bool ReadsAsOperators(bool cut) {
        int operators = 0;
        while (operators < 2) {
            std::string_view word;
            const TPdfToken token = Tokens_.Next(word);
            if (token == TPdfToken::End) break;
            if (token == TPdfToken::String) {
                if (Tokens_.Truncated()) return cut;
                if (word[0] == '<' && !IsHexString(word)) return false;
            } else if (token == TPdfToken::OpenArray || token == TPdfToken::OpenDict) {
                Tokens_.SkipNested();
            } else if (token != TPdfToken::Name && token != TPdfToken::Word) {
                return false;  // a stray delimiter
            } else if (token == TPdfToken::Name) {
                continue;
            } else if (cut && Tokens_.Position() == Tokens_.Text().size()) {
                return true;  // a word the window may have cut
            } else if (IsNumberStart(word[0])) {
                if (word.find_first_not_of("0123456789+-.") != std::string_view::npos) return false;
            } else if (IsOperator(word)) {
                ++operators;
            } else if (word != "true" && word != "false" && word != "null") {
                return false;
            }
        }
        return true;
    }

    static bool IsHexString(std::string_view written) {
        for (const char c : written.substr(1, written.size() - 2))
            if (!IsHexDigit(c) && !IsPdfSpace(static_cast<unsigned char>(c))) return false;
        return true;
    }

    static bool IsHexDigit(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    static bool IsOperator(std::string_view word) {
        static constexpr std::string_view kOperators[] = {
            "b",  "B",  "b*", "B*", "BDC", "BI", "BMC", "BT", "BX", "c",  "cm", "CS",  "cs",
            "d",  "d0", "d1", "Do", "DP",  "EI", "EMC", "ET", "EX", "f",  "F",  "f*",  "G",
            "g",  "gs", "h",  "i",  "ID",  "j",  "J",   "K",  "k",  "l",  "m",  "M",   "MP",
            "n",  "q",  "Q",  "re", "RG",  "rg", "ri",  "s",  "S",  "SC", "sc", "SCN", "scn",
            "sh", "T*", "Tc", "Td", "TD",  "Tf", "Tj",  "TJ", "TL", "Tm", "Tr", "Ts",  "Tw",
            "Tz", "v",  "w",  "W",  "W*",  "y",  "'",   "\""};
        return std::find(std::begin(kOperators), std::end(kOperators), word) !=
               std::end(kOperators);
    }

    TPdfTokenizer Tokens_;
    TUsedNames& Used_;
    std::vector<TOperand> Operands_;
    bool Complete_ = true;
};

}  // namespace

std::string_view ResourceCategoryKey(TResourceCategory category) {
    return kCategoryKeys[static_cast<std::size_t>(category)];
}

bool ScanContentResources(std::string_view content, TUsedNames& used) {
    return TContentReader(content, used).Run();
}
