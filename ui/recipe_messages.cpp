#include "ui/recipe_messages.h"

#include <algorithm>
#include <cmath>

#include "core/numeric_text.h"

namespace murvela::ui::recipe_messages {
namespace {

using Status = SolverStatus;
static_assert(kSolverLargestCnRatio == 1e4 && kSolverLargestLimit == 1e6,
              "the sentences below name these limits");

// `value` with at most `decimals` decimals, trailing zeros dropped: 30, 16,7, 4,71.
std::string number(double value, int decimals, const NumberLocale& locale) {
  std::string pattern = "###0";
  if (decimals > 0) pattern += "." + std::string(static_cast<size_t>(decimals), '0');
  std::string text = FormatPattern(static_cast<float>(value), pattern, locale);
  const size_t mark = text.rfind(locale.decimalMark);
  if (decimals > 0 && mark != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.size() == mark + locale.decimalMark.size()) text.resize(mark);
  }
  return text;
}

std::string quoted(std::string_view name) { return "„" + std::string(name) + "“"; }

std::string material(const SolverEntryFacts& e) {
  return e.material.empty() ? "položky " + std::to_string(e.entry) : quoted(e.material);
}

std::string tonnes(double t, const NumberLocale& locale) { return number(t, 2, locale) + " t"; }

struct Words {
  const SolverFacts& f;
  const NumberLocale& locale;

  bool cn() const { return f.target == SolverTarget::CnRatio; }
  bool both() const { return f.cnRatio && f.moisturePct; }

  std::string value(double v) const { return number(v, 1, locale) + (cn() ? "" : " %"); }
  // "C:N 30" or "vlhkosti 55 %" (what cannot be reached), both joined where both were asked.
  std::string goal() const {
    if (both()) {
      return "C:N " + number(*f.cnRatio, 1, locale) + " a vlhkosti " +
             number(*f.moisturePct, 1, locale) + " %";
    }
    return cn() ? "C:N " + value(f.targetValue) : "vlhkosti " + value(f.targetValue);
  }
  std::string Goal() const { return cn() || both() ? goal() : "V" + goal().substr(1); }
  // "C:N 30" or "vlhkost 55 %" (what would be reached).
  std::string aim() const {
    if (both()) {
      return "C:N " + number(*f.cnRatio, 1, locale) + " a vlhkost " +
             number(*f.moisturePct, 1, locale) + " %";
    }
    return (cn() ? "C:N " : "vlhkost ") + value(f.targetValue);
  }
  std::string what() const { return cn() ? "C:N" : "vlhkost"; }
  std::string byChanging() const {
    return f.entries.size() == 1 ? "změnou množství " + material(f.entries[0])
                                 : "změnou zaškrtnutých surovin";
  }
  std::string limit() const { return tonnes(f.maxQuantity, locale); }

  // "v rozsahu 0 až 100 t dávají směsi C:N jen od 18 do 76,4"
  std::string reach() const {
    if (!f.reachLow && !f.reachHigh) return {};
    std::string s =
        std::string(f.entries.size() == 1 ? "v rozsahu 0 až " + limit() + " dává"
                                          : "v rozsahu 0 až " + limit() + " na surovinu dávají") +
        " směsi " + what();
    if (f.reachLow && f.reachHigh) {
      const std::string low = value(*f.reachLow), high = value(*f.reachHigh);
      return s + (low == high ? " jen " + low : " jen od " + low + " do " + high);
    }
    if (f.reachLow) return s + " nejméně " + value(*f.reachLow);
    return s + " nejvýše " + value(*f.reachHigh);
  }
  // "„A“ 4,71 t a „B“ -2,35 t"
  std::string needed() const {
    std::string s;
    for (const SolverEntryFacts& e : f.entries) {
      if (!e.neededQuantity) return {};
      if (!s.empty()) s += " a ";
      s += tonnes(*e.neededQuantity, locale) + " " + material(e);
    }
    return s;
  }

