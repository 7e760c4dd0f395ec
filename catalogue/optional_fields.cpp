#include "catalogue/optional_fields.h"

#include "catalogue/material_fields.h"
#include "catalogue/messages.h"
#include "jet/error.h"

namespace murvela {

namespace {
constexpr const char* kNames[kOptionalFieldCount] = {"objemová hmotnost", "draslík, K2O"};
}  // namespace

const char* optionalFieldName(int field) { return kNames[static_cast<size_t>(field)]; }

QString optionalFieldLabel(int field) { return QString::fromUtf8(optionalFieldName(field)); }

OptionalBinding bindOptionalFields(const std::vector<jet::Column>& columns) {
  OptionalBinding b;
  for (int f = 0; f < kOptionalFieldCount; ++f) {
    for (size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].name != kNames[f]) continue;
      if (columnFits(FieldKind::Number, columns[c].type)) {
        b.column[static_cast<size_t>(f)] = static_cast<int>(c);
      } else {
        b.wrongType[static_cast<size_t>(f)] = columns[c].type;
      }
      break;
    }
  }
  return b;
}

namespace messages {

namespace {
QString quotedList(const QStringList& fields) {
  QStringList quoted;
  for (const QString& f : fields) quoted << QStringLiteral("„%1“").arg(f);
  return quoted.join(QStringLiteral(" a "));
}
}  // namespace

QString addOptionalFieldsQuestion(const QString& path, const QStringList& fields) {
  const bool one = fields.size() == 1;
  return QStringLiteral("Katalog „%1“ nemá pole %2. Přidat %3 do tabulky katalogu, aby se do %4 "
                        "hodnoty zapsaly? Ostatní údaje katalogu zůstanou, jak jsou.")
      .arg(path, quotedList(fields), one ? QStringLiteral("ho") : QStringLiteral("je"),
           one ? QStringLiteral("něj") : QStringLiteral("nich"));
}

QString addColumnsRefused(const QString& path, const QString& reason) {
  return QStringLiteral("Do katalogu „%1“ nelze přidat nová pole: %2 Hodnoty můžete použít jen "
                        "ve směsi (tlačítko „Použít ve směsi“); uloží se i do receptury.")
      .arg(path, reason);
}

QString addColumnsRefusedAccess97() {
  return QStringLiteral("soubor je ve formátu Access 97 a do jeho tabulek program pole přidávat "
                        "neumí. Pole lze přidat v Accessu, nebo katalog převést do formátu "
                        "Access 2000.");
}

QString addColumnsRefusedAccess2007() {
  return QStringLiteral("soubory Access 2007 a novější (.accdb) program jen čte.");
}

QString addColumnsRefusedLongDefinition() {
  return QStringLiteral("popis tabulky katalogu je pro přidání pole příliš dlouhý (tabulka má "
                        "mnoho polí). Pole lze přidat v Accessu.");
}

QString optionalFieldWrongKind(const QString& path, const QString& field, const QString& foundType) {
  return QStringLiteral("Pole „%1“ v katalogu „%2“ není číselné (typ %3), hodnotu do něj nelze "
                        "zapsat. Hodnotu můžete použít jen ve směsi.")
      .arg(field, path, foundType);
}

QString materialNotInCatalogue(const QString& material, const QString& path) {
  return QStringLiteral("Surovina „%1“ v katalogu „%2“ není (směs byla nejspíš otevřena "
                        "z receptury nebo položka mezitím zmizela). Hodnoty můžete použít jen ve "
                        "směsi.")
      .arg(material, path);
}

QString materialAmbiguous(const QString& material, int records, const QString& path) {
  return QStringLiteral("V katalogu „%1“ je %2 záznamů suroviny „%3“ a nelze poznat, ke kterému "
                        "položka směsi patří. Hodnoty můžete použít jen ve směsi.")
      .arg(path)
      .arg(records)
      .arg(material);
}

Message optionalWriteFailed(const QString& path, const jet::Error& e) {
  const QString details = QString::fromUtf8(e.what());
  if (e.kind() == jet::Error::Kind::Locked) {
    return {QStringLiteral("Katalog má právě uzamčený jiný program, hodnoty teď nelze zapsat. "
                           "V katalogu se nic nezměnilo; zkuste to za chvíli znovu."),
            details};
  }
  if (e.kind() == jet::Error::Kind::ReadOnly) {
    return {editRefusedReadOnly(QStringLiteral("Soubor je otevřen jen pro čtení.")), details};
  }
  return {QStringLiteral("Hodnoty se nepodařilo zapsat do katalogu (%1). V katalogu se nic "
                         "nezměnilo.")
              .arg(engineReason(e, path)),
          details};
}

QString optionalRecordGone(const QString& material) {
  return QStringLiteral("Záznam suroviny „%1“ mezitím smazal jiný program, hodnoty proto nelze "
                        "zapsat.")
      .arg(material);
}

}  // namespace messages
}  // namespace murvela
