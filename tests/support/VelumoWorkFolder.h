// A working folder for one call of the payment library: Alverra.ini,
// Viewmira.ini and a registry store with the account values, made current
// (the library reads its files from the current directory) for the test's
// lifetime. The previous folder and registry path come back at the end.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

using AlipayKeys = std::map<QString, QString>;

class VelumoWorkFolder {
public:
    // Keys of section "Alipay" in Alverra.ini (e.g. {"DemoMode","YES"}).
    explicit VelumoWorkFolder(const AlipayKeys& alipay = {});
    VelumoWorkFolder(const VelumoWorkFolder&) = delete;
    VelumoWorkFolder& operator=(const VelumoWorkFolder&) = delete;
    ~VelumoWorkFolder();

    const QString& Path() const { return path_; }

    void WriteAlverra(const std::map<QString, QString>& alipay);
    void WriteViewmira(const QString& body);
    // The store's whole text; the default holds am, ag, ap and ac.
    void WriteRegistry(const QString& body);
    static QString DefaultRegistry();

    QString LogPath() const { return path_ + QStringLiteral("/LOG/Velumo.LOG"); }
    // Messages of the ring log, oldest first (the file must not have wrapped).
    QStringList LogMessages() const;

private:
    QTemporaryDir dir_;
    QString path_;
    QByteArray previousDir_;
    QByteArray previousRegistry_;
    bool hadRegistry_ = false;
};
