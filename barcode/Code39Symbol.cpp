/*
 * Turns a message into the element string of a Code 39 symbol and its readable text. A table built
 * at compile time maps each symbol character to ten element codes. Encode_Message turns every byte
 * into one or two data characters, strings their patterns together between two "*" patterns, and
 * collects the data characters on the way so that the check character can be computed from them at
 * the end.
 */
#include "Code39Symbol.h"

#include <array>

namespace zebrik::Code39Symbol {

namespace {

// Wide elements of each data character and of "*", bar-space-bar-...-bar, "w" = wide.
struct Row {
    char symbol;
    const char* widths;
};
constexpr Row Table[] = {
    {'0', "nnnwwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"}, {'3', "wnwwnnnnn"},
    {'4', "nnnwwnnnw"}, {'5', "wnnwwnnnn"}, {'6', "nnwwwnnnn"}, {'7', "nnnwnnwnw"},
    {'8', "wnnwnnwnn"}, {'9', "nnwwnnwnn"}, {'A', "wnnnnwnnw"}, {'B', "nnwnnwnnw"},
    {'C', "wnwnnwnnn"}, {'D', "nnnnwwnnw"}, {'E', "wnnnwwnnn"}, {'F', "nnwnwwnnn"},
    {'G', "nnnnnwwnw"}, {'H', "wnnnnwwnn"}, {'I', "nnwnnwwnn"}, {'J', "nnnnwwwnn"},
    {'K', "wnnnnnnww"}, {'L', "nnwnnnnww"}, {'M', "wnwnnnnwn"}, {'N', "nnnnwnnww"},
    {'O', "wnnnwnnwn"}, {'P', "nnwnwnnwn"}, {'Q', "nnnnnnwww"}, {'R', "wnnnnnwwn"},
    {'S', "nnwnnnwwn"}, {'T', "nnnnwnwwn"}, {'U', "wwnnnnnnw"}, {'V', "nwwnnnnnw"},
    {'W', "wwwnnnnnn"}, {'X', "nwnnwnnnw"}, {'Y', "wwnnwnnnn"}, {'Z', "nwwnwnnnn"},
    {'-', "nwnnnnwnw"}, {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'$', "nwnwnwnnn"},
    {'/', "nwnwnnnwn"}, {'+', "nwnnnwnwn"}, {'%', "nnnwnwnwn"}, {'*', "nwnnwnwnn"},
};

// Indexed by byte value, so a lookup needs no search. Bytes without a row in Table keep ten zero
// chars, which are not element codes, so Symbol_Pattern has to reject them before it reads here.
struct Patterns {
    std::array<std::array<char, 10>, 256> bySymbol{};
    constexpr Patterns()
    {
        for (const Row& row : Table) {
            auto& p = bySymbol[static_cast<unsigned char>(row.symbol)];
            for (int i = 0; i < 9; ++i) {
                const bool wide = row.widths[i] == 'w';
                // Even positions are bars, odd ones spaces. For '0', "nnnwwnwnn" becomes
                // "313241413", and the gap added after the loop makes it "3132414131".
                const bool bar = i % 2 == 0;
                p[i] = bar ? (wide ? '4' : '3') : (wide ? '2' : '1');
            }
            // A pattern begins and ends with a bar; without this narrow space the last bar of one
            // character would merge with the first bar of the next.
            p[9] = '1';
        }
    }
};
constexpr Patterns Pattern_Table;

// The standard's full-ASCII pairs, codes 0 to 127; a one-character entry stands for itself.
constexpr std::array<const char*, 128> Pairs = {
    "%U", "$A", "$B", "$C", "$D", "$E", "$F", "$G", "$H", "$I", "$J", "$K", "$L", "$M", "$N", "$O",
    "$P", "$Q", "$R", "$S", "$T", "$U", "$V", "$W", "$X", "$Y", "$Z", "%A", "%B", "%C", "%D", "%E",
    " ",  "/A", "/B", "/C", "/D", "/E", "/F", "/G", "/H", "/I", "/J", "/K", "/L", "-",  ".",  "/O",
    "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "/Z", "%F", "%G", "%H", "%I", "%J",
    "%V", "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",  "J",  "K",  "L",  "M",  "N",  "O",
    "P",  "Q",  "R",  "S",  "T",  "U",  "V",  "W",  "X",  "Y",  "Z",  "%K", "%L", "%M", "%N", "%O",
    "%W", "+A", "+B", "+C", "+D", "+E", "+F", "+G", "+H", "+I", "+J", "+K", "+L", "+M", "+N", "+O",
    "+P", "+Q", "+R", "+S", "+T", "+U", "+V", "+W", "+X", "+Y", "+Z", "%P", "%Q", "%R", "%S", "%T",
};

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool Is_Data_Character(char c)
{
    return c != 0 && Data_Characters.find(c) != std::string_view::npos;
}

} // namespace

std::string_view Symbol_Pattern(char symbol)
{
    if (symbol != '*' && !Is_Data_Character(symbol))
        return {};
    // The view points into the constant table, so it stays valid for the life of the program.
    const auto& p = Pattern_Table.bySymbol[static_cast<unsigned char>(symbol)];
    return {p.data(), p.size()};
}

std::string_view Full_Ascii_Pair(unsigned char code)
{
    return code < Pairs.size() ? std::string_view(Pairs[code]) : std::string_view();
}

char Check_Character(std::string_view dataCharacters)
{
    int sum = 0;
    for (char c : dataCharacters) {
        // The position in Data_Characters is the character's value. "CODE 39" gives
        // 12+24+13+14+38+3+9 = 113, and 113 mod 43 = 27, which is 'R'.
        const auto value = Data_Characters.find(c);
        if (c != 0 && value != std::string_view::npos)
            sum += static_cast<int>(value);
    }
    return Data_Characters[static_cast<size_t>(sum % 43)];
}

bool Encode_Message(std::string_view message, const Options& options, Encoded& out)
{
    out = Encoded{};
    std::string encodedMessage;
    // The plus is encoded like a message byte, so it counts in the check sum, and in full-ASCII
    // mode it becomes the pair "/K".
    if (options.leadingPlus)
        encodedMessage += '+';
    for (char c : message)
        encodedMessage += options.fullAscii ? c : Upper(c);

    out.elements = Symbol_Pattern('*');
    for (char c : encodedMessage) {
        std::string_view symbols;
        if (options.fullAscii) {
            symbols = Full_Ascii_Pair(static_cast<unsigned char>(c));
            if (symbols.empty())
                return false;
        } else {
            if (!Is_Data_Character(c))
                return false;
            // This view refers to the loop variable and is valid in this pass only; the symbols
            // are copied out below before the pass ends.
            symbols = std::string_view(&c, 1);
        }
        for (char s : symbols)
            out.elements += Symbol_Pattern(s);
        out.dataCharacters += symbols;
    }
    if (options.check) {
        // The check character is one data character: "$", "/", "+" and "%" keep their own
        // single pattern in full-ASCII mode too.
        out.check = Check_Character(out.dataCharacters);
        out.elements += Symbol_Pattern(out.check);
    }
    out.elements += Symbol_Pattern('*');

    // The text shows the message and not its pairs: in full-ASCII mode "a" stays "a" although "+A"
    // is encoded. The leading plus is cut off here and comes back only with the stars, as in
    // "*+AB*".
    out.text = encodedMessage.substr(options.leadingPlus ? 1 : 0);
    if (options.check && options.showCheck)
        out.text += out.check;
    if (options.starText)
        out.text = (options.leadingPlus ? "*+" : "*") + out.text + "*";
    return true;
}

} // namespace zebrik::Code39Symbol
