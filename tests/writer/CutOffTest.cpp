// A file cut off by the end of its data: what the reader lists, the writer
// writes. An object the end cut into is written as far as it is whole:
// a stream with the data there is, anything less as null.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "WriterTestSupport.h"
#include "analysis/PDFAnalyst.h"

namespace {

TEST(CutOff, WritesEveryPageTheReaderLists) {
    const std::string whole = FivePages().Build();
    const std::size_t lastStream = whole.rfind("13 0 obj");
    const std::size_t lastData = whole.find("stream\n", lastStream) + 7;
    struct Case {
        const char* name;
        std::size_t cut;       // bytes kept
        bool lastPageHasText;  // page 5's text survives
    };
    const Case cases[] = {
        {"in-the-table", whole.rfind("\nxref") + 30, true},
        {"after-endstream", whole.find("endstream", lastData) + 9, true},
        {"in-the-data", lastData + 12, false},
        {"in-the-dictionary", lastStream + 14, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = TempPath(std::string(c.name) + "-cut.pdf");
        std::ofstream(source, std::ios::binary) << whole.substr(0, c.cut);
        TPDFAnalyst analyst;
        analyst.LoadFromFile(source);
        ASSERT_EQ(analyst.PageCount(), 5);
        EXPECT_TRUE(analyst.Repaired());
        const std::string output = TempPath(std::string(c.name) + "-out.pdf");
        ASSERT_NO_THROW(DeletePages(source, output, 1, 1));
        std::string report;
        EXPECT_NE(QpdfCheck(output, &report), 2) << report;
        EXPECT_EQ(report.find("ERROR"), std::string::npos) << report;
        for (int page = 1; page <= 3; ++page)
            EXPECT_NE(PageText(output, page).find("Page " + std::to_string(page + 1)),
                      std::string::npos);
        EXPECT_EQ(PageText(output, 4).find("Page 5") != std::string::npos, c.lastPageHasText);
    }
}

}  // namespace
