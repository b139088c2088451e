/*
 * Shared machinery of the measurement windows. COMeasView takes a window number from a
 * COWindowOrder, names its window by it and gives the number back when destroyed. CMeasViewBase
 * registers each view with its document and the general event subscription, finds its MDI frame
 * for saving and restoring placement, and delays follow-up work with a single-shot timer. It
 * renders through the virtual Draw for painting, clipboard copy and printing, the last split into
 * pages by PageCount and DrawPage. ViewCommand routes a command to the active view, checking
 * CanRun before Run, and ShowView puts a new view into an MDI sub-window with its size, activation
 * and restored placement.
 */
#include "ViewBase.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <algorithm>
#include <array>

#include "COMeasObs.h"
#include "COSequence.h"
#include "DataContext.h"
#include "WindowStore.h"
#include "ui/PainterDC.h"
#include "core/Text.h"

TooManyWindows::TooManyWindows()
    : std::runtime_error(platform::Format("No more than %d windows of one kind can be open.", COMeasView::kMaxNumber)) {}

// Take returns 0 when no number is free; the exception leaves nothing to release, since the
// destructor does not run for a failed constructor.
COMeasView::COMeasView(COWindowOrder& numbers, DataContext& context, int kind)
    : m_numbers(numbers), m_number(numbers.Take()), m_kind(kind), m_interval(context) {
  // Repeating the last number would give two windows one name: refuse.
  if (m_number == 0) throw TooManyWindows();
}

// The number goes back so a later window can reuse it.
COMeasView::~COMeasView() { m_numbers.Release(m_number); }

std::string COMeasView::GetWindowTitle() const {
  return platform::Format(m_kind == kGraphic ? "Graphic Window %d" : "Numeric Window %d", m_number);
}

// --- CMeasViewBase ---

CMeasViewBase::CMeasViewBase(CWindowLayer& layer, CDocument* document, int type, QWidget* parent)
    : QWidget(parent), m_layer(layer), m_document(document), m_type(type) {
  // Text views take no frame number; Activated and the destructor act only on a nonzero one.
  if (type != kTextType) m_frameNumber = layer.Order().Take();
  setFocusPolicy(Qt::StrongFocus);
  // Qt then skips clearing the background, so Draw must cover the whole area it is given.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_follow.setSingleShot(true);
  // The single-shot timer runs whatever step FollowLater stored last.
  QObject::connect(&m_follow, &QTimer::timeout, this, [this] {
    if (m_followStep) m_followStep();
  });
  if (m_document) m_document->AddView(this);
  Context().GenSub().Attach(this);
}


CMeasViewBase::~CMeasViewBase() {
  // Unregistering runs in the reverse order of the constructor; OnDocumentClosing may already have
  // cleared the document pointer.
  Context().GenSub().Detach(this);
  if (m_document) m_document->RemoveView(this);
  if (m_frameNumber) m_layer.Order().Release(m_frameNumber);
}

QWidget* CMeasViewBase::Frame() {
  // The nearest MDI sub-window ancestor is the frame; a view outside MDI uses its top-level
  // window.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (w->inherits("QMdiSubWindow")) return w;
  return window();
}

long CMeasViewBase::SavedStyle() {
  QWidget* f = Frame();
  if (f->isMinimized()) return kStyleMinimized;
  // A cursor-value window has no maximised state to come back to.
  if (f->isMaximized() && m_type != kCursorType) return kStyleMaximized;
  return 0;
}

QRect CMeasViewBase::SavedRect() {
  QWidget* f = Frame();
  const bool iconicOrZoomed = f->isMinimized() || f->isMaximized();
  // A normal frame saves its current geometry; a minimised or maximised one saves the normal
  // geometry it would return to.
  if (!iconicOrZoomed) return f->geometry();
  switch (m_type) {
    case kNumericType:
    case kGraphType:
      // Numeric and graph windows save that geometry moved 40 pixels down.
      return f->normalGeometry().translated(0, 40);
    case kCursorType:
      return f->normalGeometry();
    default:
      return f->geometry();
  }
}

void CMeasViewBase::RestorePlacement(QWidget* frame) {
  COOpenWindows& store = m_layer.Store();
  // Nothing happens unless the store is restoring saved windows.
  if (!store.IsRestoring()) return;
  const COOpenWindows::Placement p = store.CurrentPlacement();
  // Numeric and graph windows get back both size and position, other kinds only position;
  // maximised is restored only for the sized kinds, minimised for every kind.
  const bool sized = m_type == kNumericType || m_type == kGraphType;
  if (sized)
    frame->setGeometry(p.rect);
  else
    frame->move(p.rect.topLeft());
  if (p.style == kStyleMinimized)
    frame->showMinimized();
  else if (p.style == kStyleMaximized && sized)
    frame->showMaximized();
}

void CMeasViewBase::Activated() {
  // Moves this frame's number to the front of the window order.
  if (m_frameNumber) m_layer.Order().MoveToFront(m_frameNumber);
}

void CMeasViewBase::focusInEvent(QFocusEvent* e) {
  Activated();
  QWidget::focusInEvent(e);
}

