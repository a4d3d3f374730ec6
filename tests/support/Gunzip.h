#pragma once

#include <QByteArray>
#include <zlib.h>

// A gzip body decoded as an HTTP client does, member after member. False when it is not whole
// gzip (a bad header or CRC, cut short); `members` is how many it held.
inline bool Gunzip(const QByteArray& in, QByteArray* out, int* members = nullptr)
{
    out->clear();
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    int count = 0;
    bool ended = false;
    char buffer[65536];
    while (z.avail_in > 0 || !ended) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        const int r = inflate(&z, Z_NO_FLUSH);
        out->append(buffer, qsizetype(sizeof buffer - z.avail_out));
        if (r == Z_STREAM_END) {
            ++count;
            ended = true;
            if (z.avail_in == 0)
                break;
            inflateReset(&z);
            ended = false;
        } else if (r != Z_OK || (z.avail_in == 0 && z.avail_out != 0)) {
            break;
        }
    }
    inflateEnd(&z);
    if (members)
        *members = count;
    return ended;
}
