// The exported C functions of the library (see Zebrik.h).
#include "Zebrik.h"

#include "MetafileTable.h"
#include "QtOutputDevices.h"
#include "ZebCode39.h"

#include <QPainter>

extern "C" {

int32_t LIBMAIN(void*, uint32_t, void*)
{
    return 1;
}

int32_t ZEBCODE39(Barcode_Parameters* block, METAFILEPICT* picture)
{
    // The devices object lives for this one call, so one drawing passes nothing to the next
    // through it.
    zebrik::Qt_Output_Devices devices;
    return zebrik::Run_Code39(block, picture, devices);
}

uint32_t ZEBMETAFILEBITS(uint32_t metafile, void* buffer, uint32_t size)
{
    // A null buffer makes this a size query, so a caller can ask first, allocate, and call again
    // with the buffer.
    const size_t bytes = buffer == nullptr ? zebrik::MetafileTable::Size(metafile)
                                           : zebrik::MetafileTable::Copy(metafile, buffer, size);
    return static_cast<uint32_t>(bytes);
}

int32_t ZEBDELETEMETAFILE(uint32_t metafile)
{
    return zebrik::MetafileTable::Remove(metafile) ? 1 : 0;
}

int32_t ZEBREGISTERPAINTER(void* painter)
{
    // The cast checks nothing: the pointer must be a QPainter's own address, not that of the
    // device it paints on.
    return zebrik::Register_Painter(static_cast<QPainter*>(painter));
}

int32_t ZEBRELEASEPAINTER(int32_t device)
{
    return zebrik::Release_Painter(device) ? 1 : 0;
}

} // extern "C"
