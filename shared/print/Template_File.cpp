/*
 * Loads a whole template file into memory, checking its size before any byte is read, and tells
 * the outcome by a status.
 */
#include "Template_File.h"

#include <QFile>

namespace PrintForms {

PrintTemplate::Read_Status Template_File_Bytes(const QString& path, qint64 maxBytes, QByteArray& bytes)
{
    bytes.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {PrintTemplate::Read_Code::Not_Well_Formed, -1, {}};
    if (file.size() > maxBytes)
        return {PrintTemplate::Read_Code::Too_Large, -1, {}};
    bytes = file.readAll();
    return {};
}

} // namespace PrintForms
