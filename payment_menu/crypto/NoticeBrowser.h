// The exchange's payment notes: HTML from outside code, so it is shown as
// limited rich text that fetches nothing (no network, no local files, no
// scripts) and follows no link.
#pragma once

#include <QTextBrowser>

class NoticeBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit NoticeBrowser(QWidget* parent = nullptr);

    // Shows `html` as the whole document, with no base address.
    void LoadNotice(const QString& html);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// The notes with every "<body>" (any letter case) given the small font the
// narrow screen needs.
QString SmallBodyNotice(const QString& notice);
