#include "gui/everyday.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

#include "app/code_suggestions.h"
#include "gui/keyboard.h"
#include "gui/list_export.h"
#include "gui/live_refresh.h"
#include "gui/qt_window_ops.h"
#include "gui/status_line.h"
#include "gui/suggestions.h"

namespace tenlevel {
namespace {

constexpr int kMargin = 8;
constexpr int kChoiceWidth = 72;
constexpr int kChoiceLabelWidth = 64;

void AddRefreshChoice(QWidget* window, LiveRefresh* refresh, int top) {
  auto* choice = new QComboBox(window);
  choice->setObjectName(QStringLiteral("refreshInterval"));
  for (int seconds : kRefreshSeconds) {
    choice->addItem(seconds == 0 ? QStringLiteral("关") : QStringLiteral("%1 秒").arg(seconds),
                    seconds);
  }
  choice->setToolTip(QStringLiteral("定时重新查询已打开的数据；修改股票代码后停止，直到再次查询"));
  int left = window->width() - kMargin - kChoiceWidth;
  choice->setGeometry(left, top, kChoiceWidth, kStripHeight - 2);
  auto* label = new QLabel(QStringLiteral("自动刷新："), window);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setGeometry(left - kChoiceLabelWidth, top, kChoiceLabelWidth, kStripHeight - 2);
  label->setBuddy(choice);
  QObject::connect(choice, &QComboBox::currentIndexChanged, refresh, [refresh, choice](int index) {
    refresh->SetInterval(std::chrono::seconds(choice->itemData(index).toInt()));
  });
}

void AddExports(QtWindowOps& ops) {
  auto* code = qobject_cast<QLineEdit*>(ops.Widget(Control::编辑框2));
  const std::pair<Control, QString> lists[] = {
      {Control::超级列表框_大单, QStringLiteral("大单数据")},
      {Control::超级列表框_逐笔, QStringLiteral("实时逐笔数据")},
      {Control::超级列表框_逐笔1, QStringLiteral("分页逐笔数据")}};
  for (const auto& [list, title] : lists) {
    auto* view = qobject_cast<QTreeView*>(ops.Widget(list));
    AddExportAction(view, [code, title] {
      QByteArray typed = code->text().toUtf8();
      bool named =
          IsStockCode(std::string_view(typed.constData(), static_cast<size_t>(typed.size())));
      return title + (named ? QStringLiteral("_") + code->text() : QString()) +
             QStringLiteral(".csv");
    });
  }
}

}  // namespace

void InstallEverydayUse(QWidget* window, QtWindowOps& ops, const Settings& settings) {
  int formHeight = window->height();
  window->setFixedSize(window->width(), formHeight + kStripHeight);
  int top = formHeight;

  auto* status = new StatusLine(window, settings.serviceUrl);
  auto* refresh = new LiveRefresh(window, ops);
  AddRefreshChoice(window, refresh, top);
  status->setGeometry(kMargin, top,
                      window->width() - 3 * kMargin - kChoiceWidth - kChoiceLabelWidth,
                      kStripHeight - 2);

  new CodeSuggestionsPopup(window, ops);
  AddExports(ops);
  InstallKeyboard(window, ops);
}

}  // namespace tenlevel
