/*
 * Zebrik: Code 39 barcodes drawn into 16-bit Windows metafiles (WMF).
 *
 * One call of ZEBCODE39 draws one symbol and hands the picture out in one of four output
 * modes: the clipboard, a metafile file, a metafile handle or a painter of the caller.
 * The library keeps no state between calls except the metafiles of handle mode and the
 * painters registered by the caller (see the additions below).
 *
 * Units: lengths in hundredths of a millimetre (2540 per inch), font sizes in points.
 * Colours: red in the low byte, then green, then blue (0x00BBGGRR).
 * Every function may be called from any thread; the clipboard and painter modes must be
 * called from the thread that owns the Qt application or the painter.
 *
 * The header is plain C (C99 or later) and C++.
 */
#ifndef ZEBRIK_H
#define ZEBRIK_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define ZEBRIK_API __attribute__((visibility("default")))
#else
#define ZEBRIK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The parameter block: 564 bytes, packed, little-endian. */
#pragma pack(push, 1)
typedef struct Barcode_Parameters {
    int32_t Message_Length;     /*   0: only the low 16 bits are read, signed; 1 to 100 */
    char Message[100];          /*   4: message bytes */
    int32_t Caption_Length;     /* 104: 0 to 100; 0 means no caption */
    char Caption[100];          /* 108: caption bytes */
    int32_t Narrow_Width;       /* 208: X; low 16 bits, signed; 0 gives 33; 1 to 500 */
    int32_t Width_Reduction;    /* 212: bar width reduction, percent of X; low 16 bits; -99 to 99 */
    int32_t Bar_Height;         /* 216: 0 gives 2540; 100 to 20000 */
    uint32_t Bar_Colour;        /* 220 */
    uint32_t Background_Colour; /* 224: 0xFFFFFFFF is transparent; both colours 0: white */
    int32_t Ratio;              /* 228: wide to narrow in tenths; 0 gives 25; 20 to 30 */
    char Font_Name[32];         /* 232: face name, zero-padded */
    int32_t Font_Size;          /* 264: points; low 16 bits; below 1 gives 10; at most 1000 */
    uint32_t Text_Colour;       /* 268 */
    int32_t Orientation;        /* 272: low two bits: quarter turns */
    uint32_t Flags;             /* 276: ZEBRIK_FLAG_... */
    int32_t Resolution_X;       /* 280: dots per inch of the target, with ZEBRIK_FLAG_SNAP_TO_DOTS */
    int32_t Resolution_Y;       /* 284 */
    int32_t Output_Mode;        /* 288: ZEBRIK_MODE_... */
    char File_Name[260];        /* 292: zero-terminated; file mode only */
    int32_t Device;             /* 552: painter id from ZEBREGISTERPAINTER; painter mode only */
    float X_Inches;             /* 556: painter mode only */
    float Y_Inches;             /* 560: painter mode only */
} Barcode_Parameters;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(Barcode_Parameters) == 564, "the parameter block is 564 bytes");
static_assert(offsetof(Barcode_Parameters, File_Name) == 292, "file name at 292");
static_assert(offsetof(Barcode_Parameters, Y_Inches) == 560, "y position at 560");
#else
_Static_assert(sizeof(Barcode_Parameters) == 564, "the parameter block is 564 bytes");
_Static_assert(offsetof(Barcode_Parameters, File_Name) == 292, "file name at 292");
_Static_assert(offsetof(Barcode_Parameters, Y_Inches) == 560, "y position at 560");
#endif

/* The picture record that ZEBCODE39 fills on success: four 32-bit fields. */
typedef struct METAFILEPICT {
    int32_t mm;   /* 8: anisotropic mapping */
    int32_t xExt; /* picture width, hundredths of a millimetre */
    int32_t yExt; /* picture height */
    uint32_t hMF; /* handle mode: the metafile's id; 0 in the other modes */
} METAFILEPICT;

/* Output modes. */
#define ZEBRIK_MODE_CLIPBOARD 0 /* needs a Qt GUI application in the calling process */
#define ZEBRIK_MODE_FILE 1
#define ZEBRIK_MODE_HANDLE 2
#define ZEBRIK_MODE_DEVICE 3 /* draws on a painter registered with ZEBREGISTERPAINTER */

/* Flag bits; bits not listed are ignored. */
#define ZEBRIK_FLAG_NO_TEXT 0x00001u          /* no human-readable text */
#define ZEBRIK_FLAG_TEXT_ABOVE 0x00002u       /* text above the bars */
#define ZEBRIK_FLAG_CAPTION_BOTTOM 0x00004u   /* caption at the bottom */
#define ZEBRIK_FLAG_QUIET_ZONES 0x00008u      /* 10 narrow spaces each side, 12 with bearer bars */
#define ZEBRIK_FLAG_BEARER_BARS 0x00010u
#define ZEBRIK_FLAG_FULL_ASCII 0x00020u
#define ZEBRIK_FLAG_STAR_TEXT 0x00040u        /* text framed by "*" */
#define ZEBRIK_FLAG_CHECK_CHARACTER 0x00080u  /* modulo-43 check character */
#define ZEBRIK_FLAG_LEADING_PLUS 0x00100u     /* "+" encoded ahead of the message */
#define ZEBRIK_FLAG_SHOW_CHECK 0x00200u       /* check character in the text too */
#define ZEBRIK_FLAG_BOLD 0x00400u
#define ZEBRIK_FLAG_ITALIC 0x00800u
#define ZEBRIK_FLAG_UNDERLINE 0x01000u
#define ZEBRIK_FLAG_STRIKE_OUT 0x02000u
#define ZEBRIK_FLAG_FONT_FROM_HEIGHT 0x04000u /* font height = bar height / 6, width 5 X */
#define ZEBRIK_FLAG_SNAP_TO_DOTS 0x08000u     /* X snapped to whole dots of the target */
#define ZEBRIK_FLAG_PLACEABLE 0x10000u        /* file mode: 22-byte placeable header */

