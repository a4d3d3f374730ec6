#pragma once

#include "ZebCode39.h"

class QPainter;

// The clipboard and painter outputs over Qt. The clipboard needs a QGuiApplication and
// the application's thread; painters are registered by the caller and never owned.
namespace zebrik {

// Painter registry: ids above 0 for painters of the caller; safe from any thread.
int32_t Register_Painter(QPainter* painter);
bool Release_Painter(int32_t id);

class Qt_Output_Devices final : public Output_Devices {
public:
    bool Has_Device(int32_t device) override;
    bool Metrics(int32_t device, Device_Metrics& out) override;
    bool Play(int32_t device, const std::vector<uint8_t>& metafile, const Device_Viewport& viewport) override;
    bool Put_On_Clipboard(const std::vector<uint8_t>& placeableMetafile, int32_t width, int32_t height) override;
};

// Resolution of the picture that goes to the clipboard beside the metafile.
inline constexpr int Clipboard_Picture_Dpi = 300;

} // namespace zebrik
