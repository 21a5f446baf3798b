#include "crypto/NoticeBrowser.h"

NoticeBrowser::NoticeBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

void NoticeBrowser::LoadNotice(const QString& html)
{
    setHtml(html);
}

QVariant NoticeBrowser::loadResource(int, const QUrl&)
{
    // Pictures and style sheets named by the notes stay out: the notes could
    // name any file on the till. An empty answer, not a missing one: for a
    // missing one the document would go and read local files itself.
    return QVariant(QByteArray());
}

QString SmallBodyNotice(const QString& notice)
{
    QString rewritten = notice;
    rewritten.replace(QStringLiteral("<body>"), QStringLiteral("<body style='font-size:11px;'>"), Qt::CaseInsensitive);
    return rewritten;
}
