#pragma once
// Reading a source PDF file: the token scanner and the analyst, which loads
// the cross-reference sections (classic tables, cross-reference streams, or
// a rebuild by scanning), the catalog and the page tree, and gives access to
// single objects by number, in the file or in object streams.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/PDFModel.h"
#include "analysis/PdfBytes.h"
#include "analysis/Security.h"
#include "analysis/XrefTable.h"
#include "platform/Persistent.h"
#include "platform/Streams.h"

// ---- File scanner ----------------------------------------------------------
// Reads a file where no parse can start: the table keywords and object
// headers, and the search for objects in a damaged file. Tokens end at the bytes
// PdfBytes.h names, as the tokenizer's do; values are read by the parser.
void SkipWhiteSpace(TStream& stream);
void SkipLine(TStream& stream);
// The next token into `token` (never empty); raises EReadError at the end.
void ReadToken(TStream& stream, std::string& token);
std::string ReadToken(TStream& stream);
// Steps over a literal string after its "(": nested balanced parentheses
// included, escaped ones not counted.
void SkipString(TStream& stream);
void SkipObjectHeader(TStream& stream);

// The next token that is not a comment.
void ReadTokenSkippingComments(TStream& stream, std::string& token);
// The position of the first `text` that starts at or after `from` and before
// `limit` (-1: anywhere up to the end of the data), or -1. Read in pieces
// that grow from a few kilobytes, so that a near match costs little and a
// far one is found at the speed of a memory search.
std::int64_t FindText(TStream& stream, std::string_view text, std::int64_t from,
                      std::int64_t limit = -1);
// The position of the last `text` within [from, to), or -1; read backwards
// in pieces that grow from a few kilobytes, so that a near match reads
// little.
std::int64_t FindLastText(TStream& stream, std::string_view text, std::int64_t from,
                          std::int64_t to);
// True when "endstream" follows `position` after at most one end of line
// (CR, LF or CR LF): where a stream's /Length says its data ends is then
// right.
bool EndStreamFollows(TStream& stream, std::int64_t position);
// After an object number: reads "g R"; false (stream unmoved) when
// something else follows.
bool ReadReferenceTail(TStream& stream);
// Finds the first "endstream" at or after `from` and before `limit` (-1:
// anywhere); -1 when there is none.
using TEndStreamSearch = std::function<std::int64_t(std::int64_t from, std::int64_t limit)>;
// The length of the stream data that starts at `dataStart`, one rule for
// every reader of stream data: `declared` (the /Length) when "endstream"
// follows where it ends; else the data runs to the next "endstream", the
// end of line before it not counted, when that lies before `limit` (the
// start of the next object, -1: none known); else `declared`, held to the
// data there is. `search` (FindText by default) may remember its answers.
// The stream's position is kept.
std::int64_t StreamDataLength(TStream& stream, std::int64_t dataStart, std::int64_t declared,
                              std::int64_t limit = -1, const TEndStreamSearch& search = {});
// Reads "n g R" into number; false (stream unmoved) when something else follows.
bool ReadReferenceValue(TStream& stream, std::int32_t& number);

struct TPDFBox {
    std::int32_t Left = 0;
    std::int32_t Bottom = 0;
    std::int32_t Right = 0;
    std::int32_t Top = 0;
};
void ParseBox(std::string_view text, TPDFBox& box);

// The integer value of a token: a decimal integer with an optional sign that
// fits in 32 bits. Returns false (value untouched) for anything else.
bool TryTokenToInt(std::string_view token, std::int32_t& value);
// The integer value, or `fallback` when the token has none.
std::int32_t TokenToIntDef(std::string_view token, std::int32_t fallback);
// The two integers of a reference "n g R", for every reader of references:
// unsigned decimal digits, leading zeros allowed ("09 0 R", "9 00 R"); an
// object number is never 0.
bool IsReferenceNumberToken(std::string_view token);
bool IsReferenceGenerationToken(std::string_view token);

// Raises when the file exists and may not be written (read-only, or in use).
void CheckWritable(const std::string& fileName);

// ---- Analyst ---------------------------------------------------------------

using TStringList = std::vector<std::string>;

