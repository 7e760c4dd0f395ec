// The recipe window's Czech sentences, from the solver's and the file reader's real answers.
#include "ui/recipe_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/recipe_file.h"
#include "core/recipe_solver.h"

namespace murvela::ui {
namespace {

using recipe_messages::recipeReadMessage;
using recipe_messages::solverMessage;

const NumberLocale kCzech = CzechNumberLocale();

struct Material {
  const char *name, *carbon, *nitrogen, *phosphate, *moisture, *flag;
  double quantity;
};
const Material kManure{"Hnůj skotu", "9", "0,5", "0,3", "75", "0", 20};      // C:N 18
const Material kStraw{"Pšeničná sláma", "45", "0,5", "0,2", "15", "-1", 0};  // C:N 90
const Material kSawdust{"Piliny", "50", "0", "0,1", "30", "-1", 0};
const Material kWater{"Voda", "0", "0", "0", "100", "0", 0};
const Material kSludge{"Kal", "40", "1", "1", "100", "-1", 0};

std::string Say(std::vector<Material> materials, SolverRequest request) {
  MixtureLedger l;
  for (const Material& m : materials) {
    EXPECT_TRUE(
        l.AddEntry(m.name, m.carbon, m.nitrogen, m.phosphate, m.moisture, m.flag, kCzech).added());
    l.SetCurrentQuantity(m.quantity);
  }
  return solverMessage(SolveMixture(l, request, kCzech), kCzech);
}

TEST(SolverMessage, NamesTheMaterialAndItsNumbers) {
  Material bigHeap = kManure;
  bigHeap.quantity = 100;
  struct Case {
    std::vector<Material> materials;
    SolverRequest request;
    std::string expected;
  } cases[] = {
      {{kManure, kStraw}, {30, {}, {2}}, ""},
      {{kManure, kStraw},
       {10, {}, {2}},
       "C:N 10 nelze dosáhnout změnou množství „Pšeničná sláma“: surovina sama má C:N 90, "
       "zbytek směsi 18; bylo by třeba záporné množství (-2,35 t)."},
      {{kManure, kSawdust},
       {15, {}, {2}},
       "C:N 15 nelze dosáhnout změnou množství „Piliny“: surovina sama neobsahuje dusík, zbytek "
       "směsi 18; bylo by třeba záporné množství (-0,86 t)."},
      {{kManure, kWater},
       {{}, 50, {2}},
       "Vlhkosti 50 % nelze dosáhnout změnou množství „Voda“: surovina sama má vlhkost 100 %, "
       "zbytek směsi 75 %; bylo by třeba záporné množství (-10 t)."},
      {{bigHeap, kStraw},
       {80, {}, {2}},
       "Pro C:N 80 by bylo třeba 729,41 t „Pšeničná sláma“, víc než povolených 100 t."},
      {{kManure, kStraw, kWater},
       {30, 30, {2, 3}},
       "C:N 30 a vlhkosti 30 % nelze dosáhnout změnou zaškrtnutých surovin zároveň: bylo by "
       "třeba 4,71 t „Pšeničná sláma“ a -11,85 t „Voda“, záporné množství nelze."},
      {{kManure, kStraw, kStraw},
       {30, 55, {2, 3}},
       "C:N 30 a vlhkosti 55 % nelze dosáhnout zároveň: zaškrtnuté suroviny mění C:N i vlhkost "
       "směsi stejně. Zaškrtněte surovinu jiného složení."},
      {{kManure, kSludge},
       {30, {}, {2}},
       "C:N 30 nelze dosáhnout změnou množství „Kal“: má vlhkost 100 % a údaje v sušině, "
       "nepřináší tedy žádný uhlík ani dusík."},
      {{kSawdust, kSawdust},
       {30, {}, {2}},
       "C:N nelze dopočítat: zaškrtnuté suroviny ani zbytek směsi neobsahují dusík, poměr C:N by "
       "neměl hodnotu."},
      {{{"Hnůj skotu", "9", "0,5", "0,3", "75", "0", 0}, kStraw},
       {30, {}, {2}},
       "C:N 30 nelze dosáhnout změnou množství „Pšeničná sláma“: surovina sama má C:N 90, "
       "zbytek směsi je prázdný."},
      {{kManure, kStraw},
       {30, 55, {2}},
       "Pro cílový poměr C:N i vlhkost zároveň zaškrtněte aspoň dvě suroviny, jejichž množství "
       "se smí změnit."},
      {{kManure, kStraw},
       {30, 100, {2}},
       "Cílová vlhkost musí být aspoň 0 % a méně než 100 %: směs s vlhkostí 100 % nemá žádnou "
       "sušinu."},
  };
  for (const Case& c : cases) EXPECT_EQ(Say(c.materials, c.request), c.expected);
}

TEST(SolverMessage, EveryReasonHasASentence) {
  const MixtureLedger empty;
  for (int s = static_cast<int>(SolverStatus::Approximate);
       s <= static_cast<int>(SolverStatus::EmptyMixture); ++s) {
    for (bool oneFree : {true, false}) {
      SolverResult r;
      r.status = static_cast<SolverStatus>(s);
      r.facts.cnRatio = 30;
      r.facts.targetValue = 30;
      r.facts.maxQuantity = 100;
      r.facts.entries.push_back({3, "", std::nullopt, std::nullopt});
      if (!oneFree) r.facts.entries.push_back({4, "Sláma", 90.0, std::nullopt});
      const std::string text = solverMessage(r, kCzech);
      EXPECT_FALSE(text.empty()) << s;
      EXPECT_EQ(text.back(), '.') << s << ": " << text;
      EXPECT_EQ(text.find("nan"), std::string::npos) << text;
      EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    }
  }
  // A material without a name is named by its entry.
  SolverResult r;
  r.status = SolverStatus::FreeHasNoEffect;
  r.facts.cnRatio = 30;
  r.facts.targetValue = 30;
  r.facts.entries.push_back({3, "", std::nullopt, std::nullopt});
  EXPECT_EQ(solverMessage(r, kCzech),
            "C:N 30 nelze dosáhnout změnou množství položky 3: neobsahuje uhlík ani dusík.");
}

TEST(RecipeReadMessage, NamesTheLineAndTheField) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"Receptura MURVELA;verze 1\r\nZakládka;A\r\nDatum;\r\nPoznámka;\r\n\r\n"
       "Surovina;Množství (t);Uhlík C (%);Dusík N (%);Fosfor P2O5 (%);Vlhkost (%);Údaje v "
       "sušině\r\n"
       "Hnůj;12,5 t;9;0,5;0,3;75;ne\r\n",
       "Soubor receptury je poškozený: na řádku 7 není ve sloupci „Množství (t)“ číslo."},
      {"Receptura MURVELA;verze 3\r\n",
       "Recepturu uložila novější verze programu (verze souboru 3); tato verze otevře nejvýše "
       "verzi 2."},
      {"Název;Hodnota\r\n",
       "Soubor není receptura programu MURVELA: na prvním řádku má stát „Receptura MURVELA;verze "
       "2“."},
      {"Receptura MURVELA;verze 1\r\nZakl\xe1\x64ka;A\r\n",
       "Soubor receptury nelze přečíst: na řádku 2 není text v kódování UTF-8. V tabulkovém "
       "procesoru jej uložte jako „CSV UTF-8“."},
      {"Receptura MURVELA;verze 1\r\nZakládka;A\r\nPoznámka;\r\n",
       "Soubor receptury je poškozený: na řádku 3 chybí „Datum“."},
  };
  for (const Case& c : cases) EXPECT_EQ(recipeReadMessage(ReadRecipeFile(c.text)), c.expected);
  EXPECT_EQ(recipeReadMessage(ReadRecipeFile(WriteRecipeFile(Recipe{}))), "");
}

}  // namespace
}  // namespace murvela::ui
