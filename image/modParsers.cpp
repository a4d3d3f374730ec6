/*
 * Does the low-level work of the image suite: calling a zlib found at run time, CRC-32, telling
 * and normalising the alpha of 32-bit pixels, grey weights and POSIX file access. ZlibBinding
 * keeps the first library of a list that exports crc32; its streams call through the pointers it
 * found, so a binding has to outlive them. RunOver moves the caller's spans past what zlib used,
 * which lets a caller repeat run with the same variables until the stream ends. WriteFileReplacing
 * puts a new file in place only once it is completely written.
 */
#include "modParsers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace modParsers {

namespace {

// zlib's exports as declared in zlib.h on LP64 systems (uLong is unsigned long, uInt unsigned).
using Crc32Fn = unsigned long (*)(unsigned long, const unsigned char*, unsigned);
using InflateInitFn = int (*)(z_streamp, const char*, int);
using InflateInit2Fn = int (*)(z_streamp, int, const char*, int);
using InflateFn = int (*)(z_streamp, int);
using InflateEndFn = int (*)(z_streamp);
using CompressFn = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long);
using Compress2Fn = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long, int);
using DeflateInit2Fn = int (*)(z_streamp, int, int, int, int, int, const char*, int);
using DeflateFn = int (*)(z_streamp, int);
using DeflateEndFn = int (*)(z_streamp);


// Eight tables of the slicing CRC: table 0 is the classic byte table.
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeCrcTables()
{
    // Entry n of table k is the CRC step for byte n followed by k zero bytes; that lets eight
    // bytes be looked up at once and combined with XOR.
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n)
        for (int k = 1; k < 8; ++k)
            t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
}
constexpr auto kCrcTables = MakeCrcTables();

// One call of zlib (`call(stream, whether all of the input is given)`) over the fronts of
// `input` and `output`, which then advance past what was used. zlib counts in 32 bits; larger
// spans are taken in several calls.
template <typename Call>
int RunOver(z_stream& z, std::span<const std::uint8_t>& input, std::span<std::uint8_t>& output, Call call)
{
    const uInt in = static_cast<uInt>(std::min<std::size_t>(input.size(), UINT_MAX));
    const uInt out = static_cast<uInt>(std::min<std::size_t>(output.size(), UINT_MAX));
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = in;
    z.next_out = output.data();
    z.avail_out = out;
    const int rc = call(z, in == input.size());
    input = input.subspan(in - z.avail_in);
    output = output.subspan(out - z.avail_out);
    return rc;
}

} // namespace

ZlibBinding::ZlibBinding(std::span<const char* const> names)
{
    // Counts down, so of three names the first has flag 3 and the last 1; a library that is
    // skipped still uses up its number.
    int flag = static_cast<int>(names.size());
    for (const char* name : names) {
        const int thisFlag = flag--;
        void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            continue;
        // crc32 is the one export a library must have. The others may stay null, and the code that
        // needs one tests for it first.
        void* crc = dlsym(handle, "crc32");
        if (!crc) {
            dlclose(handle);
            continue;
        }
        m_handle = handle;
        m_flag = thisFlag;
        m_name = name;
        m_crc32 = crc;
        m_compress = dlsym(handle, "compress");
        m_compress2 = dlsym(handle, "compress2");
        m_inflateInit = dlsym(handle, "inflateInit_");
        m_inflateInit2 = dlsym(handle, "inflateInit2_");
        m_inflate = dlsym(handle, "inflate");
        m_inflateEnd = dlsym(handle, "inflateEnd");
        m_deflateInit2 = dlsym(handle, "deflateInit2_");
        m_deflate = dlsym(handle, "deflate");
        m_deflateEnd = dlsym(handle, "deflateEnd");
        return;
    }
}

ZlibBinding::~ZlibBinding()
{
    if (m_handle)
        dlclose(m_handle);
}

std::uint32_t ZlibBinding::crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) const
{
    if (!m_crc32)
        return 0;
    auto fn = reinterpret_cast<Crc32Fn>(m_crc32);
    unsigned long value = crc;
    // zlib takes 32-bit lengths; feed larger spans in pieces.
    while (!bytes.empty()) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), UINT_MAX);
        value = fn(value, bytes.data(), static_cast<unsigned>(n));
        bytes = bytes.subspan(n);
    }
    return static_cast<std::uint32_t>(value);
}

