#include "catalogue/material_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>

#include "catalogue/field_text.h"
#include "catalogue/messages.h"
#include "jet/sharing.h"

namespace murvela {

namespace {
constexpr size_t kCachedRows = 512;
}  // namespace

MaterialTable::MaterialTable(const NumberLocale& locale, QObject* parent) : QObject(parent), locale_(locale) {
  watch_.setInterval(kWatchMs);
  connect(&watch_, &QTimer::timeout, this, &MaterialTable::watch);
}

// A pending edit is written as when the record is left.
MaterialTable::~MaterialTable() { close(); }

bool MaterialTable::isReadOnly() const { return !isOpen() || !readOnly_.isEmpty(); }

void MaterialTable::setReadOnly(const Message& reason) {
  if (!readOnly_.isEmpty()) return;
  readOnly_ = reason;
  if (editing_) clearPending();
}

// A lock is no damage: the catalogue is busy until it is gone.
void MaterialTable::readFailed(const jet::Error& e) {
  if (e.kind() == jet::Error::Kind::Locked) {
    setBusy(true, &e);
    return;
  }
  if (!readError_) readError_ = e;
}

// The file is not what it was read to be: nothing more is written to it.
void MaterialTable::damagedBy(const jet::Error& e) {
  damaged_ = true;
  setReadOnly({messages::readOnlyDamaged(), {}});
  problem_ = messages::damaged(path_, e);
}

void MaterialTable::open(const QString& fileName) {
  close();
  const QFileInfo info(fileName);
  path_ = QDir::cleanPath(info.absoluteFilePath());
  if (!info.exists()) {
    // A bare name is looked for where the program started; a path names its own folder.
    problem_ = {fileName == info.fileName()
                    ? messages::fileMissing(info.fileName(), QDir::toNativeSeparators(QDir::currentPath()))
                    : messages::fileNotFound(QDir::toNativeSeparators(path_)),
                {}};
    return;
  }
  if (info.isDir()) {
    problem_ = {messages::isAFolder(path_), {}};
    return;
  }
  openFile(fileName, kLockWaitMs);
}

void MaterialTable::openFile(const QString& fileName, unsigned lockWaitMs) {
  const std::string native = QFile::encodeName(path_).toStdString();
  try {
    db_ = jet::Database::open(native, jet::OpenMode::ReadWrite, lockWaitMs);
    db_->setLockWait(kLockWaitMs);
  } catch (const std::exception& e) {
    db_.reset();
    const auto* engine = dynamic_cast<const jet::Error*>(&e);
    if (engine != nullptr && engine->kind() == jet::Error::Kind::Locked) {
      waitForLock(fileName, *engine);
      return;
    }
    problem_ = messages::openFailed(path_, e);
    return;
  }

  try {
    // What is shown from now on is of one state of the file (see holdReads).
    db_->holdReads();
    if (!db_->hasTable(kCatalogueTableName)) {
      problem_ = {messages::tableMissing(path_, QString::fromUtf8(kCatalogueTableName)), {}};
      db_.reset();
      return;
    }
    jet::Table& table = db_->table(kCatalogueTableName);
    const FieldCheck check = checkFields(table.columns());
    if (!check.binding) {
      const QString table1 = QString::fromUtf8(kCatalogueTableName);
      problem_.text = check.missing
                          ? messages::fieldMissing(path_, table1, fieldName(check.field))
                          : messages::fieldWrongKind(path_, table1, fieldName(check.field),
                                                     QString::fromStdString(jet::columnTypeName(check.foundType)),
                                                     boundField(check.field).kind);
      db_.reset();
      return;
    }
    binding_ = *check.binding;
    columns_ = table.columns();
    optional_ = bindOptionalFields(columns_);
    if (!db_->keptJournal().empty()) {
      readOnly_ = {messages::readOnlyKeptJournal(QString::fromStdString(db_->keptJournal())),
                   QString::fromStdString(db_->readOnlyReason())};
    } else if (jet::openedBesideAccess(*db_)) {
      readOnly_ = {messages::readOnlyBesideAccess(
                       QString::fromStdString(jet::existingAccessLockFile(path_.toStdString()))),
                   {}};
    } else if (!db_->writable()) {
      // The engine says why in English; the file system tells the usual reasons in Czech.
      const QString why = QString::fromStdString(db_->readOnlyReason());
      const QString folder = QFileInfo(path_).absolutePath();
      if (!QFileInfo(path_).isWritable())
        readOnly_ = {messages::readOnlyFilePermission(), why};
      else if (!QFileInfo(folder).isWritable())
        readOnly_ = {messages::readOnlyFolder(QDir::toNativeSeparators(folder)), why};
      else
        readOnly_ = {messages::readOnlyUnsafeFile(), why};
    } else if (const std::string why = table.readOnlyReason(); !why.empty()) {
      const std::string index = table.readOnlyIndex();
      readOnly_ = {index.empty() ? messages::readOnlyUnsafeTable()
                                 : messages::readOnlyIndex(QString::fromStdString(index)),
                   QString::fromStdString(why)};
    }
    index_.reset(table);
    table_ = &table;
    lastCount_ = table.rowCount();
  } catch (const std::exception& e) {
    const auto* engine = dynamic_cast<const jet::Error*>(&e);
    const bool locked = engine != nullptr && engine->kind() == jet::Error::Kind::Locked;
    db_.reset();
    table_ = nullptr;
    index_.clear();
    readOnly_ = {};
    if (locked) {
      waitForLock(fileName, *engine);
      return;
    }
    problem_ = messages::openFailed(path_, e);
    return;
  }
  seen_ = db_->changeCount();
  waiting_.clear();
  setBusy(false);
  watch_.start();
  if (!readOnly_.isEmpty()) problem_ = {messages::readOnly(path_, readOnly_.text), readOnly_.details};
  if (rowCount() == 0) {
    const QString empty = messages::catalogueEmpty(path_);
    problem_.text = problem_.isEmpty() ? empty : problem_.text + QLatin1Char(' ') + empty;
  }
  emit rowsReset();
  setCurrent(rowCount() > 0 ? 0 : (isReadOnly() ? -1 : 0));
  checkReadProblems();
}

// Another program holds the file's lock: the window goes on, and the catalogue opens by itself
// once the lock is gone.
void MaterialTable::waitForLock(const QString& fileName, const jet::Error& e) {
  waiting_ = fileName;
  problem_ = messages::busyAtOpen(path_, e);
  setBusy(true, &e);
  busyTold_ = true;  // problem() says it, and the window tells that
  watch_.start();
}

void MaterialTable::close() {
  watch_.stop();
  waiting_.clear();
  setBusy(false);
  if (isOpen()) emit aboutToClose();
  if (editing_) {
    const Message problem = commitEdit();
    if (!problem.isEmpty()) emit failure(problem.text, problem.details);
  }
  const bool wasOpen = isOpen();
  clearPending();
  dropCache();
  index_.clear();
  table_ = nullptr;
  optional_ = {};
  db_.reset();
  problem_ = {};
  readOnly_ = {};
  // What was met in this file says nothing of the next one the table opens.
  readError_.reset();
  damaged_ = false;
  deletedAt_ = 0;
  lastCount_ = 0;
  currentRow_ = -1;
  if (wasOpen) {
    emit rowsReset();
    emit currentChanged();
  }
}

int MaterialTable::rowCount() const {
  if (!isOpen()) return 0;
  return static_cast<int>(std::min<int64_t>(index_.count(), INT_MAX - 2));
}

const jet::Column& MaterialTable::column(int field) const {
  return columns_.at(static_cast<size_t>(binding_.column[static_cast<size_t>(field)]));
}

int MaterialTable::maxChars(int field) const {
  const jet::Column& c = column(field);
  if (c.type != jet::ColumnType::Text) return 0;
  return db_->version() == jet::Version::Jet3 ? c.length : c.length / 2;
}

// --- Rows and the cache

void MaterialTable::dropCache() {
  cache_.clear();
  cacheByRow_.clear();
  scan_.reset();
}

std::optional<FieldValues> MaterialTable::readRow(jet::RowId id, OptionalValues& optional) {
  std::optional<jet::Row> row;
  try {
    row = table_->fetch(id);
  } catch (const jet::Error& e) {
    readFailed(e);
    return std::nullopt;
  }
  if (!row) return std::nullopt;
  optional = optionalOf(*row);
  return fieldsOf(*row);
}

FieldValues MaterialTable::fieldsOf(const jet::Row& row) const {
  FieldValues values;
  for (int f = 0; f < kFieldCount; ++f) {
    const size_t c = static_cast<size_t>(binding_.column[static_cast<size_t>(f)]);
    if (c < row.values.size()) values[static_cast<size_t>(f)] = row.values[c];
  }
  return values;
}

OptionalValues MaterialTable::optionalOf(const jet::Row& row) const {
  OptionalValues values;
  for (int f = 0; f < kOptionalFieldCount; ++f) {
    const int c = optional_.column[static_cast<size_t>(f)];
    if (c >= 0 && static_cast<size_t>(c) < row.values.size()) values[static_cast<size_t>(f)] = row.values[static_cast<size_t>(c)];
  }
  return values;
}

MaterialRecord MaterialTable::recordOf(const FieldValues& values, const OptionalValues& optional) const {
  MaterialRecord r;
  auto text = [&](int f) { return BoundText(values[static_cast<size_t>(f)], locale_); };
  r.surovina = text(kSurovina);
  r.vlhkost = text(kVlhkost);
  r.organickeLatky = text(kOrganickeLatky);
  r.uhlik = text(kUhlik);
  r.dusik = text(kDusik);
  r.mereno = text(kMereno);
  r.fosfor = text(kFosfor);
  r.cn = text(kCn);
  r.objemovaHmotnost = BoundText(optional[kObjemovaHmotnost], locale_);
  r.draslik = BoundText(optional[kDraslik], locale_);
  return r;
}

bool MaterialTable::readInOrder(int row, jet::RowId id, std::optional<FieldValues>& values,
                                OptionalValues& optional) {
  constexpr int kReach = 256;  // rows a cursor may skip to reach the one asked for
  const bool inStep = row == lastRead_ + 1;
  lastRead_ = row;
  if (!scan_ || row <= scanRow_ || row > scanRow_ + kReach) {
    // A cursor is started only for reads in order near the start, so that the first record
    // alone costs one row.
    if (row > kReach || !inStep || row < 2) return false;
    try {
      scan_.emplace(table_->scan());
    } catch (const jet::Error&) {
      scan_.reset();
      return false;
    }
    scanRow_ = -1;
  }
  jet::Row r;
  try {
    for (int step = 0; step <= 2 * kReach; ++step) {
      if (!scan_->next(r) || id < r.id) break;
      if (r.id == id) {
        scanRow_ = row;
        values = fieldsOf(r);
        optional = optionalOf(r);
        return true;
      }
    }
  } catch (const jet::Error&) {
  }
  scan_.reset();  // out of step: the row is fetched on its own
  return false;
}

const MaterialTable::Cached& MaterialTable::cached(int row, bool again) {
  if (auto it = cacheByRow_.find(row); it != cacheByRow_.end()) {
    if (it->second != cache_.begin()) cache_.splice(cache_.begin(), cache_, it->second);
    return cache_.front();
  }
  // A row not read yet is read only from the state the others were: after another program's
  // commit, once everything is read again (reload).
  if (!fresh()) {
    if (!busy_) scheduleWatch();
    return unread_;
  }
  Cached c{row, std::nullopt, std::nullopt, {}};
  try {
    c.id = index_.idAt(row);
  } catch (const jet::Error& e) {
    readFailed(e);
  }
  if (c.id && (again || !readInOrder(row, *c.id, c.values, c.optional))) c.values = readRow(*c.id, c.optional);
  cache_.push_front(std::move(c));
  cacheByRow_[row] = cache_.begin();
  if (cache_.size() > kCachedRows) {
    cacheByRow_.erase(cache_.back().row);
    cache_.pop_back();
  }
  if ((index_.readError() || readError_) && !damaged_) scheduleCheck();
  if (index_.recountPending()) scheduleCheck();
  return cache_.front();
}

std::optional<FieldValues> MaterialTable::valuesAt(int row) {
  if (!isOpen() || row < 0 || row >= rowCount()) return std::nullopt;
  return cached(row).values;
}

const FieldValues* MaterialTable::storedValues(int row) {
  if (!isOpen() || row < 0 || row >= rowCount()) return nullptr;
  const auto& values = cached(row).values;
  return values ? &*values : nullptr;
}

bool MaterialTable::hasCurrent() const {
  if (!isOpen() || currentRow_ < 0 || currentRow_ >= rowCount()) return false;
  return const_cast<MaterialTable*>(this)->cached(currentRow_).values.has_value();
}

MaterialRecord MaterialTable::current() const {
  if (!isOpen() || currentRow_ < 0 || currentRow_ >= rowCount()) return {};
  const Cached& c = const_cast<MaterialTable*>(this)->cached(currentRow_);
  if (!c.values) return {};
  return recordOf(*c.values, c.optional);
}

// Read errors and a changed row count are met while drawing; they are acted on afterwards.
void MaterialTable::scheduleCheck() {
  if (checkScheduled_) return;
  checkScheduled_ = true;
  QMetaObject::invokeMethod(this, [this] { checkReadProblems(); }, Qt::QueuedConnection);
}

void MaterialTable::checkReadProblems() {
  checkScheduled_ = false;
  if (!isOpen()) return;
  const jet::Error* error = readError_ ? &*readError_ : index_.readError();
  if (error != nullptr && !damaged_) {
    damagedBy(*error);
    emit failure(problem_.text, problem_.details);
  }
  if (index_.takeRecount()) {
    dropCache();
    if (currentRow_ > rowCount()) currentRow_ = rowCount() > 0 ? rowCount() - 1 : (isReadOnly() ? -1 : 0);
    emit rowsReset();
    emit currentChanged();
  }
}

// --- Holding the reads

bool MaterialTable::fresh() const { return db_ && table_ && db_->readsHeld() && db_->changeCount() == seen_; }

void MaterialTable::setBusy(bool busy, const jet::Error* why) {
  if (busy && why != nullptr) busyError_ = *why;
  if (busy == busy_) return;
  busy_ = busy;
  busyTold_ = false;
  if (busy) busySince_.start();
  emit busyChanged(busy);
}

Message MaterialTable::busyMessage() const {
  return isOpen() ? messages::catalogueBusy(path_, busyError_) : problem_;
}

bool MaterialTable::tryHold(unsigned waitMs) {
  if (!db_) return false;
  try {
    db_->setLockWait(waitMs);
    db_->holdReads();
    db_->setLockWait(kLockWaitMs);
  } catch (const jet::Error& e) {
    db_->setLockWait(kLockWaitMs);
    readFailed(e);
    return false;
  }
  setBusy(false);
  // Read again what another program may have changed, unless a cell editor is open: rows keep
  // their places under it until it closes.
  if (db_->changeCount() != seen_ && !editorOpen_) reload();
  return true;
}

bool MaterialTable::ensureFresh() {
  if (!isOpen()) return false;
  if (!fresh()) tryHold(kLockWaitMs);
  return fresh();
}

void MaterialTable::setEditorOpen(bool open) {
  editorOpen_ = open;
  if (!open && isOpen() && !fresh()) scheduleWatch();
}

void MaterialTable::scheduleWatch() {
  if (watchQueued_) return;
  watchQueued_ = true;
  QMetaObject::invokeMethod(this, &MaterialTable::watch, Qt::QueuedConnection);
}

// Runs every kWatchMs while a catalogue is open or waited for.
void MaterialTable::watch() {
  watchQueued_ = false;
  if (!db_) {
    if (!waiting_.isEmpty()) {
      // Opened once the lock is gone; what it has to say then is told then.
      const QString fileName = waiting_;
      const Message before = problem_;
      problem_ = {};
      openFile(fileName, kRetryWaitMs);
      if (!waiting_.isEmpty()) problem_ = before;
      else if (!problem_.isEmpty()) emit failure(problem_.text, problem_.details);
      if (db_) emit opened();
    }
  } else {
    if (db_->readsHeld() && db_->writerWaiting()) {
      // Another program waits to commit: let it, then read again what it changed.
      scan_.reset();
      db_->releaseReads();
      tryHold(kLockWaitMs);
    } else if (!db_->readsHeld() || busy_ || db_->changeCount() != seen_) {
      // While the lock is kept from us, a glance at a time: the window must not wait.
      tryHold(busy_ ? kRetryWaitMs : kLockWaitMs);
    }
  }
  if (busy_ && !busyTold_ && busySince_.elapsed() >= kBusyTellMs) {
    busyTold_ = true;
    const Message m = busyMessage();
    emit failure(m.text, m.details);
  }
}

// Everything read again after another program's commit: the same record stays current, and the
// record being edited keeps its edit, wherever they are now.
void MaterialTable::reload() {
  const int before = rowCount();
  std::optional<jet::RowId> currentId = editing_ && !adding_ ? editId_ : std::nullopt;
  if (auto it = cacheByRow_.find(currentRow_); !currentId && it != cacheByRow_.end()) currentId = it->second->id;
  const bool onNewRow = currentRow_ == before;
  dropCache();
  try {
    table_ = &db_->table(kCatalogueTableName);
    index_.reset(*table_, true);
    lastCount_ = table_->rowCount();
    seen_ = db_->changeCount();
    if (onNewRow) {
      currentRow_ = rowCount();
    } else if (currentId) {
      if (const auto at = index_.positionOf(*currentId)) currentRow_ = static_cast<int>(*at);
    }
  } catch (const jet::Error& e) {
    readFailed(e);
    scheduleCheck();
  }
  if (currentRow_ > rowCount()) currentRow_ = rowCount() > 0 ? rowCount() - 1 : (isReadOnly() ? -1 : 0);
  if (editing_) editRow_ = currentRow_;
  if (!db_->keptJournal().empty() && readOnly_.isEmpty()) {
    setReadOnly({messages::readOnlyKeptJournal(QString::fromStdString(db_->keptJournal())),
                 QString::fromStdString(db_->readOnlyReason())});
    problem_ = {messages::readOnly(path_, readOnly_.text), readOnly_.details};
    emit failure(problem_.text, problem_.details);
  }
  emit rowsRefreshed(before);
  emit currentChanged();
}

// --- Moves

void MaterialTable::setCurrent(int row) {
  currentRow_ = row;
  emit currentChanged();
}

bool MaterialTable::commitIfEditing() {
  if (!editing_) return true;
  const Message problem = commitEdit();
  if (problem.isEmpty()) return true;
  emit failure(problem.text, problem.details);
  return false;
}

bool MaterialTable::moveTo(int row) {
  if (!isOpen()) return false;
  const int last = isReadOnly() ? rowCount() - 1 : rowCount();
  if (row < 0 || row > last) return false;
  if (row == currentRow_) return true;
  // Writing the edit may read everything again (when it had to wait for another program's):
  // the row asked for is then found where it is now.
  const uint64_t state = seen_;
  const bool toNewRow = row == rowCount();
  std::optional<jet::RowId> target;
  if (auto it = cacheByRow_.find(row); it != cacheByRow_.end()) target = it->second->id;
  if (!commitIfEditing()) return false;
  if (seen_ != state) {
    if (toNewRow) {
      row = isReadOnly() ? rowCount() - 1 : rowCount();
    } else if (target) {
      if (const auto at = index_.positionOf(*target)) row = static_cast<int>(*at);
    }
    if (row < 0 || row > rowCount()) return false;
  }
  refreshRow(row);
  setCurrent(row);
  return true;
}

void MaterialTable::moveFirst() {
  if (!isOpen() || !commitIfEditing()) return;
  // The natural moment to see rows that other programs added or removed.
  if (ensureFresh() && countChanged()) requery();
  refreshRow(0);
  setCurrent(rowCount() > 0 ? 0 : (isReadOnly() ? -1 : 0));
}

void MaterialTable::movePrevious() {
  if (!isOpen()) return;
  ensureFresh();
  if (rowCount() == 0) return;
  int row = currentRow_ >= 0 ? currentRow_ - 1 : deletedAt_ - 1;
  if (currentRow_ >= rowCount()) row = rowCount() - 1;
  moveTo(std::clamp(row, 0, rowCount() - 1));
}

void MaterialTable::moveNext() {
  if (!isOpen()) return;
  ensureFresh();
  if (rowCount() == 0) return;
  if (currentRow_ >= rowCount()) return;  // on the new-record row: nothing after it
  int row = currentRow_ >= 0 ? currentRow_ + 1 : deletedAt_;
  moveTo(std::clamp(row, 0, rowCount() - 1));
}

void MaterialTable::moveLast() {
  if (!isOpen()) return;
  const bool readable = ensureFresh();
  if (rowCount() == 0) return;
  // Finding the last row may show that the kept row count was wrong: settle that first.
  try {
    if (readable) index_.idAt(rowCount() - 1);
  } catch (const jet::Error& e) {
    readFailed(e);
  }
  if (index_.recountPending()) checkReadProblems();
  if (rowCount() > 0) moveTo(rowCount() - 1);
}

void MaterialTable::requery() {
  try {
    db_->invalidate();
    table_ = &db_->table(kCatalogueTableName);
    optional_ = bindOptionalFields(table_->columns());
    index_.reset(*table_);
    lastCount_ = table_->rowCount();
    seen_ = db_->changeCount();
  } catch (const jet::Error& e) {
    index_.clear();
    readFailed(e);
    scheduleCheck();
  }
  dropCache();
  emit rowsReset();
}

void MaterialTable::deleteCurrent() {
  if (!isOpen()) return;
  ensureFresh();
  if (!hasCurrent()) return;
  if (isReadOnly()) {
    emit failure(messages::editRefusedReadOnly(messages::readOnly(path_, readOnly_.text)), readOnly_.details);
    return;
  }
  const std::optional<jet::RowId> id = cached(currentRow_).id;
  if (!id) return;
  const int row = currentRow_;
  scan_.reset();  // a scan's lock would keep a writer of another program waiting for this one
  try {
    db_->transaction([&] {
      // Under the lock: a row another program removed meanwhile is simply gone.
      if (table_->fetch(*id)) table_->remove(*id);
    });
  } catch (const jet::Error& e) {
    const Message problem = messages::writeFailed(path_, e);
    emit failure(problem.text, problem.details);
    return;
  }
  if (editing_) {
    clearPending();
    emit editingChanged();
  }
  deletedAt_ = row;
  requery();
  currentRow_ = -1;
  emit currentChanged();
}

// --- The pending edit

QString MaterialTable::pendingText(int field) const {
  const auto& p = pending_[static_cast<size_t>(field)];
  return p ? *p : QString();
}

int MaterialTable::invalidField() const {
  for (int f = 0; f < kFieldCount; ++f)
    if (pending_[static_cast<size_t>(f)] && !pendingValue_[static_cast<size_t>(f)]) return f;
  return -1;
}

void MaterialTable::clearPending() {
  editing_ = adding_ = false;
  editRow_ = -1;
  editId_.reset();
  for (auto& p : pending_) p.reset();
  for (auto& p : pendingValue_) p.reset();
  for (auto& p : pendingProblem_) p.clear();
}

bool MaterialTable::beginAdd() {
  if (!onNewRow() || isReadOnly()) return false;
  if (editing_) return true;
  editing_ = adding_ = true;
  editRow_ = currentRow_;
  emit editingChanged();
  return true;
}

QString MaterialTable::setText(int field, const QString& text) {
  if (!isOpen()) return messages::editRefusedReadOnly(problem_.text);
  if (isReadOnly()) return messages::editRefusedReadOnly(messages::readOnly(path_, readOnly_.text));
  const size_t f = static_cast<size_t>(field);
  const TypedValue typed = ValueFromText(text, column(field), maxChars(field), locale_);
  if (onNewRow()) {
    if (!editing_) {
      if (typed.value && typed.value->isNull()) return {};  // nothing typed into a fresh row
      beginAdd();
    }
  } else {
    const auto stored = valuesAt(currentRow_);
    if (!stored) return busy_ || !fresh() ? messages::editWhileBusy() : messages::rowGone();
    if (typed.value && *typed.value == (*stored)[f]) {
      // Back to the stored value: nothing to write for this field.
      if (pending_[f]) revertField(field);
      return {};
    }
  }
  pending_[f] = text;
  pendingValue_[f] = typed.value;
  pendingProblem_[f] = typed.problem;
  if (!editing_) {
    editing_ = true;
    adding_ = false;
    editRow_ = currentRow_;
    editId_ = cached(currentRow_).id;
    emit editingChanged();
  }
  emit fieldChanged(currentRow_, field);
  return typed.problem.isEmpty() ? QString() : messages::badValue(fieldName(field), typed.problem);
}

void MaterialTable::revertField(int field) {
  if (!editing_) return;
  const size_t f = static_cast<size_t>(field);
  pending_[f].reset();
  pendingValue_[f].reset();
  pendingProblem_[f].clear();
  const int row = editRow_;
  if (!adding_ && std::none_of(pending_.begin(), pending_.end(), [](const auto& p) { return p.has_value(); })) {
    clearPending();
    emit editingChanged();
  }
  emit fieldChanged(row, field);
}

void MaterialTable::cancelEdit() {
  if (!editing_) return;
  const int row = editRow_;
  clearPending();
  emit editingChanged();
  emit rowChanged(row);
  if (isOpen() && !fresh()) scheduleWatch();
}

Message MaterialTable::commitEdit() {
  if (!editing_) return {};
  if (const int bad = invalidField(); bad >= 0)
    return {messages::badValue(fieldName(bad), pendingProblem_[static_cast<size_t>(bad)]), {}};
  if (isReadOnly())
    return {messages::editRefusedReadOnly(messages::readOnly(path_, readOnly_.text)), readOnly_.details};
  const int row = editRow_;
  scan_.reset();  // a scan's lock would keep a writer of another program waiting for this one
  try {
    if (adding_) {
      jet::RowId id;
      db_->transaction([&] {
        // Sized under the lock: columns another program added since are part of the row.
        std::vector<jet::Value> values(table_->columns().size());
        for (int f = 0; f < kFieldCount; ++f)
          if (pendingValue_[static_cast<size_t>(f)])
            values[static_cast<size_t>(binding_.column[static_cast<size_t>(f)])] = *pendingValue_[static_cast<size_t>(f)];
        id = table_->insert(values);
      });
      index_.append(id);
      ++lastCount_;
      scan_.reset();
      clearPending();
      emit editingChanged();
      emit rowAppended(rowCount() - 1);
      // The new-record row it was is now a stored record, still current.
      if (row == currentRow_) emit currentChanged();
      if (!fresh()) tryHold(kLockWaitMs);  // the write had to wait for another program's
      return {};
    }
    const std::optional<jet::RowId> id = editId_;
    if (!id) return {messages::rowGone(), {}};
    bool gone = false;
    db_->transaction([&] {
      // Re-read under the lock: fields this edit did not touch keep what is stored now,
      // whoever wrote it.
      std::optional<jet::Row> now = table_->fetch(*id);
      if (!now) {
        gone = true;
        return;
      }
      for (int f = 0; f < kFieldCount; ++f)
        if (pendingValue_[static_cast<size_t>(f)])
          now->values.at(static_cast<size_t>(binding_.column[static_cast<size_t>(f)])) = *pendingValue_[static_cast<size_t>(f)];
      table_->update(*id, now->values);
    });
    if (gone) return {messages::rowGone(), {}};
  } catch (const jet::Error& e) {
    if (e.kind() == jet::Error::Kind::Format) {
      damagedBy(e);
      return problem_;
    }
    return messages::writeFailed(path_, e);
  }
  clearPending();
  scan_.reset();
  if (auto it = cacheByRow_.find(row); it != cacheByRow_.end()) {
    cache_.erase(it->second);
    cacheByRow_.erase(it);
  }
  emit editingChanged();
  emit rowChanged(row);
  if (row == currentRow_) emit currentChanged();
  if (!fresh()) tryHold(kLockWaitMs);  // the write had to wait for another program's
  return {};
}

// --- Changes made by others

// The engine reads the file afresh under its lock; only rows cached here can be stale. A row
// that becomes current is read again, so the record the user works on is as stored now.
void MaterialTable::refreshRow(int row) {
  if (!isOpen() || row < 0 || row >= rowCount() || !fresh()) return;
  std::optional<FieldValues> before;
  if (auto it = cacheByRow_.find(row); it != cacheByRow_.end()) {
    before = it->second->values;
    cache_.erase(it->second);
    cacheByRow_.erase(it);
  } else {
    return;  // not read yet: it will be read fresh
  }
  const auto& now = cached(row, true).values;
  if (now != before) emit rowChanged(row);
}

bool MaterialTable::countChanged() {
  try {
    return table_->rowCount() != lastCount_;
  } catch (const jet::Error&) {
    return true;
  }
}

// --- The optional fields

std::vector<MaterialTable::NamedRecord> MaterialTable::recordsNamed(const QString& material) {
  std::vector<NamedRecord> exact, folded;
  if (!isOpen()) return exact;
  const QString wanted = material.trimmed().toCaseFolded();
  try {
    jet::Cursor cursor = table_->scan();
    jet::Row row;
    while (cursor.next(row)) {
      const FieldValues values = fieldsOf(row);
      const jet::Value& name = values[kSurovina];
      if (name.kind() != jet::Value::Kind::Text) continue;
      const QString text = QString::fromStdString(name.asText());
      const bool same = text == material;
      if (!same && text.trimmed().toCaseFolded() != wanted) continue;
      (same ? exact : folded).push_back({row.id, recordOf(values, optionalOf(row))});
    }
  } catch (const jet::Error& e) {
    readFailed(e);
    scheduleCheck();
    return {};
  }
  return exact.empty() ? folded : exact;
}

QString MaterialTable::addFieldsRefusal() const {
  if (!isOpen()) return problem_.text;
  if (isReadOnly()) return readOnly_.text + QLatin1Char('.');
  switch (db_->version()) {
    case jet::Version::Jet3:
      return messages::addColumnsRefusedAccess97();
    case jet::Version::Jet4:
      break;
    default:
      return messages::addColumnsRefusedAccess2007();
  }
  try {
    if (!table_->addColumnRefusal().empty()) return messages::addColumnsRefusedLongDefinition();
  } catch (const jet::Error& e) {
    return messages::engineReason(e, path_) + QLatin1Char('.');
  }
  return {};
}

Message MaterialTable::writeOptionalValues(jet::RowId id, const QString& material,
                                           const OptionalEdit& edit, bool addAbsent) {
  if (!isOpen()) return {messages::editRefusedReadOnly(problem_.text), {}};
  if (isReadOnly())
    return {messages::editRefusedReadOnly(messages::readOnly(path_, readOnly_.text)), readOnly_.details};
  std::vector<int> toAdd;
  for (int f = 0; f < kOptionalFieldCount; ++f) {
    if (!edit.edited[static_cast<size_t>(f)]) continue;
    if (const auto& type = optional_.wrongType[static_cast<size_t>(f)]) {
      return {messages::optionalFieldWrongKind(path_, optionalFieldLabel(f),
                                               QString::fromStdString(jet::columnTypeName(*type))),
              {}};
    }
    if (optional_.absent(f)) toAdd.push_back(f);
  }
  if (!toAdd.empty()) {
    if (!addAbsent) {
      QStringList fields;
      for (int f : toAdd) fields << optionalFieldLabel(f);
      return {messages::addOptionalFieldsQuestion(path_, fields), {}};
    }
    if (const QString why = addFieldsRefusal(); !why.isEmpty())
      return {messages::addColumnsRefused(path_, why), {}};
  }
  bool gone = false;
  std::optional<int> absent, wrongKind;  // met under the lock: another program changed the table
  const OptionalBinding before = optional_;
  scan_.reset();  // a scan's lock would keep a writer of another program waiting for this one
  try {
    db_->transaction([&] {
      // The fields as the table has them now, whoever changed it since it was read.
      OptionalBinding binding = bindOptionalFields(table_->columns());
      std::vector<int> adding;
      for (int f = 0; f < kOptionalFieldCount; ++f) {
        if (!edit.edited[static_cast<size_t>(f)]) continue;
        if (binding.wrongType[static_cast<size_t>(f)]) {
          wrongKind = f;
          return;
        }
        if (!binding.absent(f)) continue;
        if (!addAbsent) {
          absent = f;
          return;
        }
        adding.push_back(f);
      }
      for (int f : adding) {
        jet::ColumnSpec column;
        column.name = optionalFieldName(f);
        column.type = kOptionalFieldType;
        table_->addColumn(column);
      }
      if (!adding.empty()) binding = bindOptionalFields(table_->columns());
      // Under the lock: every other field keeps what is stored now, whoever wrote it.
      std::optional<jet::Row> now = table_->fetch(id);
      if (!now) {
        gone = true;
        return;
      }
      for (int f = 0; f < kOptionalFieldCount; ++f) {
        if (!edit.edited[static_cast<size_t>(f)]) continue;
        const std::optional<float>& v = edit.value[static_cast<size_t>(f)];
        now->values.at(static_cast<size_t>(binding.column[static_cast<size_t>(f)])) =
            v ? jet::Value::single(*v) : jet::Value::null();
      }
      table_->update(id, now->values);
    });
  } catch (const jet::Error& e) {
    if (e.kind() == jet::Error::Kind::Format) {
      damagedBy(e);
      return problem_;
    }
    return messages::optionalWriteFailed(path_, e);
  }
  if (!fresh()) tryHold(kLockWaitMs);  // the write had to wait for another program's
  try {
    optional_ = bindOptionalFields(table_->columns());
  } catch (const jet::Error& e) {
    readFailed(e);
    scheduleCheck();
  }
  const bool rebound = optional_.column != before.column || optional_.wrongType != before.wrongType;
  if (wrongKind) {
    const jet::ColumnType type = optional_.wrongType[static_cast<size_t>(*wrongKind)].value_or(jet::ColumnType::Text);
    return {messages::optionalFieldWrongKind(path_, optionalFieldLabel(*wrongKind),
                                             QString::fromStdString(jet::columnTypeName(type))),
            {}};
  }
  if (absent) return {messages::addOptionalFieldsQuestion(path_, {optionalFieldLabel(*absent)}), {}};
  if (gone) return {messages::optionalRecordGone(material), {}};
  // The record reads afresh wherever it shows next.
  scan_.reset();
  std::vector<int> rows;
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (it->id == id || rebound) {
      rows.push_back(it->row);
      cacheByRow_.erase(it->row);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
  for (int row : rows) emit rowChanged(row);
  if (std::find(rows.begin(), rows.end(), currentRow_) != rows.end()) emit currentChanged();
  return {};
}

}  // namespace murvela
