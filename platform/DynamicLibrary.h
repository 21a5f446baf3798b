// A shared library loaded at the moment of use and unloaded when its holder
// goes away, on every path out of the caller.
//
// Names written the Windows way are mapped to this system's files: "X.dll"
// means libX.so in the folder of the running executable. Bare names are only
// looked for there, never along the library search path, so a stray library
// elsewhere on the machine cannot stand in for ours.
#pragma once

#include <QString>

namespace platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    // Loads at once; see IsLoaded() and ErrorText().
    explicit DynamicLibrary(const QString& name);
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Unloads what was held, then loads `name`. False with ErrorText() set
    // when it cannot be loaded.
    bool Load(const QString& name);
    // Unloads now; false with ErrorText() set when the loader refused.
    bool Unload();
    bool IsLoaded() const { return handle_ != nullptr; }

    // The address of an exported symbol, or nullptr when the library is not
    // loaded or has no such symbol (ErrorText() then says why).
    void* Symbol(const char* name);
    template <class Function>
    Function SymbolAs(const char* name)
    {
        return reinterpret_cast<Function>(Symbol(name));
    }

    // The loader's text for the last failure, "" after a success.
    QString ErrorText() const { return error_; }
    // The file that was (or would be) loaded for `name`.
    static QString ResolvePath(const QString& name);

private:
    void* handle_ = nullptr;
    QString error_;
};

// The folder of the running executable, with or without a QCoreApplication.
QString ExecutableFolder();

} // namespace platform
