// The window's own dialogs speak Chinese, with or without Qt's translations; the settings lines
// themselves stay as the terminal prints them.
#include "gui/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>

#include "gui_test_support.h"

namespace tenlevel {
namespace {

TEST(Dialogs, TheSettingsBoxIsChineseAroundTheSettingsOwnLines) {
  struct Case {
    bool error;
    QMessageBox::Icon icon;
    const char* lead;
  } cases[] = {{true, QMessageBox::Critical, "设置无法使用，程序将退出："},
               {false, QMessageBox::Warning, "设置有以下问题："}};
  // Two cases: a load with only a warning expects a Warning box, while adding one error expects a
  // Critical box with the lead line saying the program will exit.
  for (const Case& c : cases) {
    SettingsLoad load;
    load.diagnostics.push_back(
        {false, "conf:3: servce_url: unknown key — did you mean service_url?"});
    // The first field marks the diagnostic as an error; the expected text below prints it with 错误
    // rather than 警告.
    if (c.error) load.diagnostics.push_back({true, "TENLEVEL_CA_FILE: /x.pem does not exist"});
    std::unique_ptr<QMessageBox> box = SettingsBox(load);
    EXPECT_EQ(box->icon(), c.icon);
    EXPECT_EQ(box->windowTitle(), U("股票十档查询：设置"));
    EXPECT_EQ(box->text(), U(c.lead));
    // Each diagnostic becomes one line, prefixed by its kind, kept in load order, joined by
    // newlines, its own English text unchanged.
    QString lines = U("警告：conf:3: servce_url: unknown key — did you mean service_url?");
    if (c.error) lines += U("\n错误：TENLEVEL_CA_FILE: /x.pem does not exist");
    EXPECT_EQ(box->informativeText(), lines);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().front()->text(), U("确定"));
  }
}

}  // namespace
}  // namespace tenlevel
