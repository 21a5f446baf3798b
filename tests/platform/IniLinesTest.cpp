// The one reading of ini lines is plain C++ (the account store's writer has
// no Qt), and it must read every file as the Qt-based reading before it did:
// the same blanks and the same case folding for every character.
#include "platform/IniLines.h"
#include "platform/Utf16View.h"

#include <QChar>
#include <QString>
#include <gtest/gtest.h>

using platform::Utf16View;
namespace IniLines = platform::IniLines;

TEST(IniLines, BlanksAndCaseFoldingAreQtsForEveryCharacter)
{
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        ASSERT_EQ(IniLines::IsBlank(c), QChar::isSpace(c)) << std::hex << unsigned(c);
        ASSERT_EQ(IniLines::FoldCase(c), QChar::toCaseFolded(c)) << std::hex << unsigned(c);
    }

    // Names compare as Qt compares them without regard to case, characters
    // beyond the basic plane (a surrogate pair each) included.
    const struct {
        QString a;
        QString b;
    } names[] = {
        {QStringLiteral("SOFTWARE\\MORVANE\\MV"), QStringLiteral("ſoftware\\morvane\\mv")},
        {QStringLiteral("Kelvin"), QStringLiteral("\u212Aelvin")},
        {QStringLiteral("ＡＭ"), QStringLiteral("ａｍ")},
        {QStringLiteral("ＡＭ"), QStringLiteral("am")},
        {QString::fromUtf16(u"\U00010400x"), QString::fromUtf16(u"\U00010428X")},
        {QString::fromUtf16(u"\U00010400"), QString::fromUtf16(u"\U00010401")},
        {QStringLiteral("ag"), QStringLiteral("ag ")},
        {QStringLiteral("straße"), QStringLiteral("STRASSE")},
    };
    for (const auto& n : names) {
        EXPECT_EQ(IniLines::SameName(Utf16View(n.a), Utf16View(n.b)), n.a.compare(n.b, Qt::CaseInsensitive) == 0)
            << n.a.toStdString() << " / " << n.b.toStdString();
    }
}
