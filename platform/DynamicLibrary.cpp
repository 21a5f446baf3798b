/*
 * Owns one dlopen handle for a library whose name is first mapped to a file beside the executable,
 * or in the named folder. Load always unloads what is held before opening. Each failure of dlopen,
 * dlclose or dlsym leaves the loader's text in error_. A move hands the handle over and leaves the
 * source empty, so exactly one object calls dlclose for it.
 */
#include "platform/DynamicLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <utility>

namespace platform {

QString ExecutableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without a QCoreApplication, the /proc/self/exe link is resolved to the real executable and
    // its folder is taken.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

QString DynamicLibrary::ResolvePath(const QString& name)
{
    QFileInfo info(name);
    QString file = info.fileName();
    // "Printer.DLL" becomes "libPrinter.so": the match ignores case, and chopped(4) removes the
    // four characters of the extension.
    if (file.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        file = QStringLiteral("lib") + file.chopped(4) + QStringLiteral(".so");
    // A name without a folder is ours, beside the executable.
    const QString folder = name.contains(QLatin1Char('/')) ? info.path() : ExecutableFolder();
    // "plugins/X.dll" gives "plugins/libX.so", while a bare "X.dll" gives libX.so in
    // ExecutableFolder().
    return QDir(folder).filePath(file);
}

DynamicLibrary::DynamicLibrary(const QString& name)
{
    Load(name);
}

DynamicLibrary::~DynamicLibrary()
{
    Unload();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_))
{
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    // A self-move must not unload the handle it is about to keep.
    if (this != &other) {
        Unload();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynamicLibrary::Load(const QString& name)
{
    Unload();
    const QByteArray path = QFile::encodeName(ResolvePath(name));
    // Clears any older loader error, so the text read after a failure belongs to this dlopen.
    dlerror();
    // RTLD_NOW resolves every symbol at load time, so a missing one fails here and not at a later
    // call; RTLD_LOCAL keeps this library's symbols from serving libraries loaded afterwards.
    handle_ = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* text = dlerror();
        error_ = text ? QString::fromLocal8Bit(text) : QStringLiteral("cannot load ") + QFile::decodeName(path);
        return false;
    }
    error_.clear();
    return true;
}

bool DynamicLibrary::Unload()
{
    if (!handle_)
        return true;
    // The handle is dropped before dlclose, so even a refused unload leaves IsLoaded() false.
    void* handle = std::exchange(handle_, nullptr);
    dlerror();
    if (dlclose(handle) != 0) {
        const char* text = dlerror();
        error_ = text ? QString::fromLocal8Bit(text) : QStringLiteral("cannot unload");
        return false;
    }
    return true;
}

void* DynamicLibrary::Symbol(const char* name)
{
    if (!handle_) {
        error_ = QStringLiteral("library not loaded");
        return nullptr;
    }
    // dlsym may return null for a symbol whose value is null; clearing dlerror first tells that
    // case (no error text, "symbol is null") apart from a missing symbol.
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address) {
        const char* text = dlerror();
        error_ = text ? QString::fromLocal8Bit(text) : QStringLiteral("symbol is null: ") + QLatin1String(name);
        return nullptr;
    }
    error_.clear();
    return address;
}

} // namespace platform