int ZlibBinding::compress(std::span<std::uint8_t> dest, std::size_t& produced,
                          std::span<const std::uint8_t> source, int level, int strategy) const
{
    produced = 0;
    // A stream is preferred because it takes the strategy. Without the deflate exports the
    // fallback below is compress2, which has no strategy, then compress, which has no level
    // either, and Z_STREAM_ERROR when both are missing.
    DeflateStream stream(*this, level, strategy);
    if (stream.ok()) {
        std::span<std::uint8_t> room = dest;
        int rc;
        // Z_OK means there is more to do, either input beyond one 32-bit piece or output that did
        // not fit, so the loop ends with the stream, an error or a full `dest`. The first pass
        // runs even for an empty source, which still yields a valid stream.
        do
            rc = stream.run(source, room, true);
        while (rc == Z_OK && !room.empty());
        produced = dest.size() - room.size();
        // As compress2: success only when the whole stream fitted.
        return rc == Z_STREAM_END ? Z_OK : rc == Z_OK ? Z_BUF_ERROR : rc;
    }
    unsigned long length = dest.size();
    int rc = Z_STREAM_ERROR;
    if (m_compress2)
        rc = reinterpret_cast<Compress2Fn>(m_compress2)(dest.data(), &length, source.data(),
                                                        source.size(), level);
    else if (m_compress)
        rc = reinterpret_cast<CompressFn>(m_compress)(dest.data(), &length, source.data(),
                                                      source.size());
    else
        return rc;
    produced = length;
    return rc;
}

struct ZlibBinding::InflateStream::State {
    z_stream z{};
};

ZlibBinding::InflateStream::InflateStream(const ZlibBinding& zlib, bool raw) : m_zlib(zlib)
{
    if (!(raw ? zlib.m_inflateInit2 : zlib.m_inflateInit) || !zlib.m_inflate || !zlib.m_inflateEnd)
        return;
    // On the heap at a fixed address, because zlib's inner state points back to the z_stream it
    // was set up with.
    auto* state = new State;
    // The functions with a trailing underscore are what zlib's macros call, passing the header's
    // version and structure size for zlib to compare with its own. Negative window bits select raw
    // deflate data without the zlib header and checksum.
    const int rc = raw ? reinterpret_cast<InflateInit2Fn>(zlib.m_inflateInit2)(&state->z, -MAX_WBITS, ZLIB_VERSION,
                                                                              sizeof(z_stream))
                       : reinterpret_cast<InflateInitFn>(zlib.m_inflateInit)(&state->z, ZLIB_VERSION, sizeof(z_stream));
    if (rc != Z_OK) {
        delete state;
        return;
    }
    m_stream = state;
}

ZlibBinding::InflateStream::~InflateStream()
{
    if (!m_stream)
        return;
    reinterpret_cast<InflateEndFn>(m_zlib.m_inflateEnd)(&m_stream->z);
    delete m_stream;
}

int ZlibBinding::InflateStream::run(std::span<const std::uint8_t>& input, std::span<std::uint8_t>& output)
{
    if (!m_stream)
        return Z_STREAM_ERROR;
    const auto inflate = reinterpret_cast<InflateFn>(m_zlib.m_inflate);
    return RunOver(m_stream->z, input, output, [inflate](z_stream& z, bool) { return inflate(&z, Z_NO_FLUSH); });
}

struct ZlibBinding::DeflateStream::State {
    z_stream z{};
};

ZlibBinding::DeflateStream::DeflateStream(const ZlibBinding& zlib, int level, int strategy, bool raw) : m_zlib(zlib)
{
    if (!zlib.m_deflateInit2 || !zlib.m_deflate || !zlib.m_deflateEnd)
        return;
    auto* state = new State;
    const int windowBits = raw ? -MAX_WBITS : MAX_WBITS;
    if (reinterpret_cast<DeflateInit2Fn>(zlib.m_deflateInit2)(&state->z, level, Z_DEFLATED, windowBits, 8, strategy,
                                                              ZLIB_VERSION, sizeof(z_stream))
        != Z_OK) {
        delete state;
        return;
    }
    m_stream = state;
}

