#include "dialog/Pictures.h"

#include <QHash>
#include <QString>

#include <mutex>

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

// The pictures are compiled in and never change, but decoding the larger logos
// costs milliseconds each and every dialog shows several: each is decoded once
// while the library is loaded and shared (QImage copies are cheap and
// copy-on-write, so a caller that paints on its copy leaves the cache alone).
struct PictureCache {
    std::mutex mutex;
    QHash<QString, QImage> images;
};

PictureCache& Cache()
{
    static PictureCache cache;
    return cache;
}

} // namespace

QImage LoadPicture(QStringView name)
{
    if (!IsPictureName(name))
        return {};
    // Stored under upper-case names, so any spelling of a name finds its picture.
    const QString key = name.toString().toUpper();
    PictureCache& cache = Cache();
    {
        std::lock_guard lock(cache.mutex);
        const auto found = cache.images.constFind(key);
        if (found != cache.images.cend())
            return *found;
    }
    const QImage image(QStringLiteral(":/velumo/pictures/") + key + QStringLiteral(".png"));
    // Only pictures that exist are kept, so odd names cannot grow the cache.
    if (!image.isNull()) {
        std::lock_guard lock(cache.mutex);
        cache.images.insert(key, image);
    }
    return image;
}
