// Rebuilding the cross-reference table of a damaged file by one pass over
// it in file order, as other readers do: every "n g obj" found defines n
// (the last one wins, as in an incremental update), stream data is stepped
// over, and the last trailer with a /Root (a cross-reference stream's
// dictionary counts as one) gives the catalog.

#include <string_view>
#include <vector>

#include "analysis/PDFXref.h"

namespace {

constexpr std::string_view kEndStream = "endstream";

}  // namespace

class TXrefRebuilder {
  public:
    TXrefRebuilder(TPDFAnalyst& analyst, TStream& stream) : A(analyst), S(stream) {}

    void Rebuild() {
        Scan();
        if (A.RootID_ == -1) A.RootID_ = LastCatalog;
        // Object streams of an encrypted file are read once it is open.
        A.OpenEncryption();
        if (!A.Encrypted_ || A.Unlocked_) IndexObjectStreams();
    }

  private:
    struct TObjectKeys {
        std::string Type;
        std::int32_t Root = -1, Info = -1;
        const TPdfValue* Encrypt = nullptr;
        const TPdfValue* Id = nullptr;
        std::int64_t Length = -1;
    };

    void Scan() {
        S.SetPosition(A.HeaderOffset_);
        std::string token;
        std::int32_t previous[2] = {-1, -1};
        std::int64_t starts[2] = {-1, -1};
        for (;;) {
            try {
                ReadToken(S, token);
            } catch (const EReadError&) {
                return;
            }
            const std::int64_t start = S.Position() - static_cast<std::int64_t>(token.size());
            if (token == "obj" && previous[0] >= 0 && previous[1] >= 0) {
                ReadObject(previous[0], starts[0]);
                previous[0] = previous[1] = -1;
                continue;
            }
            if (token == "trailer") {
                ReadTrailer();
                previous[0] = previous[1] = -1;
                continue;
            }
            if (token == "%") {
                SkipLineQuietly();
                continue;
            }
            std::int32_t number = -1;
            if (!TryTokenToInt(token, number) || number < 0) number = -1;
            previous[0] = previous[1];
            starts[0] = starts[1];
            previous[1] = number;
            starts[1] = start;
        }
    }

    void SkipLineQuietly() {
        for (int byte = S.ReadByte(); byte >= 0 && byte != '\n' && byte != '\r';
             byte = S.ReadByte()) {
        }
    }

    void ReadObject(std::int32_t n, std::int64_t start) {
        TXrefEntry entry;
        entry.Kind = TXrefEntry::TKind::InFile;
        entry.Value = start;
        A.Table_.Set(n, entry);
        const TParsedObject object = ParseAt(S, start);
        if (!object.Found || !object.Value.IsDictionary()) return;
        const TObjectKeys keys = KeysOf(object.Value);
        NoteObject(n, keys);
        StepOverValue(start, object, keys.Length);
    }

    static TObjectKeys KeysOf(const TPdfValue& dictionary) {
        TObjectKeys keys;
        for (const TPdfValue& value : dictionary.Items) {
            const std::string_view key = value.Key;
            if (NameEquals(key, "/Type") && value.Is(TPdfKind::Name)) {
                keys.Type = DecodeName(value.Text);
            } else if (NameEquals(key, "/Root") && value.IsReference()) {
                keys.Root = value.Number;
            } else if (NameEquals(key, "/Info") && value.IsReference()) {
                keys.Info = value.Number;
            } else if (NameEquals(key, "/Encrypt")) {
                keys.Encrypt = &value;
            } else if (NameEquals(key, "/ID")) {
                keys.Id = &value;
            } else if (NameEquals(key, "/Length")) {
                keys.Length = value.Integer().value_or(-1);
            }
        }
        return keys;
    }

    void NoteObject(std::int32_t n, const TObjectKeys& keys) {
        if (keys.Type == "/Catalog") LastCatalog = n;
        if (keys.Type == "/ObjStm") ObjectStreams.push_back(n);
        if (keys.Type == "/XRef") TakeTrailer(keys);
    }

    void ReadTrailer() {
        const std::int64_t start = S.Position();
        const TParsedObject trailer = ParseAt(S, start);
        if (!trailer.Found || !trailer.Value.IsDictionary()) return;
        TakeTrailer(KeysOf(trailer.Value));
        S.SetPosition(start + static_cast<std::int64_t>(trailer.Value.End));
    }

    void TakeTrailer(const TObjectKeys& keys) {
        if (keys.Root == -1) return;
        A.RootID_ = keys.Root;
        A.InfoID_ = keys.Info;
        A.ForgetTrailerProtection();
        if (keys.Encrypt != nullptr) A.NoteTrailerProtection("/Encrypt", *keys.Encrypt);
        if (keys.Id != nullptr) A.NoteTrailerProtection("/ID", *keys.Id);
    }

    // The scan goes on after the value, and after a stream's data: by its
    // /Length when "endstream" follows there, else up to the next
    // "endstream".
    void StepOverValue(std::int64_t start, const TParsedObject& object, std::int64_t length) {
        if (!object.HasStream) {
            S.SetPosition(start + static_cast<std::int64_t>(object.Value.End));
            return;
        }
        const std::int64_t data = object.DataStart;
        if (length >= 0 && EndStreamFollows(S, data + length)) {
            S.SetPosition(data + length);
            return;
        }
        const std::int64_t end = FindText(S, kEndStream, data);
        S.SetPosition(end >= 0 ? end + static_cast<std::int64_t>(kEndStream.size()) : S.Size());
    }

    // Objects kept in the object streams found. As for objects in the file,
    // the later definition wins: an object in a stream replaces a copy that
    // stands before the stream (an update moved it in), and yields to one
    // that stands after it. Streams are met in file order.
    void IndexObjectStreams() {
        for (const std::int32_t stream : ObjectStreams) {
            const std::int64_t streamOffset = A.Table_.At(stream).Value;
            std::shared_ptr<const TObjectStreamCache::TObjects> objects;
            try {
                objects = ReadObjectStream(A, stream);
            } catch (const EReadFailure&) {
                throw;
            } catch (const Exception&) {
                continue;  // a broken object stream adds nothing
            }
            for (std::size_t i = 0; i < objects->Entries.size(); ++i) {
                const std::int32_t n = objects->Entries[i].first;
                const TXrefEntry& known = A.Table_.At(n);
                if (known.Kind == TXrefEntry::TKind::InFile && known.Value > streamOffset) continue;
                TXrefEntry entry;
                entry.Kind = TXrefEntry::TKind::InStream;
                entry.Value = stream;
                entry.Index = static_cast<std::int32_t>(i);
                A.Table_.Set(n, entry);
            }
        }
    }

    TPDFAnalyst& A;
    TStream& S;
    std::int32_t LastCatalog = -1;
    std::vector<std::int32_t> ObjectStreams;
};

void RebuildXref(TPDFAnalyst& analyst, TStream& stream) {
    TXrefRebuilder(analyst, stream).Rebuild();
}
