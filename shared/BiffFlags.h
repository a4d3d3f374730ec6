#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The truth and error cells of an .xls workbook, which libfreexl hands over as plain numbers:
// found by walking the workbook stream of the compound file for their records. Pure; every
// offset and length is checked against the bytes given.
class BiffFlags
{
public:
    struct Cell {
        int row = 0;
        int column = 0;
        QVariant value; // a bool, or the error's text such as "#DIV/0!"
    };

    struct Sheet {
        QString name; // empty when the workbook's names are in a code page (before BIFF8)
        QList<Cell> cells;
    };

    // The sheets in workbook order; std::nullopt when the bytes hold no readable workbook
    // stream. A stream cut short gives the cells before the cut.
    static std::optional<QList<Sheet>> read(const QByteArray& file);

    // The text of an error code of the format ("#N/A" for 0x2A); empty for an unknown code.
    static QString errorText(int code);
};
