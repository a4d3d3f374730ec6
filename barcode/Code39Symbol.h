#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Code 39 encoding (ISO/IEC 16388): character patterns, the full-ASCII pairs and the
// modulo-43 check character. Pure functions, no state.
namespace zebrik::Code39Symbol {

// Element codes of a pattern: '1' narrow space, '2' wide space, '3' narrow bar, '4' wide bar.
// A character's pattern is its nine elements followed by the narrow inter-character gap.

// The 43 data characters in the order of their values 0 to 42.
inline constexpr std::string_view Data_Characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// The pattern of one data character or of "*" (ten elements); empty for any other byte.
std::string_view Symbol_Pattern(char symbol);

// The data characters that stand for an ASCII code in full-ASCII mode: the character itself
// for digits, capitals, space, "-" and ".", else the standard's pair ("+A" for "a").
// Empty for codes above 127.
std::string_view Full_Ascii_Pair(unsigned char code);

// The check character of a string of data characters: the one whose value is the sum of
// their values modulo 43. Characters that are not data characters count 0.
char Check_Character(std::string_view dataCharacters);

struct Encoded {
    std::string elements;       // start, message, check (when asked) and stop patterns
    std::string dataCharacters; // the data characters of the message (pairs in full-ASCII mode)
    char check = 0;             // the check character, 0 when none was asked for
    std::string text;           // the human-readable text
};

// Encodes a message. fullAscii, check, leadingPlus, showCheck and starText are the flag bits
// of the same names. Returns false, with `out` unspecified, when a byte cannot be encoded:
// in normal mode anything outside the 43 data characters after ASCII upper-casing, in
// full-ASCII mode any byte above 127.
struct Options {
    bool fullAscii = false;
    bool check = false;
    bool leadingPlus = false;
    bool showCheck = false;
    bool starText = false;
};
bool Encode_Message(std::string_view message, const Options& options, Encoded& out);

} // namespace zebrik::Code39Symbol
