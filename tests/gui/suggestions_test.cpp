// Code suggestions by name from the first start: the names fetched at start, kept with the
// window's state, and what a damaged saved list does.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "frozen_sim.h"
#include "gui/main_window.h"
#include "gui/window_state.h"
#include "gui_test_support.h"
#include "sim/universe.h"
#include "text/gbk.h"
#include "view/stock_names.h"

namespace tenlevel {
namespace {

// The simulated service's name of `code`.
QString SimName(const std::string& code) {
  for (const StockInfo& stock : BuildUniverse(1)) {
    if (stock.code == code) return QString::fromStdString(GbkToUtf8(stock.name));
  }
  return {};
}

// The code box and its suggestions, typed into as an input method commits Chinese text.
struct CodeBox {
  explicit CodeBox(QWidget* window)
      : code(FindControl<QLineEdit>(window, "编辑框2")),
        list(FindControl<QListWidget>(window, "列表框_联想")) {}

  QStringList Suggest(const QString& typed) {
    code->setFocus();
    code->clear();
    QInputMethodEvent commit;
    commit.setCommitString(typed);
    QApplication::sendEvent(code, &commit);
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
  }

  QLineEdit* code;
  QListWidget* list;
};

void ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// No service at all: the window has only what it saved.
const Settings kNoService{"http://127.0.0.1:1/", "k", "", ""};

TEST(Suggestions, NamesFetchedAtTheFirstStartFindTheirCodesAndSurviveARestart) {
  FrozenSim sim;
  ASSERT_TRUE(sim.Ok());
  const QString name = SimName("000007");  // a built-in code
  ASSERT_FALSE(name.isEmpty());
  const QString row = QStringLiteral("000007  ") + name;
  {
    MainWindow window(sim.settings);
    ShowActive(&window);
    ASSERT_TRUE(WorkersDone());  // the names have come
    CodeBox box(&window);
    EXPECT_EQ(box.Suggest(name), QStringList{row});
    EXPECT_TRUE(box.list->isVisible());
  }
  MainWindow window(kNoService);
  ShowActive(&window);
  EXPECT_EQ(CodeBox(&window).Suggest(name), QStringList{row});  // before any reply
  ASSERT_TRUE(WorkersDone());
}

TEST(Suggestions, ADamagedOrOversizedSavedListIsIgnored) {
  struct Case {
    const char* what;
    QByteArray file;  // window.ini
    const char* typed;
    QStringList rows;
  } cases[] = {
      {"damaged lines, unquoted commas and control bytes around a good one",
       "[suggestions]\nnames=garbage\\n600234\\t\xe6\xb5\xa6\xe5\x8f\x91,x\\n\\x1\\t\\n"
       "600123\\t\xe6\xbe\x84\xe5\xb7\x9d\\n60012\\tA\\n\xff\xfe\n",
       "澄川",
       {U("600123  澄川")}},
      {"not a text at all", "[suggestions]\nnames=@ByteArray(\\x1\\x2)\n", "澄川", {}},
  };
  for (const Case& c : cases) {
    QFile file(WindowState::DefaultPath());
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.file);
    file.close();
    MainWindow window(kNoService);
    ShowActive(&window);
    EXPECT_EQ(CodeBox(&window).Suggest(U(c.typed)), c.rows) << c.what;
    ASSERT_TRUE(WorkersDone());
  }

  // A list longer than any the window writes is not read at all.
  WindowState().SetSavedNames(U("600123\t澄川\n") + QString(kMaxSavedNamesBytes, QChar('x')));
  MainWindow window(kNoService);
  ShowActive(&window);
  EXPECT_EQ(CodeBox(&window).Suggest(U("澄川")), QStringList{});
  ASSERT_TRUE(WorkersDone());
}

}  // namespace
}  // namespace tenlevel
