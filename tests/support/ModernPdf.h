#pragma once
// Builds small files the way current producers write them: objects packed
// in an object stream and a cross-reference stream instead of a table.
//
//   ModernPdf pdf;
//   pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>", true)  // true: packed
//      .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>", true)
//      .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
//   const std::string path = pdf.WriteTo(TempPath("modern.pdf"));

#include <map>
#include <string>
#include <vector>

class ModernPdf {
  public:
    // Object n with `body`; packed into the object stream or standing in the file.
    ModernPdf& Object(int n, std::string body, bool packed = false);
    // Writes the cross-reference data with the PNG "up" predictor (/Columns
    // the entry width), as most producers do.
    ModernPdf& Predictor(bool on);
    // Splits the cross-reference stream into one /Index subsection per run
    // of consecutive numbers.
    ModernPdf& SplitIndex(bool on);
    // Extra keys for the cross-reference stream's dictionary (/Info 9 0 R ...).
    ModernPdf& TrailerKeys(std::string keys);
    // Extra keys for the object stream's dictionary.
    ModernPdf& ObjectStreamKeys(std::string keys);
    // Replaces the object stream's header ("n offset" pairs) as written.
    ModernPdf& ObjectStreamHeader(std::string header);
    // Replaces the widths written in /W (the data keeps its real widths).
    ModernPdf& Widths(std::string widths);
    // Names the object stream's number for packed object n in its entry.
    ModernPdf& StreamOf(int n, int stream);
    // A classic table followed by this hybrid file's /XRefStm.
    ModernPdf& Hybrid(bool on);
    ModernPdf& Version(std::string version);

    std::string Build() const;
    std::string WriteTo(const std::string& path) const;

    // Numbers the builder gives the object stream and the cross-reference stream.
    int ObjectStreamNumber() const;
    int XrefStreamNumber() const;

  private:
    std::map<int, std::pair<std::string, bool>> objects_;
    std::map<int, int> streamOf_;
    bool predictor_ = false;
    bool split_ = false;
    bool hybrid_ = false;
    std::string trailerKeys_;
    std::string objectStreamKeys_;
    std::string header_;
    bool headerSet_ = false;
    std::string widths_;
    std::string version_ = "1.5";
};

// zlib's compress of `data`.
std::string Deflated(const std::string& data);
