#pragma once

#include "Zebrik.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A block with the message and everything else at its defaults.
Barcode_Parameters Make_Block(std::string_view message, uint32_t flags = 0, int32_t orientation = 0,
                              int32_t mode = ZEBRIK_MODE_HANDLE);
void Set_File_Name(Barcode_Parameters& block, const QString& name);

// Draws in handle mode through the library and returns the metafile's bytes (freeing the
// handle); empty when the call fails, with the code in *error.
std::vector<uint8_t> Draw_To_Memory(Barcode_Parameters block, METAFILEPICT* picture = nullptr,
                                    int32_t* error = nullptr);

// Runs an outside program with arguments; exit code -1 when it could not start.
struct Tool_Result {
    int exitCode = -1;
    QByteArray output;
};
Tool_Result Run_Tool(const QString& program, const QStringList& arguments);

// Renders a metafile file to PNG with libwmf's wmf2gd, the longer side `longSide` pixels.
bool Render_With_Libwmf(const QString& metafile, const QString& png, int longSide);

// The Code 39 symbols that zbarimg finds in a picture, as raw data characters.
QStringList Read_Code39(const QString& picture);

// Expands full-ASCII pairs of decoded data characters by the standard's rules.
std::string Expand_Full_Ascii(std::string_view data);
