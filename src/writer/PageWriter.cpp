// One new page object per kept page: its media box, resources and rotation
// resolved through the page tree's inheritance, and its contents, with the
// references renumbered.

#include <string>

#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"
#include "records/PDFTypes.h"
#include "writer/ExcisorRun.h"

using namespace std::string_view_literals;

void TExcisorRun::WritePage(std::int32_t page) {
    const std::int32_t rotation = FindPageRotate(page);
    const std::string box = PageMediaBox(page);
    const auto contents = FindPageContents(page);
    const auto resources = FindPageResources(page);
    const std::int32_t number = Table.BeginObject(Output);
    Writer.KidList_.push_back(std::to_string(number));
    WriteLine("<<");
    WriteLine("/Type /Page");
    WriteLine("/Parent 2 0 R");
    if (!box.empty()) WriteLine("/MediaBox " + box);
    if (resources) {
        Output.WriteText("/Resources ");
        CopyRenumbered(*resources);
        WriteLine("");
    }
    if (contents) {
        Output.WriteText("/Contents ");
        CopyRenumbered(*contents);
        WriteLine("");
    }
    WriteLine("/Rotate " + std::to_string(rotation));
    WriteLine(">>");
    Table.EndObject(Output);
}

// The media box text that GetMediaBox gives for the page. A box given by
// reference ("/MediaBox 14 0 R", as qpdf writes shared boxes) is read from
// the object it names: the text GetMediaBox gives for it runs on to the next
// "]" anywhere in the file and would carry other objects into the page. A
// reference that names no array gives no box.
std::string TExcisorRun::PageMediaBox(std::int32_t page) {
    std::string box;
    Analyst.GetMediaBox(page, box);
    const auto start = box.find_first_not_of("\r\n ");
    if (start == std::string::npos || box[start] == '[') return box;
    try {
        TMemoryStream reference(box.substr(start) + "\n");
        ReadToken(reference, Token);
        const std::int32_t n = TokenToIntDef(Token, -1);
        ReadToken(reference, Token2);
        ReadToken(reference, Token3);
        std::int32_t generation = -1;
        if (!Analyst.HasObjectData(n) || !TryTokenToInt(Token2, generation) || Token3 != "R"sv)
            return {};
        const TObjectBytes at = Analyst.LocateObject(n);
        TStream& source = *at.Stream;
        const TPositionGuard guard(source);
        source.SetPosition(at.Start);
        SkipObjectHeader(source);
        ReadToken(source, Token);
        if (Token != "["sv) return {};
        std::string array = box.substr(0, start) + "[";
        for (std::uint8_t byte = 0; byte != ']';) {
            byte = source.ReadByteExact();
            array.push_back(static_cast<char>(byte));
        }
        return array;
    } catch (const EReadError&) {
        return {};
    }
}

std::unique_ptr<TMemoryStream> TExcisorRun::FindPageResources(std::int32_t n) {
    const auto value = FindPageKey(n, TPageKey::Resources);
    return value ? ValueStream(*value) : nullptr;
}

std::unique_ptr<TMemoryStream> TExcisorRun::FindPageContents(std::int32_t n) {
    const auto value = FindPageKey(n, TPageKey::Contents);
    return value ? ValueStream(*value) : nullptr;
}

std::int32_t TExcisorRun::FindPageRotate(std::int32_t n) {
    const auto value = FindPageKey(n, TPageKey::Rotate);
    return value ? value->Rotate : 0;
}

// The key lookup of object n and, for the inherited keys, of its ancestors
// along /Parent. A loop in the chain ends the search; an object without
// bytes in the file (free, or never defined) gives nothing. Where a walk
// ended is kept for every node it passed: the answer depends on the node
// alone, and pages under one long chain would otherwise walk all of it.
std::optional<TExcisorRun::TNodeValue> TExcisorRun::FindPageKey(std::int32_t n, TPageKey key) {
    if (++LookupEpoch == 0) {
        LookupVisits.Reset(Analyst.DenseObjectCount(), 0);
        LookupEpoch = 1;
    }
    auto& owners = ResolvedOwners[static_cast<std::size_t>(key)];
    std::vector<std::int32_t> walked;
    std::int32_t owner = -1;
    while (Analyst.HasObjectData(n) && LookupVisits[n] != LookupEpoch) {
        LookupVisits[n] = LookupEpoch;
        const auto known = owners.find(n);
        if (known != owners.end()) {
            owner = known->second;
            break;
        }
        walked.push_back(n);
        const TNodeValue value = LookUpKey(n, key);
        if (value.Found) {
            owner = n;
            break;
        }
        if (key == TPageKey::Contents || value.Parent == -1) break;
        n = value.Parent;
    }
    for (const std::int32_t node : walked) owners[node] = owner;
    if (owner == -1) return std::nullopt;
    return LookUpKey(owner, key);
}

