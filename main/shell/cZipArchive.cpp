/*
 * Writes ZIP archives with zlib and POSIX file calls. AddFile only records what goes in; the files
 * are read later, when CompressArchive sends each entry through writeEntry into a temporary file
 * beside the target, adds the central directory and renames the result into place. Within an
 * entry, Entry_Stream reads and compresses while Writer buffers the output and keeps the offsets.
 * An entry that fails is rewound and left out, whereas a cancel or a fault of the archive itself
 * drops the whole temporary file. RemoveLeftovers clears temporary files that a killed run left
 * behind.
 */
#include "cZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr qint64 kBlock = 65536;
// The largest value a 32-bit size or offset field can hold; anything above it is refused, since no
// ZIP64 records are written.
constexpr qint64 kMax32 = 0xFFFFFFFFLL;
constexpr quint32 kAttrFolder = 0x10;
constexpr quint32 kAttrVolume = 0x08;
constexpr quint32 kAttrArchive = 0x20;
constexpr quint32 kUtf8Flag = 0x0800;

// Takes the code as an argument because errno may change before the text is built. The path is
// filled in together with the error text in one arg() call, so a path that contains "%3" is not
// itself replaced.
QString osError(int code, const QString& path)
{
    return QStringLiteral("[%1] %2 (%3)").arg(code).arg(QString::fromLocal8Bit(std::strerror(code)), path);
}

bool isAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

void put16(QByteArray& b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

// Low half first, and put16 puts the low byte first, so 0x04034B50 becomes the bytes 50 4B 03 04.
void put32(QByteArray& b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// The fixed part is 30 bytes, so for the same name the header has the same length whatever the
// sizes are. writeEntry relies on this when it overwrites the first header in place, and
// CompressArchive copies bytes 4 to 29 into the central record.
QByteArray localHeader(const cZipArchive::Entry& e, const QByteArray& name)
{
    QByteArray h;
    h.reserve(30 + name.size());
    put32(h, 0x04034B50);
    put16(h, 20);
    put16(h, e.Flags);
    put16(h, e.Method);
    put16(h, cZipArchive::DosTime(e.Modified));
    put16(h, cZipArchive::DosDate(e.Modified));
    put32(h, e.Crc32);
    put32(h, e.CompressedSize);
    put32(h, e.Size);
    put16(h, quint32(name.size()));
    put16(h, 0);
    h.append(name);
    return h;
}

// Reads up to `size` bytes, retrying short reads; -1 with errno on failure.
qint64 readFull(int fd, char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

// The archive file behind a write buffer; offsets are logical (buffer included).
class cZipArchive::Writer
{
public:
    explicit Writer(int fd) : m_fd(fd) { m_buffer.reserve(kBuffer); }
    ~Writer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    qint64 offset() const { return m_offset; }
    int error() const { return m_errno; }

    bool write(const char* data, qint64 size)
    {
        // Data of a full buffer's size or more bypasses the buffer below, and this flush makes
        // sure that earlier bytes reach the file first.
        if (m_buffer.size() + size > kBuffer && !flush())
            return false;
        if (size >= kBuffer)
            return writeRaw(data, size);
        m_buffer.append(data, size);
        m_offset += size;
        return true;
    }
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }

    bool flush()
    {
        const qint64 pending = m_buffer.size();
        // The pending bytes were counted when they were buffered and writeRaw counts them again,
        // so they are taken off first and the offset ends up unchanged.
        m_offset -= pending;
        const bool ok = writeRaw(m_buffer.constData(), pending);
        m_buffer.clear();
        return ok;
    }
    // Moves the write position (a rewind drops what follows once the file is truncated).
    bool seek(qint64 to)
    {
        if (!flush())
            return false;
        if (::lseek(m_fd, to, SEEK_SET) < 0)
            return fault();
        m_offset = to;
        return true;
    }
    // Overwrites bytes already written, leaving the append position and m_offset alone, since
    // pwrite does not move the file position. The flush must come first: if the old bytes were
    // still buffered, a later flush would write them over the new ones.
    bool writeAt(qint64 at, const QByteArray& data)
    {
        if (!flush())
            return false;
        qint64 done = 0;
        while (done < data.size()) {
            const ssize_t n = ::pwrite(m_fd, data.constData() + done, size_t(data.size() - done), at + done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return fault();
            }
            done += n;
        }
        return true;
    }
    bool finish()
    {
        if (!flush())
            return false;
        // A dropped entry may have left bytes beyond the current offset; cutting them off makes
        // the end record the last thing in the file.
        if (::ftruncate(m_fd, m_offset) != 0)
            return fault();
        // On the disk before the rename puts it in place: a crash then leaves the old archive
        // or the whole new one, never a name over missing blocks.
        if (::fsync(m_fd) != 0)
            return fault();
        // Cleared before close, so that the destructor does not close the same descriptor again if
        // close reports an error.
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            return fault();
        return true;
    }

private:
    static constexpr qint64 kBuffer = 1 << 20;

    bool fault()
    {
        m_errno = errno;
        return false;
    }
    bool writeRaw(const char* data, qint64 size)
    {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return fault();
            }
            done += n;
        }
        m_offset += size;
        return true;
    }

    int m_fd;
    int m_errno = 0;
    qint64 m_offset = 0;
    QByteArray m_buffer;
};

