// The frame around the copied objects: the catalog (1) with the view
// settings, the flat page tree root (2), the bookmarks of the page-bookmarks
// option, the information dictionary (always the last object), the
// cross-reference table and the trailer.

#include <string>

#include "analysis/PDFAnalyst.h"
#include "platform/CodePage.h"
#include "platform/Lists.h"
#include "records/PDFInfo.h"
#include "records/PDFTypes.h"
#include "records/PDFView.h"
#include "text/PDFCode.h"
#include "writer/ExcisorRun.h"

void TExcisorRun::WriteCatalogAndPageTree() {
    Table.RecordOffset(0, Output);
    Emit.BeginObject(1);
    WriteLine("1 0 obj");
    WriteLine("<<");
    WriteLine("/Type /Catalog");
    WriteLine("/Pages 2 0 R");
    // The outline root is the next object written, by FinishDocument.
    if (Writer.PageBookmarks) WriteLine("/Outlines " + std::to_string(Table.Count + 1) + " 0 R");
    for (const std::string& line : {ViewerPreferencesLine(), PageModeLine(), PageLayoutLine()})
        if (!line.empty()) WriteLine(line);
    WriteOpenAction();
    // What the source's catalog carries for the kept pages follows.
    for (const auto& [key, value] : CatalogEntries) {
        Output.WriteText(key + " ");
        WriteValue(value);
        WriteLine("");
    }
    WriteLine(">>");
    WriteLine("endobj");

    const std::vector<std::string>& kids = Writer.KidList_;
    (void)ItemAt(kids, 0);  // a tree without pages is refused with the list's index error
    Table.RecordOffset(1, Output);
    WriteLine("2 0 obj");
    WriteLine("<<");
    WriteLine("/Type /Pages");
    Output.WriteText("/Kids [");
    for (const std::string& kid : kids) Output.WriteText(" " + kid + " 0 R");
    WriteLine(" ]");
    WriteLine("/Count " + std::to_string(kids.size()));
    WriteLine(">>");
    WriteLine("endobj");
}

std::string TExcisorRun::ViewerPreferencesLine() const {
    const TPDFDocView& view = Writer.DocView();
    const TPDFViewerPreferences& preferences = view.ViewerPreferences();
    const bool anyFlag = preferences.HideToolbar || preferences.HideMenubar ||
                         preferences.HideWindowUI || preferences.FitWindow ||
                         preferences.CenterWindow || preferences.DirectionR2L ||
                         preferences.DisplayDocTitle;
    if (!anyFlag && view.PageMode != 4) return {};
    std::string line = "/ViewerPreferences <<";
    if (preferences.HideToolbar) line += " /HideToolbar true";
    if (preferences.HideMenubar) line += " /HideMenubar true";
    if (preferences.HideWindowUI) line += " /HideWindowUI true";
    if (preferences.FitWindow) line += " /FitWindow true";
    if (preferences.CenterWindow) line += " /CenterWindow true";
    if (preferences.DisplayDocTitle) line += " /DisplayDocTitle true";
    if (preferences.DirectionR2L) line += " /Direction /R2L";
    if (view.PageMode == 4) {
        if (preferences.NonFullScreenPageMode == 2) line += " /NonFullScreenPageMode /UseOutlines";
        if (preferences.NonFullScreenPageMode == 3) line += " /NonFullScreenPageMode /UseThumbs";
    }
    return line + " >>";
}

std::string TExcisorRun::PageModeLine() const {
    switch (Writer.DocView().PageMode) {
        case 2:
            return "/PageMode /UseOutlines";
        case 3:
            return "/PageMode /UseThumbs";
        case 4:
            return "/PageMode /FullScreen";
        default:
            return {};
    }
}

std::string TExcisorRun::PageLayoutLine() const {
    switch (Writer.DocView().PageLayout) {
        case 1:
            return "/PageLayout /SinglePage";
        case 2:
            return "/PageLayout /OneColumn";
        case 3:
            return "/PageLayout /TwoColumnLeft";
        case 4:
            return "/PageLayout /TwoColumnRight";
        default:
            return {};
    }
}

// The view settings' destination after the page: empty when they give none.
std::string TExcisorRun::OpenActionDestination() const {
    const TPDFOpenAction& action = Writer.DocView().OpenAction();
    std::string destination;
    switch (action.DestType) {
        case 1: {
            struct TZoomText {
                double Zoom;
                const char* Text;
            };
            static constexpr TZoomText kZooms[] = {
                {16, "16 ]"},     {8, "8 ]"}, {4, "4 ]"},       {2, "2 ]"},     {1.5, "1.5 ]"},
                {1.25, "1.25 ]"}, {1, "1 ]"}, {0.75, "0.75 ]"}, {0.5, "0.5 ]"}, {0.25, "0.25 ]"},
            };
            for (const TZoomText& zoom : kZooms)
                if (action.Zoom == zoom.Zoom) {
                    destination = std::string("/XYZ -32768 -32768 ") + zoom.Text;
                    break;
                }
            break;
        }
        case 2:
            destination = "/Fit]";
            break;
        case 3:
            destination = "/FitH -32768]";
            break;
        case 7:
            destination = "/FitBH -32768 ]";
            break;
        default:
            break;
    }
    return destination;
}

