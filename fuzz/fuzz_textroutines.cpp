// Feeds random texts and markers to every text routine: each must end (libFuzzer's -timeout),
// stay inside its text (AddressSanitizer), and give what its step-by-step form gives
// (ReferenceRoutines); mydels1tos2 and dels1tos2 must agree with each other too.
#include "ReferenceRoutines.h"
#include "core/util/mylib.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A small alphabet makes markers meet the text, and each other, far more often than raw code
// units would: blanks and line breaks for the trimming, markup characters, a CJK character and a
// surrogate pair.
const char16_t kAlphabet[] = {u'<', u'>', u'/', u'a', u'b', u' ', u'\r', u'\n', u'\t',     u'(',      u')',
                              u'[', u']', u'=', u'i', u'd', u'0', u'5',  u'.',  u'\u4e2d', u'\u3000', u'\x01'};

QString takeText(const uint8_t*& data, size_t& size, size_t length, bool raw)
{
    QString out;
    while (length-- > 0 && size > 0) {
        if (raw && size >= 2) {
            out += QChar(char16_t(data[0] | (data[1] << 8)));
            data += 2;
            size -= 2;
        } else {
            out += QChar(kAlphabet[data[0] % (sizeof(kAlphabet) / sizeof(kAlphabet[0]))]);
            data += 1;
            size -= 1;
        }
    }
    return out;
}

[[noreturn]] void fail(const char* what, const QString& src, const QString& a, const QString& b)
{
    std::fprintf(stderr, "%s\nSrc=%s\nBefore=%s\nAfter=%s\n", what, qPrintable(src), qPrintable(a), qPrintable(b));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool raw = data[0] & 1;
    const size_t beforeLength = data[1] % 6;
    const size_t afterLength = data[2] % 6;
    data += 3;
    size -= 3;
    const QString before = takeText(data, size, beforeLength, raw);
    const QString after = takeText(data, size, afterLength, raw);
    const QString src = takeText(data, size, size, raw);

    using Routine = QString (*)(const QString&, const QString&, const QString&);
    const struct
    {
        const char* name;
        Routine program;
        Routine reference;
    } pairs[] = {
        {"copyab", &Tmylib::copyab, &Reference::copyab},
        {"copyabnoab", &Tmylib::copyabnoab, &Reference::copyabnoab},
        {"copyabnoab2", &Tmylib::copyabnoab2, &Reference::copyabnoab2},
        {"copyallnos1s2", &Tmylib::copyallnos1s2, &Reference::copyallnos1s2},
        {"copyalls1tos2", &Tmylib::copyalls1tos2, &Reference::copyalls1tos2},
        {"copyonenos1s2", &Tmylib::copyonenos1s2, &Reference::copyonenos1s2},
        {"dels1tos2", &Tmylib::dels1tos2, &Reference::dels1tos2},
        {"mydels1tos2", &Tmylib::mydels1tos2, &Reference::dels1tos2},
        {"delab", &Tmylib::delab, &Reference::delab},
        {"mydelab", &Tmylib::mydelab, &Reference::mydelab},
        {"delabnospace", &Tmylib::delabnospace, &Reference::delabnospace},
    };
    for (const auto& pair : pairs)
        if (pair.program(src, before, after) != pair.reference(src, before, after))
            fail(pair.name, src, before, after);
    QStringList td;
    QStringList tdReference;
    if (Tmylib::copyalltotd(td, src, before, after) != Reference::copyalltotd(tdReference, src, before, after) ||
        td != tdReference)
        fail("copyalltotd", src, before, after);
    Tmylib::gettbid(src);
    Tmylib::gettdvalue(src.split(u'\n'), before);
    Tmylib::IsDigit(src);
    if (Tmylib::dels1tos2(src, before, after) != Tmylib::mydels1tos2(src, before, after))
        fail("mydels1tos2 differs from dels1tos2", src, before, after);
    return 0;
}