// Where an object's text is: the stream and the position of its
// "n g obj" header. An object kept in an object stream is handed out as a
// memory stream of its own holding "n 0 obj ... endobj".
struct TObjectBytes {
    TStream* Stream = nullptr;
    std::int64_t Start = 0;
    std::shared_ptr<TStream> Held;  // keeps a memory stream alive
    // The object stands in the file; its text may still be handed out as a
    // memory stream with its strings decrypted, when DataStart is where its
    // stream data starts in the file (-1: none, or not known yet).
    bool InFile = false;
    std::int64_t DataStart = -1;
    explicit operator bool() const { return Stream != nullptr; }
};

class TObjectStreamCache;
struct TParsedObject;
// The value at `offset` in `stream` parsed (after an object header when one
// stands there), with where the data of a stream after it starts; its
// DataLength is left to the caller. Not Found when no whole value is there.
// With `keys`, a dictionary there is given only those keys (see
// TPdfParser::ReadOnlyKeys).
// How many bytes "endstream" and "endobj", with the white space before
// them, take where a stream's data ends at `dataEnd`; 0 when they are not
// both there.
std::int64_t StreamCloseLength(TStream& stream, std::int64_t dataEnd);
TParsedObject ParseAt(TStream& stream, std::int64_t offset,
                      std::span<const std::string_view> keys = {});

// One source object parsed: its value and, for a stream in the file, where
// its data lies.
struct TParsedObject {
    bool Found = false;
    // The object's number, when it was read by number, and the generation
    // its header gives.
    std::int32_t Number = -1;
    std::int32_t Generation = 0;
    // From the object's header on, through its value and the keyword that
    // closes it: "endobj", or "stream" with its line end.
    std::string Text;
    bool Closed = false;  // "endobj" follows the value
    TPdfValue Value;
    bool HasStream = false;
    std::int64_t DataStart = 0;
    std::int64_t DataLength = 0;

    std::string_view Raw(const TPdfValue& value) const {
        return std::string_view(Text).substr(value.Start, value.End - value.Start);
    }
};
using TParsedRef = std::shared_ptr<const TParsedObject>;

class TPDFAnalyst : public TPersistent {
  public:
    TPDFAnalyst();
    ~TPDFAnalyst() override;

    void Clear();
    // Clears the analyst, marks it failed and raises a plain error.
    [[noreturn]] void Fail(const std::string& message);
    void LoadFromFile(const std::string& path);
    // Loads from the analyst's own stream (the one LoadFromFile opened).
    void LoadFromStream(TStream& stream);
    // Takes the stream (a memory stream, say) as its own and loads from it.
    void LoadFromStream(std::unique_ptr<TStream> stream);

    // Object access by number.
    bool IsValidNumber(std::int32_t n) const { return n >= 0 && n < ObjectCount(); }
    bool IsValidNumberText(std::string_view text) const;
    void CheckIndex(std::int32_t n) const;
    // Where object n's text is; empty when n has none (invalid, free or
    // never defined). Every reader of object bytes goes through here.
    TObjectBytes LocateObject(std::int32_t n);
    // Object n's first `size` bytes; empty for a free object or a size of 0.
    std::vector<std::uint8_t> ReadObjectBytes(std::int32_t n, std::int64_t size);
    // From the object's header through its "endobj" (or as far as its
    // value, or a stream's data, reaches when none follows); 0 for an
    // object that is free or cannot be parsed.
    std::int64_t GetObjectSize(std::int32_t n);
    std::unique_ptr<TMemoryStream> GetObjectStream(std::int32_t n);
    std::int32_t ReadIntegerObject(std::int32_t n);
    // The one way to an object's value: object n located, parsed and kept in
    // a bounded cache. A missing or damaged object is not Found; a file that
    // cannot be read raises EReadFailure.
    TParsedRef ReadParsedObject(std::int32_t n);
    // Object n parsed afresh, for a caller that changes or holds it alone;
    // raises for an object stream that cannot be read.
    TParsedObject ParseObject(std::int32_t n, std::span<const std::string_view> keys = {});
    // Object n's parse when it is in the cache; null otherwise.
    TParsedRef CachedParsedObject(std::int32_t n) const;
    // A stream dictionary's /Length as given, a reference read through
    // ReadIntegerObject; 0 for anything else.
    std::int32_t StreamLength(const TPdfValue& dictionary);
    // The length of the data of the stream in the file whose data starts at
    // `dataStart`, by the one rule for stream data: a recovered length may
    // not run into the next object the table knows of. Searches for
    // "endstream" are remembered, so that no byte is searched twice.
    std::int64_t SourceDataLength(std::int64_t dataStart, std::int64_t declared);
    std::int32_t ReadIntegerValue(TStream& stream);
    // Decrypts the data of a stream read by number in an encrypted file,
    // as its dictionary says; raises ECryptoError for AES data that cannot
    // be decrypted. Nothing changes in a file that is not encrypted.
    void DecryptStreamData(const TParsedObject& object, std::string& data) const;

