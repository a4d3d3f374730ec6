// One symbol per call through the library's C interface, in handle mode (no disk, no GUI).
#include "Zebrik.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

static void Symbol_In_Handle_Mode(benchmark::State& state)
{
    const std::string message(static_cast<size_t>(state.range(0)), 'a');
    Barcode_Parameters block;
    // Zeroing the block first leaves each field not set below at zero.
    std::memset(&block, 0, sizeof block);
    block.Message_Length = static_cast<int32_t>(message.size());
    // No terminator is copied; Message_Length alone gives the length. The longest message, the 40
    // of the last Arg, has to fit in Message.
    std::memcpy(block.Message, message.data(), message.size());
    block.Narrow_Width = 10;
    block.Flags = ZEBRIK_FLAG_FULL_ASCII | ZEBRIK_FLAG_CHECK_CHARACTER | ZEBRIK_FLAG_QUIET_ZONES;
    block.Output_Mode = ZEBRIK_MODE_HANDLE;
    for (auto _ : state) {
        METAFILEPICT picture{};
        if (ZEBCODE39(&block, &picture) != ZEBRIK_OK)
            state.SkipWithError("drawing failed");
        // Deleting inside the loop keeps metafiles from piling up over the iterations, and its
        // cost counts in the measured time.
        ZEBDELETEMETAFILE(picture.hMF);
    }
}
BENCHMARK(Symbol_In_Handle_Mode)->Arg(10)->Arg(40);
