// The current catalogue record as the texts of its eight bound fields, and of the optional
// fields where the table has them (optional_fields.h).
#pragma once

#include <QString>

namespace murvela {

// Each text is the field's bound text (see field_text.h): text as stored, numbers in the
// user's locale in a form ParseFieldNumber reads back, the Yes/No flag as "-1" or "0", and ""
// for a Null of any kind. Without a current record every text is "".
struct MaterialRecord {
  QString surovina;
  QString vlhkost;
  QString organickeLatky;
  QString uhlik;
  QString dusik;
  QString mereno;
  QString fosfor;
  QString cn;
  QString objemovaHmotnost;  // "" where the table has no such field
  QString draslik;

  friend bool operator==(const MaterialRecord&, const MaterialRecord&) = default;
};

}  // namespace murvela
