// A QString's text as the plain C++ code of the platform (the reading of ini
// lines and of the registry store, shared with the programs without Qt)
// takes it, and back: the same UTF-16 units, no conversion. Never through
// QString::fromUtf16, which takes a leading U+FEFF or U+FFFE for a
// byte-order mark: it would drop the one and byte-swap the text after the
// other, so a value would read otherwise here than in the writer's plain C++.
#pragma once

#include <QString>
#include <QStringView>

#include <string_view>

namespace platform {

inline std::u16string_view Utf16View(const QString& text)
{
    return std::u16string_view(QStringView(text).utf16(), size_t(text.size()));
}

inline QString FromUtf16View(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

} // namespace platform
