#pragma once
// Running the command-line program on real and damaged files, and checking
// its results with tools nobody here wrote (qpdf, pdftotext).

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct TCliResult {
    // The exit code; 124 when the guard stopped a hang, 128 + n after signal n.
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs pdf-excisor-cli with `arguments` (already quoted for the shell),
// stopped after `guardSeconds` so that a hang fails instead of stalling, and
// outside the sanitizer build within a fixed address space.
TCliResult RunCli(const std::string& arguments, int guardSeconds);

// Single quotes for the shell.
std::string Quote(const std::string& text);

// True when `line` is one of the messages the system shows.
bool IsSystemMessage(const std::string& line);
// Standard error of a refusal: the damaged-file line followed by a load
// error's message, the encryption line, or one message of the system.
::testing::AssertionResult IsSystemRefusal(const std::string& err);

// qpdf's page count, or -1 when qpdf cannot tell.
int QpdfPageCount(const std::string& path);
// qpdf --check's exit code (0 clean, 2 errors, 3 warnings) with its report.
int QpdfCheck(const std::string& path, std::string* report);
// The text of every page, split at pdftotext's form feeds.
std::vector<std::string> PageTexts(const std::string& path);

// The page count that `info` printed; -1 when there is none.
int InfoPageCount(const TCliResult& info);
