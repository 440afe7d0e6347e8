#include "records/PDFInfo.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "text/PDFCode.h"

namespace {

constexpr int kJapanOffsetMinutes = 9 * 60;
constexpr std::size_t kMinimumDateLength = 14;

// Everything read from the dictionary before it is stored in the record.
struct TInfoValues {
    std::string Title, Subject, Author, Keywords, Creator, Producer, CreationDate, ModDate;
    bool Trapped = false;
};

bool IsDateCharacter(int byte) {
    return (byte >= '0' && byte <= '9') || byte == '+' || byte == '-' || byte == '\'' ||
           byte == 'Z' || byte == 'z';
}

std::string DateTextOf(std::string_view text) {
    std::string date;
    for (const char c : text) {
        if (c == ')') break;
        if (IsDateCharacter(static_cast<unsigned char>(c))) date.push_back(c);
    }
    return date;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The scanner takes tab, form feed and NUL for token bytes; a key written
// with a tab after it ("/Title\t(x)") is still that key.
std::string_view KeyOf(std::string_view token) {
    while (!token.empty() && (token.back() == '\t' || token.back() == '\f' || token.back() == '\0'))
        token.remove_suffix(1);
    return token;
}

bool IsValueSpace(int byte) {
    return byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t' || byte == '\f' || byte == 0;
}

// The first byte of the value, left in the stream; raises at the end.
int PeekValueStart(TStream& stream) {
    std::uint8_t byte;
    do {
        byte = stream.ReadByteExact();
    } while (IsValueSpace(byte));
    stream.StepBack();
    return byte;
}

// True when the value at the stream's position is a string ("(" or a single
// "<"; "<<" opens a dictionary).
bool IsStringStart(TStream& stream) {
    const int first = PeekValueStart(stream);
    if (first == '(') return true;
    if (first != '<') return false;
    stream.ReadByte();
    const int second = stream.ReadByte();
    if (second >= 0) stream.StepBack();
    stream.StepBack();
    return second != '<';
}

// Reads "n g R" when it stands at the stream's position and returns n; any
// other value leaves the stream where it was.
std::optional<std::int32_t> ReadReference(TStream& stream) {
    const std::int64_t start = stream.Position();
    try {
        std::int32_t number = 0;
        std::int32_t generation = 0;
        if (TryTokenToInt(ReadToken(stream), number) &&
            TryTokenToInt(ReadToken(stream), generation) && ReadToken(stream) == "R" && number >= 0)
            return number;
    } catch (const Exception&) {
    }
    stream.SetPosition(start);
    return std::nullopt;
}

// Passes over a value that is neither a string nor a reference. Containers
// are left to the dictionary scan, which counts their brackets.
void SkipOtherValue(TStream& stream) {
    const int first = PeekValueStart(stream);
    if (first == '<' || first == '[' || first == '%' || first == '>' || first == ']') return;
    ReadToken(stream);
}

// How a value is turned into text: a text value is decoded, a date value is
// decoded and then reduced to its date characters.
enum class TValueKind { Text, Date };

class TInfoScanner {
  public:
    TInfoScanner(TPDFAnalyst& analyst, bool allowLocalText)
        : Analyst_(analyst), AllowLocalText_(allowLocalText) {}

    // Runs to "endobj"; an error (most often the end of the data) ends the
    // scan early and leaves what was read in `values`.
    void Scan(TStream& stream, TInfoValues& values) {
        try {
            SkipObjectHeader(stream);
            ScanEntries(stream, values);
        } catch (const Exception&) {
        }
        ResolveReferences();
    }

  private:
    void ScanEntries(TStream& stream, TInfoValues& values) {
        // Angle brackets and square brackets are counted so that only the
        // entries of the information dictionary itself are taken, never
        // those of a dictionary or array nested in it.
        int angles = 0;
        int squares = 0;
        std::string token;
        for (;;) {
            ReadToken(stream, token);
            if (token == "endobj") return;
            if (token == "%") {
                SkipLine(stream);
            } else if (token == "(") {
                // Any string not taken as a value is skipped whole, balanced
                // parentheses included.
                stream.StepBack();
                ReadTextString(stream, true);
            } else if (token == "<") {
                ++angles;
            } else if (token == ">") {
                --angles;
            } else if (token == "[") {
                ++squares;
            } else if (token == "]") {
                --squares;
            } else if (angles == 2 && squares == 0) {
                ReadEntry(stream, KeyOf(token), values);
            }
        }
    }

    void ReadEntry(TStream& stream, std::string_view key, TInfoValues& values) {
        if (key == "/Title") {
            ReadValue(stream, values.Title, TValueKind::Text);
        } else if (key == "/Subject") {
            ReadValue(stream, values.Subject, TValueKind::Text);
        } else if (key == "/Author") {
            ReadValue(stream, values.Author, TValueKind::Text);
        } else if (key == "/Keywords") {
            ReadValue(stream, values.Keywords, TValueKind::Text);
        } else if (key == "/Creator") {
            ReadValue(stream, values.Creator, TValueKind::Text);
        } else if (key == "/Producer") {
            ReadValue(stream, values.Producer, TValueKind::Text);
        } else if (key == "/CreationDate") {
            ReadValue(stream, values.CreationDate, TValueKind::Date);
        } else if (key == "/ModDate") {
            ReadValue(stream, values.ModDate, TValueKind::Date);
        } else if (key == "/Trapped") {
            ReadTrapped(stream, values.Trapped);
        }
    }

    // The value that follows a key into `field`: a string, or a reference to
    // an object holding one. Anything else gives the empty text and is passed
    // over, so that a key never takes the string of the entry after it.
    // A reference is read once the scan ends, and only for the last entry of
    // each key, the one that counts: a dictionary repeating a key thousands
    // of times with a reference to a large string would otherwise copy that
    // object once per entry.
    void ReadValue(TStream& stream, std::string& field, TValueKind kind) {
        if (IsStringStart(stream)) {
            Pending_.erase(&field);
            field = ReadString(stream, kind);
        } else if (const std::optional<std::int32_t> number = ReadReference(stream)) {
            Pending_[&field] = {*number, kind};
        } else {
            SkipOtherValue(stream);
            Pending_.erase(&field);
            field.clear();
        }
    }

    void ResolveReferences() {
        for (const auto& [field, reference] : Pending_)
            *field = ReadReferencedString(reference.first, reference.second);
        Pending_.clear();
    }

    std::string ReadString(TStream& stream, TValueKind kind) const {
        std::string text = ReadTextString(stream, AllowLocalText_ || kind == TValueKind::Date);
        return kind == TValueKind::Date ? DateTextOf(text) : text;
    }

    // One level only: a referenced object that is not a string gives the
    // empty text, so references cannot lead the scan in circles.
    std::string ReadReferencedString(std::int32_t number, TValueKind kind) {
        if (!Analyst_.HasObjectData(number)) return {};
        try {
            const std::unique_ptr<TMemoryStream> object = Analyst_.GetObjectStream(number);
            SkipObjectHeader(*object);
            if (IsStringStart(*object)) return ReadString(*object, kind);
        } catch (const Exception&) {
        }
        return {};
    }

    static void ReadTrapped(TStream& stream, bool& trapped) {
        const std::string value = ReadToken(stream);
        if (EqualsIgnoringCase(value, "/True")) {
            trapped = true;
        } else if (EqualsIgnoringCase(value, "/False") || EqualsIgnoringCase(value, "/Unknown")) {
            trapped = false;
        }
    }

    TPDFAnalyst& Analyst_;
    const bool AllowLocalText_;
    // The fields whose last entry is a reference, with its number and kind.
    std::map<std::string*, std::pair<std::int32_t, TValueKind>> Pending_;
};

}  // namespace

void TPDFDocInfo::Assign(const TPersistent& Source) {
    const auto* source = dynamic_cast<const TPDFDocInfo*>(&Source);
    if (source == nullptr) return;
    SetValues(source->Title_, source->Subject_, source->Author_, source->Keywords_,
              source->Creator_, source->Producer_, source->CreationDate_, source->ModDate_,
              source->Trapped_);
}

void TPDFDocInfo::SetValues(const std::string& Title, const std::string& Subject,
                            const std::string& Author, const std::string& Keywords,
                            const std::string& Creator, const std::string& Producer,
                            const std::string& CreationDate, const std::string& ModDate,
                            bool Trapped) {
    Title_ = Title;
    Subject_ = Subject;
    Author_ = Author;
    Keywords_ = Keywords;
    Creator_ = Creator;
    Producer_ = Producer;
    SetCreationDate(CreationDate);
    SetModDate(ModDate);
    Trapped_ = Trapped;
}

namespace {

void StoreDate(std::string& field, const std::string& value) {
    if (value == "-") {
        field = NowDateText();
    } else if (value.size() >= kMinimumDateLength) {
        field = value;
    }
}

}  // namespace

void TPDFDocInfo::SetCreationDate(const std::string& Value) {
    StoreDate(CreationDate_, Value);
}

void TPDFDocInfo::SetModDate(const std::string& Value) {
    StoreDate(ModDate_, Value);
}

void TPDFDocInfo::LoadFromAnalyst(TPDFAnalyst* Analyst, bool AllowLocalText) {
    if (Analyst == nullptr) throw Exception("nilは代入できません。");
    if (Analyst->Failed()) throw Exception("このPDFファイルは破損しているか対応できない形式です。");
    if (!Analyst->IsValidNumber(Analyst->InfoID()) || Analyst->Encrypted()) return;

    // An information object that cannot be read at all counts as missing.
    std::unique_ptr<TMemoryStream> object;
    try {
        object = Analyst->GetObjectStream(Analyst->InfoID());
    } catch (const Exception&) {
        return;
    }
    TInfoValues values;
    TInfoScanner(*Analyst, AllowLocalText).Scan(*object, values);
    SetValues(values.Title, values.Subject, values.Author, values.Keywords, values.Creator,
              values.Producer, values.CreationDate, values.ModDate, values.Trapped);
}

std::string NowDateText() {
    const TDateTimeParts now =
        DateTimeAtOffset(std::chrono::system_clock::now(), kJapanOffsetMinutes);
    return FormatDateDigits(now) + "+09'00'";
}

std::string ReadDateText(TStream& stream) {
    std::string date;
    for (;;) {
        const std::uint8_t byte = stream.ReadByteExact();
        if (byte == ')') return date;
        if (IsDateCharacter(byte)) date.push_back(static_cast<char>(byte));
    }
}
