// Which characters the registry store can hold: it is written back in the
// encoding it was read in, so a store an editor saved in code page 932 stays
// so, and a value it cannot hold would be saved as '?'.
#pragma once

#include "platform/Text.h"

#include <QString>

namespace platform {

// The encoding the next write puts the store at `storePath` in. A missing or
// unreadable store counts as UTF-8: the former is made so, the latter is
// not written at all.
Text::FileEncoding RegistryStoreEncoding(const QString& storePath);

} // namespace platform
