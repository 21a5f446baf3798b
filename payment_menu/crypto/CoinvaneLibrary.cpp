/*
 * Joins the program folder with the library's fixed file name.
 */
#include "crypto/CoinvaneLibrary.h"

#include <QDir>

QString CoinvanePath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QString::fromLatin1(kCoinvaneFile));
}
