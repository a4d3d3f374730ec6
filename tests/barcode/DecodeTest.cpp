// Symbols written to metafile files, rendered by libwmf and read back by zbar: both are
// outside programs, so the files and the symbols are checked apart from our own code.
#include "BarcodeTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Decode_Case {
    std::string message;
    uint32_t flags;
    int32_t orientation;
    // For "0123456789" with a check character the sum is 45, mod 43 = 2, so a final "2" is read as
    // well.
    std::string decoded; // the data characters zbar reads, the check character included
};

} // namespace

TEST(Decode, LibwmfRenderingReadsBackWithZbar)
{
    constexpr uint32_t Quiet = ZEBRIK_FLAG_QUIET_ZONES;
    constexpr uint32_t Check = ZEBRIK_FLAG_CHECK_CHARACTER;
    constexpr uint32_t Full = ZEBRIK_FLAG_FULL_ASCII;
    constexpr uint32_t Placeable = ZEBRIK_FLAG_PLACEABLE;
    const Decode_Case cases[] = {
        {"0123456789", Quiet | Placeable, 0, "0123456789"},
        {"0123456789", Quiet | Check | Placeable, 1, "01234567892"},
        {"ABCDEFGHIJKLM", Quiet | Placeable, 2, "ABCDEFGHIJKLM"},
        {"NOPQRSTUVWXYZ", Quiet | Check, 3, "NOPQRSTUVWXYZ" + std::string(1, 'X')},
        {"-. $/+%", Quiet | Placeable, 0, "-. $/+%"},
        {"-. $/+%", Quiet | Check | Placeable, 3, "-. $/+%F"},
        {"abc", Quiet | Placeable, 1, "ABC"},                // normal mode upper-cases
        {"ABC", Quiet | Check | Placeable, 2, "ABCX"},
        {"CODE 39", Quiet | Check | ZEBRIK_FLAG_SHOW_CHECK | ZEBRIK_FLAG_STAR_TEXT | Placeable, 0, "CODE 39R"},
        {"12345", Quiet | Check | ZEBRIK_FLAG_LEADING_PLUS | Placeable, 0, "+12345D"},
        {"hello", Quiet | Full | Placeable, 0, "+H+E+L+L+O"},
        {"Hello, World!", Quiet | Full | Check | Placeable, 1, "H+E+L+L+O/L W+O+R+L+D/A3"},
        {"a+b=c;{x}", Quiet | Full | Placeable, 2, "+A/K+B%H+C%F%P+X%R"},
        {"mail@host.tr", Quiet | Full | Check | Placeable, 3, ""},
        {"BEARER", Quiet | ZEBRIK_FLAG_BEARER_BARS | Placeable, 0, "BEARER"},
        {"BEARER", ZEBRIK_FLAG_BEARER_BARS | Quiet | Check | Placeable, 1, ""},
        {"TOP TEXT", Quiet | ZEBRIK_FLAG_TEXT_ABOVE | ZEBRIK_FLAG_CAPTION_BOTTOM | Placeable, 0, "TOP TEXT"},
        {"NO TEXT", Quiet | ZEBRIK_FLAG_NO_TEXT, 2, "NO TEXT"},
    };
    // Removed with its contents when the test ends. Each case has its own numbered files, so a
    // picture left by an earlier case cannot be read for a later one.
    QTemporaryDir dir;
    int index = 0;
    for (const Decode_Case& c : cases) {
        Barcode_Parameters block = Make_Block(c.message, c.flags, c.orientation, ZEBRIK_MODE_FILE);
        // All cases carry a caption, which must not disturb the reading in any orientation.
        block.Caption_Length = 7;
        std::memcpy(block.Caption, "Ordolin", 7);
        const QString wmf = dir.filePath(QStringLiteral("%1.wmf").arg(index));
        const QString png = dir.filePath(QStringLiteral("%1.png").arg(index));
        ++index;
        Set_File_Name(block, wmf);
        METAFILEPICT picture{};
        ASSERT_EQ(ZEBCODE39(&block, &picture), ZEBRIK_OK) << c.message;
        // Several pixels per narrow element along the symbol.
        const int modules = std::max(picture.xExt, picture.yExt) / 33;
        ASSERT_TRUE(Render_With_Libwmf(wmf, png, std::clamp(modules * 6, 1200, 6000))) << c.message;
        const QStringList found = Read_Code39(png);
        // Exactly one symbol may be found; the assertion also guards found[0] below.
        ASSERT_EQ(found.size(), 1) << c.message << " orientation " << c.orientation;
        const std::string decoded = found[0].toStdString();
        const bool check = c.flags & Check;
        // A case with no characters given skips this comparison, but the message is still checked
        // below.
        if (!c.decoded.empty()) {
            EXPECT_EQ(decoded, c.decoded) << c.message;
        }
        // The message comes back whole: expanded from full ASCII, upper-cased in normal mode.
        std::string data = decoded.substr(0, decoded.size() - (check ? 1 : 0));
        // The order is fixed: the check character goes first, then the leading plus, and only then
        // are pairs expanded. "+12345D" becomes "+12345" and then "12345". Left in place, either
        // character could be taken for data or for half of a pair.
        if (c.flags & ZEBRIK_FLAG_LEADING_PLUS)
            data = data.substr(1);
        std::string expected = c.message;
        if (c.flags & Full)
            data = Expand_Full_Ascii(data);
        else
            std::transform(expected.begin(), expected.end(), expected.begin(), ::toupper);
        EXPECT_EQ(data, expected) << c.message << " orientation " << c.orientation;
    }
}
