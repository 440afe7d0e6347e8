#pragma once
// Builds small files the way current producers write them: objects packed
// in an object stream and a cross-reference stream instead of a table.
//
//   ModernPdf pdf;
//   pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>", true)  // true: packed
//      .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>", true)
//      .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
//   const std::string path = pdf.WriteTo(TempPath("modern.pdf"));

#include <functional>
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
    // Writes the cross-reference data with the TIFF predictor instead: each
    // byte of a row less the one before it.
    ModernPdf& TiffPredictor(bool on);
    // Encodes both streams with `encode` and names the chain with
    // `filterKeys` ("/Filter[/ASCIIHexDecode/FlateDecode]") instead of
    // FlateDecode alone.
    ModernPdf& Encoding(std::string filterKeys,
                        std::function<std::string(const std::string&)> encode);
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
    // Writes `index` as packed object n's index in its entry.
    ModernPdf& IndexHint(int n, int index);
    // A classic table followed by this hybrid file's /XRefStm.
    ModernPdf& Hybrid(bool on);
    ModernPdf& Version(std::string version);
    // Writes each stream's /Length as `length` gives it from the data's real
    // size (for the object stream and for the cross-reference stream); an
    // empty value leaves the key out.
    ModernPdf& Lengths(std::function<std::string(std::size_t size, bool objectStream)> length);

    std::string Build() const;
    std::string WriteTo(const std::string& path) const;

    // Numbers the builder gives the object stream and the cross-reference stream.
    int ObjectStreamNumber() const;
    int XrefStreamNumber() const;

  private:
    std::string Encoded(const std::string& data) const;
    std::string LengthKey(const std::string& data, bool objectStream) const;

    std::map<int, std::pair<std::string, bool>> objects_;
    std::map<int, int> streamOf_;
    std::map<int, int> indexHint_;
    bool predictor_ = false;
    bool tiff_ = false;
    std::string filterKeys_ = "/Filter/FlateDecode";
    std::function<std::string(const std::string&)> encode_;
    std::function<std::string(std::size_t, bool)> length_;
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
// `data` in the ASCIIHexDecode and ASCII85Decode encodings.
std::string AsciiHex(const std::string& data);
std::string Ascii85(const std::string& data);
