#include "platform/Notice.h"

#include "platform/Thread.h"

#include <QMessageBox>

namespace platform::Notice {

void Show(QWidget* parent, const QString& text)
{
    // A widget may only be made on the UI thread; Synchronize runs it at once
    // when we are already there.
    Synchronize([&] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("確認"), text, QMessageBox::Ok, parent);
        box.setObjectName(QLatin1String(kObjectName));
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box.exec();
    });
}

} // namespace platform::Notice