  std::string outsideReach() const {
    std::string s = Goal() + " nelze dosáhnout " + byChanging();
    if (f.entries.size() == 1 && !both()) {
      const SolverEntryFacts& e = f.entries[0];
      s += ": surovina sama ";
      s += e.ownValue ? "má " + what() + " " + value(*e.ownValue) : "neobsahuje dusík";
      s += ", zbytek směsi ";
      if (f.restEmpty) {
        s += "je prázdný";
      } else if (f.restValue) {
        s += value(*f.restValue);
      } else {
        s += cn() ? "neobsahuje dusík" : "nemá žádné množství";
      }
      if (e.neededQuantity) {
        return s + "; bylo by třeba záporné množství (" + tonnes(*e.neededQuantity, locale) + ").";
      }
      const std::string r = f.restEmpty ? std::string() : reach();
      return s + (r.empty() ? "." : "; " + r + ".");
    }
    if (both()) {
      const std::string n = needed();
      if (!n.empty()) return s + " zároveň: bylo by třeba " + n + ", záporné množství nelze.";
      return s + " zároveň. Zaškrtněte další surovinu nebo upravte cíle.";
    }
    const std::string r = reach();
    return s + (r.empty() ? "." : ": " + r + ".");
  }

  std::string beyondRange() const {
    const std::string n = needed();
    if (!n.empty()) {
      return "Pro " + aim() + " by bylo třeba " + n + ", víc než povolených " + limit() + ".";
    }
    std::string s = Goal() + " nelze dosáhnout s nejvýše " + limit() + " každé zaškrtnuté suroviny";
    const std::string r = both() ? std::string() : reach();
    return s + (r.empty() ? "" : "; " + r) +
           ". Povolte větší množství nebo zaškrtněte další surovinu.";
  }
};

}  // namespace

std::string solverMessage(const SolverResult& result, const NumberLocale& locale) {
  const SolverFacts& f = result.facts;
  const Words w{f, locale};
  switch (result.status) {
    case Status::Solved:
      return {};
    case Status::Approximate: {
      const bool buckets = !result.proposal.empty() && result.proposal.front().buckets &&
                           std::any_of(result.proposal.begin(), result.proposal.end(),
                                       [](const ProposedQuantity& p) { return p.changed; });
      std::string s = buckets ? "Celé lžíce nedají cíl přesně; nejbližší návrh dává"
                              : "Zadaná množství nedají cíl přesně; nejbližší návrh dává";
      const MixtureDisplay& d = result.evaluation.display;
      if (f.cnRatio) s += " C:N " + d.cnRatio.text.value_or("–");
      if (f.cnRatio && f.moisturePct) s += " a";
      if (f.moisturePct) s += " vlhkost " + d.moisture.text.value_or("–") + " %";
      return s + ".";
    }
    case Status::NoTarget:
      return "Zadejte cílový poměr C:N nebo cílovou vlhkost.";
    case Status::NothingFree:
      return "Zaškrtněte suroviny, jejichž množství se smí změnit.";
    case Status::TooFewFree:
      return "Pro cílový poměr C:N i vlhkost zároveň zaškrtněte aspoň dvě suroviny, jejichž "
             "množství se smí změnit.";
    case Status::InvalidTarget:
      if (f.target == SolverTarget::CnRatio) {
        return "Cílový poměr C:N musí být kladné číslo, nejvýše 10\u00A0000.";
      }
      return "Cílová vlhkost musí být aspoň 0 % a méně než 100 %: směs s vlhkostí 100 % nemá "
             "žádnou sušinu.";
    case Status::InvalidLimit:
      return "Největší povolené množství jedné suroviny musí být kladné, nejvýše "
             "1\u00A0000\u00A0000 t.";
    case Status::NoNitrogen:
      return "C:N nelze dopočítat: zaškrtnuté suroviny ani zbytek směsi neobsahují dusík, poměr "
             "C:N by neměl hodnotu.";
    case Status::FreeHasNoDryMatter:
      return w.Goal() + " nelze dosáhnout " + w.byChanging() +
             (f.entries.size() == 1 ? ": má vlhkost 100 % a údaje v sušině"
                                    : ": všechny mají vlhkost 100 % a údaje v sušině") +
             ", nepřináší tedy žádný uhlík ani dusík.";
    case Status::FreeHasNoEffect:
      return w.Goal() + " nelze dosáhnout " + w.byChanging() +
             (f.entries.size() == 1 ? ": neobsahuje uhlík ani dusík."
                                    : ": žádná z nich neobsahuje uhlík ani dusík.");
    case Status::OutsideReach:
      return w.outsideReach();
    case Status::BeyondRange:
      return w.beyondRange();
    case Status::Dependent:
      return w.Goal() +
             " nelze dosáhnout zároveň: zaškrtnuté suroviny mění C:N i vlhkost směsi "
             "stejně. Zaškrtněte surovinu jiného složení.";
    case Status::EmptyMixture:
      return "Cíl určuje jen poměr surovin, ne velikost zakládky. Zadejte množství aspoň jedné "
             "suroviny a ponechte ji nezaškrtnutou.";
    case Status::NoBulkDensity: {
      std::string names;
      for (size_t i = 0; i < f.entries.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == f.entries.size() ? " a " : ", ") + material(f.entries[i]);
      }
      return "Návrh v lžících nakladače nelze spočítat: " + names +
             (f.entries.size() == 1 ? " nemá" : " nemají") +
             " objemovou hmotnost. Doplňte ji v údajích suroviny, nebo nechte návrh v tunách.";
    }
    case Status::InvalidBucket:
      return "Objem lžíce nakladače musí být kladný, nejvýše 50 m³.";
  }
  return {};
}

