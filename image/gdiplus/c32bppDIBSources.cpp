/*
 * Feeds a bitmap from the program's resources, a toolkit image or the clipboard, and collects file
 * names from dropped or pasted data. Resource bytes go through the bitmap's own stream loader,
 * while clipboard images take the same path as a QImage handed in directly. Both file name
 * functions share one filter for local files.
 */
#include "c32bppDIBSources.h"

#include "c32bppDIB.h"
#include "cGDIPlus.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <span>

namespace {

QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    // URLs that are not local files are skipped, so data holding only web links gives an empty
    // list.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

QClipboard* Clipboard()
{
    // The clipboard needs a QGuiApplication; with a console application object or none, the result
    // is null, which the callers treat as no data.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

namespace c32bppDIBSources {

bool LoadPicture_Resource(c32bppDIB& dib, const QString& ResIndex, const QString& ResSection, std::int32_t iconCx,
                          std::int32_t iconCy, std::int64_t streamStart, std::int64_t streamLength,
                          std::int32_t iconBitDepth)
{
    // Comes before the checks, so it takes effect even when the index is empty or the resource
    // cannot be opened.
    dib.DestroyDIB();
    if (ResIndex.isEmpty())
        return false;
    // Section "icons" and index "a.png" give ":/icons/a.png"; without a section the path is
    // ":/a.png".
    const QString path = ResSection.isEmpty() ? QStringLiteral(":/") + ResIndex
                                              : QStringLiteral(":/") + ResSection + u'/' + ResIndex;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return dib.LoadPicture_Stream(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size())),
        iconCx, iconCy, streamStart, streamLength, false, iconBitDepth);
}

bool LoadPicture_StdPicture(c32bppDIB& dib, const QImage& Picture)
{
    if (!cGDIPlus::FromQImage(Picture, dib))
        return false;
    // Set only after the conversion succeeded, and taken from the source image's format: an alpha
    // channel counts even if every pixel is opaque.
    dib.setImageType(Picture.hasAlphaChannel() ? c32bppDIB::imgBitmapStraightAlpha : c32bppDIB::imgBitmap);
    return true;
}

bool LoadPicture_ClipBoard(c32bppDIB& dib)
{
    dib.DestroyDIB();
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (data == nullptr || !data->hasImage())
        return false;
    // A variant that cannot be converted yields a null QImage, so FromQImage then decides the
    // result.
    return LoadPicture_StdPicture(dib, qvariant_cast<QImage>(data->imageData()));
}

bool GetDroppedFileNames(const QMimeData* OLEDragDrop_DataObject, QStringList& files)
{
    // The list is replaced, not added to, and ends up empty when the result is false.
    files = LocalFiles(OLEDragDrop_DataObject);
    return !files.isEmpty();
}

std::int32_t GetPastedFileNames(QStringList& ListOfFiles)
{
    QClipboard* clipboard = Clipboard();
    ListOfFiles = LocalFiles(clipboard ? clipboard->mimeData() : nullptr);
    return static_cast<std::int32_t>(ListOfFiles.size());
}

} // namespace c32bppDIBSources
