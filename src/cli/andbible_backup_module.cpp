#include "andbible_backup.h"

extern "C" Q_DECL_EXPORT void morningquillReadBackup(const QByteArray *bytes, andbible::Backup *backup)
{
    *backup = andbible::readBackup(*bytes);
}

// The function is looked up by name, so its type is checked here once.
[[maybe_unused]] static constexpr andbible::ReadBackupFunction kReadBackupCheck = &morningquillReadBackup;
