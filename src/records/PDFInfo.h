#pragma once
// The document information of a PDF file: six texts, two dates and the
// trapped flag, read from the source's information dictionary and written
// into the output's.

#include <string>
#include <vector>

#include "analysis/PDFAnalyst.h"
#include "platform/Persistent.h"
#include "platform/Streams.h"

// One entry of the source's information dictionary: its key and its value
// as written there (for a value given by reference, the value of the object
// it names).
struct TPDFInfoEntry {
    std::string Key;
    std::string Value;
};

// Texts are local text (CP932 bytes). Dates are kept as text in the compact
// form "yyyymmddhhmmss" plus an optional zone such as "+09'00'" or "Z",
// without "D:" and parentheses; a stored date is empty or at least 14
// characters long.
class TPDFDocInfo : public TPersistent {
  public:
    TPDFDocInfo() = default;

    // From another TPDFDocInfo through SetValues (so the date rules apply);
    // a source of any other class changes nothing.
    void Assign(const TPersistent& Source) override;

    void SetValues(const std::string& Title, const std::string& Subject, const std::string& Author,
                   const std::string& Keywords, const std::string& Creator,
                   const std::string& Producer, const std::string& CreationDate,
                   const std::string& ModDate, bool Trapped);
    // "-" stores NowDateText(); a value of 14 characters or more is stored as
    // it is; anything shorter leaves the date as it was.
    void SetCreationDate(const std::string& Value);
    void SetModDate(const std::string& Value);

    // Fills the record from the source's information dictionary. Raises
    // Exception without an analyst or after a failed analysis; leaves the
    // record unchanged when the file has no readable information object or is
    // encrypted. A damaged dictionary ends the scan quietly with what was read.
    // A text or date given by reference (12 0 R) is read from that object.
    void LoadFromAnalyst(TPDFAnalyst* Analyst, bool AllowLocalText);

    const std::string& Title() const { return Title_; }
    const std::string& Subject() const { return Subject_; }
    const std::string& Author() const { return Author_; }
    const std::string& Keywords() const { return Keywords_; }
    const std::string& Creator() const { return Creator_; }
    const std::string& Producer() const { return Producer_; }
    const std::string& CreationDate() const { return CreationDate_; }
    const std::string& ModDate() const { return ModDate_; }
    bool Trapped() const { return Trapped_; }
    // Every entry of the source's information dictionary, in its order, as
    // LoadFromAnalyst found it.
    const std::vector<TPDFInfoEntry>& SourceEntries() const { return SourceEntries_; }

    // The lines of the information dictionary for these values: the fields
    // in the order Producer, Creator, Author, Title, Subject, Keywords,
    // CreationDate, ModDate, Trapped, each written as local text encoded.
    // With `sourceEntries`, the dictionary reads as the source's did: a
    // field still holding the value loaded from the source is written from
    // the source's own bytes where encoding the local text again would
    // change what a reader shows (characters the code page lacks, a
    // PDFDocEncoding value, a date too short to store), and the source's
    // other keys follow in their order.
    std::vector<std::string> DictionaryLines(bool sourceEntries) const;

  private:
    struct TFields {
        std::string Title, Subject, Author, Keywords, Creator, Producer, CreationDate, ModDate;
        bool Trapped = false;
    };
    TFields Fields() const;
    void LoadSourceEntries(TPDFAnalyst& Analyst, const std::string& object);

    // What LoadFromAnalyst found, kept through Assign.
    std::vector<TPDFInfoEntry> SourceEntries_;
    TFields Loaded_;

    std::string Title_;
    std::string Subject_;
    std::string Author_;
    std::string Keywords_;
    std::string Creator_;
    std::string Producer_;
    std::string CreationDate_;
    std::string ModDate_;
    bool Trapped_ = false;
};

// The current moment as date text in Japan Standard Time: "yyyymmddhhmmss"
// followed by "+09'00'", 21 characters. The zone text is fixed, so the digits
// are those of a clock at UTC+9 whatever zone the machine uses.
std::string NowDateText();

// Reads a date value from a stream standing just after a date key: keeps
// the digits and "+", "-", "'", "Z", "z" up to the first ")", which is
// consumed; every other byte is passed over. Raises the stream read error
// when the data ends before the ")".
std::string ReadDateText(TStream& stream);
