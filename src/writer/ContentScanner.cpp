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
    TContentReader(std::string_view content, TUsedNames& used) : Text_(content), Used_(used) {}

    // False when the content could not be read to its end.
    bool Run() {
        while (SkipSpaceAndComments()) {
            const char c = Text_[At_];
            if (c == '/') {
                PushName(ReadRegular());
            } else if (c == '(') {
                SkipLiteralString();
                PushOther();
            } else if (c == '<') {
                SkipAngled();
                PushOther();
            } else if (c == '[') {
                SkipArray();
                PushOther();
            } else if (c == ']' || c == '>' || c == ')' || c == '{' || c == '}') {
                ++At_;  // stray delimiter
            } else {
                const std::string_view word = ReadRegular();
                if (IsNumberStart(word[0])) {
                    PushOther();
                } else {
                    Operator(word);
                    Operands_.clear();
                }
            }
        }
        return Complete_;
    }

  private:
    static bool IsNumberStart(char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    }

    bool SkipSpaceAndComments() {
        while (At_ < Text_.size()) {
            const char c = Text_[At_];
            if (IsPdfSpace(static_cast<unsigned char>(c))) {
                ++At_;
            } else if (c == '%') {
                while (At_ < Text_.size() && Text_[At_] != '\n' && Text_[At_] != '\r') ++At_;
            } else {
                return true;
            }
        }
        return false;
    }

    // A name (with its slash) or a word; at least one byte.
    std::string_view ReadRegular() {
        const std::size_t start = At_++;
        while (At_ < Text_.size() && !IsPdfBreak(static_cast<unsigned char>(Text_[At_]))) ++At_;
        return Text_.substr(start, At_ - start);
    }

    void SkipLiteralString() {
        const std::size_t end = LiteralStringEnd(Text_, At_ + 1);
        At_ = end == std::string_view::npos ? Text_.size() : end;
    }

    // A hexadecimal string, or an inline dictionary with all it holds.
    void SkipAngled() {
        if (At_ + 1 < Text_.size() && Text_[At_ + 1] == '<') {
            SkipDictionary();
            return;
        }
        const std::size_t close = Text_.find('>', At_);
        At_ = close == std::string_view::npos ? Text_.size() : close + 1;
    }

    bool At(std::size_t at, char c) const { return at < Text_.size() && Text_[at] == c; }

    void SkipDictionary() {
        int depth = 0;
        while (At_ < Text_.size()) {
            const char c = Text_[At_];
            if (c == '(') {
                SkipLiteralString();
            } else if (c == '<' && At(At_ + 1, '<')) {
                At_ += 2;
                ++depth;
            } else if (c == '<') {
                SkipAngled();
            } else if (c == '>' && At(At_ + 1, '>')) {
                At_ += 2;
                if (--depth == 0) return;
            } else {
                ++At_;
            }
        }
    }

    void SkipArray() {
        int depth = 0;
        while (At_ < Text_.size()) {
            const char c = Text_[At_];
            if (c == '(') {
                SkipLiteralString();
            } else if (c == '<') {
                SkipAngled();
            } else {
                ++At_;
                if (c == '[') ++depth;
                if (c == ']' && --depth == 0) return;
            }
        }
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
        while (SkipSpaceAndComments()) {
            const char c = Text_[At_];
            if (c == '/') {
                const std::string name = DecodeName(ReadRegular());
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
            if (c == '(') {
                SkipLiteralString();
            } else if (c == '<') {
                SkipAngled();
            } else if (c == '[') {
                SkipArray();
            } else if (const std::string_view word = ReadRegular(); word == "ID") {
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
        return at + 2 <= Text_.size() && Text_[at] == 'E' && Text_[at + 1] == 'I' &&
               (at + 2 == Text_.size() || IsPdfSpace(static_cast<unsigned char>(Text_[at + 2])));
    }

    // The data ends where its length says, when "EI" follows there. Else
    // at the first "EI" after white space that stands alone and is followed
    // by what reads as operators: binary data may hold "EI" by chance.
    // Without such an end the rest of the content cannot be read.
    void SkipImageData(std::optional<std::size_t> length) {
        ++At_;
        const std::size_t dataStart = std::min(At_, Text_.size());
        if (length && *length <= Text_.size() - dataStart) {
            std::size_t at = dataStart + *length;
            while (at < Text_.size() && IsPdfSpace(static_cast<unsigned char>(Text_[at]))) ++at;
            if (EndsImage(at)) {
                At_ = at + 2;
                return;
            }
        }
        for (std::size_t at = dataStart; at + 2 <= Text_.size(); ++at) {
            if (at == 0 || !IsPdfSpace(static_cast<unsigned char>(Text_[at - 1])) ||
                !EndsImage(at) || !OperatorsFollow(at + 2))
                continue;
            At_ = at + 2;
            return;
        }
        At_ = Text_.size();
        Complete_ = false;
    }

    // True when the text from `from` reads, as this reader reads it, as
    // operands and known operators up to the end or the second operator.
    // Only a window is read, so that data holding many "EI" costs little;
    // what the window cuts off counts as read.
    bool OperatorsFollow(std::size_t from) const {
        const std::string_view rest = Text_.substr(from);
        TUsedNames unused;
        TContentReader probe(rest.substr(0, kProbeWindow), unused);
        return probe.ReadsAsOperators(rest.size() > kProbeWindow);
    }

    bool ReadsAsOperators(bool cut) {
        int operators = 0;
        while (operators < 2 && SkipSpaceAndComments()) {
            const char c = Text_[At_];
            if (c == '/') {
                ReadRegular();
            } else if (c == '(') {
                if (LiteralStringEnd(Text_, At_ + 1) == std::string_view::npos) return cut;
                SkipLiteralString();
            } else if (c == '<' && !At(At_ + 1, '<')) {
                const std::size_t close = Text_.find('>', At_);
                if (close == std::string_view::npos) return cut;
                for (std::size_t i = At_ + 1; i < close; ++i)
                    if (!IsHexDigit(Text_[i]) && !IsPdfSpace(static_cast<unsigned char>(Text_[i])))
                        return false;
                At_ = close + 1;
            } else if (c == '<') {
                SkipDictionary();
            } else if (c == '[') {
                SkipArray();
            } else if (IsPdfBreak(static_cast<unsigned char>(c))) {
                return false;  // a stray delimiter
            } else if (const std::string_view word = ReadRegular(); cut && At_ == Text_.size()) {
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

    std::string_view Text_;
    TUsedNames& Used_;
    std::size_t At_ = 0;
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
