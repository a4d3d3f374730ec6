#pragma once

#include "TouchButton.h"

// The light touch button: centred icon, caption along the bottom, corners blended into the
// host's background picture.
class UCWButton : public TouchButton
{
    Q_OBJECT
public:
    explicit UCWButton(QWidget* parent = nullptr);

    // The part of `picture` from (x, y) becomes the button's background; failures are ignored.
    void Set_Background(const QImage& picture, int x, int y);
    // Caption and icon show the face of the current state.
    void SetCaption(const QString& caption);
    void SetIcon(const QString& iconFolder, const QString& fileName, bool fullIcon = false);

protected:
    void draw(Face face) override;

private:
    bool m_fullIcon = false;
    QImage m_background;
};
