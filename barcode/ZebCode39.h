#pragma once

#include "Zebrik.h"

#include <cstdint>
#include <vector>

// The whole call of ZEBCODE39 without Qt: validation, drawing and the four output modes. The
// clipboard and the caller's painters are reached through Output_Devices, so that the core
// runs and tests without a GUI.
namespace zebrik {

// A device's size in pixels and in millimetres (any of them may be 0).
struct Device_Metrics {
    int32_t widthPixels = 0;
    int32_t heightPixels = 0;
    int32_t widthMillimetres = 0;
    int32_t heightMillimetres = 0;
};

// Where the picture lands on the device, in device pixels.
struct Device_Viewport {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The viewport of a picture (hundredths of a millimetre) placed at (xInches, yInches) on a
// device. False when any of the device's four values is 0.
bool Place_On_Device(const Device_Metrics& device, int32_t pictureWidth, int32_t pictureHeight,
                     float xInches, float yInches, Device_Viewport& out);

// The clipboard and the painters of the calling process. Called on the caller's thread.
class Output_Devices {
public:
    virtual ~Output_Devices() = default;
    // Whether `device` names a painter the caller registered.
    virtual bool Has_Device(int32_t device) = 0;
    // The painter's device size; false when it is gone.
    virtual bool Metrics(int32_t device, Device_Metrics& out) = 0;
    // Plays a memory metafile onto the painter inside the viewport; false when it cannot.
    virtual bool Play(int32_t device, const std::vector<uint8_t>& metafile, const Device_Viewport& viewport) = 0;
    // Places a placeable metafile file of width x height units on the clipboard.
    virtual bool Put_On_Clipboard(const std::vector<uint8_t>& placeableMetafile, int32_t width, int32_t height) = 0;
};

// Output_Devices of a process without a GUI: no clipboard, no painters.
class No_Output_Devices final : public Output_Devices {
public:
    bool Has_Device(int32_t) override { return false; }
    bool Metrics(int32_t, Device_Metrics&) override { return false; }
    bool Play(int32_t, const std::vector<uint8_t>&, const Device_Viewport&) override { return false; }
    bool Put_On_Clipboard(const std::vector<uint8_t>&, int32_t, int32_t) override { return false; }
};

// ZEBCODE39 with the given devices. See Zebrik.h for the contract.
int32_t Run_Code39(Barcode_Parameters* block, METAFILEPICT* picture, Output_Devices& devices);

} // namespace zebrik