// Any document update just schedules a repaint; the hint is ignored.
void CMeasViewBase::OnUpdate(CView*, long, void*) { update(); }

void CMeasViewBase::RestoreFrame() {
  if (Frame()->isMaximized()) Frame()->showNormal();
}

void CMeasViewBase::FollowTaskLater(const COMeas& stored, std::function<void()> reread, std::function<bool()> stay) {
  // The task is followed a second later, with the stored measurement's time and number captured
  // into the step.
  FollowLater(1000, [this, time = stored.GetMeasTime(), number = stored.GetMeasNo(), reread = std::move(reread),
                     stay = std::move(stay)] {
    COMeasView* view = MeasView();
    // Skipped when the view is not a measurement view or stay says to remain.
    if (view == nullptr || (stay && stay())) return;
    COCursorStatus& cursors = Layer().Cursors();
    COMeasInterval& interval = view->GetInterval();
    // The cursors move right unless the cursor settings are shown for this same view.
    if (!(cursors.IsSettingsShown() && cursors.GetWindowData() == view)) interval.MoveCursorsRight();
    interval.MoveTo(time, number);
    COMeasObs* obs = Layer().MeasObs();
    // While observation is measuring, the interval is moved but not reread.
    if (obs && obs->IsMeasuring()) return;
    reread();
  });
}

void CMeasViewBase::OnDocumentClosing(CDocument* doc) {
  // Clearing the pointer keeps the destructor from removing the view from the document being
  // closed.
  if (doc == m_document) m_document = nullptr;
  // The view's own frame goes, never the program's main window around it.
  Frame()->close();
}

void CMeasViewBase::UpdateAllViewsOfDoc(long hint) {
  if (m_document) m_document->UpdateAllViews(this, hint);
}

void CMeasViewBase::FollowLater(int milliseconds, std::function<void()> step) {
  // Each request replaces the stored step: with a 1000 ms delay, requests at 0, 400 and 800 ms run
  // once, at 1000 ms, with the 800 ms step.
  m_followStep = std::move(step);
  // Samples that come faster than the delay must not put the step off for
  // ever: a pending step runs at its first time, with the newest request.
  if (!m_follow.isActive()) m_follow.start(milliseconds);
}

QFont CMeasViewBase::ProgramFont() const { return m_layer.ProgramFont(); }

void CMeasViewBase::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(ProgramFont());
  platform::CPainterDC dc(&painter);
  // m_onScreen is true only during a screen paint, so Draw can tell it apart from copying and
  // printing.
  m_onScreen = true;
  Draw(dc, PaintArea());
  m_onScreen = false;
}

// By default a view prints on one page, drawing its whole content size at the origin.
int CMeasViewBase::PageCount(platform::CDC&, const platform::CSize&) { return 1; }

void CMeasViewBase::DrawPage(platform::CDC& dc, const platform::CSize&, int) {
  const platform::CSize size = ContentSize();
  Draw(dc, platform::CRect(0, 0, size.cx, size.cy));
}

void CMeasViewBase::Copy() {
  const platform::CSize size = ContentSize();
  // Each side is at least 1, so the SVG and the image are never empty.
  const QSize qsize(std::max(1, static_cast<int>(size.cx)), std::max(1, static_cast<int>(size.cy)));
  QByteArray svg;
  {
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(qsize);
    generator.setViewBox(QRect(QPoint(0, 0), qsize));
    generator.setDescription(QString::fromStdString(GetWindowTitle()));
    QPainter painter(&generator);
    painter.setFont(ProgramFont());
    platform::CPainterDC dc(&painter);
    // The SVG is complete once the painter and buffer go out of scope at the end of this block.
    Draw(dc, platform::CRect(0, 0, qsize.width(), qsize.height()));
  }
  // A bitmap too large for the memory (a huge font makes a huge graph) is
  // made smaller, keeping its shape.
  constexpr int kLargestSide = 8192;
  // fit is at most 1: content of 16384×4000 gives 0.5 and an 8192×2000 bitmap, and the painter is
  // scaled so Draw keeps its full-size coordinates.
  const double fit = std::min(1.0, static_cast<double>(kLargestSide) / std::max(qsize.width(), qsize.height()));
  QImage image(qsize * fit, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.scale(fit, fit);
    painter.setFont(ProgramFont());
    platform::CPainterDC dc(&painter);
    Draw(dc, platform::CRect(0, 0, qsize.width(), qsize.height()));
  }
  // The clipboard takes ownership of the mime data, which offers both the SVG and the bitmap.
  auto* mime = new QMimeData;
  mime->setData("image/svg+xml", svg);
  mime->setImageData(image);
  QApplication::clipboard()->setMimeData(mime);
}

