/*
 * Judges a file by its metadata alone; exactly 128 MiB still fits, one byte more is too large.
 */
#include "ImportLimits.h"

#include <QFileInfo>

ImportLimits::File_Check ImportLimits::Check_File(const QString& path)
{
    if (path.isEmpty())
        return File_Check::Missing;
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return File_Check::Missing;
    return info.size() > kMaxFileBytes ? File_Check::Too_Large : File_Check::Fits;
}
