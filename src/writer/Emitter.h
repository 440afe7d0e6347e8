#pragma once
// The one way the writer puts source objects into the output. An unchanged
// object is copied as its source text with splices: every reference
// renumbered, every comment dropped, a wrong stream length replaced. An
// edited object is written from its parsed value. Stream data is copied
// straight from the source.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/PDFModel.h"
#include "analysis/Security.h"
#include "platform/Streams.h"

// One change to a source text: [Start, End) is replaced. Positions are those
// of the parsed text the splice was found in.
struct TSplice {
    enum class TKind : std::uint8_t {
        Reference,    // by the output reference of source object Value, or null
        Comment,      // by nothing, or by a space (Value 1) that keeps two tokens apart
        LengthValue,  // the value after a /Length key, by " " and the number Value
        LengthEntry,  // inserted: "/Length " and the number Value
        String        // a string, encrypted for the output object
    };
    std::uint32_t Start = 0;
    std::uint32_t End = 0;
    TKind Kind = TKind::Reference;
    std::int64_t Value = 0;
};

// The splices that renumber every reference of `value` and drop every
// comment in text[from, to), in order and without overlaps; with `strings`
// (an encrypted output), every string is encrypted too.
std::vector<TSplice> SplicesOf(const TPdfValue& value, std::string_view text, std::size_t from,
                               std::size_t to, bool strings = false);
// The splices of the comments in text[from, to) alone.
std::vector<TSplice> CommentSplices(std::string_view text, std::size_t from, std::size_t to);
// Adds a splice to a list made by SplicesOf; one that overlaps a splice
// already there wins over it.
void AddSplice(std::vector<TSplice>& splices, const TSplice& splice);

// Bytes of a stream from `from`, as far as it has them.
std::string ReadAt(TStream& stream, std::int64_t from, std::int64_t count);
// The same read into `buffer`, whose room is reused from read to read.
std::string_view ReadAt(TStream& stream, std::int64_t from, std::int64_t count,
                        std::string& buffer);

// Where a stream's data came from, for the key it is decrypted with.
struct TDataSource {
    TCryptMethod Method = TCryptMethod::None;
    std::int32_t Number = -1;
    std::int32_t Generation = 0;
};

class TEmitter {
  public:
    // `outputNumber` maps a source object number to its output number, -1
    // for one that is not written.
    TEmitter(TStream& output, std::function<std::int32_t(std::int32_t)> outputNumber);

    // `text` with its splices applied; `base` is where `text` starts in the
    // text the splices were found in.
    void Spliced(std::string_view text, std::span<const TSplice> splices, std::int64_t base = 0);
    // A parsed value with every reference renumbered; atoms, names and
    // strings as they were written.
    void Value(const TPdfValue& value);
    // The same with its strings as read, whatever the output's protection:
    // for the encryption dictionary, whose strings are never encrypted.
    void ValueAsRead(const TPdfValue& value);
    // An encrypted source: its strings arrive decrypted and its stream data
    // encrypted. With `decrypt`, the output is written unprotected; without,
    // every string and stream is encrypted for its output object with the
    // same file key. Null: the source is not encrypted.
    void Protect(const TSecurityHandler* security, bool decrypt);
    bool EncryptsStrings() const { return Security_ != nullptr && !Decrypt_; }
    // The output object whose strings and streams follow.
    void BeginObject(std::int32_t number) { ObjectNumber_ = number; }
    // Text the writer made itself, with its strings encrypted as they must be.
    void Sealed(std::string_view text);
    // The source bytes from..from+count; the source's position is kept. From
    // an encrypted source, decrypted, or encrypted again for the output
    // object (same length), as `origin` says.
    void Data(TStream& source, std::int64_t from, std::int64_t count,
              const TDataSource& origin = {});
    // Where the data of stream object n (generation, dictionary) comes from.
    TDataSource OriginOf(std::int32_t n, const TPdfValue& dictionary,
                         std::int32_t generation) const;
    // How many bytes Data writes for these.
    std::int64_t WrittenLength(TStream& source, std::int64_t from, std::int64_t count,
                               const TDataSource& origin) const;
    // A reference to source object n as it is written, or null.
    void Reference(std::int32_t n);
    void Number(std::int64_t value);
    void Text(std::string_view text) { Output_.WriteText(text); }

  private:
    // `seal`: strings encrypted for the output object.
    void AppendValue(std::string& out, const TPdfValue& value, bool seal) const;
    void Apply(const TSplice& splice, std::string_view replaced);
    std::string SealedString(std::string_view written) const;
    // The data of an encrypted source decrypted, or encrypted again.
    std::string DataBytes(TStream& source, std::int64_t from, std::int64_t count,
                          const TDataSource& origin) const;

    TStream& Output_;
    std::function<std::int32_t(std::int32_t)> OutputNumber_;
    std::vector<char> Buffer_;  // short stretches of data, reused
    const TSecurityHandler* Security_ = nullptr;
    bool Decrypt_ = false;
    std::int32_t ObjectNumber_ = 0;
};
