/*
 * Sends finished metafiles to Qt painters and to the clipboard. Callers register a painter and get
 * a number for it; the device methods look that number up in a shared, locked registry and replay
 * the metafile on the painter found. The clipboard path replays the same bytes into an image, so
 * that programs that cannot read a metafile still get a picture.
 */
#include "QtOutputDevices.h"

#include "WmfPainterReplay.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QThread>

#include <cmath>
#include <map>
#include <mutex>

namespace zebrik {

namespace {

struct Registry {
    std::mutex lock;
    std::map<int32_t, QPainter*> painters;
    int32_t next = 1;
};

Registry& The_Registry()
{
    static Registry registry;
    return registry;
}

// The lock covers the lookup only. The pointer is used after it is released, so a painter must
// outlive any call that was given its id.
QPainter* Find_Painter(int32_t id)
{
    Registry& r = The_Registry();
    std::lock_guard guard(r.lock);
    const auto it = r.painters.find(id);
    return it == r.painters.end() ? nullptr : it->second;
}

QGuiApplication* Gui_Application()
{
    // The cast gives null both when no application exists and when it is a plain QCoreApplication,
    // which has no clipboard.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

} // namespace

int32_t Register_Painter(QPainter* painter)
{
    if (painter == nullptr)
        return 0;
    Registry& r = The_Registry();
    std::lock_guard guard(r.lock);
    while (r.next <= 0 || r.painters.count(r.next))
        r.next = r.next <= 0 ? 1 : r.next + 1;
    const int32_t id = r.next++;
    r.painters.emplace(id, painter);
    return id;
}

bool Release_Painter(int32_t id)
{
    Registry& r = The_Registry();
    std::lock_guard guard(r.lock);
    return r.painters.erase(id) > 0;
}

bool Qt_Output_Devices::Has_Device(int32_t device)
{
    return Find_Painter(device) != nullptr;
}

bool Qt_Output_Devices::Metrics(int32_t device, Device_Metrics& out)
{
    QPainter* painter = Find_Painter(device);
    if (painter == nullptr || !painter->isActive() || painter->device() == nullptr)
        return false;
    const QPaintDevice* d = painter->device();
    out = {d->width(), d->height(), d->widthMM(), d->heightMM()};
    return true;
}

bool Qt_Output_Devices::Play(int32_t device, const std::vector<uint8_t>& metafile, const Device_Viewport& viewport)
{
    QPainter* painter = Find_Painter(device);
    return painter != nullptr
        && Play_Metafile(*painter, metafile, QRect(viewport.x, viewport.y, viewport.width, viewport.height));
}

// Everything that can fail comes before setMimeData, so a false return leaves the clipboard as it
// was.
bool Qt_Output_Devices::Put_On_Clipboard(const std::vector<uint8_t>& placeableMetafile, int32_t width, int32_t height)
{
    QGuiApplication* app = Gui_Application();
    if (app == nullptr || QThread::currentThread() != app->thread())
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;

    // Sizes come in hundredths of a millimetre, 2540 to the inch: 5080 by 2540 gives 600 by 300
    // pixels. The lower bound of one pixel keeps a tiny symbol from making a null image.
    const double pixelsPerUnit = Clipboard_Picture_Dpi / 2540.0;
    QImage image(std::max(1, qRound(width * pixelsPerUnit)), std::max(1, qRound(height * pixelsPerUnit)),
                 QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMetre = qRound(Clipboard_Picture_Dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    // A new QImage holds uninitialised pixels, and a metafile with a transparent background does
    // not paint them all.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved and shared.
        QPainter painter(&image);
        if (!Play_Metafile(painter, placeableMetafile, image.rect()))
            return false;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;

    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/x-wmf"),
                  QByteArray(reinterpret_cast<const char*>(placeableMetafile.data()),
                             static_cast<qsizetype>(placeableMetafile.size())));
    data->setData(QStringLiteral("image/png"), png);
    data->setImageData(image);
    clipboard->setMimeData(data); // the clipboard owns it
    return true;
}

} // namespace zebrik
