#pragma once
// A preview child whose drawing the tests control. The test program starts
// itself as this child through FakePreviews(); its behaviour comes from the
// arguments:
//   hang-load         the load never ends
//   fail-load         the document cannot be loaded
//   hang-page=N       drawing page N never ends
//   fail-page=N       page N cannot be drawn
//   gate=DIR          the load waits until the file DIR/load exists, and
//                     page N until DIR/page-N does, as the test allows
//   log=FILE          "load" and then each page asked for are added to FILE,
//                     a line each
//   password=TEXT     the document loads with this password only (without
//                     it: with none)
// Pages it draws are filled with a colour of their own (FakePageColour).

#include <QColor>
#include <QStringList>
#include <optional>
#include <string>

#include "ui/PagePreviews.h"

inline constexpr char kFakePreviewServerArgument[] = "--fake-preview-server";

// The program to give the main window: this test program as the fake child.
TPreviewProgram FakePreviews(const QStringList& behaviour);
QColor FakePageColour(int page);

// For the test program's main: runs the fake child when asked to.
std::optional<int> FakePreviewServerMain(int argc, char** argv);