    // Catalog and page tree.
    void GetMediaBox(std::int32_t n, std::string& text);
    // The page objects in page order: every leaf of the tree, a subtree
    // reached twice listed twice.
    void GetPageList(TStringList* list);

    // Read-only state.
    TStream* Stream() const { return Stream_.get(); }
    const TXrefTable& Table() const { return Table_; }
    // The file offset of object n's header, or -1 when it has none in the file.
    std::int64_t Offset(std::int32_t n) const;
    // True when the entry that defined object n was free.
    bool IsFreeObject(std::int32_t n) const;
    // True when n is valid, in use and has bytes somewhere (in the file or
    // in an object stream): the only objects whose bytes may be read.
    bool HasObjectData(std::int32_t n) const;
    std::int32_t ObjectCount() const { return Table_.Size(); }
    // The size per-number vectors of readers take (TNumberMap).
    std::size_t DenseObjectCount() const { return Table_.DenseSize(); }
    // The number of pages found in the tree.
    std::int32_t PageCount() const { return PageCount_; }
    // The root's own /Count (-1 when it has none); the page list holds when the two differ.
    std::int32_t DeclaredPageCount() const { return DeclaredPageCount_; }
    std::int32_t RootID() const { return RootID_; }
    std::int32_t InfoID() const { return InfoID_; }
    std::int32_t FirstPagesID() const { return FirstPagesID_; }
    const std::string& Version() const { return Version_; }
    const std::string& FileName() const { return FileName_; }
    // Password-protected files. The trailer has /Encrypt.
    bool Encrypted() const { return Encrypted_; }
    // Why an encrypted file cannot be opened with any password (another
    // security handler, an unknown method, a damaged encryption
    // dictionary), as the message to show; empty otherwise.
    const std::string& EncryptionRefusal() const { return EncryptionRefusal_; }
    // Encrypted, readable with a password, and not opened yet: the empty
    // user password did not open it. Until Unlock succeeds, no object is
    // read and the page count is -1.
    bool Locked() const { return Encrypted_ && EncryptionRefusal_.empty() && !Unlocked_; }
    // Tries a password (UTF-8); true when it opens the file, whose catalog
    // and page tree are then read (raising as a load does). On a file that
    // is open already (by the empty user password), the owner password
    // still gives every right: true when the password is either one.
    bool Unlock(std::string_view password);
    // The security handler of an encrypted file; null for a file that is
    // not encrypted or whose encryption is refused.
    const TSecurityHandler* Security() const { return Security_.get(); }
    // Deleting pages is allowed: not encrypted, or /P allows modifying or
    // assembling, or the file was opened with its owner password.
    bool MayDeletePages() const { return !Security_ || Security_->MayDeletePages(); }
    // The first element of the trailer's /ID, as bytes (empty: none).
    const std::string& FirstFileId() const { return FirstFileId_; }
    // The encryption dictionary as read (null when there is none).
    const TPdfValue& EncryptionDictionary() const { return EncryptDictionary_; }
    bool Failed() const { return Failed_; }
    // True when the cross-reference table was not where the file says: found
    // by a search, or rebuilt by scanning the file.
    bool Repaired() const { return Repaired_; }
    // File offsets of the cross-reference sections read, in reading order.
    const TStringList& XrefOffsets() const { return XrefOffsets_; }

    std::function<void(TPDFAnalyst&)> OnError;

  private:
    friend class TXrefReader;
    friend class TXrefRebuilder;

