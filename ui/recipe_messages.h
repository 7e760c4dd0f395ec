// What the recipe window says to the user about the solver and about recipe files, in Czech.
// Plain UTF-8 text from core's status values and facts; the window shows it.
#pragma once

#include <QString>
#include <string>

#include "core/compost_check.h"
#include "core/number_locale.h"
#include "core/quantity_by_volume.h"
#include "core/recipe_file.h"
#include "core/recipe_sheet.h"
#include "core/recipe_solver.h"

namespace murvela::ui::recipe_messages {

// Why the solver has no proposal, or that its proposal does not show the targets exactly; one
// or two sentences with the materials and numbers concerned. Empty for a solved request.
std::string solverMessage(const SolverResult& result, const NumberLocale& locale);

// Why a recipe file was refused, naming the line; empty for a file that was read. The window
// adds the file's name.
std::string recipeReadMessage(const RecipeReadResult& result);

// The recipe window's own sentences. `file` is a file's name as the user chose it.
QString fileUnreadable(const QString& file);            // cannot be opened or read
QString fileTooLarge(const QString& file);              // far larger than any recipe
QString recipeRefused(const QString& file, const std::string& why);  // recipeReadMessage
QString replaceMixture(const QString& file, int entries);  // the question before opening
QString fileUnwritable(const QString& file);            // saving failed, nothing replaced
QString replaceFile(const QString& file);               // the question before overwriting
QString badDate(const QString& text);                   // the date box holds no date
QString pdfFailed(const QString& file);
QString printFailed();
QString noMainWindow();                                 // the mixture's window is gone

// --- Volume and nutrients
// A volume or bucket count typed for `material` that could not become tonnes.
QString volumeRefused(const QString& material, const QString& typed, VolumeStatus why, bool buckets);
// The check of the mixture against the compost limits: the outcome word; the rule with its
// source, and the mixture's figure (or why there is none, naming the entries that lack a value
// from `sheet`); checkLine is "rule: figure".
QString checkOutcome(CheckOutcome outcome);
struct CheckWords {
  std::string rule;
  std::string figure;
};
CheckWords checkWords(const CompostCheckItem& item, const RecipeSheet& sheet, const MoistureBand& band,
                      const NumberLocale& locale);
std::string checkLine(const CompostCheckItem& item, const RecipeSheet& sheet, const MoistureBand& band,
                      const NumberLocale& locale);
QString checkNote();  // that this is guidance for the mixture, not a statement on the compost
QString checkNoteDetails();  // why, for its tooltip
// The material's values typed in the sheet's details: not a number, or out of range.
QString valueNotANumber(const QString& field, const QString& typed);
QString bulkDensityOutOfRange(const QString& typed);
QString potassiumOutOfRange(const QString& typed);
QString noCatalogue();  // no catalogue is open to write the values into
// A buckets figure: "4 lžíce", "12 lžic", "2,5 lžíce".
std::string bucketsText(double buckets, const NumberLocale& locale);

}  // namespace murvela::ui::recipe_messages
