#include "andbible_backup.h"

namespace andbible {

bool looksLikeZip(QByteArrayView bytes)
{
    // A zip begins with its first file's header, or with the end of its directory when
    // it holds no file.
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

} // namespace andbible
