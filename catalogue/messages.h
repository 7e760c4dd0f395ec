// Every sentence the catalogue says to the user, in Czech: what happened, the file or field it
// concerns, and what the user can do. The engine's own (English) words never reach the text:
// an engine error is worded here from its kind and facts, and its message goes to the details
// that the message box shows only under "Podrobnosti", for support.
#pragma once

#include <QString>
#include <QStringList>
#include <exception>

#include "catalogue/material_fields.h"
#include "catalogue/message.h"

namespace jet {
class Error;
}

namespace murvela::messages {

QString title();  // "MURVELA"

// --- Opening the catalogue
// The bare name was not found in the working folder.
QString fileMissing(const QString& fileName, const QString& folder);
// A catalogue named with its folder (on the command line, in a dialog) is not there.
QString fileNotFound(const QString& path);
// The sentence that ends every message on a catalogue that could not be opened: the window
// goes on with an empty catalogue.
QString emptyCatalogueNote();
QString isAFolder(const QString& path);
// The file could not be opened: an engine error is worded by its kind (not a database,
// protected, a version the program cannot read, locked, a failed system call).
Message openFailed(const QString& path, const std::exception& e);
QString tableMissing(const QString& path, const QString& table);
QString fieldMissing(const QString& path, const QString& table, const QString& field);
// `foundType` is the engine's name of the column's type ("Long", "Text", ...).
QString fieldWrongKind(const QString& path, const QString& table, const QString& field,
                       const QString& foundType, FieldKind needed);
QString catalogueEmpty(const QString& path);

// --- Read-only: the reason (no sentence of its own; readOnly() makes one of it)
QString readOnly(const QString& path, const QString& reason);
QString readOnlyFilePermission();
QString readOnlyFolder(const QString& folder);
// The lock file of Access lies beside the catalogue: Access may have it open.
QString readOnlyBesideAccess(const QString& lockFile);
// The table has an index the program cannot keep exact when rows change.
QString readOnlyIndex(const QString& index);
// The engine keeps the file or the table read-only for a reason of its own (in the details).
QString readOnlyUnsafeFile();
QString readOnlyUnsafeTable();
QString readOnlyDamaged();

// The last change was not completed and its journal could not be played back whole: both
// files are kept for recovery.
QString readOnlyKeptJournal(const QString& journal);

// --- Damage met while reading or writing; the catalogue is read-only from then on
Message damaged(const QString& path, const jet::Error& e);

// --- Another program's lock (a Locked error): who holds it, where the system tells
QString lockHolder(const jet::Error& e, const QString& path);
// The catalogue could not be opened for the lock; it opens by itself once the lock is gone.
Message busyAtOpen(const QString& path, const jet::Error& e);
// The rows cannot be read for the lock; they are shown again once it is gone.
Message catalogueBusy(const QString& path, const jet::Error& e);
// Typing into a record whose values cannot be read now.
QString editWhileBusy();

// --- Editing
QString editRefusedReadOnly(const QString& problem);
QString badValue(const QString& field, const QString& problem);
// A write the engine refused: worded by the error's kind (locked, a value an index refuses,
// read-only, a failed system call).
Message writeFailed(const QString& path, const jet::Error& e);
QString rowGone();

// What is wrong with a typed text (a clause for badValue, ending with a full stop).
QString textTooLong(int length, int maxChars);
QString notYesNo(const QString& typed);
QString notANumber(const QString& typed, const QString& sample);
QString wholeNumbersOnly(qint64 low, qint64 high);
QString outOfWholeRange(const QString& typed, qint64 low, qint64 high);
QString outOfRangeAtMost(const QString& typed, const QString& largest);
QString outOfCurrencyRange(const QString& typed, const QString& lowest, const QString& highest);
QString outOfDecimalRange(const QString& typed, int precision, int scale);
QString typeNotEditable();

// --- Deleting and the dry-matter flag
QString questionTitle();  // "Dotaz!!!"
QString deleteQuestion();
QString dryMatterQuestion();
QString freshMassIndicator();  // the navigator's caption for a record given per fresh mass
QString nothingToDelete();
QString noRecordSelected();
QString catalogueNowEmpty();

// --- The engine's error as a Czech clause: what failed and why, from its kind and facts
// (file, page, the failed call and the system's reason). `path` is the catalogue, named only
// where the error concerns another file.
QString engineReason(const jet::Error& e, const QString& path);

// --- The optional fields (optional_fields.h)
// The question before columns are added: the fields the catalogue lacks, in its own file.
QString addOptionalFieldsQuestion(const QString& path, const QStringList& fields);
// The catalogue cannot take a column: why, from the engine's reason; the values can still be
// used in the mixture.
QString addColumnsRefused(const QString& path, const QString& reason);
QString addColumnsRefusedAccess97();
QString addColumnsRefusedAccess2007();
QString addColumnsRefusedLongDefinition();
// A column of the field's name that holds something else than numbers.
QString optionalFieldWrongKind(const QString& path, const QString& field, const QString& foundType);
// The record the values belong to cannot be told.
QString materialNotInCatalogue(const QString& material, const QString& path);
QString materialAmbiguous(const QString& material, int records, const QString& path);
// A write the engine refused (locked, read-only, a failed call), worded as grid edits are.
Message optionalWriteFailed(const QString& path, const jet::Error& e);
QString optionalRecordGone(const QString& material);

}  // namespace murvela::messages
