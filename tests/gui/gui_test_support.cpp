#include "gui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include "gui/theme.h"
#include "gui/window_state.h"

namespace tenlevel {
namespace {

// One QApplication for the whole test program, themed like the real one.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // What windows remember goes to a folder of this test program's own, never the user's.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    static int argc = 1;
    static char name[] = "test_gui";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    ApplyTheme(*app_);
    InstallEventLoopHooks();
  }

 private:
  QApplication* app_ = nullptr;  // lives until exit: widgets of late workers may still post to it
};

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Every test starts with a window that remembers nothing of the tests before it.
class ForgetWindowState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    QFile::remove(WindowState::DefaultPath());
  }
};

[[maybe_unused]] const bool kForgetting = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetWindowState);
  return true;
}();

}  // namespace

void SaveScreenshot(QWidget* window, const char* name) {
  QByteArray dir = qgetenv("TENLEVEL_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(QString::fromUtf8(dir));
  window->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

}  // namespace tenlevel