// Packs the hour into 5 bits, the minute into 6 and the second into 5 in steps of two: 13:45:30
// gives 13<<11 | 45<<5 | 15 = 0x6DAF, and 13:45:31 the same. Times outside 1980 to 2107 are
// clamped together with DosDate to the first or last moment of that range.
quint16 cZipArchive::DosTime(const QDateTime& t)
{
    if (!t.isValid() || t.date().year() < 1980)
        return 0;
    if (t.date().year() > 2107)
        return quint16((23 << 11) | (59 << 5) | 29);
    const QTime time = t.time();
    return quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
}

// The year is counted from 1980 in 7 bits, which ends at 2107: 15 March 2024 gives 44<<9 | 3<<5 |
// 15 = 0x586F. An invalid date becomes 1 January 1980, because month and day count from 1.
quint16 cZipArchive::DosDate(const QDateTime& t)
{
    if (!t.isValid() || t.date().year() < 1980)
        return quint16((0 << 9) | (1 << 5) | 1);
    if (t.date().year() > 2107)
        return quint16((127 << 9) | (12 << 5) | 31);
    const QDate d = t.date();
    return quint16(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
}

// Records one entry and checks only that stat finds the source; a folder is entered without its
// contents. A failure here sets m_lastError but does not call the Error handler. The last two
// parameters are ignored.
bool cZipArchive::AddFile(const QString& path, const QString& name, const QString& comment, const QString&, int)
{
    m_lastError.clear();
    QString source = path;
    const bool folderName = path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/'));
    // The size test keeps the path "/" from becoming empty.
    if (folderName && source.size() > 1)
        source.chop(1);
    struct stat st {};
    if (::stat(QFile::encodeName(source).constData(), &st) != 0) {
        m_lastError = osError(errno, path);
        return false;
    }
    Entry e;
    QString own = name;
    // Without a given name the last part of the path is used: "/data/a.db" becomes "a.db". For
    // "/data/logs/" the slash is taken off to find "logs" and put back to give "logs/".
    if (own.isEmpty()) {
        own = path;
        own.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (folderName)
            own.chop(1);
        own = own.mid(own.lastIndexOf(QLatin1Char('/')) + 1);
        if (folderName)
            own += QLatin1Char('/');
    }
    own.replace(QLatin1Char('\\'), QLatin1Char('/'));
    e.Name = own;
    const bool folder = folderName || S_ISDIR(st.st_mode) || own.endsWith(QLatin1Char('/'));
    e.Attributes = folder ? kAttrFolder : kAttrArchive;
    // SourceSize keeps the full 64-bit size for the progress report, while Size is capped here and
    // set to the real count by writeEntry.
    e.SourceSize = folder ? 0 : qint64(st.st_size);
    e.Size = quint32(qMin<qint64>(e.SourceSize, kMax32));
    e.Comment = comment;
    e.Modified = QDateTime::fromSecsSinceEpoch(st.st_mtime).toLocalTime();
    e.Source = source;
    m_entries.push_back(std::move(e));
    return true;
}

// Returns a copy, or nothing for an index out of range. After CompressArchive, a HeaderOffset of
// -1 marks an entry that failed.
std::optional<cZipArchive::Entry> cZipArchive::FileInfo(int index) const
{
    if (index < 0 || index >= int(m_entries.size()))
        return std::nullopt;
    return m_entries[size_t(index)];
}

// Keeps the text as the last error and tells the Error handler, if one is set. Once cancel is
// true, CompressArchive gives up instead of going on with the next entry.
void cZipArchive::fail(const QString& description, const QString& source, int index, bool& cancel)
{
    m_lastError = description;
    if (Error)
        Error(cancel, description, source, index);
}

// One entry's data on its way into the archive: read from its source block by block, counted
// and checked against the format's 4 GiB, written deflated or stored. Every failure is
// reported through fail() and comes back as false.
struct cZipArchive::Entry_Stream {
    // writeEntry fills the first six fields by position, so their order must match its
    // initializer.
    cZipArchive& zip;
    Writer& out;
    Entry& e;
    int index;
    bool& cancel;
    int fd;
    qint64 usize = 0, csize = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    std::vector<char> in = std::vector<char>(size_t(kBlock));

    bool fail(const QString& description)
    {
        zip.fail(description, e.Source, index, cancel);
        return false;
    }
    bool failed(int code) { return fail(osError(code, e.Source)); }
    bool tooLarge()
    {
        return fail(
            QStringLiteral("File larger than 4 GiB, which the ZIP format allows only with ZIP64 (%1)").arg(e.Source));
    }
    bool progress()
    {
        if (zip.Progress)
            zip.Progress(cancel, e.SourceSize, usize, index);
        if (cancel)
            return fail(QStringLiteral("User cancelled"));
        return true;
    }
    // The next block of the source into `in`, counted into the size and the CRC; -1 on failure.
    qint64 readBlock()
    {
        const qint64 n = readFull(fd, in.data(), kBlock);
        if (n < 0) {
            failed(errno);
            return -1;
        }
        usize += n;
        // Checked on the bytes really read, because the file can grow after openSource has looked
        // at its size.
        if (usize > kMax32) {
            tooLarge();
            return -1;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(in.data()), uInt(n));
        return n;
    }
    bool deflateAll(int level);
    bool deflateBlock(z_stream& z, std::vector<char>& outBuf, qint64 n, int flush);
    bool storeAll(qint64 dataStart);
};

bool cZipArchive::Entry_Stream::deflateAll(int level)
{
    z_stream z{};
    // The negative window size asks zlib for raw deflate data without its own header and checksum,
    // as ZIP keeps the CRC in its headers.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return fail(QStringLiteral("Cannot init deflate compressor"));
    struct Ender {
        z_stream* z;
        ~Ender() { deflateEnd(z); }
    } ender{&z};
    std::vector<char> outBuf(kBlock * 2);
    bool done = false;
    while (!done) {
        const qint64 n = readBlock();
        if (n < 0)
            return false;
        // readFull returns less than a block only at the end of the file, so a short block closes
        // the stream. 150,000 bytes come as 65,536, 65,536 and 18,928, the last with Z_FINISH;
        // exactly 131,072 bytes need a third read of 0 bytes to finish.
        const int flush = n < kBlock ? Z_FINISH : Z_NO_FLUSH;
        done = flush == Z_FINISH;
        if (!deflateBlock(z, outBuf, n, flush))
            return false;
        if (n > 0 && !progress())
            return false;
    }
    if (usize == 0 && csize == 0)
        e.Method = 0;
    return true;
}

// The `n` bytes read through the compressor, its output written as it comes.
bool cZipArchive::Entry_Stream::deflateBlock(z_stream& z, std::vector<char>& outBuf, qint64 n, int flush)
{
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = uInt(n);
    int rc = Z_OK;
    // A full output buffer means that more may be waiting, so the loop goes on until there is room
    // left, and with Z_FINISH until the stream has ended. All input must be used up before
    // returning, because the next readBlock overwrites it. Z_BUF_ERROR only means there was
    // nothing left to do and is not a failure.
    do {
        z.next_out = reinterpret_cast<Bytef*>(outBuf.data());
        z.avail_out = uInt(outBuf.size());
        rc = deflate(&z, flush);
        if (rc == Z_STREAM_ERROR)
            return fail(QStringLiteral("Error compressing"));
        const qint64 have = qint64(outBuf.size()) - z.avail_out;
        if (have > 0 && !out.write(outBuf.data(), have))
            return failed(out.error());
        csize += have;
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    return true;
}

// The source stored as it is, from the start of the entry's data (what was deflated is dropped).
bool cZipArchive::Entry_Stream::storeAll(qint64 dataStart)
{
    // Both sides go back: the source to its first byte, the archive to just behind the local
    // header, which stays.
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return failed(errno);
    if (!out.seek(dataStart))
        return failed(out.error());
    e.Method = 0;
    // readBlock adds to the CRC and the size, so what the deflate pass counted must be cleared
    // first.
    crc = crc32(0L, Z_NULL, 0);
    usize = 0;
    for (;;) {
        const qint64 n = readBlock();
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!out.write(in.data(), n))
            return failed(out.error());
        if (!progress())
            return false;
    }
    csize = usize;
    return true;
}

bool cZipArchive::startEntry(const Writer& out, Entry& e, int index, bool& cancel)
{
    e.HeaderOffset = out.offset();
    if (e.HeaderOffset > kMax32) {
        fail(QStringLiteral("Archive larger than 4 GiB, which the ZIP format allows only with ZIP64 (%1)")
                 .arg(e.Source), e.Source, index, cancel);
        return false;
    }
    // The length fields have 16 bits and count UTF-8 bytes, not characters: a name of 40,000
    // letters "ş" takes 80,000 bytes and is refused.
    if (e.Name.toUtf8().size() > 0xFFFF || e.Comment.toUtf8().size() > 0xFFFF) {
        fail(QStringLiteral("Name or comment too long (%1)").arg(e.Source), e.Source, index, cancel);
        return false;
    }
    const bool utf8 = !isAscii(e.Name) || !isAscii(e.Comment);
    e.Flags = utf8 ? kUtf8Flag : 0;
    // Deflate is assumed at first; storeAll sets the method to 0 when it takes over.
    e.Method = 8;
    e.Crc32 = 0;
    e.Size = 0;
    e.CompressedSize = 0;
    return true;
}

// Returns a descriptor that the caller must close, or -1 after reporting the failure. A file known
// to be too large is refused before reading starts; if fstat fails, the count in readBlock still
// applies.
int cZipArchive::openSource(const Entry& e, int index, bool& cancel)
{
    const int fd = ::open(QFile::encodeName(e.Source).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(osError(errno, e.Source), e.Source, index, cancel);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && qint64(st.st_size) > kMax32) {
        ::close(fd);
        fail(QStringLiteral("File larger than 4 GiB, which the ZIP format allows only with ZIP64 (%1)")
                 .arg(e.Source), e.Source, index, cancel);
        return -1;
    }
    return fd;
}

// Writes the header, the data and then the header again with the final values. On failure the
// partial bytes stay in the archive, and CompressArchive has to move back to where the entry
// began.
bool cZipArchive::writeEntry(Writer& out, Entry& e, int index, int level, bool& cancel)
{
    if (!startEntry(out, e, index, cancel))
        return false;
    const QByteArray name = e.Name.toUtf8();
    const bool noData = e.Attributes & (kAttrFolder | kAttrVolume);
    int fd = -1;
    if (!noData) {
        fd = openSource(e, index, cancel);
        if (fd < 0)
            return false;
    }
    // Closes the source on every return below; -1 stands for an entry without data.
    struct Closer {
        int fd;
        ~Closer()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{fd};
    Entry_Stream data{*this, out, e, index, cancel, fd};
    // The local header first with sizes unknown, written again once they are.
    if (!out.write(localHeader(e, name)))
        return data.failed(out.error());
    const qint64 dataStart = out.offset();
    if (!noData && level > 0 && !data.deflateAll(level))
        return false;
    // Stores the file when level 0 asks for it or when deflating made it larger. An empty file
    // takes this way too: its deflate stream has 2 bytes, and 0 < 2.
    if (!noData && (level == 0 || data.usize < data.csize) && !data.storeAll(dataStart))
        return false;
    e.Crc32 = quint32(data.crc);
    e.Size = quint32(data.usize);
    e.CompressedSize = quint32(data.csize);
    if (!out.writeAt(e.HeaderOffset, localHeader(e, name)))
        return data.failed(out.error());
    return true;
}

bool cZipArchive::CompressArchive(const QString& archivePath, const QString& comment, int level)
{
    m_lastError.clear();
    m_comment = comment;
    // zlib's -1 for its default level becomes 0 here, which stores without compressing.
    level = qBound(0, level, 9);

    // Folders of the path that are missing are made, parents first.
    const QFileInfo target(archivePath);
    const QString folder = target.absolutePath();
    {
        QString walked;
        const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // For "/a/b/c" it looks at "/a", "/a/b" and "/a/b/c", so that a plain file in the way is
        // named in the error.
        for (const QString& part : parts) {
            walked += QLatin1Char('/') + part;
            const QFileInfo info(walked);
            if (info.exists() && !info.isDir()) {
                m_lastError = QStringLiteral("File already exists (%1)").arg(walked);
                return false;
            }
        }
        if (!QDir().mkpath(folder)) {
            // If mkpath fails without leaving an errno, a denied access is reported instead of
            // code 0.
            m_lastError = osError(errno ? errno : EACCES, folder);
            return false;
        }
    }

    // The temporary file lies in the target's folder because rename cannot move a file to another
    // file system. mkostemp replaces the X's in this buffer, which the later rename and unlink use
    // as the path.
    QByteArray temp = QFile::encodeName(target.absoluteFilePath()) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        m_lastError = osError(errno, archivePath);
        return false;
    }
    // The temporary file's private mode stays: a backup holds the whole database. The lock
    // tells RemoveLeftovers that this write is alive.
    ::flock(fd, LOCK_EX | LOCK_NB);

    // Owns the descriptor from here on and closes it on every return.
    Writer out(fd);
    bool ok = true;
    bool cancel = false;
    for (size_t i = 0; i < m_entries.size() && !cancel; ++i) {
        m_current = int(i);
        Entry& e = m_entries[i];
        const qint64 start = out.offset();
        if (writeEntry(out, e, int(i), level, cancel))
            continue;
        // Leaves the entry out of the central directory. ok stays true, so the call can still
        // succeed with m_lastError set, and the Error handler is what reports the gap.
        e.HeaderOffset = -1;
        if (cancel)
            break;
        // The next entry overwrites the failed one from its first byte.
        if (!out.seek(start)) {
            m_lastError = osError(out.error(), archivePath);
            ok = false;
            break;
        }
    }
    m_current = -1;
    if (cancel)
        ok = false;

    if (ok) {
        const qint64 centralStart = out.offset();
        int written = 0;
        for (const Entry& e : m_entries) {
            if (e.HeaderOffset < 0)
                continue;
            const QByteArray name = e.Name.toUtf8();
            const QByteArray note = e.Comment.toUtf8();
            QByteArray h;
            put32(h, 0x02014B50);
            put16(h, 20);
            // Copies the fields from version to extra length. Six bytes stand before them here
            // instead of four, so the name length moves from byte 26 to byte 28 and the extra
            // length to byte 30.
            h.append(localHeader(e, QByteArray()).mid(4, 26));
            put16(h, quint32(note.size()));
            put16(h, 0);
            put16(h, 0);
            put32(h, e.Attributes);
            put32(h, quint32(e.HeaderOffset));
            h.append(name);
            h.append(note);
            // The name length sits in the copied part; set it from the real name.
            h[28] = char(name.size() & 0xFF);
            h[29] = char((name.size() >> 8) & 0xFF);
            if (!out.write(h)) {
                m_lastError = osError(out.error(), archivePath);
                ok = false;
                break;
            }
            ++written;
        }
        const QByteArray note = comment.toUtf8();
        // The offset includes buffered bytes, so no flush is needed to measure the directory.
        const qint64 centralSize = out.offset() - centralStart;
        // Reached when nothing was added or every entry failed; the text then replaces the last
        // entry's own error.
        if (ok && written == 0) {
            m_lastError = QStringLiteral("Empty archive");
            ok = false;
        } else if (ok && written > 0xFFFF) {
            m_lastError = QStringLiteral("More than 65,535 entries, which the ZIP format allows only with ZIP64");
            ok = false;
        } else if (ok && (centralStart > kMax32 || centralSize > kMax32)) {
            m_lastError = QStringLiteral("Archive larger than 4 GiB, which the ZIP format allows only with ZIP64 (%1)")
                              .arg(archivePath);
            ok = false;
        } else if (ok && note.size() > 0xFFFF) {
            m_lastError = QStringLiteral("Comment too long");
            ok = false;
        }
        if (ok) {
            QByteArray end;
            put32(end, 0x06054B50);
            put16(end, 0);
            put16(end, 0);
            put16(end, quint32(written));
            put16(end, quint32(written));
            put32(end, quint32(centralSize));
            put32(end, quint32(centralStart));
            put16(end, quint32(note.size()));
            end.append(note);
            // finish has to come before the rename, since it writes out the buffer, cuts the file
            // to length and syncs it.
            if (!out.write(end) || !out.finish()) {
                m_lastError = osError(out.error(), archivePath);
                ok = false;
            }
        }
    }
    // Replaces an existing archive in one step; up to this point the old one has not been touched.
    if (ok && ::rename(temp.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        m_lastError = osError(errno, archivePath);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    // And the rename with the folder, so that the archive is there after a crash.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The result is not checked, as the archive is already in place under its name.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Deletes temporary files of CompressArchive that no running write holds and returns how many
// went. The pattern is that of the archive names, without the temporary suffix.
int cZipArchive::RemoveLeftovers(const QString& folder, const QString& pattern)
{
    // mkostemp's six letters and digits after the archive's name.
    static const QRegularExpression suffix(QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QDir dir(folder);
    int removed = 0;
    const QStringList names = dir.entryList({pattern + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        // The six question marks match any characters, so "x.zip.part-1" gets this far and is
        // dropped here because of its dash.
        if (!suffix.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        // A symbolic link is refused rather than followed, and O_NONBLOCK keeps the open from
        // waiting on a pipe.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The tests below run in order and stop at the first that fails: a regular file, owned by
        // the effective user, lock obtained, and only then the unlink. Closing the descriptor
        // releases the lock.
        struct stat st {};
        // A write in progress holds its lock; a killed one holds none.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}
