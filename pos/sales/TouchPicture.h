#pragma once

#include "c32bppDIB.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <memory>

// A picture of the icon folder held by the picture suite, drawn onto the screens' kept
// images with alpha, scaled, in grey or with a light adjustment. A missing picture draws
// nothing.
class TouchPicture
{
public:
    TouchPicture();
    ~TouchPicture();
    // Loads `name` from the icon folder (any case of the name); false when it cannot.
    bool Load(const QString& iconFolder, const QString& name);
    void Clear();
    bool isEmpty() const;
    int width() const;
    int height() const;
    // Draws into `target` at `rect` (empty rect: own size at rect's corner).
    void Draw(QImage& target, QRect rect, bool grey = false, float light = 0, int opacity = 100) const;

private:
    std::unique_ptr<c32bppDIB> m_dib;
};
