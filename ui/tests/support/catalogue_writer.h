// Catalogue files for the window tests, written by our own tool (murvela-jet, whose path the
// test target defines as MURVELA_JET_TOOL): the table "Tabulka1" with the eight fields.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace murvela::ui::testing {

#ifdef MURVELA_JET_TOOL

inline bool RunJetTool(const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess tool;
  tool.start(QStringLiteral(MURVELA_JET_TOOL), arguments);
  if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
    return false;
  if (output != nullptr) *output = tool.readAllStandardOutput();
  return true;
}

// Writes a catalogue at `path` with `rows` (CSV lines: name, flag 0/1, moisture, organic
// matter, carbon, nitrogen, C:N, P2O5).
inline bool WriteCatalogue(const QString& path, const QByteArray& rows) {
  const QString base = QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName();
  const QString schema = base + QStringLiteral(".schema"), csv = base + QStringLiteral(".csv");
  const auto write = [](const QString& file, const QByteArray& text) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
  };
  const bool written =
      write(schema,
            "table\tTabulka1\ncolumn\tsurovina\ttext\t100\ncolumn\tměřeno v sušině?\tboolean\n"
            "column\tvlhkost\tsingle\ncolumn\torganické látky\tsingle\ncolumn\tuhlík, C\tsingle\n"
            "column\tdusík, N\tsingle\ncolumn\tC:N\tsingle\ncolumn\tfosfor, P2O5\tsingle\n") &&
      write(csv,
            "surovina,\"měřeno v sušině?\",vlhkost,\"organické látky\",\"uhlík, C\",\"dusík, N\","
            "C:N,\"fosfor, P2O5\"\n" + rows) &&
      RunJetTool({QStringLiteral("create"), path, schema}) &&
      RunJetTool({QStringLiteral("import"), path, QStringLiteral("Tabulka1"), csv});
  QFile::remove(schema);
  QFile::remove(csv);
  return written;
}

#endif

}  // namespace murvela::ui::testing
