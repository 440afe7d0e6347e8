#include "writer/ContentScanner.h"

#include <vector>

#include "analysis/PDFModel.h"

namespace {

constexpr std::string_view kCategoryKeys[kResourceCategoryCount] = {
    "/XObject", "/Font", "/ExtGState", "/ColorSpace", "/Pattern", "/Shading", "/Properties"};

// Operands older than this many before an operator are never looked at.
constexpr std::size_t kOperandWindow = 8;

struct TOperand {
    bool IsName = false;
    std::string Name;  // decoded, with its slash
};

class TContentReader {
  public:
    TContentReader(std::string_view content, TUsedNames& used) : Text_(content), Used_(used) {}

    void Run() {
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
    // colour space may name a resource.
    void InlineImage() {
        std::string key;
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
            key.clear();
            if (c == '(') {
                SkipLiteralString();
            } else if (c == '<') {
                SkipAngled();
            } else if (c == '[') {
                SkipArray();
            } else if (ReadRegular() == "ID") {
                SkipImageData();
                return;
            }
        }
    }

    // The data ends at an "EI" standing alone after white space and followed
    // by white space or the end, with only text after it for a while (binary
    // data may hold "EI" by chance).
    void SkipImageData() {
        ++At_;
        for (std::size_t at = At_; at + 2 <= Text_.size(); ++at) {
            if (Text_[at] != 'E' || Text_[at + 1] != 'I') continue;
            if (!IsPdfSpace(static_cast<unsigned char>(Text_[at - 1]))) continue;
            if (at + 2 < Text_.size() && !IsPdfSpace(static_cast<unsigned char>(Text_[at + 2])))
                continue;
            if (!LooksLikeText(at + 2)) continue;
            At_ = at + 2;
            return;
        }
        At_ = Text_.size();
    }

    bool LooksLikeText(std::size_t from) const {
        const std::size_t end = std::min(Text_.size(), from + 32);
        for (std::size_t i = from; i < end; ++i) {
            const auto c = static_cast<unsigned char>(Text_[i]);
            if (c >= 0x7F || (c < 0x20 && !IsPdfSpace(c))) return false;
        }
        return true;
    }

    std::string_view Text_;
    TUsedNames& Used_;
    std::size_t At_ = 0;
    std::vector<TOperand> Operands_;
};

}  // namespace

std::string_view ResourceCategoryKey(TResourceCategory category) {
    return kCategoryKeys[static_cast<std::size_t>(category)];
}

void ScanContentResources(std::string_view content, TUsedNames& used) {
    TContentReader(content, used).Run();
}
