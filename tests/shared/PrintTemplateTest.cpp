/*
 * Checks that form templates survive being written as XML and read back, and that bad or oversized
 * files stop the reader with an exact status. Most cases start from Default_Design, turn it into
 * bytes with Write, damage or pad those bytes, and compare what Read returns through sameStored
 * and the status code, field and element. The helpers split the written lines, make pictures,
 * replace the text of one element and run work under a memory ceiling. That ceiling is measured in
 * two ways, chosen at compile time by whether AddressSanitizer is on.
 */
#include "PrintTemplate.h"
#include "c32bppDIB.h"

#include <QList>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// gcc defines the macro tested above, while clang answers through __has_feature. That call sits in
// its own nested #if because a preprocessor without __has_feature could not parse it in a shared
// condition.
#define TEMPLATE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEMPLATE_TEST_ASAN 1
#endif
#endif

#ifdef TEMPLATE_TEST_ASAN
// AddressSanitizer's allocator interface (gcc installs no header for it).
extern "C" {
// Returns non-zero when the pair was taken. The hooks are added to those already there, so
// installing twice would count twice.
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

using namespace PrintTemplate;

namespace {

// Gives the lines without their ends. Splitting at the line feed leaves one empty part after the
// last line end; it is dropped, so the list size equals the number of line ends. A line feed
// without a carriage return before it fails the test here.
QList<QByteArray> crlfLines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    EXPECT_TRUE(lines.last().isEmpty()); // ends with a line end
    lines.removeLast();
    for (QByteArray& l : lines) {
        EXPECT_TRUE(l.endsWith('\r'));
        l.chop(1);
    }
    return lines;
}

// A picture of w x h pixels with a colour pattern.
std::shared_ptr<c32bppDIB> makePicture(int w, int h)
{
    auto pic = std::make_shared<c32bppDIB>();
    pic->InitializeDIB(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic->SetPixel(x, y, (x * 7) | ((y * 5) & 255) << 8 | 0x40 << 16, 255);
    pic->setAlpha(false); // opaque, as a picture read from a file is
    return pic;
}

// Replaces the text of the n-th occurrence of <name>...</name> (0-based) in a written file.
QByteArray replaceElement(QByteArray file, const QByteArray& name, int n, const QByteArray& text)
{
    // Starting at -1 makes the first search begin at 0, and each further round begins one past the
    // last hit. The element must occur at least n + 1 times, without attributes, because the
    // results of the searches are used unchecked.
    qsizetype at = -1;
    for (int i = 0; i <= n; ++i)
        at = file.indexOf("<" + name + ">", at + 1);
    // The 2 stands for the angle brackets: for TOP the text starts 5 characters after the tag
    // does.
    const qsizetype start = at + name.size() + 2;
    const qsizetype end = file.indexOf("</" + name + ">", start);
    return file.replace(start, end - start, text);
}

#ifdef TEMPLATE_TEST_ASAN
// Heap bytes in use since the measurement began, and their highest value. The sanitizer keeps
// freed blocks in quarantine, so the resident size would say nothing.
std::atomic<bool> templateHeapCounting{false};
// Goes below zero when blocks from before the measurement are freed during it, since their sizes
// are subtracted without ever having been added.
std::atomic<long long> templateHeapLive{0};
std::atomic<long long> templateHeapPeak{0};

// Runs inside the allocator, so it works on atomics alone; an allocation made here would call the
// hook again.
void templateHeapMalloc(const volatile void*, size_t size)
{
    if (!templateHeapCounting.load(std::memory_order_relaxed))
        return;
    // fetch_add returns the value before the addition, so the size is added once more to get the
    // new total.
    const long long live = templateHeapLive.fetch_add((long long)size) + (long long)size;
    long long peak = templateHeapPeak.load();
    // A failed exchange loads the current peak into `peak`, and the loop ends once this thread has
    // stored its value or another has stored one at least as high.
    while (live > peak && !templateHeapPeak.compare_exchange_weak(peak, live)) {
    }
}

void templateHeapFree(const volatile void* p)
{
    // The size can still be asked for because the hook runs before the block is released.
    if (templateHeapCounting.load(std::memory_order_relaxed) && p)
        templateHeapLive.fetch_sub((long long)__sanitizer_get_allocated_size(p));
}
#endif

// Runs `work` and tells whether it did its part within `limit` bytes of memory more than it had
// before: under the sanitizer by the heap's peak (`peak` set), elsewhere in a child process
// whose address space is capped (`peak` stays -1).
bool templateWithinMemory(long long limit, const std::function<bool()>& work, long long& peak)
{
    // Stays -1 when the hooks could not be installed and in the fork variant, where the parent
    // learns no more than pass or fail.
    peak = -1;
#ifdef TEMPLATE_TEST_ASAN
    // Static, so that the hooks go in once per process however often this function is called.
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(templateHeapMalloc, templateHeapFree) != 0;
    // Without hooks the peak would stay 0 and every limit would seem to be kept, so this counts as
    // a failure.
    if (!hooked)
        return false;
    // Both counters are cleared before counting is switched on; the other order could lose
    // allocations made in between.
    templateHeapLive = 0;
    templateHeapPeak = 0;
    templateHeapCounting = true;
    const bool ok = work();
    // Switched off before the peak is read, so that nothing after the work can raise it.
    templateHeapCounting = false;
    peak = templateHeapPeak.load();
    return ok && peak < limit;
#else
    // The cap is set in a child because a lowered hard limit normally cannot be raised again and
    // would bind the tests that follow.
    const pid_t child = ::fork();
    if (child == 0) {
        // The first number in statm is the size of the whole address space in pages, which is the
        // quantity RLIMIT_AS limits. If it cannot be read, 0 remains and the cap becomes stricter,
        // not looser.
        long long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%lld", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        rlimit cap{};
        // With 10,000 pages of 4096 bytes and a limit of 64 MiB the cap is 40,960,000 + 67,108,864
        // = 108,068,864 bytes.
        cap.rlim_cur = cap.rlim_max = rlim_t(pages * ::sysconf(_SC_PAGESIZE) + limit);
        ::setrlimit(RLIMIT_AS, &cap);
        bool ok = false;
        // An allocation beyond the cap arrives as an exception, which must not unwind into the
        // test framework's copy in the child. The child then leaves by _exit, which skips exit
        // handlers and does not flush output buffers inherited from the parent.
        try {
            ok = work();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // A failed fork gives -1 and is caught by the first test, before waitpid could wait for some
    // other child. A child ended by a signal fails WIFEXITED.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

} // namespace

TEST(PrintTemplate, EachDefaultDesignIsWrittenByteExactAndReadBackEqual)
{
    for (int type = 1; type <= 7; ++type) {
        SCOPED_TRACE(type);
        const Template design = Default_Design(type);
        const QByteArray bytes = Write(design);
        const QList<QByteArray> lines = crlfLines(bytes);
        // 4 lines of head, 256 fields of 23 lines each (5888) and 2 closing lines make 5894.
        // Unused fields are written too, so the count is the same for each form type.
        ASSERT_EQ(lines.size(), 5894);
        EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"ISO-8859-9\"?> ");
        EXPECT_EQ(lines[1], "<PRV_FORM_DESCRIPTION>");
        EXPECT_EQ(lines[2], "  <FORMTYPE>" + Form_Type_Text(type).toUtf8() + "</FORMTYPE>");
        EXPECT_EQ(lines[3], "  <FIELDLIST>");
        EXPECT_EQ(lines[5892], "  </FIELDLIST>");
        EXPECT_EQ(lines[5893], "</PRV_FORM_DESCRIPTION>");
        // Equal counts mean that no line feed stands without its carriage return.
        EXPECT_EQ(bytes.count("\r\n"), 5894);
        EXPECT_EQ(bytes.count('\n'), 5894);

        // Read into an empty template, so that equality can come from the file alone and not from
        // values passed in.
        const Read_Result back = Read(bytes, Template{});
        EXPECT_TRUE(back.status.ok()) << back.status.text().toStdString();
        EXPECT_TRUE(back.templ.sameStored(design));
        // The designer's reset gives the same.
        EXPECT_TRUE(Read(bytes, Template{}, Reset_To::Default_Design).templ.sameStored(design));
    }
}

TEST(PrintTemplate, FieldBlockLinesAndValueForms)
{
    Template t = Default_Design(4);
    const QList<QByteArray> lines = crlfLines(Write(t));
    // Field 0 of the order slip: "Sipariş Tarihi", 20, 40, 25, 5, border, no wrap.
    const QList<QByteArray> block(lines.begin() + 4, lines.begin() + 27);
    // The exact bytes of one field. Numbers carry a blank on both sides, but a negative one has
    // its sign in place of the leading blank, as IMAGEINDEX shows. A field without a picture still
    // writes its IMAGE block, which keeps the block at 23 lines.
    const QList<QByteArray> expected = {
        "    <FIELD>",
        "      <SELECTED>True</SELECTED>",
        "      <TYPE> 401 </TYPE>",
        "      <CAPTION>Sipari\xFE Tarihi</CAPTION>",
        "      <BORDER>True</BORDER>",
        "      <JUSTIFY> 0 </JUSTIFY>",
        "      <WRAP>False</WRAP>",
        "      <TOP> 20 </TOP>",
        "      <LEFT> 40 </LEFT>",
        "      <WIDTH> 25 </WIDTH>",
        "      <HEIGHT> 5 </HEIGHT>",
        "      <FONT>",
        "        <NAME>Arial Tur</NAME>",
        "        <SIZE> 8 </SIZE>",
        "        <BOLD>False</BOLD>",
        "        <ITALIC>False</ITALIC>",
        "      </FONT>",
        "      <IMAGE>",
        "        <IMAGEINDEX>-1 </IMAGEINDEX>",
        "        <EXTENTION></EXTENTION>",
        "        <HEX></HEX>",
        "      </IMAGE>",
        "    </FIELD>",
    };
    EXPECT_EQ(block, expected);
    // "Toplam       : " keeps its blanks; Ş is the byte 0xDE, İ 0xDD, ı 0xFD.
    const QByteArray bytes = Write(t);
    EXPECT_TRUE(bytes.contains("<CAPTION>Toplam       : </CAPTION>"));
    EXPECT_TRUE(bytes.contains("<CAPTION>S\xDDPAR\xDD\xDE F\xDD\xDE\xDD</CAPTION>"));
    EXPECT_TRUE(bytes.contains("<CAPTION>Unvan\xFD</CAPTION>"));
}

TEST(PrintTemplate, IntegerAndBooleanFormsBothWays)
{
    // The 16-bit ends 32767 and -32768 are still accepted; the test after this one covers a number
    // beyond them.
    struct Case {
        const char* text;
        int value;
    };
    // Reading: the leading number, halves to even; anything else 0.
    const Case reads[] = {{" 30 ", 30}, {"30", 30}, {"2.5", 2}, {"3.5", 4}, {"-1 ", -1}, {"  -7x", -7},
                          {"", 0},      {"abc", 0}, {"+12", 12}, {"32767", 32767}, {"-32768", -32768}};
    const QByteArray base = Write(Default_Design(1));
    for (const Case& c : reads) {
        SCOPED_TRACE(c.text);
        // Each text goes into a fresh copy of the base file, in the TOP of field 0, so the cases
        // cannot influence one another.
        const Read_Result r = Read(replaceElement(base, "TOP", 0, c.text), Template{});
        ASSERT_TRUE(r.status.ok());
        EXPECT_EQ(r.templ.Fields[0].Top, c.value);
    }
    // Writing: a blank in front of 0 and positive values, "-" for negatives, a blank after.
    Template t = Default_Design(1);
    t.Fields[0].Top = 30;
    t.Fields[0].Left = 0;
    t.Fields[0].Width = -5;
    const QByteArray w = Write(t);
    EXPECT_TRUE(w.contains("<TOP> 30 </TOP>"));
    EXPECT_TRUE(w.contains("<LEFT> 0 </LEFT>"));
    EXPECT_TRUE(w.contains("<WIDTH>-5 </WIDTH>"));

    // Nothing but the exact text "True" counts as true. Unlike numbers, flags do not tolerate a
    // blank in front or another letter case.
    const std::pair<const char*, bool> flags[] = {{"True", true}, {"true", false}, {" True", false}, {"", false},
                                                 {"False", false}};
    for (const auto& [text, value] : flags) {
        SCOPED_TRACE(text);
        const Read_Result r = Read(replaceElement(base, "SELECTED", 0, text), Template{});
        EXPECT_EQ(r.templ.Fields[0].Selected, value);
    }
}

TEST(PrintTemplate, NumberOutsideIntegerRangeStopsThere)
{
    // WIDTH occurs once in each field block, so occurrence 3 belongs to field 3.
    const QByteArray file = replaceElement(Write(Default_Design(1)), "WIDTH", 3, " 40000 ");
    const Read_Result r = Read(file, Template{});
    EXPECT_EQ(r.status.code, Read_Code::Number_Out_Of_Range);
    EXPECT_EQ(r.status.field, 3);
    EXPECT_EQ(r.status.element, QStringLiteral("WIDTH"));
    // TOP and LEFT stand before WIDTH in the file, so they are already stored when the reader
    // stops.
    EXPECT_EQ(r.templ.Fields[3].Left, 45);  // read before the width
    EXPECT_EQ(r.templ.Fields[4].Code, 0);   // never reached
}

TEST(PrintTemplate, CaptionsAreEscapedAndCharactersOutsideTheSetReferenced)
{
    Template t = Default_Design(3);
    t.Fields[7].Caption = QStringLiteral("A & B <x> \"q\" 'a' € Ğğ\tend");
    const QByteArray bytes = Write(t);
    // The five markup characters become named entities. The euro sign has no byte in the set and
    // becomes its decimal code point (U+20AC is 8364), while Ğ and ğ are written as single bytes.
    EXPECT_TRUE(bytes.contains("<CAPTION>A &amp; B &lt;x&gt; &quot;q&quot; &apos;a&apos; &#8364; \xD0\xF0&#9;end</CAPTION>"));
    EXPECT_EQ(crlfLines(bytes).size(), 5894);
    const Read_Result back = Read(bytes, Template{});
    ASSERT_TRUE(back.status.ok());
    EXPECT_EQ(back.templ.Fields[7].Caption, t.Fields[7].Caption);
}

TEST(PrintTemplate, Iso88599TableDiffersFromLatin1InSixPlaces)
{
    EXPECT_EQ(Iso88599_Byte(U'Ş'), 0xDE);
    EXPECT_EQ(Iso88599_Byte(U'ş'), 0xFE);
    EXPECT_EQ(Iso88599_Byte(U'İ'), 0xDD);
    EXPECT_EQ(Iso88599_Byte(U'ı'), 0xFD);
    EXPECT_EQ(Iso88599_Byte(U'Ğ'), 0xD0);
    EXPECT_EQ(Iso88599_Byte(U'ğ'), 0xF0);
    EXPECT_EQ(Iso88599_Byte(U'Ç'), 0xC7);
    EXPECT_EQ(Iso88599_Byte(U'ü'), 0xFC);
    // Ý and ð have lost their Latin-1 places 0xDD and 0xF0 to İ and ğ, so they have no byte here.
    EXPECT_EQ(Iso88599_Byte(U'Ý'), -1);
    EXPECT_EQ(Iso88599_Byte(U'ð'), -1);
    EXPECT_EQ(Iso88599_Byte(U'€'), -1);
    // Passing for all 256 bytes also proves that no two bytes share a character.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(Iso88599_Byte(Iso88599_Char(static_cast<unsigned char>(b))), b);
}

TEST(PrintTemplate, PicturesAreWrittenAsBitmapsAndDecodedInMemory)
{
    Template t = Default_Design(4);
    Template_Field& f = t.Fields[55];
    // The rest of the test relies on field 55 being the picture field of slot 0, so a changed
    // design stops here with a clear message.
    ASSERT_EQ(f.Code, kPicture);
    ASSERT_EQ(f.Image_Index, 0);
    f.Selected = true;
    f.Extension = QStringLiteral("JPG");
    t.Pictures[0] = makePicture(40, 30);
    // A picture field whose slot is empty writes empty texts whatever its extension says.
    t.Fields[56].Extension = QStringLiteral("PNG");

    const QByteArray bytes = Write(t);
    EXPECT_EQ(crlfLines(bytes).size(), 5894);
    EXPECT_TRUE(bytes.contains("<EXTENTION>JPG</EXTENTION>"));
    // Finds the one HEX element that has content; 5 is the length of its opening tag. The digits
    // 424D are "BM", the bitmap signature, although the extension says JPG.
    const qsizetype hex = bytes.indexOf("<HEX>4") + 5;
    EXPECT_EQ(bytes.mid(hex, 4), "424D");
    // Of 256 fields just field 55 writes its extension; the PNG of field 56 is dropped because its
    // slot is empty.
    EXPECT_EQ(bytes.count("<EXTENTION></EXTENTION>"), 255);

    const Read_Result back = Read(bytes, Template{});
    ASSERT_TRUE(back.status.ok()) << back.status.text().toStdString();
    ASSERT_TRUE(back.templ.Pictures[0]);
    EXPECT_EQ(back.templ.Pictures[0]->Width(), 40);
    EXPECT_EQ(back.templ.Pictures[0]->Height(), 30);
    EXPECT_EQ(back.templ.Fields[55].Extension, QStringLiteral("JPG"));
    EXPECT_TRUE(back.templ.Fields[56].Extension.isEmpty());
    // The extension of field 56 never reached the file, so it is cleared here before the
    // comparison.
    t.Fields[56].Extension.clear();
    EXPECT_TRUE(back.templ.sameStored(t));
    EXPECT_EQ(Write(back.templ), bytes); // written again byte for byte
    // The slots are emptied before reading: a slot the file does not fill holds nothing.
    Template old = t;
    old.Pictures[5] = makePicture(3, 3);
    EXPECT_FALSE(Read(bytes, old).templ.Pictures[5]);
}

TEST(PrintTemplate, ReaderCases)
{
    // The template handed to the reader. Its changed caption sets it apart from a plain default
    // design, so "unchanged" cannot be confused with "reset".
    Template invoice = Default_Design(1);
    invoice.Fields[0].Caption = QStringLiteral("önce");
    const QByteArray good = Write(Default_Design(4));
    Template withPicture = Default_Design(4);
    withPicture.Fields[55].Extension = QStringLiteral("BMP");
    withPicture.Pictures[0] = makePicture(4, 4);
    const QByteArray pictureFile = Write(withPicture);
    const qsizetype hexAt = pictureFile.indexOf("<HEX>4") + 5;
    const qsizetype hexEnd = pictureFile.indexOf("</HEX>", hexAt);

    struct Case {
        const char* name;
        QByteArray bytes;
        Read_Code code;
        // -1 when the error belongs to no field.
        int field;
        const char* element;
        int formType;    // the type afterwards
        bool fieldsKept; // the template passed in is unchanged
    };
    QByteArray noImage = good;
    {
        // Goes from the type code of field 3 back to the start of its block, then forward to its
        // IMAGE element. The 10 added below covers the closing tag (8) and the line end (2).
        const qsizetype block = noImage.lastIndexOf("<FIELD>", noImage.indexOf("<TYPE> 404 </TYPE>"));
        const qsizetype start = noImage.indexOf("      <IMAGE>", block);
        const qsizetype end = noImage.indexOf("</IMAGE>\r\n", start) + 10;
        noImage.remove(start, end - start);
    }
    // A form type the reader does not know is no error: the status stays Ok and the type
    // afterwards is 1, although the fields are replaced.
    QByteArray quote = good;
    quote.replace("<FORMTYPE>OrderReceipt</FORMTYPE>", "<FORMTYPE>Quote</FORMTYPE>");
    QByteArray oddHex = pictureFile;
    oddHex.remove(hexEnd - 1, 1);
    QByteArray notHex = pictureFile;
    notHex[hexAt + 6] = 'G';
    QByteArray notPicture = pictureFile;
    // 200 zeros are valid hexadecimal but no picture, so the error comes from loading and not from
    // decoding, as it does for the two cases above.
    notPicture.replace(hexAt, hexEnd - hexAt, QByteArray(200, '0'));
    QByteArray badIndex = replaceElement(pictureFile, "IMAGEINDEX", 55, "12");
    QByteArray tooMany = good;
    // An empty element is enough: the 257th is refused for its position, before its content
    // matters.
    tooMany.insert(tooMany.indexOf("  </FIELDLIST>"), "<FIELD/>\r\n");
    QByteArray noFieldList = good;
    // Matches the opening and the closing tag alike, so the file stays well-formed and just the
    // element is missing.
    noFieldList.replace("FIELDLIST>", "FIELDS>");
    QByteArray nested = good;
    nested.insert(nested.indexOf("  </FIELDLIST>"), QByteArray("<a>").repeated(80) + QByteArray("</a>").repeated(80));
    QByteArray flooded = good;
    // The repeated name alone would make the file not well-formed. Expecting Too_Many_Attributes
    // requires the count to be limited before duplicates are looked for.
    flooded.insert(flooded.indexOf("  </FIELDLIST>"), "<a" + QByteArray(" b=\"1\"").repeated(200000) + "/>");

    const Case cases[] = {
        {"not XML", "this is no template", Read_Code::Not_Well_Formed, -1, "", 1, true},
        {"empty", "", Read_Code::Not_Well_Formed, -1, "", 1, true},
        {"cut", good.left(good.size() / 2), Read_Code::Not_Well_Formed, -1, "", 1, true},
        {"no IMAGE", noImage, Read_Code::Missing_Element, 3, "IMAGE", 4, false},
        {"Quote", quote, Read_Code::Ok, -1, "", 1, false},
        {"odd HEX", oddHex, Read_Code::Bad_Picture_Data, 55, "HEX", 4, false},
        {"not hexadecimal", notHex, Read_Code::Bad_Picture_Data, 55, "HEX", 4, false},
        {"no picture", notPicture, Read_Code::Picture_Not_Loaded, 55, "HEX", 4, false},
        {"slot 12", badIndex, Read_Code::Bad_Image_Index, 55, "IMAGEINDEX", 4, false},
        {"257 fields", tooMany, Read_Code::Too_Many_Fields, 256, "FIELD", 4, false},
        {"no FIELDLIST", noFieldList, Read_Code::Missing_Element, -1, "FIELDLIST", 4, false},
        {"nested 80 deep", nested, Read_Code::Too_Deep, -1, "", 1, true},
        {"200,000 attributes", flooded, Read_Code::Too_Many_Attributes, -1, "", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read_Result r = Read(c.bytes, invoice);
        EXPECT_EQ(r.status.code, c.code);
        EXPECT_EQ(r.status.field, c.field);
        EXPECT_EQ(r.status.element, QString::fromUtf8(c.element));
        EXPECT_EQ(r.templ.Form_Type, c.formType);
        // Broken XML and exceeded parser limits leave the passed template as it was. Errors in the
        // content come after the reset, so the template has changed by then, and touched() must
        // say so.
        EXPECT_EQ(r.templ.sameStored(invoice), c.fieldsKept);
        EXPECT_EQ(r.status.touched(), !c.fieldsKept);
    }

    // The fields read before the stop keep what they read, the others their reset values.
    const Read_Result partial = Read(noImage, invoice);
    EXPECT_EQ(partial.templ.Fields[2].Code, 403);
    // IMAGE is the last element of a block, so field 3 has its other values although it is the one
    // reported.
    EXPECT_EQ(partial.templ.Fields[3].Code, 404);
    EXPECT_EQ(partial.templ.Fields[3].Font_Name, QStringLiteral("Arial Tur"));
    EXPECT_EQ(partial.templ.Fields[4].Code, 0);
    EXPECT_FALSE(partial.status.text().isEmpty());
}

// The file reaches the XML reader in pieces; where a piece ends changes nothing, also for what
// follows the root element.
TEST(PrintTemplate, ReadInPiecesOfAnySize)
{
    const Template slip = Default_Design(4);
    const QByteArray good = Write(slip);
    QByteArray tooMany = good;
    tooMany.insert(tooMany.indexOf("  </FIELDLIST>"), "<FIELD/>\r\n");
    struct Case {
        const char* name;
        QByteArray bytes;
        Read_Code code;
    };
    // After the root element XML allows comments, instructions and blanks, but no second element,
    // text or declaration. The cut of 8 bytes takes the line end and the last six characters of
    // the root's end tag.
    const Case cases[] = {
        {"as written", good, Read_Code::Ok},
        {"comment and instruction after the root", good + "<!-- yedek -->\r\n<?not ignored?>\r\n  ", Read_Code::Ok},
        {"blanks after the root", good + QByteArray(3000, ' '), Read_Code::Ok},
        {"element after the root", good + "<FIELD/>", Read_Code::Not_Well_Formed},
        {"text after the root", good + "\r\nfazla", Read_Code::Not_Well_Formed},
        {"second declaration", good + "<?xml version=\"1.0\"?>", Read_Code::Not_Well_Formed},
        {"cut before the end tag", good.left(good.size() - 8), Read_Code::Not_Well_Formed},
        {"257 fields", tooMany, Read_Code::Too_Many_Fields},
    };
    for (const Case& c : cases) {
        // Pieces of one byte split each tag, entity and line end; the last size is the reader's
        // own default.
        for (const qint64 chunk : {qint64(1), qint64(7), qint64(4096), Read_Limits{}.chunkBytes}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(chunk));
            Read_Limits limits;
            limits.chunkBytes = chunk;
            const Read_Result r = Read(c.bytes, Default_Design(1), Reset_To::Empty_Slots, limits);
            EXPECT_EQ(r.status.code, c.code);
            // An error after the root still leaves the passed invoice untouched, so it differs
            // from the slip. With 257 fields the result equals the slip, because the 256 good
            // fields were read before the stop.
            EXPECT_EQ(r.templ.sameStored(slip), c.code != Read_Code::Not_Well_Formed);
        }
    }
}

// A valid order slip padded with 63 MiB of empty elements before the end of its field list:
// read as the 256 fields and the stop at the 257th, within 64 MiB of memory.
TEST(PrintTemplate, PaddedFieldListIsReadWithinBoundedMemory)
{
    const Template slip = Default_Design(4);
    const QByteArray good = Write(slip);
    const qsizetype end = good.indexOf("  </FIELDLIST>");
    // 63 MiB of four-byte elements are 16,515,072 elements. A ceiling of 64 MiB leaves about 4
    // bytes for each, so a reader that kept anything per element would exceed it.
    constexpr qsizetype kPadding = qsizetype(63) << 20;
    QByteArray padded;
    // The buffer is finished before the measurement starts, so its own bytes do not count against
    // the limit.
    padded.reserve(good.size() + kPadding);
    padded.append(good.left(end));
    padded.append(QByteArray("<E/>").repeated(kPadding / 4));
    padded.append(good.mid(end));
    // A larger file would be refused as Too_Large, and the field list would never be reached.
    ASSERT_LT(padded.size(), Read_Limits{}.maxFileBytes);

    long long peak = -1;
    const bool within = templateWithinMemory(
        qint64(64) << 20,
        [&] {
            const Read_Result r = Read(padded, Default_Design(1));
            // The element named is E: whatever stands in the field list counts as a field, not
            // just FIELD.
            return r.status.code == Read_Code::Too_Many_Fields && r.status.field == 256 &&
                   r.status.element == QStringLiteral("E") && r.templ.sameStored(slip);
        },
        peak);
    EXPECT_TRUE(within) << "heap peak " << peak << " bytes";
    RecordProperty("heap_peak_bytes", std::to_string(peak));
}

TEST(PrintTemplate, OversizedInputIsRefusedBeforeDecoding)
{
    Template withPicture = Default_Design(4);
    withPicture.Fields[55].Extension = QStringLiteral("BMP");
    withPicture.Pictures[0] = makePicture(64, 64);
    const QByteArray file = Write(withPicture);

    Read_Limits small;
    // 64 x 64 x 3 is 12,288 bytes, well above the 1000 allowed.
    small.maxPictureBytes = 1000; // the bitmap has 64 x 64 x 3 bytes and a header
    const Read_Result r = Read(file, Template{}, Reset_To::Empty_Slots, small);
    EXPECT_EQ(r.status.code, Read_Code::Bad_Picture_Data);
    EXPECT_EQ(r.status.field, 55);
    EXPECT_FALSE(r.templ.Pictures[0]);

    Read_Limits tiny;
    // One byte less than the file has, the tightest limit that must refuse it. The type checked
    // below is that of the passed template, which stays as it was.
    tiny.maxFileBytes = file.size() - 1;
    const Read_Result whole = Read(file, Default_Design(1), Reset_To::Empty_Slots, tiny);
    EXPECT_EQ(whole.status.code, Read_Code::Too_Large);
    EXPECT_EQ(whole.templ.Form_Type, 1);

    Read_Limits fewPixels;
    // 4032 pixels against the picture's 4096. The status differs from the byte limit's: here the
    // data is accepted and the picture is not.
    fewPixels.maxPicturePixels = 64 * 63;
    EXPECT_EQ(Read(file, Template{}, Reset_To::Empty_Slots, fewPixels).status.code, Read_Code::Picture_Not_Loaded);
}

TEST(PrintTemplate, DefaultDesignsHoldTheirTables)
{
    const Template slip = Default_Design(4);
    EXPECT_EQ(slip.Fields[6].Code, 407);
    EXPECT_TRUE(slip.Fields[6].Border);
    EXPECT_EQ(slip.Fields[11].Code, 421);
    EXPECT_FALSE(slip.Fields[11].Selected);
    EXPECT_EQ(slip.Fields[22].Caption, QStringLiteral("BURAYA FİRMA LOGONUZU YERLEŞTİRİN"));
    EXPECT_EQ(slip.Fields[22].Justify, 2);
    EXPECT_TRUE(slip.Fields[22].Bold);
    EXPECT_EQ(slip.Fields[38].Caption, QStringLiteral("Sabit Metin #28"));
    EXPECT_FALSE(slip.Fields[38].Selected);
    EXPECT_EQ(slip.Fields[63].Caption, QStringLiteral("Resim/Logo #9"));
    // Slots count from 0 and these captions from 1: field 55 has slot 0, so field 63 has slot 8
    // and the caption #9.
    EXPECT_EQ(slip.Fields[63].Image_Index, 8);
    // The slip prints what is owed and how it was paid; the order's total and pay method stay
    // in the design, not chosen.
    EXPECT_EQ(slip.Fields[10].Code, 423);
    EXPECT_EQ(slip.Fields[13].Code, 424);
    EXPECT_EQ(slip.Fields[64].Code, 411);
    EXPECT_FALSE(slip.Fields[64].Selected);
    EXPECT_EQ(slip.Fields[65].Code, 412);
    EXPECT_FALSE(slip.Fields[65].Selected);
    // The first unused field. Its code is 0, yet Wrap is true, so an unused field is not all zeros
    // and false.
    EXPECT_EQ(slip.Fields[66].Code, 0);
    EXPECT_TRUE(slip.Fields[66].Wrap);

    const Template receipt = Default_Design(3);
    EXPECT_EQ(receipt.Fields[7].Code, kFixedText);
    EXPECT_TRUE(receipt.Fields[7].Selected);
    EXPECT_EQ(receipt.Fields[7].Top, 98);
    EXPECT_EQ(receipt.Fields[8].Caption, QStringLiteral("Sabit Metin #2"));

    const Template work = Default_Design(6);
    EXPECT_EQ(work.Fields[62].Code, 619);
    EXPECT_EQ(work.Fields[16].Caption, QStringLiteral("Teslimatçı"));
    EXPECT_EQ(work.Fields[16].Top, 42);
    EXPECT_EQ(work.Fields[24].Caption, QStringLiteral("Sabit Metin #14"));
    // The same slot 8 that the order slip has at field 63: the position of the picture fields
    // depends on the design.
    EXPECT_EQ(work.Fields[54].Image_Index, 8);

    const Template label = Default_Design(7);
    EXPECT_EQ(label.Fields[31].Caption, QStringLiteral("Resim/Logo #0"));
    EXPECT_EQ(Used_Height(label), 25);
    EXPECT_EQ(Default_File_Name(7), QStringLiteral("URUN_ETIKETI.PVF"));
    EXPECT_EQ(Default_Design(2).Fields[47].Caption, QStringLiteral("Resim/Logo #10"));
    EXPECT_EQ(Default_Design(5).Fields[14].Caption, QStringLiteral("Sabit Metin #4"));
}