ZlibBinding::DeflateStream::~DeflateStream()
{
    if (!m_stream)
        return;
    reinterpret_cast<DeflateEndFn>(m_zlib.m_deflateEnd)(&m_stream->z);
    delete m_stream;
}

int ZlibBinding::DeflateStream::run(std::span<const std::uint8_t>& input, std::span<std::uint8_t>& output, bool finish)
{
    if (!m_stream)
        return Z_STREAM_ERROR;
    const auto deflate = reinterpret_cast<DeflateFn>(m_zlib.m_deflate);
    return RunOver(m_stream->z, input, output, [deflate, finish](z_stream& z, bool allInput) {
        // Z_FINISH may be given only with the last of the input; with a first 32-bit piece of a
        // larger span it would close the stream too early.
        return deflate(&z, finish && allInput ? Z_FINISH : Z_NO_FLUSH);
    });
}

bool FindZlib(std::string& libName, int& libFlag, bool& hasCompress2,
              std::span<const char* const> names)
{
    const ZlibBinding zlib(names);
    libName = zlib.name();
    libFlag = zlib.flag();
    hasCompress2 = zlib.hasCompress2();
    return zlib.found();
}

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    // Inverted on entry and on exit, so results chain: the CRC of one part passed in as `crc` for
    // the next gives the CRC of both together.
    std::uint32_t c = ~crc;
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    while (n >= 8) {
        const std::uint32_t lo = c ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8
                                      | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
        // p[0], mixed into the low byte of lo, has seven bytes after it in the block and so takes
        // table 7; p[7] has none and takes table 0.
        c = kCrcTables[7][lo & 0xFF] ^ kCrcTables[6][(lo >> 8) & 0xFF]
            ^ kCrcTables[5][(lo >> 16) & 0xFF] ^ kCrcTables[4][lo >> 24] ^ kCrcTables[3][p[4]]
            ^ kCrcTables[2][p[5]] ^ kCrcTables[1][p[6]] ^ kCrcTables[0][p[7]];
        p += 8;
        n -= 8;
    }
    // Takes the last 0 to 7 bytes: of "123456789" eight go through the loop above and the 9 comes
    // here, giving 0xCBF43926 for a `crc` of 0.
    while (n--)
        c = kCrcTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

void ClassifyAlpha(std::span<std::uint8_t> pixels, bool normalise, bool& hasAlpha,
                   std::int32_t& alphaKind)
{
    const std::size_t count = pixels.size() / 4;
    std::uint8_t* px = pixels.data();
    if (alphaKind == -1) {
        alphaKind = kAlphaNone;
    } else {
        // State 0 still fits premultiplied pixels, 1 has met colour under alpha 0, 2 is surely
        // straight and ends the scan. State 1 does not decide yet, because alpha 0 in every pixel
        // only means that the alpha byte is unused; a pixel with some alpha, before or after,
        // makes the picture straight.
        int state = 0;
        std::size_t transparent = 0;
        std::size_t opaque = 0;
        for (std::size_t i = 0; i < count && state < 2; ++i) {
            const std::uint8_t* p = px + i * 4;
            const std::uint8_t a = p[3];
            if (a == 0) {
                if (state == 0 && (p[0] | p[1] | p[2]) != 0)
                    state = 1;
                ++transparent;
            } else if (a == 255) {
                if (state == 1)
                    state = 2;
                else
                    ++opaque;
            } else if (state == 1 || p[0] > a || p[1] > a || p[2] > a) {
                // A premultiplied channel cannot exceed its alpha: 200 with alpha 100 must be
                // straight colour.
                state = 2;
            }
        }
        // All zero or all 255 carries no transparency, and neither does an empty span, where both
        // counts equal 0. A scan that ended early cannot match here, since the pixel that ended it
        // is in neither count.
        if (transparent == count || opaque == count)
            alphaKind = kAlphaNone;
        else
            alphaKind = state == 0 ? kAlphaPremultiplied : kAlphaStraight;
    }
    hasAlpha = alphaKind != kAlphaNone;
    if (!normalise)
        return;
    // Unused alpha may be all 0, which would draw as nothing, so it is made opaque.
    if (alphaKind == kAlphaNone) {
        for (std::size_t i = 0; i < count; ++i)
            px[i * 4 + 3] = 255;
    } else if (alphaKind == kAlphaStraight) {
        PremultiplyAlpha(pixels.first(count * 4));
    }
}

