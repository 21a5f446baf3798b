/*
 * Reports the encoding IniDocument reads the store in, or UTF-8 when loading fails.
 */
#include "platform/RegistryStoreEncoding.h"

#include "platform/IniDocument.h"

namespace platform {

Text::FileEncoding RegistryStoreEncoding(const QString& storePath)
{
    IniDocument doc;
    if (!IniDocument::Load(storePath, IniDocument::Layout::KeepLines, doc))
        return Text::FileEncoding::Utf8;
    return doc.encoding;
}

} // namespace platform
