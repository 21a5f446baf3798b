/*
 * Tests DynamicLibrary against a probe library: how Windows-style names resolve to shared objects
 * beside the executable, loading, symbol lookup, moving a handle, and unloading. StillMapped asks
 * the dynamic loader directly whether the file is still in the process. This gives a check of
 * unloading that does not depend on the class's own state.
 */
#include "platform/DynamicLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <dlfcn.h>

using platform::DynamicLibrary;

namespace {

const QString kProbe = QStringLiteral("PlatformProbe.dll");

bool StillMapped(const QString& name)
{
    // RTLD_NOLOAD returns a handle only if the library is already mapped, and never loads it. The
    // handle adds a reference, so it is closed at once; otherwise the check itself would keep the
    // library mapped.
    void* handle = dlopen(QFile::encodeName(DynamicLibrary::ResolvePath(name)).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

TEST(DynamicLibrary, WindowsNamesMapToLibrariesBesideTheExecutable)
{
    const QString here = QCoreApplication::applicationDirPath();
    // A ".dll" suffix in any case becomes "lib…so" in the executable's folder. A name already in
    // ".so" form is kept. An absolute path keeps its own folder.
    const struct {
        const char* name;
        QString expected;
    } cases[] = {
        {"Velumo.dll", here + "/libVelumo.so"},
        {"Quenwick.DLL", here + "/libQuenwick.so"},
        {"libCoinvane.so", here + "/libCoinvane.so"},
        {"/opt/pos/Coinvane.dll", "/opt/pos/libCoinvane.so"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DynamicLibrary::ResolvePath(QString::fromUtf8(c.name)), c.expected) << c.name;
}

TEST(DynamicLibrary, LoadsFindsSymbolsAndUnloadsOnDestruction)
{
    {
        DynamicLibrary library(kProbe);
        ASSERT_TRUE(library.IsLoaded()) << library.ErrorText().toStdString();
        auto add = library.SymbolAs<int (*)(int, int)>("probe_add");
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add(2, 3), 5);

        // A missing symbol yields null and sets ErrorText, but the library stays loaded.
        EXPECT_EQ(library.Symbol("ShowDllAlverra"), nullptr);
        EXPECT_FALSE(library.ErrorText().isEmpty());
        EXPECT_TRUE(StillMapped(kProbe));
    }
    // Leaving the scope runs the destructor, which must drop the last reference to the library.
    EXPECT_FALSE(StillMapped(kProbe)) << "the library must really be unloaded";
}

TEST(DynamicLibrary, MissingLibraryFailsWithAReason)
{
    DynamicLibrary library(QStringLiteral("NoSuchLibrary.dll"));
    EXPECT_FALSE(library.IsLoaded());
    // The error names the resolved file, not the Windows-style name that was asked for.
    EXPECT_TRUE(library.ErrorText().contains("libNoSuchLibrary.so")) << library.ErrorText().toStdString();
    EXPECT_EQ(library.Symbol("probe_add"), nullptr);
}

TEST(DynamicLibrary, MovedHandleUnloadsOnce)
{
    DynamicLibrary outer;
    {
        DynamicLibrary inner(kProbe);
        ASSERT_TRUE(inner.IsLoaded());
        // Moving hands the handle to outer; inner is destroyed at the end of the scope and must
        // not close the library.
        outer = std::move(inner);
    }
    EXPECT_TRUE(StillMapped(kProbe)) << "the moved-from holder must not unload";
    EXPECT_TRUE(outer.Unload());
    EXPECT_FALSE(StillMapped(kProbe));
}

// A library whose workers synchronise into the UI thread leaves nothing for
// Qt to deliver into it once unloaded: events still pending would call code
// that is no longer mapped.
TEST(DynamicLibrary, UnloadingAfterSynchronisedCallsLeavesNothingBehind)
{
    for (int load = 0; load < 20; ++load) {
        DynamicLibrary library(kProbe);
        ASSERT_TRUE(library.IsLoaded()) << library.ErrorText().toStdString();
        auto run = library.SymbolAs<int (*)(int)>("probe_synchronize");
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run(5), 15);
        ASSERT_TRUE(library.Unload());
        ASSERT_FALSE(StillMapped(kProbe));
        // Any event the library left posted would run here into unmapped code and crash the test
        // instead of passing unnoticed. The twenty loads repeat the load and unload cycle to give
        // such a leftover a chance to show.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