std::string recipeReadMessage(const RecipeReadResult& result) {
  using S = RecipeReadResult::Status;
  const std::string line = "na řádku " + std::to_string(result.line);
  const std::string damaged = "Soubor receptury je poškozený: ";
  switch (result.status) {
    case S::Read:
      return {};
    case S::NotUtf8:
      return "Soubor receptury nelze přečíst: " + line +
             " není text v kódování UTF-8. V tabulkovém procesoru jej uložte jako „CSV UTF-8“.";
    case S::NotARecipe:
      return "Soubor není receptura programu MURVELA: na prvním řádku má stát „Receptura "
             "MURVELA;verze " +
             std::to_string(kRecipeFileVersion) + "“.";
    case S::NewerVersion:
      return "Recepturu uložila novější verze programu (verze souboru " +
             std::to_string(result.version) + "); tato verze otevře nejvýše verzi " +
             std::to_string(kRecipeFileVersion) + ".";
    case S::BadQuotes:
      return damaged + "uvozovky pole od řádku " + std::to_string(result.line) +
             " nejsou správně uzavřeny.";
    case S::MissingField:
      return damaged + line + " chybí " + quoted(result.field) + ".";
    case S::UnexpectedField:
      return damaged + line + " je navíc " + quoted(result.field) + ".";
    case S::BadNumber:
      return damaged + line + " není ve sloupci " + quoted(result.field) + " číslo.";
    case S::BadFlag:
      return damaged + line + " má sloupec " + quoted(result.field) + " obsahovat „ano“ nebo „ne“.";
    case S::BadDate:
      return damaged + line + " není platné datum (RRRR-MM-DD nebo D.M.RRRR).";
    case S::TooManyEntries:
      return "Receptura má víc než 100 surovin (101. je na řádku " + std::to_string(result.line) +
             "); směs jich pojme nejvýše 100.";
  }
  return {};
}

QString fileUnreadable(const QString& file) {
  return QStringLiteral("Soubor „%1“ nelze otevřít ani přečíst.").arg(file);
}

