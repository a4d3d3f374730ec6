#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <array>
#include <memory>
#include <vector>

struct z_stream_s;

// A gzip reply whose long middle is compressed once. The middle is chunks with a hole between
// each two; every hole is of one of a few kinds, each kind of a fixed width, and in one reply
// all holes of a kind hold the same bytes (the order page's tiles around the user and table
// keys). The middle is compressed once and a reply copies its compressed bytes, writing anew
// only the few bits that spell a hole's bytes. The tail is compressed for each reply; a head is
// compressed once and kept for the next replies with the same head (a waiter going back and forth
// between one table's pages), a few at a time.
// One thread at a time. A reply holds its own bytes and stays valid after this object is gone.
class GzipTemplate
{
public:
    // `kinds[i]` is the kind of the hole after `chunks[i]` (one fewer than the chunks), `widths`
    // each kind's width in bytes. Null when it cannot be made: no bytes left to stand for the
    // holes while compressing, or zlib failed.
    static std::unique_ptr<GzipTemplate> Make(const QByteArrayList& chunks, const std::vector<int>& kinds,
                                              const std::vector<int>& widths, int level = 6);
    ~GzipTemplate();
    GzipTemplate(const GzipTemplate&) = delete;
    GzipTemplate& operator=(const GzipTemplate&) = delete;

    // The gzip stream (one member) of head + the middle with `holes[kind]` in its holes + tail,
    // in one part. Empty when a hole's bytes have another width or a
    // byte of 144 or more (those take a code of another length), or zlib fails.
    QByteArrayList Reply(const QByteArray& head, const QByteArrayList& holes, const QByteArray& tail);

    // The middle's length, decompressed, and its compressed size shared by every reply.
    qsizetype Middle_Size() const { return m_size; }
    qsizetype Compressed_Size() const { return m_compressed; }

private:
    GzipTemplate() = default;
    // Compresses `data` into `out` as raw deflate: byte-aligned and open when `last` is false.
    bool Deflate_End(const QByteArray& data, bool last, QByteArray& out);

    struct Literal {
        int bit = 0;  // from the start of its patch
        int slot = 0; // the hole's kind and place in it
    };
    struct Patch {
        QByteArray bytes; // as compressed with the stand-ins
        std::vector<Literal> literals;
    };
    // The compressed middle: shared[0], patches[0], shared[1], ..., shared[n].
    QByteArrayList m_shared;
    std::vector<Patch> m_patches;
    std::vector<int> m_widths;
    std::vector<int> m_slotBase;           // first slot of each kind
    std::vector<unsigned char> m_standIns; // by slot
    // The CRC-32 of the middle with the stand-ins, and what each bit of each slot's byte changes
    // in it (a CRC is linear in the message for a fixed length).
    quint32 m_crc = 0;
    std::vector<std::array<quint32, 8>> m_crcBits;
    qsizetype m_size = 0;
    qsizetype m_compressed = 0;
    std::unique_ptr<z_stream_s> m_ends; // kept between replies: its reset is cheaper than a new one
    bool m_endsReady = false;
    struct Kept_Head {
        QByteArray compressed; // raw deflate, byte-aligned and open
        quint32 crc = 0;
    };
    static constexpr qsizetype Kept_Heads = 64;
    static constexpr qsizetype Kept_Head_Bytes = 16 * 1024; // a longer head is compressed each time
    QHash<QByteArray, Kept_Head> m_heads;
};
