/*
 * Checks the Code 39 encoder from its parts up to whole messages: the pattern of each symbol, the
 * check character, the full-ASCII pairs, and Encode_Message, which joins them. Expected messages
 * are written as readable symbols and turned into elements by Patterns_Of. That helper uses the
 * library's own Symbol_Pattern, so the message tests prove the choice and order of symbols, while
 * the shape of the patterns rests on the first test.
 */
#include "Code39Symbol.h"

#include <gtest/gtest.h>

#include <set>

using namespace zebrik::Code39Symbol;

TEST(Code39Symbol, EveryPatternHasNineElementsThreeWideAndAGap)
{
    std::set<std::string> seen;
    std::string symbols(Data_Characters);
    symbols += '*';
    for (char s : symbols) {
        const std::string_view p = Symbol_Pattern(s);
        ASSERT_EQ(p.size(), 10u) << s;
        EXPECT_EQ(p[9], '1') << s;
        int wide = 0;
        for (int i = 0; i < 9; ++i) {
            // The digits tell kind and width: 1 and 2 are a narrow and a wide space, 3 and 4 a
            // narrow and a wide bar. Bars take the even places, so a symbol starts and ends with
            // one, and the tenth digit is the narrow gap.
            const bool bar = p[i] == '3' || p[i] == '4';
            EXPECT_EQ(bar, i % 2 == 0) << s << " element " << i;
            wide += p[i] == '2' || p[i] == '4';
        }
        EXPECT_EQ(wide, 3) << s;
        EXPECT_TRUE(seen.insert(std::string(p)).second) << s << " repeats a pattern";
    }
    for (char s : {'a', '!', '\0', '#'})
        EXPECT_TRUE(Symbol_Pattern(s).empty()) << s;
}

// Digits count 0 to 9, letters 10 to 35, and the rest go up to 42 for '%'. In full-ASCII mode the
// sum runs over the pairs and not over the message: "abc" is summed as "+A+B+C", which gives 'R'
// where "ABC" gives 'X'.
TEST(Code39Symbol, CheckCharacterIsTheSumModulo43)
{
    struct Case {
        const char* data;
        char check;
    } cases[] = {
        {"ABC", 'X'},     // 10 + 11 + 12 = 33
        {"0", '0'},
        {"%", '%'},       // 42
        {"%%", '+'},      // 84 mod 43 = 41
        {"CODE 39", 'R'}, // 113 mod 43 = 27
        {"+A+B+C", 'R'},  // 156 mod 43 = 27
        {"/A/B", 'F'},    // 40 + 10 + 40 + 11 = 101, mod 43 = 15
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check_Character(c.data), c.check) << c.data;
}

// A character without a pattern would add nothing and go unnoticed, so expected strings may hold
// valid symbols only.
std::string Patterns_Of(std::string_view symbols)
{
    std::string out;
    for (char s : symbols)
        out += Symbol_Pattern(s);
    return out;
}

