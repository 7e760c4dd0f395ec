// The catalogue's own messages to the user, in Czech: what happened, the file or field it
// concerns, and what the user can do.
#pragma once

#include <QString>

namespace murvela::messages {

QString title();  // "MURVELA"

QString fileMissing(const QString& fileName, const QString& folder);
QString notADatabase(const QString& path, const QString& detail);
QString passwordProtected(const QString& path);
QString unsupported(const QString& path, const QString& detail);
QString cannotOpen(const QString& path, const QString& detail);
QString lockedAtOpen(const QString& path);
QString readOnly(const QString& path, const QString& reason);
QString readOnlyFilePermission();
QString readOnlyLocked();
// The lock file of Access lies beside the catalogue: Access may have it open.
QString readOnlyBesideAccess(const QString& lockFile);
// The table has an index the program cannot keep exact when rows change.
QString readOnlyIndex(const QString& index, const QString& detail);
QString tableMissing(const QString& path, const QString& table);
QString fieldMissing(const QString& path, const QString& table, const QString& field);
QString fieldWrongKind(const QString& path, const QString& table, const QString& field,
                       const QString& foundType, const QString& neededKind);
QString catalogueEmpty(const QString& path);
QString damagedWhileReading(const QString& path, const QString& detail);

QString editRefusedReadOnly(const QString& problem);
QString badValue(const QString& field, const QString& problem);
QString writeFailed(const QString& detail);
QString writeLocked();
QString writeValue(const QString& detail);
// An index of the file refused the row (the engine names the index, the field and, for a
// character it cannot place in the index, that character).
QString writeDuplicateKey(const QString& field, const QString& index);
QString writeKeyRequired(const QString& field, const QString& index);
QString writeKeyCharacter(const QString& field, const QString& index, const QString& character);
QString writeKeyTooLong(const QString& field, const QString& index);
QString rowGone();
QString nothingToDelete();
QString noRecordSelected();
QString catalogueNowEmpty();

}  // namespace murvela::messages
