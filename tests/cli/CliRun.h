#pragma once
// Runs the built pdf-excisor-cli with `args`: its exit code, standard
// output and standard error.

#include <string>

#include "PdfFixture.h"

struct TCliRun {
    int code;
    std::string out;
    std::string err;
};

inline TCliRun RunCli(const std::string& args) {
    const std::string errPath = TempPath("stderr.txt");
    TCliRun result;
    // Never the terminal of whoever runs the tests: a protected file would
    // ask it for a password.
    result.code = RunCommand(CliPath() + " " + args + " </dev/null 2>" + errPath, &result.out);
    result.err = ReadFileBytes(errPath);
    return result;
}
