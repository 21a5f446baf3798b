// What screen readers learn of the library's own controls: the two-caption
// button is a push button named after its captions with a press action, the
// blinking label is static text that reads its caption (whatever its blink
// phase).
//
// Qt builds an accessible object through factories it keeps in a global list.
// Ours lives in this library, which the host unloads right after each call, so
// the factory is in that list only while one of our controls exists: the
// first control installs it and the last one to go removes it. Nothing of the
// library is left in Qt once its dialogs are gone.
#pragma once

class QObject;
class QString;

namespace controls {

// Each of the library's controls holds one of these for its lifetime.
class AccessibilityUse {
public:
    AccessibilityUse();
    ~AccessibilityUse();
    AccessibilityUse(const AccessibilityUse&) = delete;
    AccessibilityUse& operator=(const AccessibilityUse&) = delete;
};

// True while the factory is installed (while any of our controls lives).
bool AccessibleFactoryInstalled();

// A caption as it is read out: cut at a NUL, "&x" read as "x" and "&&" as "&"
// when the control shows accelerator characters.
QString SpokenCaption(const QString& caption, bool accelChars);

// Tells an active screen reader that the control's name changed.
void NotifyNameChanged(QObject* control);

} // namespace controls
