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
        if (!A.Encrypted_) IndexObjectStreams();
    }

  private:
    struct TObjectKeys {
        std::string Type;
        std::int32_t Root = -1, Info = -1;
        bool Encrypt = false;
        TStreamDictionary Stream;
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
        TObjectKeys keys;
        try {
            const std::int64_t body = S.Position();
            if (!ForEachDictionaryKey(S,
                                      [&](const std::string& key) { return ReadKey(key, keys); })) {
                S.SetPosition(body);
                return;
            }
            NoteObject(n, keys);
            StepOverStreamData(keys.Stream);
        } catch (const EReadError&) {
            S.SetPosition(S.Size());
        }
    }

    bool ReadKey(const std::string& key, TObjectKeys& keys) {
        if (ReadStreamKey(S, key, keys.Stream)) return true;
        if (key == "/Type") {
            ReadName(S, keys.Type);
            return true;
        }
        if (key == "/Root") return ReadReferenceValue(S, keys.Root);
        if (key == "/Info") return ReadReferenceValue(S, keys.Info);
        if (key == "/Encrypt") keys.Encrypt = true;
        return false;
    }

    void NoteObject(std::int32_t n, const TObjectKeys& keys) {
        if (keys.Type == "/Catalog") LastCatalog = n;
        if (keys.Type == "/ObjStm") ObjectStreams.push_back(n);
        if (keys.Type == "/XRef") TakeTrailer(keys);
    }

    void ReadTrailer() {
        TObjectKeys keys;
        try {
            ForEachDictionaryKey(S, [&](const std::string& key) { return ReadKey(key, keys); });
        } catch (const EReadError&) {
            return;
        }
        TakeTrailer(keys);
    }

    void TakeTrailer(const TObjectKeys& keys) {
        if (keys.Root == -1) return;
        A.RootID_ = keys.Root;
        A.InfoID_ = keys.Info;
        A.Encrypted_ = keys.Encrypt;
    }

    // Stream data goes by its /Length when "endstream" follows there, else
    // up to the next "endstream".
    void StepOverStreamData(const TStreamDictionary& dictionary) {
        const std::int64_t mark = S.Position();
        std::string token;
        ReadTokenSkippingComments(S, token);
        if (token != "stream") {
            S.SetPosition(mark);
            return;
        }
        if (S.ReadByteExact() == '\r' && S.ReadByte() != '\n') S.StepBack();
        const std::int64_t data = S.Position();
        if (dictionary.Length >= 0 && EndStreamFollows(S, data + dictionary.Length)) {
            S.SetPosition(data + dictionary.Length);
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