TEST(Code39Symbol, EncodesMessagesInBothModes)
{
    struct Case {
        std::string message;
        // A leading plus counts in the check character: 41 + 1 + 2 + 3 + 4 + 5 = 56, mod 43 = 13,
        // 'D'. In the text it shows only together with the stars. In full-ASCII mode it is encoded
        // as the pair /K, like a plus in the message.
        Options options;
        std::string symbols; // every symbol encoded, start and stop included
        char check;          // 0 for none
        std::string text;
    } cases[] = {
        {"abc", {}, "*ABC*", 0, "ABC"},
        {"abc", {.fullAscii = true}, "*+A+B+C*", 0, "abc"},
        {"ABC", {.check = true}, "*ABCX*", 'X', "ABC"},
        {"ABC", {.check = true, .showCheck = true}, "*ABCX*", 'X', "ABCX"},
        {"ABC", {.showCheck = true}, "*ABC*", 0, "ABC"}, // showing needs the check character
        {"ABC", {.check = true, .showCheck = true, .starText = true}, "*ABCX*", 'X', "*ABCX*"},
        {"12345", {.check = true, .leadingPlus = true}, "*+12345D*", 'D', "12345"},
        {"12345", {.leadingPlus = true, .starText = true}, "*+12345*", 0, "*+12345*"},
        {"a", {.fullAscii = true, .leadingPlus = true}, "*/K+A*", 0, "a"},
        {"$-. 9Z", {.fullAscii = true}, "*/D-. 9Z*", 0, "$-. 9Z"},
        {std::string("\0\x7f:@`", 5), {.fullAscii = true}, "*%U%T/Z%V%W*", 0, std::string("\0\x7f:@`", 5)},
        {"/A/b", {.fullAscii = true, .check = true}, "*/OA/O+BI*", 'I', "/A/b"}, // 40+24+10+40+24+41+11 = 190
        // A check character of "+" keeps its single pattern in full-ASCII mode too.
        {"AV", {.fullAscii = true, .check = true}, "*AV+*", '+', "AV"},
    };
    for (const Case& c : cases) {
        Encoded e;
        ASSERT_TRUE(Encode_Message(c.message, c.options, e)) << c.message;
        EXPECT_EQ(e.elements, Patterns_Of(c.symbols)) << c.message;
        EXPECT_EQ(e.check, c.check) << c.message;
        EXPECT_EQ(e.text, c.text) << c.message;
    }
}

TEST(Code39Symbol, RefusesBytesItCannotEncode)
{
    struct Case {
        // A std::string built with an explicit length can carry a zero byte, where a plain literal
        // would end.
        std::string message;
        bool fullAscii;
    } cases[] = {
        {"AB*C", false},           // the start/stop character is no data character
        {"A!B", false},
        {"A_B", false},
        {std::string("A\0B", 3), false},
        {"Sipari\xfe", false},     // Windows-1254 bytes
        {"\xc7" "ay", true},
        {"\x80", true},
        {"ok\xff", true},
    };
    for (const Case& c : cases) {
        Encoded e;
        EXPECT_FALSE(Encode_Message(c.message, {.fullAscii = c.fullAscii}, e)) << c.message;
    }
    Encoded e;
    // The same two characters are refused in normal mode but have pairs here: '*' becomes /J and
    // '!' becomes /A.
    EXPECT_TRUE(Encode_Message("A*B!", {.fullAscii = true}, e));
    EXPECT_EQ(e.elements, Patterns_Of("*A/JB/A*"));
}

TEST(Code39Symbol, FullAsciiPairsFollowTheStandard)
{
    // Rebuilt from the standard's rules, apart from the library's table.
    for (int code = 0; code < 128; ++code) {
        std::string expected;
        // Characters that stand for themselves are taken out first. The branches after it test
        // upper bounds only, so they rely on running in ascending order: ',' reaches the '/'
        // branch and gives /L, since 44 - 33 = 11.
        if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || code == ' ' || code == '-' || code == '.')
            expected = std::string(1, static_cast<char>(code));
        else if (code == 0)
            expected = "%U";
        else if (code <= 26)
            expected = std::string("$") + static_cast<char>('A' + code - 1);
        else if (code <= 31)
            expected = std::string("%") + static_cast<char>('A' + code - 27);
        else if (code <= '/')
            expected = std::string("/") + static_cast<char>('A' + code - '!');
        else if (code == ':')
            expected = "/Z";
        else if (code <= '?')
            expected = std::string("%") + static_cast<char>('F' + code - ';');
        else if (code == '@')
            expected = "%V";
        else if (code <= '_')
            expected = std::string("%") + static_cast<char>('K' + code - '[');
        else if (code == '`')
            expected = "%W";
        else if (code <= 'z')
            expected = std::string("+") + static_cast<char>('A' + code - 'a');
        else
            expected = std::string("%") + static_cast<char>('P' + code - '{');
        EXPECT_EQ(Full_Ascii_Pair(static_cast<unsigned char>(code)), expected) << code;
    }
    // One past the last ASCII code there is no pair.
    EXPECT_TRUE(Full_Ascii_Pair(128).empty());
}
