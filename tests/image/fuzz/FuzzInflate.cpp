#include "FuzzTargets.h"
#include "Inflate.h"

#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>
#include <zlib.h>

int FuzzInflateOne(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kCapacity = std::size_t{1} << 20;
    static std::vector<std::uint8_t> reference(kCapacity);
    static std::vector<std::uint8_t> own(kCapacity);
    uLongf referenceLength = kCapacity;
    const int rc = uncompress(reference.data(), &referenceLength, data, size);

    std::size_t produced = 0;
    const bool ok = Inflate(own, {data, size}, false, &produced);
    if (produced > kCapacity)
        std::abort();
    if (rc == Z_OK && (!ok || produced != referenceLength || std::memcmp(own.data(), reference.data(), produced) != 0))
        std::abort();
    // The 64 KiB-window variant reads the same data differently; it must only stay in bounds.
    Inflate(std::span(own).first(produced / 2 + 1), {data, size}, true, &produced);
    return 0;
}
