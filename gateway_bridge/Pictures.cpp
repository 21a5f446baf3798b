#include "Pictures.h"

#include <QString>

namespace {

// Resource names are plain identifiers; anything else could step outside the
// picture folder of the resource tree.
bool IsPictureName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        if (!(c.isDigit() || c == u'_' || (c.unicode() < 0x80 && c.isLetter())))
            return false;
    }
    return true;
}

} // namespace

QImage LoadPicture(QStringView name)
{
    if (!IsPictureName(name))
        return {};
    // Stored under upper-case names, so any spelling of a name finds its picture.
    return QImage(QStringLiteral(":/velumo/pictures/") + name.toString().toUpper() + QStringLiteral(".png"));
}
