#include "platform/Text.h"

#include "platform/RegistryStoreText.h"
#include "platform/Utf16View.h"

#include <iconv.h>

#include <memory>

namespace platform::Text {

namespace {

// One conversion descriptor per call, or per Cp932Encoder that its owner
// keeps: a thread_local cache would pin the library in memory (glibc keeps a
// module with thread-local destructors loaded).
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can. Returns (size_t)-1 and sets errno like iconv.
    size_t convert(const char*& in, size_t& inLeft, char*& out, size_t& outLeft)
    {
        return iconv(cd_, const_cast<char**>(&in), &inLeft, &out, &outLeft);
    }
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd_;
};

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

QByteArray EncodeCp932(Converter& conv, const QString& text)
{
    QByteArray result;
    if (text.isEmpty())
        return result;
    if (!conv.valid())
        return QByteArray(text.size(), '?');
    conv.reset();   // a kept descriptor starts each text afresh

    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const size_t unitCount = size_t(text.size());
    // Every UTF-16 unit gives at most two CP932 bytes.
    result.resize(qsizetype(unitCount * 2));
    char* out = result.data();
    size_t outLeft = size_t(result.size());
    size_t pos = 0;
    while (pos < unitCount) {
        const char* in = reinterpret_cast<const char*>(units + pos);
        size_t inLeft = (unitCount - pos) * 2;
        const size_t rc = conv.convert(in, inLeft, out, outLeft);
        pos = unitCount - inLeft / 2;
        if (rc != size_t(-1))
            break;
        // EILSEQ (no CP932 form) or EINVAL (a lone high surrogate at the end):
        // one '?' stands for the whole character.
        if (outLeft == 0)
            break; // cannot happen with the size reserved above
        *out++ = '?';
        --outLeft;
        pos += (isHighSurrogate(units[pos]) && pos + 1 < unitCount && isLowSurrogate(units[pos + 1])) ? 2 : 1;
        conv.reset();
    }
    result.resize(result.size() - qsizetype(outLeft));
    return result;
}

} // namespace

struct Cp932Encoder::Impl {
    Converter conv{"CP932", "UTF-16LE"};
};

Cp932Encoder::Cp932Encoder()
    : impl_(std::make_unique<Impl>())
{
}

Cp932Encoder::~Cp932Encoder() = default;

QByteArray Cp932Encoder::Encode(const QString& text)
{
    return EncodeCp932(impl_->conv, text);
}

QByteArray ToCp932(const QString& text)
{
    if (text.isEmpty())
        return {};
    Converter conv("CP932", "UTF-16LE");
    return EncodeCp932(conv, text);
}

QString FromCp932(const QByteArray& bytes)
{
    return FromUtf16View(Utf16FromCp932(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

QString FromCp932(const char* zeroTerminated)
{
    if (!zeroTerminated)
        return QString();
    return FromCp932(QByteArray(zeroTerminated));
}

int Cp932Width(const QString& text)
{
    return int(ToCp932(text).size());
}

QByteArray Cp932Left(const QByteArray& bytes, int maxBytes)
{
    if (maxBytes <= 0)
        return QByteArray();
    return bytes.left(maxBytes);
}

} // namespace platform::Text