// What object n alone says about the key. Remembered, because every page
// under a node asks the node again; without that, pages inheriting from a
// node with thousands of kids would cost time quadratic in the page count.
TExcisorRun::TNodeValue TExcisorRun::LookUpKey(std::int32_t n, TPageKey key) {
    const auto k = static_cast<std::size_t>(key);
    const auto bit = static_cast<std::uint8_t>(1u << k);
    auto known = KeyCache.find(n);
    if (known == KeyCache.end() || (known->second.Scanned & bit) == 0) {
        const TNodeValue value = ScanNodeForKey(n, key);
        TNodeKeys& keys = KeyCache[n];
        keys.Scanned |= bit;
        if (value.Found) {
            keys.Found |= bit;
            if (key == TPageKey::Rotate) {
                keys.Rotate = value.Rotate;
            } else {
                keys.Text[k] = value.Text;
            }
        } else if (key != TPageKey::Contents) {
            keys.Parent = value.Parent;  // the same for every key that reads the whole object
        }
        return value;
    }
    const TNodeKeys& keys = known->second;
    TNodeValue value;
    value.Found = (keys.Found & bit) != 0;
    value.Parent = keys.Parent;
    if (key == TPageKey::Rotate) {
        value.Rotate = keys.Rotate;
    } else {
        value.Text = keys.Text[k];
    }
    return value;
}

TExcisorRun::TNodeValue TExcisorRun::ScanNodeForKey(std::int32_t n, TPageKey key) {
    static constexpr std::string_view kKeyNames[] = {"/Resources", "/Contents", "/Rotate"};
    const std::string_view name = kKeyNames[static_cast<std::size_t>(key)];
    const bool inherited = key != TPageKey::Contents;
    const TObjectBytes at = Analyst.LocateObject(n);
    TStream& Source = *at.Stream;
    const TPositionGuard guard(Source);
    Source.SetPosition(at.Start);
    TNodeValue value;
    std::int32_t length = 0;
    for (;;) {
        ReadToken(Source, Token);
        if (Token == "%"sv) {
            SkipLine(Source);
        } else if (Token == "("sv) {
            SkipString(Source);
        } else if (inherited && Token == "/Parent"sv) {
            ReadToken(Source, Token);
            value.Parent = TokenToIntDef(Token, -1);
        } else if (Token == name) {
            TakeValueBounds(Source, key, value);
            value.Found = true;
            return value;
        } else if (Token == "/Length"sv) {
            length = Analyst.ReadIntegerValue(Source);
        } else if (Token == "stream"sv) {
            SkipStreamData(Source, length);
        } else if (Token == "endobj"sv) {
            return value;
        }
    }
}

// Reads the value after the key: a whole dictionary (resources) or array
// (contents), or a reference. A rotation given by reference is resolved to
// the integer it names, as a viewer does.
void TExcisorRun::TakeValueBounds(TStream& Source, TPageKey key, TNodeValue& value) {
    if (key == TPageKey::Rotate) {
        value.Rotate = Analyst.ReadIntegerValue(Source);
        return;
    }
    const std::string_view open = key == TPageKey::Resources ? "<"sv : "["sv;
    ReadToken(Source, Token);
    if (Token == open) {
        Source.StepBack();
        value.Start = Source.Position();
        if (key == TPageKey::Resources)
            SkipDictionary(Source);
        else
            SkipArray(Source);
    } else {
        value.Start = Source.Position() - static_cast<std::int64_t>(Token.size());
        do {
            ReadToken(Source, Token);
        } while (Token != "R"sv);
    }
    const std::int64_t end = Source.Position();
    value.Text.resize(static_cast<std::size_t>(end - value.Start));
    Source.SetPosition(value.Start);
    Source.ReadBuffer(value.Text.data(), value.Text.size());
}

std::unique_ptr<TMemoryStream> TExcisorRun::ValueStream(const TNodeValue& value) {
    return std::make_unique<TMemoryStream>(value.Text);
}