    void ResetLoadState();
    // The trailer's /Encrypt and /ID, the newest section's first.
    void NoteTrailerProtection(std::string_view key, const TPdfValue& value);
    void ForgetTrailerProtection();
    // Reads the encryption dictionary and tries the empty user password.
    void OpenEncryption();
    // The catalog and page tree, rebuilding the table when they cannot be
    // read through it; nothing while the file is locked.
    void ReadStructure(TStream& stream);
    TObjectBytes DecryptedView(std::int32_t n, const TObjectBytes& at);
    void ReadHeader(TStream& stream);
    void ReadCrossReference(TStream& stream);
    void Rebuild(TStream& stream);
    void ReadDocumentStructure();
    bool ObjectHeadersMatch();
    void ReadCatalog();
    void ReadPageCount();
    void CheckFirstPage();
    void CollectPages(std::int32_t root, TStringList& list);
    bool ScanPageNode(std::int32_t n, TStringList& kids);
    TParsedObject ReadTreeObject(std::int32_t n, std::span<const std::string_view> keys);
    void ReadKids(const TParsedObject& node, const TPdfValue& value, std::int32_t number,
                  TStringList& kids);
    std::int32_t HoldDirectPage(std::int32_t node, const TPdfValue& page, std::string_view written);
    void TestObjectNumber(std::int32_t n, TObjectBytes& at);
    void ForgetParsedObjects();
    std::int64_t NextObjectStart(std::int64_t position);
    std::int64_t FindEndStream(std::int64_t from);

    std::unique_ptr<TStream> Stream_;
    TXrefTable Table_;
    std::unique_ptr<TObjectStreamCache> ObjectStreams_;
    std::int64_t HeaderOffset_ = 0;
    std::string Version_;
    std::string FileName_;
    std::int32_t PageCount_ = -1;
    std::int32_t DeclaredPageCount_ = -1;
    std::int32_t RootID_ = -1;
    std::int32_t InfoID_ = -1;
    std::int32_t FirstPagesID_ = -1;
    bool Encrypted_ = false;
    bool Unlocked_ = false;
    std::string EncryptionRefusal_;
    // The trailer's /Encrypt as given (a reference or a dictionary), and
    // the dictionary it leads to once read.
    TPdfValue EncryptEntry_;
    TPdfValue EncryptDictionary_;
    std::int32_t EncryptNumber_ = -1;
    std::string FirstFileId_;
    std::unique_ptr<TSecurityHandler> Security_;
    // Objects of an encrypted file whose text holds strings, with the
    // strings decrypted (a bounded cache); and those known to hold none.
    std::unordered_map<std::int32_t, TObjectBytes> Views_;
    std::vector<std::uint8_t> WithoutStrings_;
    // The parse that found an object to hold no strings, for the ParseObject
    // that usually follows: the object is not parsed twice.
    std::int32_t FreshNumber_ = -1;
    TParsedObject FreshParse_;
    bool Failed_ = false;
    bool Repaired_ = false;
    bool Rebuilt_ = false;
    TStringList XrefOffsets_;
    TStringList Pages_;
    // For each node a GetMediaBox walk has passed: the box text of the node
    // or its nearest ancestor, none when no node on the way has one.
    std::unordered_map<std::int32_t, std::optional<std::string>> MediaBoxTexts_;
    // Pages written as direct dictionaries inside a node's /Kids, each as
    // "n 0 obj ... endobj" under a number past the table's, so that they
    // are read and written like any other object; and which number each
    // (node, place in the node) was given, so a node walked twice gives
    // the same page.
    std::vector<std::shared_ptr<TMemoryStream>> Held_;
    // Parsed objects kept for reuse; emptied when full.
    std::unordered_map<std::int32_t, TParsedRef> ParsedObjects_;
    // Searches for "endstream" in the file: start -> the first one at or
    // after it (-1: none up to the end of the file).
    std::map<std::int64_t, std::int64_t> EndStreamSearches_;
    // The file offsets of the objects' headers in order, read once.
    std::optional<std::vector<std::int64_t>> ObjectStarts_;
    std::map<std::pair<std::int32_t, std::int64_t>, std::int32_t> HeldAt_;
};
