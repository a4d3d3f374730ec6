#pragma once

#include "PrintTemplate.h"

#include <QByteArray>
#include <QString>

namespace PrintForms {

// The bytes of a template file, refused before reading when it is larger than `maxBytes`.
// Status: Ok, Too_Large, or Not_Well_Formed when the file cannot be opened (nothing read).
PrintTemplate::Read_Status Template_File_Bytes(const QString& path, qint64 maxBytes, QByteArray& bytes);

} // namespace PrintForms
