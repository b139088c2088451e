// The communication, message and progress dialogs on Qt, and the queued call
// that carries finished services into the user-interface thread's loops.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include "ProgramProfiles.h"
#include "ComDialog.h"
#include "DataTestSupport.h"
#include "DeviceDialogs.h"
#include "EngineFixture.h"
#include "ModalWatch.h"
#include "ui/UiNotifier.h"
#include "ui/WinApp.h"

namespace {

// Ensures a Qt application exists before any widget is made.
struct Gui {
  Gui() { platform::EnsureGuiApplication(); }
};

TEST(UiNotifierTest, ACallFromAnotherThreadRunsInsideAModalLoopAndNotAfterTheNotifierIsGone) {
  Gui gui;
  platform::CDialog dlg(100);
  int runs = 0;
  // The callback ends the modal dialog, so DoModal returns only once the cross-thread call has
  // been delivered.
  auto notifier = std::make_unique<platform::UiNotifier>([&] {
    ++runs;
    dlg.EndDialog(platform::IDOK);
  });
  std::function<void()> post = notifier->AsNotifier();
  // The call comes from another thread once the modal loop runs.
  std::thread worker;
  // A zero-delay timer fires only once an event loop runs, here DoModal's, so the worker calls
  // from inside the modal loop.
  QTimer::singleShot(0, [&] { worker = std::thread([&] { post(); }); });
  EXPECT_EQ(dlg.DoModal(), platform::IDOK);
  worker.join();
  EXPECT_EQ(runs, 1);

  // This call is queued before the reset, and the one after it comes when the notifier is gone.
  // runs staying 1 after processEvents shows that neither reaches the callback.
  post();
  notifier.reset();
  post();
  QApplication::processEvents();
  EXPECT_EQ(runs, 1);
}

// The clients' windows against the simulated monitor, with the device's
// finished services carried by the queued call.
class ClientWindows : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The notifier and dialogs go to the device before OpenDevice runs.
    device->SetNotifier(notifier.AsNotifier());
    device->SetDialogs(&dialogs);
    OpenDevice();
  }

  Gui gui;
  platform::ScriptedMessageSink messages;
  // Each delivered call runs device->DispatchDone on the user-interface thread.
  platform::UiNotifier notifier{[this] { device->DispatchDone(); }};
  DataContext context{kovo::test::ProfileOf("Online")};
  // Members are initialised in declaration order, so context must stay declared above dialogs.
  CODeviceDialogs dialogs{context};
};

TEST_F(ClientWindows, TheMessageWindowShowsItsTextUntilTheServiceHasFinished) {
  kovo::sim::SimTimings slow = SimDefaults();
  slow.replyDelayMs = 150;  // the window is surely open while the reply is awaited
  monitor->SetTimings(slow);
  std::string shown;
  bool captionless = false;
  // Called for the modal dialog that the ID request opens. It records the text and whether the
  // window has no frame.
  ModalWatch watch([&](platform::CDialog* dlg) {
    shown = dlg->GetDlgItemText(COMessageWnd::kText);
    captionless = dlg->windowFlags().testFlag(Qt::FramelessWindowHint);
  });
  COGetIDClient id(device.get(), 0);
  EXPECT_TRUE(id.GetID());
  EXPECT_EQ(shown, "Retrieving Gas Monitor ID...");
  EXPECT_TRUE(captionless);
  // Once GetID returns, no modal window is left open and no message has been shown.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(ClientWindows, TheProgressWindowMovesItsBarAndCancelWaitsForTheService) {
  std::vector<int> bar;
  std::string caption;
  std::string text;
  bool openAfterCancel = false;
  bool cancelled = false;
  ModalWatch watch([&](platform::CDialog* dlg) {
    auto* progress = qobject_cast<QProgressBar*>(dlg->GetDlgItem(COProgressWnd::kBar));
    // The watch also sees dialogs without a bar, such as the error message, and those are skipped.
    if (progress == nullptr) return;
    caption = dlg->GetWindowText();
    text = dlg->GetDlgItemText(COProgressWnd::kText);
    bar.push_back(progress->value());
    // Cancel is pressed once, when the bar first reaches 20.
    if (!cancelled && progress->value() >= 20) {
      cancelled = true;
      static_cast<QPushButton*>(dlg->GetDlgItem(platform::IDCANCEL))->click();
      // The window is checked right after the click: it stays open until the service has finished.
      openAfterCancel = dlg->isVisible();
    }
  });
  COUploadAllClient upload(device.get(), 0);
  EXPECT_FALSE(upload.UploadAll());
  EXPECT_EQ(caption, "Uploading");
  EXPECT_EQ(text, "Retrieving filter info...");
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(openAfterCancel);
  EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
  // The bar never moved back and stopped before 100, since the upload was cancelled.
  EXPECT_LT(bar.back(), 100);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>({"Communication error"}));
}

