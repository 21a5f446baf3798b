// The modal notice every part of the system shows the operator: caption
// "確認", information icon, one OK button, kept above other windows so that it
// is never lost behind the full-screen menu.
#pragma once

#include <QString>

class QWidget;

namespace platform::Notice {

// The object name of the box, so that a test or a driver can find it.
inline constexpr const char* kObjectName = "Notice";

// Shows `text` and returns when the operator has pressed OK. From a worker
// thread the box is shown on the UI thread and the worker waits for it.
void Show(QWidget* parent, const QString& text);

} // namespace platform::Notice
