/*
 * Builds the Offline program's sequence sheet: the base sheet receives a factory for the offline
 * alarm page, which asks the measurement subject whether a measurement is running, and the
 * Up/Download page is added after it. On opening, the Default and Cancel buttons are relabelled,
 * OK is replaced by a Close button that is never auto-default, and an about button is added. The
 * index of the active page outlives the sheet in a static member.
 */
#include "OfflineSheet.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "COOfflineMeasObs.h"
#include "OfflineAlarmPage.h"
#include "OfflineStrings.h"
#include "ProgramContext.h"
#include "UnitsDialog.h"
#include "UpDownloadPage.h"
#include "core/MessageSink.h"
#include "core/StringTable.h"

namespace {

constexpr const char* kCaption = "Offline - Sequence Settings";

}  // namespace

// Saved when a sheet is destroyed and restored when the next one opens; -1 skips the restore.
int COOfflineSheet::s_activePage = 0;

COOfflineSheet::COOfflineSheet(ProgramContext& context, COOfflineMeasObs& measObs, COUpDownload& transfer,
                               std::function<void()> about)
    : COSequenceSheet(context, context.ActiveSequence(), false, nullptr, kUpDownloadPage, nullptr,
                      [&context, &measObs](COSequence& edited, bool viewOnly, SequenceSheetFlags& flags) {
                        // The busy check runs each time the page calls it, so the page sees the
                        // state at that moment rather than at construction.
                        return std::make_unique<COOfflineAlarmPage>(
                            context, edited, viewOnly, flags,
                            [&measObs] { return measObs.GetState() != MeasState::idle; });
                      }),
      m_context(context),
      m_measObs(measObs),
      m_upDownload(std::make_unique<CUpDownloadPage>(context, transfer)),
      m_about(std::move(about)) {
  SetWindowText(kCaption);
  AddPage(m_upDownload.get());
}

COOfflineSheet::~COOfflineSheet() = default;

COOfflineAlarmPage* COOfflineSheet::OfflineAlarmPage() { return dynamic_cast<COOfflineAlarmPage*>(AlarmPage()); }

bool COOfflineSheet::OnInitDialog() {
  SetDlgItemText(ID_DEFAULT, "Default...");
  SetDlgItemText(platform::IDCANCEL, "Units...");
  // Enter in a field is no "Close": a button of its own, which the dialog
  // never took for its default.
  auto* closeButton = new QPushButton("Close", this);
  closeButton->setAutoDefault(false);
  // If the OK item cannot be replaced, the new button has no place and is deleted.
  if (ReplaceDlgItem(platform::IDOK, closeButton))
    connect(closeButton, &QPushButton::clicked, this, [this] { OnOK(); });
  else
    delete closeButton;
  const std::string aboutText = platform::LoadString(IDS_ABOUT_OFFLINE);
  QWidget* close = GetDlgItem(platform::IDOK);
  // The about button is added only with a non-empty text, an existing Close button and no ID_ABOUT
  // item yet, so a second initialisation adds no duplicate.
  if (!aboutText.empty() && close != nullptr && GetDlgItem(ID_ABOUT) == nullptr) {
    auto* about = new QPushButton(QString::fromStdString(aboutText), this);
    about->setAutoDefault(false);
    AddItem(ID_ABOUT, about);
    connect(about, &QPushButton::clicked, this, [this] {
      if (m_about) m_about();
    });
    // At the left of the sheet's own buttons.
    for (QBoxLayout* row : findChildren<QBoxLayout*>())
      if (row->indexOf(close) >= 0) row->insertWidget(0, about);
  }
  // Read before the base initialisation runs.
  const bool busy = m_measObs.GetState() != MeasState::idle;
  // The sheet opens on the Up/Download page, whose opening talks to the
  // monitor; then it turns to the page of the last sheet.
  COSequenceSheet::OnInitDialog();
  // Default is hidden while the measurement subject is not idle.
  if (busy) GetDlgItem(ID_DEFAULT)->hide();
  if (s_activePage != -1) SetActivePage(s_activePage);
  return true;
}

void COOfflineSheet::OnOK() { EndDialog(platform::IDOK); }

void COOfflineSheet::OnDestroy() { s_activePage = GetActiveIndex(); }

void COOfflineSheet::OnUnits() {
  platform::CPropertyPage* page = GetActivePage();
  // A page that refuses to lose focus keeps its values, and the Units dialog does not open.
  if (page != nullptr && !page->OnKillActive()) return;
  CUnits dlg(m_context, this);
  dlg.DoModal();
  if (page == nullptr) return;
  // The page is refreshed and its fields redrawn from the data in the units just chosen.
  page->update();
  page->UpdateData(false);
}

void COOfflineSheet::keyPressEvent(QKeyEvent* event) {
  // Return or Enter with no modifier other than the keypad's is swallowed; with Shift or Ctrl it
  // goes on to the base sheet.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    event->accept();
    return;
  }
  COSequenceSheet::keyPressEvent(event);
}

void COOfflineSheet::closeEvent(QCloseEvent* event) {
  // Closing the window ends the sheet with OK, just as the Close button does.
  EndDialog(platform::IDOK);
  event->accept();
}
