#include "records/PDFInfo.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "analysis/PDFModel.h"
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

// How a value is turned into text: a text value is decoded, a date value is
// decoded and then reduced to its date characters.
enum class TValueKind { Text, Date };

// Reads the entries of the information dictionary from its parse: only the
// dictionary's own keys count, and the last entry of a key is the one taken.
class TInfoReader {
  public:
    TInfoReader(TPDFAnalyst& analyst, bool allowLocalText)
        : Analyst_(analyst), AllowLocalText_(allowLocalText) {}

    void Read(const std::string& objectText, TInfoValues& values) {
        TPdfParser parser(objectText);
        parser.SkipObjectHeader();
        TPdfValue dictionary;
        if (parser.Next(dictionary) != TPdfParser::TStep::Value || !dictionary.IsDictionary())
            return;
        for (const TPdfValue& entry : dictionary.Items) ReadEntry(entry.Key, entry, values);
        ResolveReferences();
    }

  private:
    void ReadEntry(std::string_view key, const TPdfValue& value, TInfoValues& values) {
        const std::pair<std::string_view, std::string*> texts[] = {
            {"/Title", &values.Title},     {"/Subject", &values.Subject},
            {"/Author", &values.Author},   {"/Keywords", &values.Keywords},
            {"/Creator", &values.Creator}, {"/Producer", &values.Producer},
        };
        for (const auto& [name, field] : texts)
            if (NameEquals(key, name)) return ReadValue(value, *field, TValueKind::Text);
        if (NameEquals(key, "/CreationDate"))
            return ReadValue(value, values.CreationDate, TValueKind::Date);
        if (NameEquals(key, "/ModDate")) return ReadValue(value, values.ModDate, TValueKind::Date);
        if (NameEquals(key, "/Trapped")) ReadTrapped(value, values.Trapped);
    }

    // A string, or a reference to an object holding one. Anything else gives
    // the empty text. A reference is read once every entry is known, and
    // only for the last entry of each key, the one that counts: a
    // dictionary repeating a key thousands of times with a reference to a
    // large string would otherwise copy that object once per entry.
    void ReadValue(const TPdfValue& value, std::string& field, TValueKind kind) {
        Pending_.erase(&field);
        field.clear();
        if (value.Is(TPdfKind::String))
            field = StringText(value.Text, kind);
        else if (value.IsReference() && value.Number >= 0)
            Pending_[&field] = {value.Number, kind};
    }

    // The text of a string as written ("(...)" or "<...>").
    std::string StringText(const std::string& written, TValueKind kind) const {
        TMemoryStream stream(written);
        std::string text = ReadTextString(stream, AllowLocalText_ || kind == TValueKind::Date);
        return kind == TValueKind::Date ? DateTextOf(text) : text;
    }

    void ResolveReferences() {
        for (const auto& [field, reference] : Pending_)
            *field = ReadReferencedString(reference.first, reference.second);
        Pending_.clear();
    }

    // One level only: a referenced object that is not a string gives the
    // empty text, so references cannot lead the read in circles.
    std::string ReadReferencedString(std::int32_t number, TValueKind kind) {
        if (!Analyst_.HasObjectData(number)) return {};
        try {
            const std::string text = Analyst_.GetObjectStream(number)->Text();
            TPdfParser parser(text);
            parser.SkipObjectHeader();
            TPdfValue value;
            if (parser.Next(value) == TPdfParser::TStep::Value && value.Is(TPdfKind::String))
                return StringText(value.Text, kind);
        } catch (const EReadFailure&) {
            throw;  // an unreadable file is no damaged value
        } catch (const Exception&) {
        }
        return {};
    }