TEST_F(ClientWindows, AProgressWindowCanBeShownWithoutALoopOfItsOwn) {
  COUploadAllClient progress(device.get(), 0);
  progress.m_caption = "Uploading";
  // Create shows the window without running a modal loop, so no modal widget is active.
  progress.Create();
  EXPECT_TRUE(progress.IsWindow());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  progress.EndDialog(1);
  EXPECT_FALSE(progress.IsWindow());
}

// The communication dialog over the program's system set-up.
class ComDialogTest : public kovo::test::DataTest {
 protected:
  ComDialogTest() {
    setup->SetComPort(2);
    // The -1 sentinel shows whether the dialog writes a port to the link at all.
    monitor.port = -1;  // what the dialog hands to the link is seen afresh
  }

  QRadioButton* Radio(COComDialog& dlg, int i) {
    // The radio buttons have consecutive ids from kCom1, so index 0 is COM1 and index 2 is COM2.
    return static_cast<QRadioButton*>(dlg.GetDlgItem(COComDialog::kCom1 + i));
  }
  // The port the system database holds now.
  int StoredPort() {
    // A fresh context reopens the system database, so the port is read from storage rather than
    // from the in-memory set-up.
    DataContext fresh(kovo::test::ProfileOf("Online"));
    EXPECT_TRUE(fresh.Setup().OpenSystemDatabase());
    return fresh.Setup().GetComPort();
  }

  Gui gui;
};

TEST_F(ComDialogTest, OkStoresTheChosenPortInTheSetUpTheLinkAndTheDatabase) {
  COComDialog dlg(*context);
  dlg.show();
  EXPECT_EQ(dlg.GetWindowText(), "Communication");
  ASSERT_TRUE(Radio(dlg, 2)->isChecked());
  EXPECT_TRUE(Radio(dlg, 1)->isEnabled());
  Radio(dlg, 1)->setChecked(true);
  static_cast<QPushButton*>(dlg.GetDlgItem(platform::IDOK))->click();
  EXPECT_EQ(dlg.result(), platform::IDOK);
  EXPECT_EQ(setup->GetComPort(), 1);
  EXPECT_EQ(monitor.port, 1);
  EXPECT_EQ(StoredPort(), 1);
}

TEST_F(ComDialogTest, CancelKeepsThePort) {
  const int stored = StoredPort();
  COComDialog dlg(*context);
  dlg.show();
  Radio(dlg, 0)->setChecked(true);
  static_cast<QPushButton*>(dlg.GetDlgItem(platform::IDCANCEL))->click();
  EXPECT_EQ(dlg.result(), platform::IDCANCEL);
  EXPECT_EQ(setup->GetComPort(), 2);
  EXPECT_EQ(monitor.port, 2);  // loading the dialog writes the port back as it was
  EXPECT_EQ(StoredPort(), stored);
}

TEST_F(ComDialogTest, WhileMeasuringThePortIsLockedAndOkWritesItAgain) {
  // An active measurement locks the port group and every radio button.
  monitor.state = MeasState::active;
  COComDialog dlg(*context);
  dlg.show();
  EXPECT_FALSE(dlg.GetDlgItem(COComDialog::kPortGroup)->isEnabled());
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Radio(dlg, i)->isEnabled()) << i;
  static_cast<QPushButton*>(dlg.GetDlgItem(platform::IDOK))->click();
  EXPECT_EQ(dlg.result(), platform::IDOK);
  EXPECT_EQ(monitor.port, 2);
  EXPECT_EQ(StoredPort(), 2);
}

TEST_F(ComDialogTest, EachPortShowsTheDeviceItStandsFor) {
  // The variable is set only while the dialog is built. The labels still show /dev/ttyUSB0 after
  // unsetenv, while the other ports keep /dev/ttyS<index>.
  setenv("KOVO_COM2", "/dev/ttyUSB0", 1);
  COComDialog dlg(*context);
  unsetenv("KOVO_COM2");
  dlg.show();
  std::vector<std::string> texts;
  for (QLabel* label : dlg.findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
  for (const char* device : {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyS2", "/dev/ttyS3"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), device), texts.end()) << device;
  // The image is saved for inspection only and is not checked.
  dlg.grab().save(QString::fromStdString(::testing::TempDir() + "com_dialog.png"));
}

}  // namespace