QString fileTooLarge(const QString& file) {
  return QStringLiteral("Soubor „%1“ není receptura: je mnohem větší, než může receptura se 100 "
                        "surovinami být.")
      .arg(file);
}

QString recipeRefused(const QString& file, const std::string& why) {
  return QStringLiteral("Recepturu ze souboru „%1“ nelze otevřít. %2 Směs zůstává, jak byla.")
      .arg(file, QString::fromStdString(why));
}

QString replaceMixture(const QString& file, int entries) {
  return QStringLiteral("Otevřít recepturu „%1“? Nahradí současnou směs (surovin ve směsi: %2).")
      .arg(file)
      .arg(entries);
}

QString fileUnwritable(const QString& file) {
  return QStringLiteral("Recepturu nelze uložit do souboru „%1“. Zvolte jinou složku nebo jiný "
                        "název; případný dřívější soubor zůstal beze změny.")
      .arg(file);
}

QString replaceFile(const QString& file) {
  return QStringLiteral("Soubor „%1“ už existuje. Chcete ho nahradit?").arg(file);
}

QString badDate(const QString& text) {
  return QStringLiteral("„%1“ není platné datum. Zadejte ho jako den.měsíc.rok (14.3.2025), nebo "
                        "pole nechte prázdné.")
      .arg(text);
}

QString pdfFailed(const QString& file) {
  return QStringLiteral("Soubor PDF „%1“ nelze vytvořit. Zvolte jinou složku nebo jiný název.")
      .arg(file);
}

QString printFailed() {
  return QStringLiteral("Recepturu nelze vytisknout: tiskárnu se nepodařilo připravit.");
}

QString noMainWindow() {
  return QStringLiteral("Hlavní okno se směsí není otevřené, recepturu nelze změnit.");
}

QString volumeRefused(const QString& material, const QString& typed, VolumeStatus why, bool buckets) {
  const QString what = buckets ? QStringLiteral("v lžících nakladače") : QStringLiteral("v m³");
  switch (why) {
    case VolumeStatus::NoDensity:
      return QStringLiteral("Surovina „%1“ nemá objemovou hmotnost, množství %2 proto nelze "
                            "převést na tuny. Doplňte objemovou hmotnost v údajích suroviny, nebo "
                            "zadejte množství v tunách.")
          .arg(material, what);
    case VolumeStatus::BadBucket:
      return QStringLiteral("Zadejte objem lžíce nakladače (kladné číslo, nejvýše 50 m³).");
    case VolumeStatus::TooLarge:
      return QStringLiteral("Množství „%1“ %2 suroviny „%3“ je příliš velké.").arg(typed, what, material);
    case VolumeStatus::BadAmount:
    case VolumeStatus::Converted:
      break;
  }
  return QStringLiteral("„%1“ není množství %2: zadejte nezáporné číslo (např. 2,5).").arg(typed, what);
}

QString checkOutcome(CheckOutcome outcome) {
  switch (outcome) {
    case CheckOutcome::Met:
      return QStringLiteral("splněno");
    case CheckOutcome::NotMet:
      return QStringLiteral("nesplněno");
    case CheckOutcome::NoValue:
      break;
  }
  return QStringLiteral("nelze posoudit");
}

namespace {

const char* const kDecree = "vyhláška č. 474/2000 Sb., typ kompost";
const char* const kCnSource = "CZ Biom: Optimalizace surovinové skladby kompostu";

std::string missingNames(const std::vector<int>& entries, const RecipeSheet& sheet) {
  std::string names;
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t row = static_cast<size_t>(entries[i] - 1);
    const std::string name = row < sheet.rows.size() && !sheet.rows[row].material.empty()
                                 ? quoted(sheet.rows[row].material)
                                 : "položky " + std::to_string(entries[i]);
    names += (i == 0 ? "" : i + 1 == entries.size() ? " a " : ", ") + name;
  }
  return names;
}

}  // namespace

