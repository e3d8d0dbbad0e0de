// The big-order list and the order-queue boxes in the window: click the button against a loopback
// service and read the widgets.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTreeView>
#include <atomic>

#include "gui/main_window.h"
#include "gui_test_support.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

FixtureServer::Handler Answer(std::string body) {
  return [body = std::move(body)](const FixtureRequest&) {
    FixtureReply reply;
    reply.body = body;
    return reply;
  };
}

// The text colour of the entry `text` (a whole entry, not the tail of a longer one), or an
// invalid colour when the box holds no such entry.
QColor ColourOf(QPlainTextEdit* box, const QString& text) {
  QTextDocument* document = box->document();
  for (QTextCursor found = document->find(text); !found.isNull();
       found = document->find(text, found.selectionEnd())) {
    int start = found.selectionStart();
    if (start > 0 && document->characterAt(start - 1) != QChar(' ')) continue;
    QTextCursor at(document);
    at.setPosition(start + 1);  // the format of the character before the position
    return at.charFormat().foreground().color();
  }
  return {};
}

TEST(QueryViews, BigOrdersButtonFillsTheList) {
  // "买盘" and "卖盘" in GBK; the middle record is too short and takes no number.
  FixtureServer server(Answer(
      "09:30:01,10.50,500,\xC2\xF2\xC5\xCC|09:30:05,10.49|09:31:00,10.51,800,\xC2\xF4\xC5\xCC,x"));
  MainWindow window(Settings{server.BaseUrl(), "k", "", ""});
  window.show();
  auto* list = FindControl<QTreeView>(&window, "超级列表框_大单");
  QAbstractItemModel* model = list->model();
  FindControl<QPushButton>(&window, "按钮1")->click();
  ASSERT_TRUE(WaitUntil([&] { return model->rowCount() == 2; }));
  const char* expected[2][5] = {{"1", "09:30:01", "10.50", "500", "买盘"},
                                {"2", "09:31:00", "10.51", "800", "卖盘"}};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 5; ++c) {
      EXPECT_EQ(model->index(r, c).data().toString(), QString::fromUtf8(expected[r][c]))
          << r << "," << c;
    }
  }
  EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), QString::fromUtf8("买卖性质"));
  EXPECT_EQ(server.Requests().back().body, "&da=600123&key=k");
  EXPECT_TRUE(
      FindControl<QPlainTextEdit>(&window, "编辑框1")->toPlainText().startsWith("09:30:01,"));
  SaveScreenshot(&window, "big_orders");
}

TEST(QueryViews, OrderQueueButtonFillsLabelsAndBoxes) {
  // A bid queue of thousands of orders, the colour boundaries first; a short ask queue.
  constexpr int kBidEntries = 5000;
  std::string reply = "10.50|12|3400|9949|9950|99949|99950";
  for (int i = 5; i <= kBidEntries; ++i) reply += "|" + std::to_string(i * 100);
  reply += "||||10.51|8|2100|-500|-5000|abc";
  FixtureServer server(Answer(reply));
  MainWindow window(Settings{server.BaseUrl(), "k", "", ""});
  window.show();
  auto* bidLabel = FindControl<QLabel>(&window, "标签_买一");
  auto* askLabel = FindControl<QLabel>(&window, "标签_卖一");
  auto* bidBox = FindControl<QPlainTextEdit>(&window, "超级编辑框_买一五十");
  auto* askBox = FindControl<QPlainTextEdit>(&window, "超级编辑框_卖一五十");
  const QFont boxFont = bidBox->document()->defaultFont();
  FindControl<QPushButton>(&window, "按钮4")->click();
  ASSERT_TRUE(WaitUntil([&] { return !bidLabel->text().isEmpty(); }));
  EXPECT_EQ(bidLabel->text(), QString::fromUtf8("   价格：10.50       12       3400"));
  EXPECT_EQ(askLabel->text(), QString::fromUtf8("   价格：10.51       8       2100"));
  EXPECT_EQ(askBox->toPlainText(), "-5    -50    0    ");
  QStringList lines = bidBox->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), kBidEntries / 10);
  EXPECT_EQ(lines[0], "99.49    99.5    999.49    999.5    5    6    7    8    9    10    ");
  EXPECT_EQ(lines.back(),
            "4991    4992    4993    4994    4995    4996    4997    4998    4999    5000    ");
  const QColor black(0, 0, 0), violet(144, 0, 255), red(255, 0, 0);
  EXPECT_EQ(ColourOf(bidBox, "99.49    "), black);
  EXPECT_EQ(ColourOf(bidBox, "99.5    "), violet);
  EXPECT_EQ(ColourOf(bidBox, "999.49    "), violet);
  EXPECT_EQ(ColourOf(bidBox, "999.5    "), red);
  EXPECT_EQ(ColourOf(askBox, "-50    "), violet);
  // The entries keep the box's own font.
  QTextCursor at(bidBox->document());
  at.setPosition(1);
  EXPECT_EQ(at.charFormat().font().family(), boxFont.family());
  EXPECT_EQ(server.Requests().back().body, "&wt=600123&key=k");
  SaveScreenshot(&window, "order_queue");
}

TEST(QueryViews, TheOrderQueueBoxKeepsTheReadersPlaceAndItsTextStaysReadable) {
  // Two queries of a long queue: the second one's price tells its display apart.
  std::atomic<int> replies{0};
  FixtureServer server([&](const FixtureRequest&) {
    std::string body = replies++ == 0 ? "10.50|12|3400" : "10.60|12|3400";
    for (int i = 1; i <= 2000; ++i) body += "|" + std::to_string(i * 100);
    FixtureReply reply;
    reply.body = body + "||||10.51|8|2100|500";
    return reply;
  });
  MainWindow window(Settings{server.BaseUrl(), "k", "", ""});
  window.show();
  auto* bidLabel = FindControl<QLabel>(&window, "标签_买一");
  auto* bidBox = FindControl<QPlainTextEdit>(&window, "超级编辑框_买一五十");
  auto* button = FindControl<QPushButton>(&window, "按钮4");
  button->click();
  ASSERT_TRUE(WaitUntil([&] { return bidLabel->text().contains("10.50"); }));
  QScrollBar* scroll = bidBox->verticalScrollBar();
  ASSERT_GT(scroll->maximum(), 20);
  scroll->setValue(20);
  button->click();
  ASSERT_TRUE(WaitUntil([&] { return bidLabel->text().contains("10.60"); }));
  EXPECT_EQ(scroll->value(), 20);
  const QString text = bidBox->toPlainText();
  ASSERT_EQ(text.split('\n').size(), 200);

  bidBox->selectAll();
  bidBox->copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(bidBox);
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(reader->textInterface(), nullptr);
  EXPECT_EQ(reader->textInterface()->text(0, reader->textInterface()->characterCount()), text);
}

}  // namespace
}  // namespace tenlevel
