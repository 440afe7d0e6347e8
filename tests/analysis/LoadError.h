#pragma once
// Loads `bytes` written to a test file named `name`; the load error's
// message, or "" when the file loads.

#include <fstream>
#include <string>

#include "PdfFixture.h"
#include "analysis/PDFAnalyst.h"

inline std::string LoadError(const std::string& bytes, const std::string& name) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    TPDFAnalyst analyst;
    try {
        analyst.LoadFromFile(path);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}
