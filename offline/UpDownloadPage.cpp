/*
 * Builds the "Up/Download" page, a download button above a group holding two target radio buttons,
 * the monitor's task list and an upload button, and runs both buttons' handlers through
 * RunReportingDatabaseErrors. OnInitDialog initialises the transfer, fills the list together with
 * m_serials and falls back to a new task when the list is empty. An upload into a new task asks
 * for its description and then refills the list. An upload into an existing task passes the
 * selected item's task name and text, or empty strings when no item is selected.
 */
#include "UpDownloadPage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "DBUtil.h"
#include "ProgramContext.h"
#include "SamplingPage.h"
#include "SequenceSheet.h"
#include "TaskDialogs.h"
#include "UpDownload.h"
#include "core/MessageSink.h"
#include "ui/DataExchange.h"

CUpDownloadPage::CUpDownloadPage(ProgramContext& context, COUpDownload& transfer)
    : platform::CPropertyPage(IDD, "Up/Download"), m_context(context), m_transfer(transfer), m_list(new QListWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  auto* download = new QPushButton("Download Settings", this);
  AddItem(kDownload, download);
  auto* downloadRow = new QHBoxLayout();
  downloadRow->addWidget(download);
  downloadRow->addStretch();
  layout->addLayout(downloadRow);

  auto* group = new QGroupBox("Upload Sequence from Gas Monitor", this);
  AddItem(kUploadGroup, group);
  auto* g = new QVBoxLayout(group);
  for (QRadioButton* radio :
       AddRadioGroup(group, {{kNewTask, "Upload to new task"}, {kExistingTask, "Upload to existing task:"}}))
    g->addWidget(radio);
  // m_list was made with the page as parent; reparenting it puts it inside the group box before it
  // joins the group's layout.
  m_list->setParent(group);
  m_list->setMinimumSize(320, 140);
  AddItem(kTaskList, m_list);
  g->addWidget(m_list, 1);
  auto* upload = new QPushButton("Upload Sequence", group);
  AddItem(kUpload, upload);
  auto* uploadRow = new QHBoxLayout();
  uploadRow->addStretch();
  uploadRow->addWidget(upload);
  g->addLayout(uploadRow);
  layout->addWidget(group, 1);

  // The dialogs run from the button's own click, so the page's buttons must
  // not also take Enter as the sheet's.
  for (QPushButton* b : {download, upload}) b->setAutoDefault(false);
  connect(download, &QPushButton::clicked, this, [this] { RunReportingDatabaseErrors([this] { OnDownloadSettings(); }); });
  connect(upload, &QPushButton::clicked, this, [this] { RunReportingDatabaseErrors([this] { OnUploadMeasurements(); }); });
}

bool CUpDownloadPage::OnInitDialog() {
  platform::CPropertyPage::OnInitDialog();
  // When Initialise fails the list stays empty, so the check below also switches the target to a
  // new task.
  if (m_transfer.Initialise()) RunReportingDatabaseErrors([this] { FillList(); });
  // Without a task to upload into, a new one is the only choice.
  if (m_list->count() == 0 && m_target == toExistingTask) {
    m_target = toNewTask;
    // Pushes the changed m_target back into the radio buttons.
    UpdateData(false);
  }
  return true;
}

// m_target is the index within the radio group that starts at kNewTask, which matches the Target
// values toNewTask 0 and toExistingTask 1.
void CUpDownloadPage::DoDataExchange(platform::CDataExchange* dx) { platform::DDX_Radio(dx, kNewTask, m_target); }

void CUpDownloadPage::FillList() {
  m_list->clear();
  // FillTaskList fills both containers, so both are cleared together to keep them in step.
  m_serials.clear();
  FillTaskList(m_context, m_list, m_serials);
}

std::string CUpDownloadPage::AskDescription() {
  CNewDatabase dlg(m_context, this);
  return dlg.DoModal() == platform::IDOK ? dlg.m_description : std::string();
}

void CUpDownloadPage::OnDownloadSettings() {
  // The other pages gave their values when they were left.
  auto* sheet = dynamic_cast<COSequenceSheet*>(GetSheet());
  // Outside a COSequenceSheet there is no edited sequence, and nothing is downloaded.
  if (sheet == nullptr) return;
  m_transfer.DownloadSettings(sheet->EditedSequence(), sheet->SamplingPage().GetMonitorMemory());
}

void CUpDownloadPage::OnUploadMeasurements() {
  // Reads the radio choice into m_target first; a failed exchange stops the upload.
  if (!UpdateData(true)) return;
  if (m_target == toNewTask) {
    m_transfer.UploadToNewTask([this] { return AskDescription(); });
    // Refills the list so that the task just created can be chosen.
    FillList();
    return;
  }
  const QListWidgetItem* chosen = m_list->currentItem();
  // A current item need not be selected; only a selected one names the target task.
  const bool selected = chosen != nullptr && chosen->isSelected();
  m_transfer.UploadToExistingTask(selected ? TaskNameOf(chosen) : std::string(),
                                  selected ? chosen->text().toStdString() : std::string());
}
