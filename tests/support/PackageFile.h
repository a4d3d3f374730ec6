#pragma once

// Builds a zip package from its entries, as another spreadsheet program would write it. The
// test links PkgConfig::LIBZIP.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <zip.h>

inline bool writePackage(const QString& path, const QList<std::pair<const char*, QByteArray>>& entries)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto& [name, bytes] : entries) {
        void* copy = malloc(size_t(bytes.size()));
        memcpy(copy, bytes.constData(), size_t(bytes.size()));
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(bytes.size()), 1);
        if (!src || zip_file_add(z, name, src, ZIP_FL_OVERWRITE) < 0)
            return false;
    }
    return zip_close(z) == 0;
}
