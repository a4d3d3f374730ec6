#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Routines the picture classes share: the zlib binding, the alpha classification every
// decoder runs on the pixels it produced, grey-scale weights, row and byte-order arithmetic
// and file access. Everything runs on the calling thread and keeps no shared state.
namespace modParsers {

// ---- zlib, looked up at run time -------------------------------------------------------

// Library names tried in order; the position gives the library flag (2 for the first, 1 for
// the second), 0 meaning not found.
inline constexpr const char* kZlibNames[] = {"libz.so.1", "libz.so"};

// Result codes of zlib's calls that the callers tell apart.
inline constexpr int kZlibOk = 0;
inline constexpr int kZlibStreamEnd = 1;
inline constexpr int kZlibBufError = -5;

// A zlib library opened for the duration of one decode or encode. The library is taken when
// it loads and exports "crc32"; "compress2" is optional. Without a library every call
// below fails (the caller takes its fall-back: own inflate, own CRC). zlib's header is used
// for its types only; the library is never linked.
class ZlibBinding
{
public:
    explicit ZlibBinding(std::span<const char* const> names = kZlibNames);
    ~ZlibBinding();
    ZlibBinding(const ZlibBinding&) = delete;
    ZlibBinding& operator=(const ZlibBinding&) = delete;

    bool found() const { return m_handle != nullptr; }
    int flag() const { return m_flag; }
    const std::string& name() const { return m_name; }
    bool hasCompress2() const { return m_compress2 != nullptr; }

    // CRC-32 of the bytes continued from `crc` (0 to start). Without zlib: 0.
    std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) const;
    // One zlib stream of `source` at `level` with zlib's `strategy` (Z_DEFAULT_STRATEGY 0,
    // Z_FILTERED 1, ...) as compress2 makes it; compress2 (no strategy), or compress, when the
    // library lacks deflate. `dest` is the capacity; `produced` the bytes written. Returns
    // zlib's result code, 0 on success (-5 when `dest` is too small).
    int compress(std::span<std::uint8_t> dest, std::size_t& produced,
                 std::span<const std::uint8_t> source, int level, int strategy = 0) const;

    // zlib's inflate over a zlib stream (RFC 1950) that arrives in pieces and is written out
    // in pieces, so that neither the whole input nor the whole output has to be in one buffer.
    // Success and failure are those of zlib's uncompress over the same bytes. With `raw` the
    // stream is bare deflate data (RFC 1951): no header, and no check value read or computed.
    class InflateStream
    {
    public:
        explicit InflateStream(const ZlibBinding& zlib, bool raw = false);
        ~InflateStream();
        InflateStream(const InflateStream&) = delete;
        InflateStream& operator=(const InflateStream&) = delete;

        // False without zlib or when zlib could not start.
        bool ok() const { return m_stream != nullptr; }
        // Inflates from the front of `input` into the front of `output`, then advances both
        // past what was used. Returns zlib's code: 0 progress, 1 end of the stream, -5 no
        // progress possible (more input or room needed), other values an error.
        int run(std::span<const std::uint8_t>& input, std::span<std::uint8_t>& output);

    private:
        const ZlibBinding& m_zlib;
        struct State;
        State* m_stream = nullptr;
    };

    // zlib's deflate making one zlib stream at `level` with `strategy` (window of 32 KiB,
    // memory level 8, as compress2) from input given in pieces. With `raw` the stream is bare
    // deflate data (RFC 1951): no header, and no check value computed or written.
    class DeflateStream
    {
    public:
        DeflateStream(const ZlibBinding& zlib, int level, int strategy, bool raw = false);
        ~DeflateStream();
        DeflateStream(const DeflateStream&) = delete;
        DeflateStream& operator=(const DeflateStream&) = delete;

        // False without zlib, without its deflate, or when zlib could not start.
        bool ok() const { return m_stream != nullptr; }
        // Compresses the front of `input` into the front of `output`, then advances both past
        // what was used; with `finish` the stream is ended once all input is taken. Returns
        // zlib's code: 0 progress, 1 end of the stream, -5 no progress possible (more room
        // needed), other values an error.
        int run(std::span<const std::uint8_t>& input, std::span<std::uint8_t>& output, bool finish);

