// Every sentence the windows say to the user, in Czech, and the texts of the message boxes'
// buttons. The catalogue words its own messages (catalogue/messages.h).
#pragma once

#include <QString>
#include <QStringList>

#include "core/mixture_ledger.h"

namespace murvela::ui::messages {

QString title();  // "MURVELA"

// "Vložit" without a current catalogue record.
QString noRecordToInsert();
// "Vložit" refused by the ledger: the mixture is full, or a field of the record holds no
// number (named by `result.field`).
QString insertRefused(const AddEntryResult& result);

// --- Where the catalogue comes from

// The personal folder cannot be used (`reason` from the clauses below); the program works in
// `startFolder` instead. `settingsFile` is where another folder can be set.
QString personalFolderUnusable(const QString& folder, const QString& reason,
                               const QString& startFolder, const QString& settingsFile);
QString personalFolderIsAFile();
QString personalFolderCannotBeMade();
QString personalFolderNotWritable();
QString personalFolderCannotBeEntered();
// The sample catalogue was copied to `path`; told once, when it happens.
QString sampleCopied(const QString& path);
QString sampleMissing(const QString& folder);
QString sampleCopyFailed(const QString& path, const QString& reason);

// The question that follows a catalogue that could not be opened: `problem` is the
// catalogue's own message; the offers are explained below it, one line each.
QString catalogueOffers(const QString& problem, const QStringList& explanations);
QString offerLastChosenButton(const QString& fileName);
QString offerLastChosen(const QString& fileName, const QString& path);
QString offerFileDialogButton();
QString offerFileDialog();
QString offerNewPersonalButton();
QString offerNewPersonal(const QString& folder);
QString offerPersonalButton();
QString offerPersonal(const QString& path);
QString offerEmptyButton();
QString offerEmpty();
// The file dialog.
QString fileDialogTitle();
QStringList fileDialogFilters();

// The About window's line on the catalogue in use; `path` empty when none is open.
QString catalogueInUse(const QString& path, bool readOnly);

// --- The command line (printed; the program does not start)
QString usage();
QString unknownOption(const QString& option);
QString tooManyFiles();
QString emptyFileName();

// Message boxes.
QString yesButton();          // "Ano"
QString noButton();           // "Ne"
QString cancelButton();       // "Storno"
QString okButton();           // "OK"
QString showDetailsButton();  // "Podrobnosti…"
QString hideDetailsButton();  // "Skrýt podrobnosti"

}  // namespace murvela::ui::messages
