/*
 * Sets up a throwaway working folder for one call of the payment library and undoes its
 * process-wide effects afterwards. The constructor saves the current directory and any
 * MORVANE_REGISTRY value, then points that variable at registry.ini inside the folder. It writes
 * Alverra.ini and the default store, and changes into the folder last. The destructor changes back
 * and restores or removes the variable. LogMessages reads the library's fixed-size log records
 * back as text.
 */
#include "VelumoWorkFolder.h"

#include <QDir>
#include <QFile>

#include <iconv.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QString FromCp932(const QByteArray& bytes)
{
    // When CP932 is unavailable, the bytes come back as Latin-1. The buffer allows four output
    // bytes per input byte plus four, which covers any UTF-8 expansion of CP932.
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    std::vector<char> out(bytes.size() * 4 + 4);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* to = out.data();
    size_t outLeft = out.size();
    // Each failed call drops one input byte and resumes, so a byte that cannot be decoded is
    // skipped instead of ending the text.
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &to, &outLeft) == size_t(-1)) {
        // A double-byte character cut at the record's limit: skip its byte.
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    return QString::fromUtf8(out.data(), int(to - out.data()));
}

} // namespace

VelumoWorkFolder::VelumoWorkFolder(const std::map<QString, QString>& alipay)
{
    path_ = dir_.path();
    previousDir_ = QDir::currentPath().toLocal8Bit();
    if (const char* registry = std::getenv("MORVANE_REGISTRY")) {
        hadRegistry_ = true;
        previousRegistry_ = registry;
    }
    setenv("MORVANE_REGISTRY", (path_ + QStringLiteral("/registry.ini")).toLocal8Bit().constData(), 1);
    WriteAlverra(alipay);
    WriteRegistry(DefaultRegistry());
    if (chdir(path_.toLocal8Bit().constData()) != 0)
        path_.clear();
}

VelumoWorkFolder::~VelumoWorkFolder()
{
    if (chdir(previousDir_.constData()) != 0) {
        // Nothing sensible to do in a destructor; the next test sets its own folder.
    }
    if (hadRegistry_)
        setenv("MORVANE_REGISTRY", previousRegistry_.constData(), 1);
    else
        unsetenv("MORVANE_REGISTRY");
}

void VelumoWorkFolder::WriteAlverra(const std::map<QString, QString>& alipay)
{
    // Lines end in CRLF, and std::map yields the keys in sorted order, so {"DemoMode","YES"} gives
    // "[Alipay]\r\nDemoMode=YES\r\n".
    QByteArray text = "[Alipay]\r\n";
    for (const auto& [key, value] : alipay)
        text += (key + QLatin1Char('=') + value).toUtf8() + "\r\n";
    WriteFile(path_ + QStringLiteral("/Alverra.ini"), text);
}

void VelumoWorkFolder::WriteViewmira(const QString& body)
{
    WriteFile(path_ + QStringLiteral("/Viewmira.ini"), body.toUtf8());
}

QString VelumoWorkFolder::DefaultRegistry()
{
    return QStringLiteral("[SOFTWARE\\MORVANE\\MV]\nam=\"M0001\"\nag=\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\"\n"
                          "ap=\"secret\"\nac=\"4321\"\n");
}

void VelumoWorkFolder::WriteRegistry(const QString& body)
{
    WriteFile(path_ + QStringLiteral("/registry.ini"), body.toUtf8());
    QFile::setPermissions(path_ + QStringLiteral("/registry.ini"), QFile::ReadOwner | QFile::WriteOwner);
}

QStringList VelumoWorkFolder::LogMessages() const
{
    QFile file(LogPath());
    QStringList messages;
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    const QByteArray all = file.readAll();
    constexpr int kRecord = 122;
    // Record 0 is a header whose first six bytes hold the number of the last record. A record is
    // read only when it lies whole inside the file: for record 3 the file needs at least 4 × 122 =
    // 488 bytes.
    const int last = all.left(6).trimmed().toInt();
    for (int n = 1; n <= last && (n + 1) * kRecord <= all.size(); ++n) {
        const QByteArray record = all.mid(n * kRecord, kRecord);
        // The message is bytes 26–119 of the record; its trailing space padding is removed before
        // decoding.
        QByteArray message = record.mid(26, 94);
        while (message.endsWith(' '))
            message.chop(1);
        messages << FromCp932(message);
    }
    return messages;
}
