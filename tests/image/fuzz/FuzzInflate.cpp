/*
 * Holds Inflate against zlib's uncompress on one input, then against itself. zlib's answer binds
 * one way only: input it refuses is left to Inflate's own judgement. The whole-input result then
 * becomes the standard for the run in pieces, and its length sizes the buffer of the last run. The
 * static buffers keep bytes of earlier inputs, so comparisons stop at the produced length.
 */
#include "FuzzTargets.h"
#include "Inflate.h"

#include <algorithm>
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
    // Checked before the comparisons, which read this many bytes from buffers of kCapacity.
    if (produced > kCapacity)
        std::abort();
    if (rc == Z_OK && (!ok || produced != referenceLength || std::memcmp(own.data(), reference.data(), produced) != 0))
        std::abort();
    // In pieces (their size taken from the data) the result is the same as over the whole.
    struct Pieces final : InflateInput {
        std::span<const std::uint8_t> rest;
        std::size_t size;
        std::span<const std::uint8_t> next() override
        {
            const std::span<const std::uint8_t> piece = rest.first(std::min(size, rest.size()));
            rest = rest.subspan(piece.size());
            return piece;
        }
    } pieces;
    pieces.rest = {data, size};
    // Between 1 and 61 bytes: a last byte of 255 gives 255 % 61 + 1 = 12. Empty input has no last
    // byte to read and takes 1.
    pieces.size = size > 0 ? data[size - 1] % 61 + 1 : 1;
    static std::vector<std::uint8_t> inPieces(kCapacity);
    std::size_t piecesProduced = 0;
    const bool piecesOk = Inflate(inPieces, pieces, false, &piecesProduced);
    if (piecesOk != ok || (ok && (piecesProduced != produced || std::memcmp(own.data(), inPieces.data(), produced) != 0)))
        std::abort();
    // The 64 KiB-window variant reads the same data differently; it must only stay in bounds.
    Inflate(std::span(own).first(produced / 2 + 1), {data, size}, true, &produced);
    return 0;
}