/* Results of ZEBCODE39. */
#define ZEBRIK_OK 0
#define ZEBRIK_ERROR_CHARACTER 1       /* a message byte that cannot be encoded */
#define ZEBRIK_ERROR_MESSAGE_LENGTH 2  /* outside 1 to 100 */
#define ZEBRIK_ERROR_CAPTION 3         /* length outside 0 to 100, or a control byte in it */
#define ZEBRIK_ERROR_NARROW_WIDTH 6    /* outside 1 to 500 */
#define ZEBRIK_ERROR_REDUCTION 7       /* outside -99 to 99 */
#define ZEBRIK_ERROR_BAR_HEIGHT 8      /* outside 100 to 20000 */
#define ZEBRIK_ERROR_RATIO 12          /* outside 2.0 to 3.0 */
#define ZEBRIK_ERROR_FONT_SIZE 13      /* above 1000 */
#define ZEBRIK_ERROR_TOO_LARGE 14      /* width, height or font height above 32764 */
#define ZEBRIK_ERROR_RESOLUTION 15     /* snapping with fewer than 72 dots per inch */
#define ZEBRIK_ERROR_FILE_NAME 16      /* empty or unterminated name, or the file cannot be created */
#define ZEBRIK_ERROR_METAFILE 17       /* the metafile could not be written or placed */
#define ZEBRIK_ERROR_DEVICE 18         /* no such painter, its device has no size, or no Qt GUI application */
#define ZEBRIK_ERROR_OUTPUT_MODE 19    /* outside 0 to 3 */
#define ZEBRIK_ERROR_NULL_ARGUMENT 20  /* a null block or record pointer */

/* The entry point: accepts every load and unload; returns 1. */
ZEBRIK_API int32_t LIBMAIN(void* instance, uint32_t reason, void* reserved);

/*
 * Draws the symbol that `block` describes and fills `picture` (mode 8, the extents, and the
 * metafile id in handle mode). Returns ZEBRIK_OK or an error code; a failure found before
 * the metafile exists leaves `picture` and the clipboard untouched. The block is written to
 * in one case only: with ZEBRIK_FLAG_SNAP_TO_DOTS and orientation 1 or 3, Resolution_Y is
 * copied into Resolution_X.
 *
 * Clipboard mode puts the metafile (with its placeable header) as "image/x-wmf" and a
 * 300 dots-per-inch picture as "image/png" on the Qt clipboard; without a Qt GUI
 * application, or from another thread than the application's, the result is
 * ZEBRIK_ERROR_METAFILE and nothing is placed.
 * File mode writes the file at File_Name; should writing fail, the file is removed.
 * Handle mode keeps the metafile inside the library: read it with ZEBMETAFILEBITS and
 * free it with ZEBDELETEMETAFILE.
 * Painter mode draws at (X_Inches, Y_Inches) from the painter's origin, scaled by the
 * pixels per millimetre of the painter's device.
 */
ZEBRIK_API int32_t ZEBCODE39(Barcode_Parameters* block, METAFILEPICT* picture);

/* Additions for Linux, where a 32-bit field can hold neither a metafile nor a device handle. */

/*
 * The bytes of a handle-mode metafile (a 16-bit memory metafile, without a placeable
 * header). With `buffer` NULL: the size in bytes. Otherwise the metafile is copied when
 * `size` is large enough and its size is returned; 0 for an unknown id or a small buffer.
 */
ZEBRIK_API uint32_t ZEBMETAFILEBITS(uint32_t metafile, void* buffer, uint32_t size);

/* Frees a handle-mode metafile. Returns 1, or 0 for an unknown id. */
ZEBRIK_API int32_t ZEBDELETEMETAFILE(uint32_t metafile);

/*
 * Registers a QPainter (passed as `QPainter*`) for painter mode and returns its id for the
 * block's Device field; 0 for a null pointer. The library does not own the painter: it must
 * stay active until ZEBRELEASEPAINTER. Each drawing saves and restores the painter's state.
 */
ZEBRIK_API int32_t ZEBREGISTERPAINTER(void* painter);

/* Forgets a registered painter. Returns 1, or 0 for an unknown id. */
ZEBRIK_API int32_t ZEBRELEASEPAINTER(int32_t device);

#ifdef __cplusplus
}
#endif

#endif /* ZEBRIK_H */