void CMeasViewBase::PrintTo(QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) return;
  // Whatever the printer's resolution, a print is drawn in units of a
  // hundredth of an inch, about a screen's pixel: a line of one unit is seen
  // on paper and the windows' fixed distances keep their look.
  const double scale = printer.resolution() / static_cast<double>(kPrintUnitsPerInch);
  painter.scale(scale, scale);
  // The program's font, in a print's units as the screen's pixels.
  painter.setFont(ProgramFont());
  platform::CPainterDC dc(&painter);
  dc.SetPrinting(true);
  // The page's printable area in device pixels is turned back into print units for the view's page
  // size.
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const platform::CSize size(static_cast<int>(page.width() / scale), static_cast<int>(page.height() / scale));
  // At least one page is printed even if the view reports none.
  const int pages = std::max(1, PageCount(dc, size));
  // A page number of 0 means no range was chosen, so every page prints; the end is capped at the
  // page count.
  const int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
  const int to = printer.toPage() > 0 ? std::min(printer.toPage(), pages) : pages;
  for (int p = from; p <= to; ++p) {
    // A new page starts before each page except the first.
    if (p > from) printer.newPage();
    // Whatever a page changes in the painter's state is undone before the next page.
    painter.save();
    DrawPage(dc, size, p);
    painter.restore();
  }
  painter.end();
}

void CMeasViewBase::Print() {
  QPrinter printer(QPrinter::HighResolution);
  // A page layout kept in the layer is reused when valid; PreparePrinter may adjust the printer
  // afterwards.
  if (m_layer.pageLayout.isValid()) printer.setPageLayout(m_layer.pageLayout);
  PreparePrinter(printer);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) PrintTo(printer);
}

void CMeasViewBase::PrintPreview() {
  QPrinter printer(QPrinter::HighResolution);
  if (m_layer.pageLayout.isValid()) printer.setPageLayout(m_layer.pageLayout);
  PreparePrinter(printer);
  QPrintPreviewDialog preview(&printer, this);
  // The preview redraws through PrintTo whenever it asks, so it shows what printing would produce.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(*p); });
  preview.exec();
}

bool CMeasViewBase::CanRun(Command command) {
  switch (command) {
    case Command::copy:
    case Command::print:
    case Command::printPreview:
      return true;
    case Command::zoomIn:
      // Zooming in also needs the view's own CanZoomIn.
      return MeasView() != nullptr && CanZoomIn();
    case Command::zoomOut:
    case Command::first:
    case Command::back:
    case Command::forward:
    case Command::last:
    case Command::properties:
      // Navigation and properties need a measurement view; any other command is refused.
      return MeasView() != nullptr;
    default:
      return false;
  }
}

void CMeasViewBase::Run(Command command) {
  // Run does not check CanRun itself; ViewCommand does.
  switch (command) {
    case Command::copy: Copy(); break;
    case Command::print: Print(); break;
    case Command::printPreview: PrintPreview(); break;
    case Command::zoomIn: OnZoomIn(); break;
    case Command::zoomOut: OnZoomOut(); break;
    case Command::first: OnMoveFirst(); break;
    case Command::back: OnScrollBack(); break;
    case Command::forward: OnScrollForward(); break;
    case Command::last: OnMoveLast(); break;
    case Command::properties: OnWindowProperties(); break;
    default: break;
  }
}

CMainFrame::Command ViewCommand(CMainFrame& frame, CMainFrame::Command command, CMeasViewBase::Command which) {
  CMainFrame* f = &frame;
  // Both closures look up the active view when called, so one command follows whichever view is
  // active; a view of another kind disables the command and run does nothing.
  command.run = [f, which] {
    if (auto* view = dynamic_cast<CMeasViewBase*>(f->ActiveView()); view && view->CanRun(which)) view->Run(which);
  };
  command.enabled = [f, which] {
    auto* view = dynamic_cast<CMeasViewBase*>(f->ActiveView());
    return view != nullptr && view->CanRun(which);
  };
  return command;
}

QMdiSubWindow* ShowView(CMainFrame& frame, CMeasViewBase* view) {
  // Closing the sub-window deletes the view.
  view->setAttribute(Qt::WA_DeleteOnClose);
  QMdiSubWindow* sub = frame.AddWindow(view);
  // A window is active for the order of windows whether or not it has the
  // keyboard focus.
  QObject::connect(sub, &QMdiSubWindow::aboutToActivate, view, [view] { view->Activated(); });
  sub->setWindowTitle(QString::fromStdString(view->GetWindowTitle()));
  // Equal minimum and maximum sizes mark a fixed-size form.
  if (view->minimumSize() == view->maximumSize()) {
    // A form of fixed size keeps its size: it can be minimised, not resized
    // or maximised; it stands at the top of its frame, as a form does.
    sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    if (QLayout* layout = sub->layout()) {
      layout->setSizeConstraint(QLayout::SetFixedSize);
      layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    }
  } else if (sub->height() < 150) {
    // A view without a size of its own (a table, a graph) opens at a size to
    // read it by.
    sub->resize(560, 360);
  }
  // The saved placement is applied after the default size, so it overrides that size.
  view->RestorePlacement(sub);
  if (!sub->isVisible()) sub->show();
  // The new window becomes the active one.
  frame.MdiArea()->setActiveSubWindow(sub);
  return sub;
}
