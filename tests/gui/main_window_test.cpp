#include "gui/main_window.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>
#include <optional>

#include "gui/control_factory.h"
#include "runtime/workers.h"
#include "window/window_model.h"
#include "gui_test_support.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

// The reply as GBK bytes (this file is not compiled with the GBK execution charset).
const char* const kReplyGbk =
    "600123,\xC3\xFB\xB3\xC6,10.00,x,x,x,10.50,11.00,9.00|b1,b2,b3,b4,b5,b6,b7,b8,b9,b10[10.49/100]"
    "a1,a2,a3,a4,a5,a6,a7,a8,a9,a10";

// Whether the form shows `entry` at start: it and every parent are shown, and a control on a tab
// page sits on the first page, the one selected at start.
bool ShownAtStart(const ControlSpec& entry) {
  for (const ControlSpec* control = &entry;; control = &SpecOf(*control->parent)) {
    if (!control->shown || control->tabPage > 0) return false;
    if (!control->parent) return true;
  }
}

// The widget's own text where its kind has one; columns and pages are compared apart.
std::optional<QString> TextOf(QWidget* widget, const ControlSpec& entry) {
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->text();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget);
      plain && entry.kind == ControlKind::kEditBox) {
    return plain->toPlainText();
  }
  return std::nullopt;
}

TEST(MainWindow, EveryWidgetStartsAsItsModelEntry) {
  MainWindow window(Settings{"http://127.0.0.1:1/", "k", "", ""});
  window.show();
  EXPECT_EQ(window.windowTitle(), FromGbk(MainWindowSpec().title));
  for (const ControlSpec& entry : WindowControls()) {
    const QString name = FromGbk(entry.name);
    auto* widget = window.findChild<QWidget*>(name);
    ASSERT_NE(widget, nullptr) << name.toStdString();
    EXPECT_EQ(widget->isVisibleTo(&window), ShownAtStart(entry)) << name.toStdString();
    if (auto text = TextOf(widget, entry)) {
      EXPECT_EQ(*text, FromGbk(entry.text).replace(U("\r\n"), U("\n"))) << name.toStdString();
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
      EXPECT_EQ(tabs->currentIndex(), 0);
      ASSERT_EQ(tabs->count(), static_cast<int>(entry.pages.size())) << name.toStdString();
      for (int i = 0; i < tabs->count(); ++i) EXPECT_EQ(tabs->tabText(i), FromGbk(entry.pages[i]));
    }
    if (auto* list = qobject_cast<QTreeView*>(widget)) {
      ASSERT_EQ(list->model()->columnCount(), static_cast<int>(entry.columns.size()));
      for (int i = 0; i < list->model()->columnCount(); ++i) {
        EXPECT_EQ(list->model()->headerData(i, Qt::Horizontal).toString(),
                  FromGbk(entry.columns[i].title))
            << name.toStdString() << " column " << i;
      }
    }
    if (entry.kind == ControlKind::kRichTextBox && entry.readOnly) {
      EXPECT_TRUE(qobject_cast<QTextEdit*>(widget)->isReadOnly()) << name.toStdString();
    }
  }
  SaveScreenshot(&window, "start");
}

TEST(MainWindow, TenLevelButtonFillsTheBook) {
  FixtureServer server([](const FixtureRequest&) {
    FixtureReply reply;
    reply.body = kReplyGbk;
    return reply;
  });
  MainWindow window(Settings{server.BaseUrl(), "k", "", ""});
  window.show();
  auto* book = FindControl<QTextEdit>(&window, "超级编辑框_十档数据");
  FindControl<QPushButton>(&window, "按钮2")->click();
  ASSERT_TRUE(WaitUntil([&] { return book->toPlainText().contains(QString::fromUtf8("买⑩：b10")); }));
  EXPECT_TRUE(book->toPlainText().contains(QString::fromUtf8("股票名称：名称")));
  auto* raw = FindControl<QPlainTextEdit>(&window, "编辑框1");
  EXPECT_TRUE(raw->toPlainText().startsWith(QString::fromUtf8("600123,名称,")));
  EXPECT_EQ(server.Requests().back().body, "&two=600123&key=k");
  SaveScreenshot(&window, "ten_levels");
}

TEST(MainWindow, ClosingWhileAWorkerWaitsReleasesIt) {
  FixtureServer server([](const FixtureRequest&) {
    FixtureReply reply;
    reply.fault = FixtureFault::kDrip;  // never finishes
    return reply;
  });
  auto* window = new MainWindow(Settings{server.BaseUrl(), "k", "", ""});
  window->show();
  FindControl<QPushButton>(window, "按钮2")->click();
  ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() == 1; }));
  window->close();
  delete window;
  // The worker's endless transfer is aborted by the stop request, and its last window operation
  // returns at once instead of touching the freed widgets.
  EXPECT_TRUE(ProgramWorkers().WaitIdle(std::chrono::seconds(3)));
}

}  // namespace
}  // namespace tenlevel
