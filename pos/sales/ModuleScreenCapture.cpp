#include "ModuleScreenCapture.h"

#include "TouchPicture.h"

#include <QLabel>
#include <QPixmap>

namespace ModuleScreenCapture {

void Dim_Form(QWidget& form, QLabel& cover, const TouchPicture& dim)
{
    // The window's own redraw of its client area, without the cover of an earlier dimming.
    cover.hide();
    QImage picture = form.grab(form.rect()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(1);
    if (picture.size() != form.size())
        picture = picture.scaled(form.size());
    dim.Draw(picture, picture.rect(), false, 0, 60);
    cover.setFrameShape(QFrame::NoFrame);
    cover.setGeometry(0, 0, form.width(), form.height());
    cover.setPixmap(QPixmap::fromImage(picture));
    cover.raise();
    cover.show();
}

} // namespace ModuleScreenCapture