void PremultiplyAlpha(std::span<std::uint8_t> pixels)
{
    const std::size_t count = pixels.size() / 4;
    std::uint8_t* px = pixels.data();
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* p = px + i * 4;
        const unsigned a = p[3];
        if (a == 255)
            continue;
        // The quotient is cut, not rounded, and colour under alpha 0 becomes 0. A second run would
        // darken: 200 at alpha 128 gives 100, then 50.
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<std::uint8_t>(p[k] * a / 255);
    }
}

GrayWeights GrayScaleWeights(std::int32_t formula)
{
    // Apart from -1, for which the caller skips the grey step, the weights add up to 1, so white
    // stays white. A number without a case gets the last set.
    switch (formula) {
    case -1: return {1.0f, 1.0f, 1.0f};
    case 1: return {0.213f, 0.715f, 0.072f};
    case 2: return {0.333f, 0.334f, 0.333f};
    case 3: return {0.8f, 0.1f, 0.1f};
    case 4: return {0.1f, 0.8f, 0.1f};
    case 5: return {0.1f, 0.1f, 0.8f};
    case 6: return {0.45f, 0.45f, 0.1f};
    case 7: return {0.1f, 0.45f, 0.45f};
    default: return {0.299f, 0.587f, 0.114f};
    }
}

int OpenFileHandle(const std::string& path, bool readOnly)
{
    if (readOnly)
        return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

bool DeleteFileForced(const std::string& path)
{
    // Removing a name needs write permission on the folder, not the file, so a read-only file goes
    // too.
    return ::unlink(path.c_str()) == 0;
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::int64_t FileHandleSize(int fd)
{
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

namespace {

// Moves `total` bytes through a read or write call that may move fewer at a time; `step`
// gets the count done so far and returns what the call returned.
template <typename Step>
bool TransferAll(std::size_t total, Step step)
{
    std::size_t done = 0;
    while (done < total) {
        const ssize_t n = step(done);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 is the end of the file, so a file shorter than asked for fails; a total of 0
        // succeeds without a call.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes)
{
    return TransferAll(bytes.size(), [&](std::size_t done) {
        return ::write(fd, bytes.data() + done, bytes.size() - done);
    });
}

} // namespace

bool ReadFileAt(int fd, std::int64_t position, std::span<std::uint8_t> out)
{
    if (position < 0)
        return false;
    return TransferAll(out.size(), [&](std::size_t done) {
        return ::pread(fd, out.data() + done, out.size() - done,
                       static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    });
}

bool FileIsReadOnly(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // A file with mode 0444 counts as read-only even for root, whom access would let through.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

bool WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes)
{
    if (path.empty())
        return false;
    std::string target = path;
    struct stat st {};
    // A rename would replace the link itself, so the file it points to is taken as the target; a
    // link to nothing fails.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr)
            return false;
        target = resolved;
        std::free(resolved);
    }
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return false;
    const std::size_t slash = target.rfind('/');
    // The temporary file goes into the target's folder, because rename cannot cross file systems.
    // "a.png" gives ".", "/a.png" gives "/" and "/x/a.png" gives "/x".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    // A new file of a name nobody else uses; created with the usual permissions (the umask
    // applies), or given the old file's.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "/." + name + ".new-" + std::to_string(::getpid()) + "-"
            + std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // The data is synced before the rename; otherwise a crash could leave the old name on an
    // incomplete file.
    bool ok = (!exists || ::fchmod(fd, st.st_mode & 07777) == 0) && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // close comes first in the test so that it runs even after a failure.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The new name itself reaches the disk with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool DllExportsFunction(const std::string& library, const std::string& function)
{
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    const bool found = dlsym(handle, function.c_str()) != nullptr;
    dlclose(handle);
    return found;
}

} // namespace modParsers
