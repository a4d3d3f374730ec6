#pragma once

class QLabel;
class QWidget;
class TouchPicture;

// Dims a floor window: a picture of its client area is laid on a cover over the window with
// the dark glass picture over it at 60 %, so the window looks dimmed behind what the cover
// holds. UI thread.
namespace ModuleScreenCapture {

// The cover (a child of `form`) takes the form's client size at (0,0), shows the client area
// as it looked with `dim` stretched over it, comes to the front and is shown. It stays until
// its host hides it. A missing glass picture leaves the plain picture.
void Dim_Form(QWidget& form, QLabel& cover, const TouchPicture& dim);

} // namespace ModuleScreenCapture
