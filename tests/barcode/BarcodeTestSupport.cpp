/*
 * Builds parameter blocks for the tests, draws them in memory through the library, and drives
 * outside programs that render and decode metafiles. Blocks start in Make_Block; Set_File_Name
 * adds the target when the library is to write a file. Rendering and decoding both pass through
 * Run_Tool and run in that order, since the second reads the PNG that the first makes.
 */
#include "BarcodeTestSupport.h"

#include <QFile>
#include <QProcess>

#include <cstring>

Barcode_Parameters Make_Block(std::string_view message, uint32_t flags, int32_t orientation, int32_t mode)
{
    Barcode_Parameters block;
    std::memset(&block, 0, sizeof block);
    block.Message_Length = static_cast<int32_t>(message.size());
    // A longer message is cut to the field, while Message_Length keeps the full length.
    std::memcpy(block.Message, message.data(), std::min(message.size(), sizeof block.Message));
    block.Flags = flags;
    block.Orientation = orientation;
    block.Output_Mode = mode;
    std::strcpy(block.Font_Name, "DejaVu Sans");
    return block;
}

void Set_File_Name(Barcode_Parameters& block, const QString& name)
{
    const QByteArray bytes = QFile::encodeName(name);
    std::memset(block.File_Name, 0, sizeof block.File_Name);
    // One byte less than the field, so that a cut name still ends in a zero.
    std::memcpy(block.File_Name, bytes.constData(),
                std::min(static_cast<size_t>(bytes.size()), sizeof block.File_Name - 1));
}

// The handle is deleted before the return, so only the mapping mode and the extents in *picture
// may be used afterwards.
std::vector<uint8_t> Draw_To_Memory(Barcode_Parameters block, METAFILEPICT* picture, int32_t* error)
{
    block.Output_Mode = ZEBRIK_MODE_HANDLE;
    METAFILEPICT local{};
    METAFILEPICT* target = picture ? picture : &local;
    const int32_t result = ZEBCODE39(&block, target);
    if (error)
        *error = result;
    if (result != ZEBRIK_OK)
        return {};
    // Asks for the size with no buffer first, then fetches the bytes.
    std::vector<uint8_t> bytes(ZEBMETAFILEBITS(target->hMF, nullptr, 0));
    ZEBMETAFILEBITS(target->hMF, bytes.data(), static_cast<uint32_t>(bytes.size()));
    ZEBDELETEMETAFILE(target->hMF);
    return bytes;
}

Tool_Result Run_Tool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    Tool_Result result;
    // A program that runs out of time, or crashes, gives -1 as well.
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    return result;
}

bool Render_With_Libwmf(const QString& metafile, const QString& png, int longSide)
{
    const QString side = QString::number(longSide);
    const Tool_Result r = Run_Tool(QStringLiteral("wmf2gd"),
                                   {QStringLiteral("--maxpect"), QStringLiteral("--maxwidth=") + side,
                                    QStringLiteral("--maxheight=") + side, QStringLiteral("-t"),
                                    QStringLiteral("png"), QStringLiteral("-o"), png, metafile});
    return r.exitCode == 0 && QFile(png).size() > 0;
}

QStringList Read_Code39(const QString& picture)
{
    // The order counts: all symbologies are switched off, then Code 39 alone is switched on.
    // Finding nothing gives an empty list, and so does a program that did not run.
    const Tool_Result r = Run_Tool(QStringLiteral("zbarimg"),
                                   {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                                    QStringLiteral("-Scode39.enable"), picture});
    QStringList found;
    for (const QByteArray& line : r.output.split('\n')) {
        if (!line.isEmpty())
            found << QString::fromLatin1(line);
    }
    return found;
}

std::string Expand_Full_Ascii(std::string_view data)
{
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        // A shift character at the very end has no partner and is kept as it is.
        if ((c != '$' && c != '%' && c != '/' && c != '+') || i + 1 >= data.size()) {
            out += c;
            continue;
        }
        const char n = data[++i];
        switch (c) {
        case '$': out += static_cast<char>(n - 'A' + 1); break;  // control characters 1 to 26
        case '+': out += static_cast<char>(n - 'A' + 'a'); break; // lower case
        case '/': out += n == 'Z' ? ':' : static_cast<char>(n - 'A' + '!'); break;
        // Letters go in groups of five, each to its own run of codes: %H is 'H' - 'F' + ';', which
        // is '='.
        case '%':
            if (n >= 'A' && n <= 'E') out += static_cast<char>(n - 'A' + 27);
            else if (n >= 'F' && n <= 'J') out += static_cast<char>(n - 'F' + ';');
            else if (n >= 'K' && n <= 'O') out += static_cast<char>(n - 'K' + '[');
            else if (n >= 'P' && n <= 'T') out += static_cast<char>(n - 'P' + '{');
            else if (n == 'U') out += '\0';
            else if (n == 'V') out += '@';
            else if (n == 'W') out += '`';
            else out += static_cast<char>(127);
            break;
        }
    }
    return out;
}
