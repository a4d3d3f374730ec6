#pragma once

#include "TouchButton.h"

// The dark touch button: icon at the left, word-wrapped white caption, rounded frame.
class UCButton : public TouchButton
{
    Q_OBJECT
public:
    explicit UCButton(QWidget* parent = nullptr);

    // Caption and icon show the normal face, also on a disabled button (which still takes no
    // clicks until Enable).
    void SetCaption(const QString& caption);
    // Loads the icon from the icon folder; a missing file leaves it empty.
    void SetIcon(const QString& iconFolder, const QString& fileName);

protected:
    void draw(Face face) override;
};