CheckWords checkWords(const CompostCheckItem& item, const RecipeSheet& sheet, const MoistureBand& band,
                      const NumberLocale& locale) {
  const bool none = item.outcome == CheckOutcome::NoValue || !item.figure;
  const auto figure = [&](const char* pattern, const char* unit) {
    return none ? std::string("bez hodnoty")
                : FormatPattern(static_cast<float>(item.figure.value_or(0)), pattern, locale) + unit;
  };
  const std::string decree = std::string(" (") + kDecree + ")";
  switch (item.rule) {
    case CompostRule::Combustibles:
      return {"spalitelné (organické) látky v sušině nejméně " + number(kMinCombustiblesPct, 1, locale) +
                  " %" + decree,
              !item.missing.empty()
                  ? "nelze spočítat, u " + missingNames(item.missing, sheet) + " chybí obsah organických látek"
                  : figure("###0.0", " %")};
    case CompostRule::Nitrogen:
      return {"celkový dusík (N) v sušině nejméně " + number(kMinNitrogenPct, 1, locale) + " %" + decree,
              figure("###0.00", " %")};
    case CompostRule::CnRatio:
      return {std::string("poměr C:N v doporučeném pásmu 30 až 35 (") + kCnSource + ")",
              figure(item.figure.value_or(0) < 100 ? "###0.0" : "###0", "")};
    case CompostRule::Moisture:
      return {"vlhkost v pásmu " + number(band.low, 0, locale) + " až " + number(band.high, 0, locale) +
                  " % nastaveném v Receptuře",
              figure("###0", " %")};
  }
  return {};
}

std::string checkLine(const CompostCheckItem& item, const RecipeSheet& sheet, const MoistureBand& band,
                      const NumberLocale& locale) {
  const CheckWords w = checkWords(item, sheet, band, locale);
  return w.rule + ": " + w.figure;
}

QString checkNote() {
  return QStringLiteral("Orientačně: směs surovin, ne posudek kompostu; o splnění rozhoduje rozbor "
                        "hotového kompostu (vyhláška č. 474/2000 Sb., ČSN 46 5735).");
}

QString checkNoteDetails() {
  return QStringLiteral("Kompostováním se složení směsi mění: organické látky ubývají a s nimi "
                        "i poměr C:N. Požadavky vyhlášky platí pro hotový kompost.");
}

QString valueNotANumber(const QString& field, const QString& typed) {
  return QStringLiteral("Pole „%1“: „%2“ není číslo. Zadejte číslo, nebo pole nechte prázdné.")
      .arg(field, typed);
}

QString bulkDensityOutOfRange(const QString& typed) {
  return QStringLiteral("Objemová hmotnost se zadává v tunách na metr krychlový (např. 0,65); %1 "
                        "leží mimo rozsah 0 až 5 t/m³.")
      .arg(typed);
}

QString potassiumOutOfRange(const QString& typed) {
  return QStringLiteral("Obsah draslíku (K2O) se zadává v procentech, od 0 do 100; %1 mezi ně "
                        "nepatří.")
      .arg(typed);
}

QString noCatalogue() {
  return QStringLiteral("Žádný katalog není otevřen, hodnoty nelze zapsat. Můžete je použít jen "
                        "ve směsi (tlačítko „Použít ve směsi“).");
}

std::string bucketsText(double buckets, const NumberLocale& locale) {
  const std::string n = number(buckets, 1, locale);
  const double whole = std::round(buckets);
  // 1 lžíce, 2–4 lžíce, 5 a víc lžic; a fraction: lžíce.
  if (whole != std::round(buckets * 10) / 10) return n + " lžíce";
  if (whole == 1) return n + " lžíce";
  if (whole >= 2 && whole <= 4) return n + " lžíce";
  return n + " lžic";
}

}  // namespace murvela::ui::recipe_messages