    private:
        const ZlibBinding& m_zlib;
        struct State;
        State* m_stream = nullptr;
    };

private:
    void* m_handle = nullptr;
    int m_flag = 0;
    std::string m_name;
    void* m_crc32 = nullptr;
    void* m_compress = nullptr;
    void* m_compress2 = nullptr;
    void* m_inflateInit = nullptr;
    void* m_inflateInit2 = nullptr;
    void* m_inflate = nullptr;
    void* m_inflateEnd = nullptr;
    void* m_deflateInit2 = nullptr;
    void* m_deflate = nullptr;
    void* m_deflateEnd = nullptr;
};

// Whether a zlib library exporting "crc32" can be loaded: its name, its flag (see
// kZlibNames; 0 when none) and whether it exports "compress2". The library is released again.
bool FindZlib(std::string& libName, int& libFlag, bool& hasCompress2,
              std::span<const char* const> names = kZlibNames);

// CRC-32 (the polynomial of PNG and zlib) without zlib, continued from `crc` (0 to start).
std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// ---- Pixels ------------------------------------------------------------------------------

// Alpha kinds of 32-bit pixels.
inline constexpr std::int32_t kAlphaNone = 1;           // every pixel opaque, or every one clear
inline constexpr std::int32_t kAlphaStraight = 6;       // colour not multiplied by alpha
inline constexpr std::int32_t kAlphaPremultiplied = 7;

// Classifies 4-byte pixels (blue, green, red, alpha) in memory order. `alphaKind` -1 on
// entry skips the scan and gives kAlphaNone; the result goes to `alphaKind`, and `hasAlpha`
// is true for the straight and premultiplied kinds. With `normalise` the pixels are changed
// in place to the bitmap's form: no alpha makes every alpha byte 255, straight alpha is
// premultiplied (c x a \ 255; alpha 0 clears the pixel), premultiplied stays.
void ClassifyAlpha(std::span<std::uint8_t> pixels, bool normalise, bool& hasAlpha,
                   std::int32_t& alphaKind);

// Straight colour to the bitmap's form, in place: each colour byte c of a pixel of alpha a
// becomes c x a \ 255, so alpha 0 clears the pixel and 255 keeps it; alpha stays.
void PremultiplyAlpha(std::span<std::uint8_t> pixels);

struct GrayWeights {
    float red;
    float green;
    float blue;
};
// Weights of the grey-scale formulas: -1 none (1, 1, 1), 0 and every unlisted number
// BT.601, 1 BT.709, 2 plain average, 3 to 7 channel-weighted.
GrayWeights GrayScaleWeights(std::int32_t formula);

// Bytes of a row of `width` pixels of `bits` bits, rounded up to a multiple of 4.
constexpr std::int64_t AlignedRowBytes(std::int32_t bits, std::int64_t width)
{
    return ((std::int64_t{bits} * width + 31) & ~std::int64_t{31}) / 8;
}

// The value with its four bytes reversed (big-endian file numbers to native and back).
constexpr std::uint32_t SwapByteOrder(std::uint32_t value)
{
    return __builtin_bswap32(value);
}

// Big-endian 32-bit number at `p` (PNG and ICO data).
inline std::uint32_t ReadBigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8)
        | std::uint32_t{p[3]};
}

// ---- Files and libraries -----------------------------------------------------------------

// Opens a file: for reading (it must exist), or for writing (created, or truncated when it
// exists, keeping its permissions). Returns a descriptor the caller closes, or -1.
int OpenFileHandle(const std::string& path, bool readOnly);
// Size of an open file, or -1 when it cannot be told.
std::int64_t FileHandleSize(int fd);
// Fills `out` from `position` of an open file; false when the file ends first or a read fails.
bool ReadFileAt(int fd, std::int64_t position, std::span<std::uint8_t> out);
// Deletes the file; false when it cannot be deleted. Permissions of the file are not changed.
bool DeleteFileForced(const std::string& path);
// Whether the path's attributes can be read.
bool FileExists(const std::string& path);
// Whether an existing file may not be written: no write permission for anyone (the read-only
// mark), or none for this process.
bool FileIsReadOnly(const std::string& path);
// Writes `bytes` as the whole content of the file at `path` without ever leaving it half
// written: into a new file beside it, flushed to the disk, which then takes the path's place.
// An existing file keeps its permissions; a path that is a symbolic link has the file it
// points to replaced. False, with the old file as it was and no new file left behind, when any
// step fails.
bool WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes);
// Whether the shared library loads and exports `function`; the library is released again.
bool DllExportsFunction(const std::string& library, const std::string& function);

} // namespace modParsers
