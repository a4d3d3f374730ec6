/*
 * Wraps a c32bppDIB so that the touch controls can load a picture by name and draw it into a
 * QImage. The bitmap object lives as long as the wrapper; loading and clearing only change its
 * contents.
 */
#include "TouchPicture.h"

#include "ModuleTavlo.h"
#include "PainterSurface.h"

#include <QPainter>

TouchPicture::TouchPicture() : m_dib(std::make_unique<c32bppDIB>()) {}
TouchPicture::~TouchPicture() = default;

bool TouchPicture::Load(const QString& iconFolder, const QString& name)
{
    // The old picture goes first, so an empty folder or name leaves the object empty instead of
    // showing the previous picture.
    m_dib->DestroyDIB();
    if (iconFolder.isEmpty() || name.isEmpty())
        return false;
    return m_dib->LoadPicture_File(ModuleTavlo::Icon_Path(iconFolder, name).toStdString());
}

void TouchPicture::Clear()
{
    m_dib->DestroyDIB();
}

bool TouchPicture::isEmpty() const
{
    return m_dib->Width() == 0;
}

int TouchPicture::width() const
{
    return m_dib->Width();
}

int TouchPicture::height() const
{
    return m_dib->Height();
}

void TouchPicture::Draw(QImage& target, QRect rect, bool grey, float light, int opacity) const
{
    if (isEmpty() || target.isNull())
        return;
    QPainter painter(&target);
    PainterSurface surface(painter);
    m_dib->Render(&surface, rect.x(), rect.y(), rect.isEmpty() ? 0 : rect.width(), rect.isEmpty() ? 0 : rect.height(), 0,
                  0, 0, 0, opacity, true, true, nullptr, grey ? 0 : -1, light);
}
