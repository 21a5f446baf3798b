// Renders every layout of the library's dialogs into PNGs, one per layout:
// dialog_screenshots [folder] writes folder/dialog-<layout>.png (default
// docs/ below the current folder) and names any text that does not fit.
// Works without a display.
#include "fixtures/DialogLayouts.h"
#include "fixtures/TextFit.h"

#include "VelumoWorkFolder.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // The working folder below becomes current: the output folder is fixed first.
    const QString folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs")).absolutePath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "could not make %s\n", qPrintable(folder));
        return 1;
    }

    VelumoWorkFolder work;
    int failures = 0;
    for (const DialogLayout& layout : DialogLayouts()) {
        const QString output = folder + QStringLiteral("/dialog-") + layout.name + QStringLiteral(".png");
        layout.stage([&](QWidget* window) {
            for (const QString& fault : TextFaults(window))
                std::fprintf(stderr, "%s: %s\n", qPrintable(layout.name), qPrintable(fault));
            // Full colour (a palette bands the buttons' gradients), packed tightest.
            if (!window->grab().save(output, "PNG", 0)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(output));
                ++failures;
                return;
            }
            std::printf("%s\n", qPrintable(output));
        });
    }
    return failures == 0 ? 0 : 1;
}