// The destination is always the first page object of the output.
void TExcisorRun::WriteOpenAction() {
    const std::string destination = OpenActionDestination();
    if (destination.empty()) return;
    const std::int32_t firstPage = TokenToIntDef(ItemAt(Writer.KidList_, 0), 0);
    WriteLine("/OpenAction [" + std::to_string(firstPage) + " 0 R " + destination);
}

void TExcisorRun::FinishDocument() {
    if (Writer.PageBookmarks) Writer.OutLines().WriteOutlines(Output, Table);
    const std::int32_t encryption = WriteEncryptionObject();
    WriteInfoObject();
    WriteXRefTable();
    WriteLine("trailer");
    WriteLine("<<");
    WriteLine("/Size " + std::to_string(Table.Count + 1));
    WriteLine("/Info " + std::to_string(Table.Count) + " 0 R");
    WriteLine("/Root 1 0 R");
    if (encryption > 0) {
        // The first identifier is part of the file key of the older revisions.
        const std::string id = EncodeHexString(Analyst.FirstFileId());
        WriteLine("/Encrypt " + std::to_string(encryption) + " 0 R");
        WriteLine("/ID [" + id + " " + id + "]");
    }
    WriteLine(">>");
    WriteLine("startxref");
    WriteLine(std::to_string(Table.Item(Table.Count)));
    WriteLine("%%EOF");
}

// The source's encryption dictionary, its values as they were (its strings
// are never encrypted), for an output that keeps the protection; 0 when
// there is none.
std::int32_t TExcisorRun::WriteEncryptionObject() {
    if (!Emit.EncryptsStrings()) return 0;
    const std::int32_t number = Table.BeginObject(Output);
    Emit.ValueAsRead(Analyst.EncryptionDictionary());
    WriteLine("");
    Table.EndObject(Output);
    return number;
}

void TExcisorRun::WriteInfoObject() {
    Table.BeginObject(Output);
    std::string text = "<<\n";
    for (const std::string& line : Writer.DocInfo().DictionaryLines(!Writer.PagesOnly))
        text += line + "\n";
    text += ">>\n";
    Table.WriteBody(Output, text);
    Table.EndObject(Output);
}

// One section from object 0; every entry is 20 bytes.
void TExcisorRun::WriteXRefTable() {
    Table.RecordOffset(Table.Count, Output);
    WriteLine("xref");
    WriteLine("0 " + std::to_string(Table.Count + 1));
    WriteLine("0000000000 65535 f ");
    char entry[] = "0000000000 00000 n \n";
    for (std::uint32_t j = 1; j <= Table.Count; ++j) {
        // Offsets lie between 0 and 2^31 - 1: ten digits hold every one.
        auto offset = static_cast<std::uint32_t>(Table.Item(j - 1));
        for (int digit = 9; digit >= 0; --digit, offset /= 10)
            entry[digit] = static_cast<char>('0' + offset % 10);
        Output.Write(entry, sizeof entry - 1);
    }
}

void TExcisorRun::WriteLine(std::string_view text) {
    Output.WriteText(text);
    Output.WriteText("\n");
}

// The bookmark of kept page m, before its page object is written: under one
// item named after the source file, pointing at the page object about to be
// written. The title's first number is the page's number in the source.
void TExcisorRun::AddPageBookmark(std::size_t m, std::int32_t pageNumber) {
    TPDFBox bounds;
    ParseBox(BoxNumbers(PagePlans[m]), bounds);
    const auto destIndex = static_cast<std::int32_t>(Table.Count);
    const std::string pageTitle =
        std::to_string(pageNumber) + "/" + std::to_string(Analyst.PageCount());
    TPDFOutLineManager& outLines = Writer.OutLines();
    if (m == 0) {
        TPDFNode& item =
            outLines.Add(SourceTitle(), destIndex, bounds.Top, std::string(), false, false, 0);
        // The file name may hold characters local text lacks: written whole.
        item.UnicodeTitle = Utf8ToUtf16(SourceName());
        if (Analyst.PageCount() != 1)
            item.AddChild(pageTitle, destIndex, bounds.Top, std::string(), false, false, 0);
        return;
    }
    TPDFNode& item = outLines.Items.Items(outLines.Count() - 1);
    item.AddChild(pageTitle, destIndex, bounds.Top, std::string(), false, false, 0);
}

// The source file's name without folder and extension.
std::string TExcisorRun::SourceName() const {
    std::string name = Analyst.FileName();
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

// The same as local text.
std::string TExcisorRun::SourceTitle() const {
    return Utf8ToLocal(SourceName());
}
