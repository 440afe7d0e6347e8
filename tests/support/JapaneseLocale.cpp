// The tests and the programs they start speak Japanese, the system's own
// wording: the locale's message category is set to Japanese before main.
// LC_ALL would override it, so it goes; the locale itself need not be
// installed, as only the name decides the language.

#include "PdfFixture.h"

namespace {

const bool kJapanese = [] {
    SetEnvironment("LC_ALL", nullptr);
    SetEnvironment("LC_MESSAGES", "ja_JP.UTF-8");
    return true;
}();

}  // namespace
