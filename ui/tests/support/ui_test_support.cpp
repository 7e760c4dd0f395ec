#include "ui_test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

namespace murvela::ui::testing {

void ScriptedQuestions::showModal(QWidget* parent) {
  if (!modal) return;
  QDialog box(parent);
  box.setWindowModality(Qt::ApplicationModal);
  QTimer::singleShot(50, &box, &QDialog::accept);
  box.exec();
}

int ScriptedQuestions::choose(QWidget* parent, const QString& text, const QString&, const QStringList& buttons,
                              const QString& details) {
  offered.push_back({text, buttons, details});
  showModal(parent);
  QString wanted;
  if (!choices.empty()) {
    wanted = choices.front();
    choices.pop_front();
  }
  const qsizetype at = buttons.indexOf(wanted);
  return static_cast<int>(at >= 0 ? at : buttons.size() - 1);
}

QString ScriptedQuestions::chooseFileToOpen(QWidget* parent, const QString&, const QString& folder,
                                            const QStringList& filters) {
  fileDialogFolders << folder;
  fileDialogFilters = filters;
  showModal(parent);
  if (files.empty()) return QString();
  const QString file = files.front();
  files.pop_front();
  return file;
}

Answer ScriptedQuestions::ask(QWidget* parent, const QString& text, const QString&, Buttons) {
  asked << text;
  showModal(parent);
  if (answers.empty()) return Answer::Cancel;
  const Answer answer = answers.front();
  answers.pop_front();
  return answer;
}

void ScriptedQuestions::tell(QWidget* parent, const QString& text, const QString&, const QString& details) {
  told << text;
  toldDetails << details;
  showModal(parent);
}

StartedProgram::StartedProgram(NumberLocale numberLocale, std::optional<MainWindow::RecordReader> reader,
                               const std::function<void(StartedProgram&)>& beforeStart)
    : locale(std::move(numberLocale)), program(questions, locale, mixture) {
  if (beforeStart) beforeStart(*this);
  if (reader) {
    if (*reader) {
      program.setRecordReader(*reader);
    } else {
      program.setRecordReader([this] { return record; });
    }
  }
  program.start();
  WaitActive(program.mainWindow());
}

StartedProgram::~StartedProgram() { Settle(); }

MaterialRecord Record(const QString& name, const QString& moisture, const QString& carbon,
                      const QString& nitrogen, const QString& flag, const QString& phosphate) {
  MaterialRecord r;
  r.surovina = name;
  r.vlhkost = moisture;
  r.uhlik = carbon;
  r.dusik = nitrogen;
  r.mereno = flag;
  r.fosfor = phosphate;
  return r;
}

bool WaitActive(QWidget* window) { return window != nullptr && QTest::qWaitForWindowActive(window); }

void Settle() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

namespace {

QStyleOptionSlider SliderOption(const QScrollBar* bar) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.subControls = QStyle::SC_All;
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.upsideDown = bar->invertedAppearance();
  if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
  return option;
}

QRect SubControl(const QScrollBar* bar, QStyle::SubControl control) {
  const QStyleOptionSlider option = SliderOption(bar);
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, control, bar);
}

void SendMove(QWidget* widget, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton,
                   buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

}  // namespace

ThumbDrag::ThumbDrag(QWidget* scrollBar) : bar_(scrollBar) {
  auto* bar = qobject_cast<QScrollBar*>(bar_);
  const QRect slider = SubControl(bar, QStyle::SC_ScrollBarSlider);
  grab_ = slider.center();
  grabOffset_ = grab_.x() - slider.left();
  at_ = grab_;
  QTest::mousePress(bar_, Qt::LeftButton, Qt::NoModifier, grab_);
  down_ = true;
}

ThumbDrag::~ThumbDrag() {
  if (down_) release();
}

void ThumbDrag::moveToPixel(int pixel) {
  auto* bar = qobject_cast<QScrollBar*>(bar_);
  const QRect groove = SubControl(bar, QStyle::SC_ScrollBarGroove);
  at_ = QPoint(groove.left() + pixel + grabOffset_, grab_.y());
  SendMove(bar_, at_, Qt::LeftButton);
}

void ThumbDrag::moveToStart() { moveToPixel(-1000); }
void ThumbDrag::moveToEnd() { moveToPixel(10000); }

void ThumbDrag::release() {
  QTest::mouseRelease(bar_, Qt::LeftButton, Qt::NoModifier, at_);
  down_ = false;
}

void ClickTrackAfterThumb(QWidget* scrollBar) {
  auto* bar = qobject_cast<QScrollBar*>(scrollBar);
  const QRect slider = SubControl(bar, QStyle::SC_ScrollBarSlider);
  const QRect groove = SubControl(bar, QStyle::SC_ScrollBarGroove);
  const QPoint at((slider.right() + groove.right()) / 2, slider.center().y());
  QTest::mouseClick(scrollBar, Qt::LeftButton, Qt::NoModifier, at);
}

void PickWithMouse(QWidget* comboBox, int index) {
  auto* combo = qobject_cast<QComboBox*>(comboBox);
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  if (!QTest::qWaitForWindowExposed(view->window())) return;
  // A release right after the popup opened is taken as the end of the opening click.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  const QModelIndex item = combo->model()->index(index, combo->modelColumn());
  view->scrollTo(item);
  const QPoint at = view->visualRect(item).center();
  SendMove(view->viewport(), at, Qt::NoButton);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace murvela::ui::testing