    static void ReadTrapped(const TPdfValue& value, bool& trapped) {
        if (!value.Is(TPdfKind::Name)) return;
        const std::string name = DecodeName(value.Text);
        if (EqualsIgnoringCase(name, "/True")) {
            trapped = true;
        } else if (EqualsIgnoringCase(name, "/False") || EqualsIgnoringCase(name, "/Unknown")) {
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
    SourceEntries_ = source->SourceEntries_;
    Loaded_ = source->Loaded_;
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
    if (!Analyst->IsValidNumber(Analyst->InfoID()) || Analyst->Locked() ||
        !Analyst->EncryptionRefusal().empty())
        return;

    // An information object that cannot be read at all counts as missing.
    std::unique_ptr<TMemoryStream> object;
    try {
        object = Analyst->GetObjectStream(Analyst->InfoID());
    } catch (const EReadFailure&) {
        throw;
    } catch (const Exception&) {
        return;
    }
    TInfoValues values;
    TInfoReader(*Analyst, AllowLocalText).Read(object->Text(), values);
    SetValues(values.Title, values.Subject, values.Author, values.Keywords, values.Creator,
              values.Producer, values.CreationDate, values.ModDate, values.Trapped);
    Loaded_ = Fields();
    LoadSourceEntries(*Analyst, object->Text());
}

TPDFDocInfo::TFields TPDFDocInfo::Fields() const {
    return TFields{Title_,    Subject_,      Author_,  Keywords_, Creator_,
                   Producer_, CreationDate_, ModDate_, Trapped_};
}

namespace {

bool HoldsReference(const TPdfValue& value) {
    if (value.IsReference()) return true;
    for (const TPdfValue& item : value.Items)
        if (HoldsReference(item)) return true;
    return false;
}

// The value of object n as written, when it holds no reference itself.
std::optional<std::string> ReferencedValue(TPDFAnalyst& analyst, std::int32_t n) {
    if (!analyst.HasObjectData(n)) return std::nullopt;
    try {
        const std::string text = analyst.GetObjectStream(n)->Text();
        TPdfParser parser(text);
        parser.SkipObjectHeader();
        TPdfValue value;
        if (parser.Next(value) != TPdfParser::TStep::Value || HoldsReference(value))
            return std::nullopt;
        return text.substr(value.Start, value.End - value.Start);
    } catch (const EReadFailure&) {
        throw;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Every key of the dictionary with its value as written; a key given twice
// keeps its last value (the one the fields were read from) at its first
// place. A value that refers to other objects is left out, and a reference
// is followed one level.
void TPDFDocInfo::LoadSourceEntries(TPDFAnalyst& Analyst, const std::string& object) {
    SourceEntries_.clear();
    TPdfParser parser(object);
    parser.SkipObjectHeader();
    TPdfValue dictionary;
    if (parser.Next(dictionary) != TPdfParser::TStep::Value || !dictionary.IsDictionary()) return;
    for (const TPdfValue& value : dictionary.Items) {
        std::optional<std::string> text;
        if (value.IsReference())
            text = ReferencedValue(Analyst, value.Number);
        else if (!HoldsReference(value))
            text = object.substr(value.Start, value.End - value.Start);
        const std::string key = DecodeName(value.Key);
        auto known =
            std::find_if(SourceEntries_.begin(), SourceEntries_.end(),
                         [&](const TPDFInfoEntry& entry) { return DecodeName(entry.Key) == key; });
        if (!text) {
            if (known != SourceEntries_.end()) SourceEntries_.erase(known);
        } else if (known != SourceEntries_.end()) {
            known->Value = *text;
        } else {
            SourceEntries_.push_back(TPDFInfoEntry{value.Key, *text});
        }
    }
}

namespace {

std::u16string FromUtf8(std::string_view bytes) {
    std::u16string units;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < bytes.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        i += length;
        if (code >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
    }
    return units;
}

// What a reader shows for a value as written: a string's characters (UTF-16
// behind its mark, UTF-8 behind its mark, else PDFDocEncoding); anything
// else as its text.
std::u16string ShownText(std::string_view written) {
    TPdfParser parser(written);
    TPdfValue value;
    const bool isString =
        parser.Next(value) == TPdfParser::TStep::Value && value.Is(TPdfKind::String);
    const std::string bytes = isString ? DecodeStringBytes(value.Text) : std::string(written);
    std::u16string units;
    if (isString && bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                                  static_cast<unsigned char>(bytes[i + 1])));
        return units;
    }
    if (isString && bytes.rfind("\xEF\xBB\xBF", 0) == 0) return FromUtf8(bytes.substr(3));
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        units.push_back(isString ? PdfDocCharacter(byte) : byte);
    }
    return units;
}

}  // namespace

std::vector<std::string> TPDFDocInfo::DictionaryLines(bool sourceEntries) const {
    const TFields now = Fields();
    auto written = [&](std::string_view key) -> const std::string* {
        if (!sourceEntries) return nullptr;
        for (const TPDFInfoEntry& entry : SourceEntries_)
            if (NameEquals(entry.Key, key)) return &entry.Value;
        return nullptr;
    };
    std::vector<std::string> lines;
    // `encoded` is the field's value as the writer writes it; `loaded` is
    // what the field held once read from the source.
    auto add = [&](std::string_view key, const std::string& value, const std::string& loaded,
                   const std::string& encoded) {
        const std::string* source = written(key);
        if (source != nullptr && value == loaded &&
            (loaded.empty() || ShownText(*source) != ShownText(encoded))) {
            lines.push_back(std::string(key) + " " + *source);
        } else if (!value.empty()) {
            lines.push_back(std::string(key) + " " + encoded);
        }
    };
    const std::tuple<std::string_view, const std::string&, const std::string&> texts[] = {
        {"/Producer", now.Producer, Loaded_.Producer},
        {"/Creator", now.Creator, Loaded_.Creator},
        {"/Author", now.Author, Loaded_.Author},
        {"/Title", now.Title, Loaded_.Title},
        {"/Subject", now.Subject, Loaded_.Subject},
        {"/Keywords", now.Keywords, Loaded_.Keywords},
    };
    for (const auto& [key, value, loaded] : texts) {
        std::string literal(1, '(');
        literal.append(EncodeTextString(value)).push_back(')');
        add(key, value, loaded, literal);
    }
    add("/CreationDate", now.CreationDate, Loaded_.CreationDate, "(D:" + now.CreationDate + ")");
    add("/ModDate", now.ModDate, Loaded_.ModDate, "(D:" + now.ModDate + ")");
    if (const std::string* trapped = written("/Trapped"); trapped && now.Trapped == Loaded_.Trapped)
        lines.push_back("/Trapped " + *trapped);
    else if (now.Trapped)
        lines.push_back("/Trapped /True");
    if (!sourceEntries) return lines;
    static constexpr std::string_view kFields[] = {"/Producer",     "/Creator", "/Author",
                                                   "/Title",        "/Subject", "/Keywords",
                                                   "/CreationDate", "/ModDate", "/Trapped"};
    for (const TPDFInfoEntry& entry : SourceEntries_) {
        const std::string key = DecodeName(entry.Key);
        if (std::find(std::begin(kFields), std::end(kFields), key) == std::end(kFields))
            lines.push_back(entry.Key + " " + entry.Value);
    }
    return lines;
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
