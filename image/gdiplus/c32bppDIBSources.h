#pragma once

#include <QStringList>

#include <cstdint>

class QImage;
class QMimeData;
class QString;
class c32bppDIB;

// The picture sources that only the toolkit reaches: the program's own resources, a picture
// object already in memory, the clipboard, and the file names of a drop or of the clipboard.
// Each loader empties the bitmap before it reads and answers true when it holds a picture
// afterwards. Use on the thread of the application object (the clipboard's rule).
//
// A platform handle of a bitmap, metafile, icon or cursor has no counterpart here: a picture in
// memory is a QImage, loaded by LoadPicture_StdPicture.
namespace c32bppDIBSources {

// The bytes of the resource `ResIndex` of the section `ResSection` (the resource ":/<section>/<index>",
// or ":/<index>" for an empty section), loaded through the detection chain with the icon size
// and depth wanted and the stretch of bytes (LoadPicture_Stream); no source bytes are kept.
// False for a resource that does not exist or cannot be read.
bool LoadPicture_Resource(c32bppDIB& dib, const QString& ResIndex, const QString& ResSection,
                          std::int32_t iconCx = 0, std::int32_t iconCy = 0, std::int64_t streamStart = 0,
                          std::int64_t streamLength = 0, std::int32_t iconBitDepth = 32);

// A picture in memory: a straight-alpha bitmap when it has an alpha channel (ImageType 6), an
// opaque bitmap otherwise (ImageType 1). False, with the bitmap empty, for a null picture.
bool LoadPicture_StdPicture(c32bppDIB& dib, const QImage& Picture);

// The clipboard's picture; false when the clipboard holds none.
bool LoadPicture_ClipBoard(c32bppDIB& dib);

// The local files of a drop, in the order the drop lists them, into `files`. False, with
// `files` empty, for no data or data without file names.
bool GetDroppedFileNames(const QMimeData* OLEDragDrop_DataObject, QStringList& files);

// The local files on the clipboard, in order, into `ListOfFiles` (emptied first); their number.
std::int32_t GetPastedFileNames(QStringList& ListOfFiles);

} // namespace c32bppDIBSources
