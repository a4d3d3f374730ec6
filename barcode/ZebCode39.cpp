/*
 * Carries one barcode request from the parameter block to its output. Run_Code39 checks the
 * arguments, gets a layout from Prepare_Layout, has Draw_Layout turn it into metafile bytes and
 * sends these to the clipboard, a file, the handle table or a painter. The first step that fails
 * ends the call with its error code, and the caller's picture record is filled only after the
 * chosen output has succeeded.
 */
#include "ZebCode39.h"

#include "BarcodeLayout.h"
#include "MetafileTable.h"
#include "WmfWriter.h"

#include <bit>
#include <cmath>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(std::endian::native == std::endian::little, "the parameter block is little-endian");

namespace zebrik {

namespace {

// The file name up to its first zero byte; false when it is empty or has no zero byte.
bool File_Name(const Barcode_Parameters& block, std::string& name)
{
    // The search stays inside the field, so a name that fills all 260 bytes is refused and not
    // read on into the next field.
    const void* end = std::memchr(block.File_Name, 0, sizeof block.File_Name);
    if (end == nullptr || end == block.File_Name)
        return false;
    name.assign(block.File_Name, static_cast<const char*>(end));
    return true;
}

int32_t Write_File(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return ZEBRIK_ERROR_FILE_NAME;
    struct stat info {};
    // Asked of the open descriptor. It decides whether a failed write may remove the name, since a
    // device node or pipe opened by name must stay.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from what was accepted; an
        // interrupted call is repeated.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // close stands first in the condition so that it runs even after a short write; some write
    // errors are also reported only at this point.
    if (::close(fd) != 0 || done != bytes.size()) {
        if (regular)
            ::unlink(name.c_str()); // no half-written picture is left behind
        return ZEBRIK_ERROR_METAFILE;
    }
    return ZEBRIK_OK;
}

std::vector<uint8_t> With_Placeable_Header(const Barcode_Layout& layout, const std::vector<uint8_t>& metafile)
{
    std::vector<uint8_t> bytes = Placeable_Header(layout.pictureWidth, layout.pictureHeight);
    bytes.insert(bytes.end(), metafile.begin(), metafile.end());
    return bytes;
}

} // namespace

bool Place_On_Device(const Device_Metrics& device, int32_t pictureWidth, int32_t pictureHeight,
                     float xInches, float yInches, Device_Viewport& out)
{
    // A zero size in millimetres would divide by zero below, and one in pixels would leave an
    // empty viewport.
    if (device.widthPixels == 0 || device.heightPixels == 0 || device.widthMillimetres == 0
        || device.heightMillimetres == 0)
        return false;
    // Pixels per millimetre, separately for each axis because pixels need not be square. With 1000
    // pixels over 250 mm the scale is 4: an offset of 1 inch is 4 * 25.4 = 101.6 pixels before
    // rounding, and a picture 5000 units wide covers 5000 * 4 / 100 = 200 pixels.
    const float px = static_cast<float>(device.widthPixels) / static_cast<float>(device.widthMillimetres);
    const float py = static_cast<float>(device.heightPixels) / static_cast<float>(device.heightMillimetres);
    out.x = Nearest(double{px} * 25.4 * xInches);
    out.y = Nearest(double{py} * 25.4 * yInches);
    out.width = Nearest(pictureWidth * double{px} / 100);
    out.height = Nearest(pictureHeight * double{py} / 100);
    return true;
}

int32_t Run_Code39(Barcode_Parameters* block, METAFILEPICT* picture, Output_Devices& devices)
{
    if (block == nullptr || picture == nullptr)
        return ZEBRIK_ERROR_NULL_ARGUMENT;
    const int32_t mode = block->Output_Mode;
    if (mode < ZEBRIK_MODE_CLIPBOARD || mode > ZEBRIK_MODE_DEVICE)
        return ZEBRIK_ERROR_OUTPUT_MODE;
    // An unknown painter is refused before any layout work; id 0 stands for no painter, so it is
    // not even looked up.
    if (mode == ZEBRIK_MODE_DEVICE && (block->Device == 0 || !devices.Has_Device(block->Device)))
        return ZEBRIK_ERROR_DEVICE;

    Barcode_Layout layout;
    if (const int32_t error = Prepare_Layout(*block, layout); error != ZEBRIK_OK)
        return error;

    // Collected locally and copied to the caller after the switch, so an error return leaves the
    // caller's record as it was. The handle stays 0 except in handle mode.
    METAFILEPICT result{8, layout.pictureWidth, layout.pictureHeight, 0};
    switch (mode) {
    case ZEBRIK_MODE_CLIPBOARD: {
        // The clipboard gets the placeable header whatever the flag says; the flag matters in file
        // mode.
        const auto bytes = With_Placeable_Header(layout, Draw_Layout(layout, true));
        if (!devices.Put_On_Clipboard(bytes, layout.pictureWidth, layout.pictureHeight))
            return ZEBRIK_ERROR_METAFILE;
        break;
    }
    case ZEBRIK_MODE_FILE: {
        std::string name;
        // Checked before drawing, so a bad name creates no file.
        if (!File_Name(*block, name))
            return ZEBRIK_ERROR_FILE_NAME;
        auto bytes = Draw_Layout(layout, true);
        if (block->Flags & ZEBRIK_FLAG_PLACEABLE)
            bytes = With_Placeable_Header(layout, bytes);
        if (const int32_t error = Write_File(name, bytes); error != ZEBRIK_OK)
            return error;
        break;
    }
    case ZEBRIK_MODE_HANDLE:
        // Drawn as a memory metafile (type 1), without a placeable header. An id of 0 means that
        // the table did not take it.
        result.hMF = MetafileTable::Add(Draw_Layout(layout, false));
        if (result.hMF == 0)
            return ZEBRIK_ERROR_METAFILE;
        break;
    case ZEBRIK_MODE_DEVICE: {
        Device_Metrics metrics;
        Device_Viewport viewport;
        // The order matters: Metrics fills what Place_On_Device reads, and that fills the viewport
        // for Play. The metafile is drawn only once both have succeeded.
        if (!devices.Metrics(block->Device, metrics)
            || !Place_On_Device(metrics, layout.pictureWidth, layout.pictureHeight, block->X_Inches,
                                block->Y_Inches, viewport)
            || !devices.Play(block->Device, Draw_Layout(layout, false), viewport))
            return ZEBRIK_ERROR_DEVICE;
        break;
    }
    }
    *picture = result;
    return ZEBRIK_OK;
}

} // namespace zebrik
