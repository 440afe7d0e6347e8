#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/Lists.h"
#include "platform/MulDiv.h"

namespace {

TEST(MulDiv, RoundsHalvesAwayFromZero) {
    struct Case {
        std::int32_t a, b, c, result;
    };
    const Case cases[] = {
        {1, 100, 3, 33},   {2, 100, 3, 67},        {1, 100, 8, 13},
        {-1, 100, 8, -13}, {5, 1, 2, 3},           {-5, 1, 2, -3},
        {7, 100, 0, -1},   {0x7FFFFFFF, 2, 1, -1}, {100000, 100000, 100000, 100000},
        {3, 100, 4, 75}};
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(CodePage, ConvertsLocalTextBothWays) {
    const std::string local = "\x93\xfa\x96\x7b\x8c\xea ABC";  // 日本語 ABC in CP932
    EXPECT_EQ(LocalToUtf8(local), "日本語 ABC");
    EXPECT_EQ(Utf8ToLocal("日本語 ABC"), local);
    EXPECT_EQ(LocalToUtf16(local), u"日本語 ABC");
    EXPECT_EQ(Utf16ToLocal(u"日本語 ABC"), local);
    // What the code page lacks becomes "?"; surrogates are never joined.
    EXPECT_EQ(Utf16ToLocal(u"a\u00E9b"), "a?b");
    EXPECT_EQ(Utf16ToLocal(u"x\U0001F600y"), "x??y");
    EXPECT_EQ(UnicodeCharToLocalText(u'\u3042'), "\x82\xa0");
    EXPECT_EQ(LocalToUtf8("\x82"), "?");  // a lone lead byte
}

TEST(Lists, RaiseTheListIndexErrorOutsideTheList) {
    const std::vector<int> list{1, 2};
    EXPECT_EQ(ItemAt(list, 1), 2);
    EXPECT_THROW(ItemAt(list, 2), EListError);
    EXPECT_THROW(ItemAt(list, -1), EListError);
}

}  // namespace
