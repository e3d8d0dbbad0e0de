#include "gui/suggestions.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <algorithm>
#include <utility>
#include <vector>

#include "text/gbk.h"
#include "window/window_model.h"
#include "gui/control_factory.h"
#include "gui/qt_window_ops.h"
#include "gui/window_state.h"
#include "queries/service_log.h"
#include "quote/quote_names.h"
#include "view/stock_names.h"

namespace tenlevel {
namespace {

std::string ToGbk(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  return Utf8ToGbk(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

// A ten-level reply's code and name stand in its first few hundred bytes.
constexpr int kReplyHead = 1024;

}  // namespace

CodeSuggestionsPopup::CodeSuggestionsPopup(QWidget* window, QtWindowOps& ops, WindowState& state)
    : QObject(window),
      state_(state),
      ops_(ops),
      book_(BuiltInBatchCodes(), StockNames::FromSavedText(ToGbk(state.SavedNames()))),
      window_(window),
      code_(qobject_cast<QLineEdit*>(ops.Widget(Control::编辑框2))),
      list_(qobject_cast<QListWidget*>(ops.Widget(Control::列表框_联想))),
      raw_(qobject_cast<QPlainTextEdit*>(ops.Widget(Control::编辑框1))) {
  list_->setParent(window);  // hides it; shown only while there are suggestions
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setFrameShape(QFrame::Box);

  code_->installEventFilter(this);
  connect(code_, &QLineEdit::textEdited, this, &CodeSuggestionsPopup::Update);
  connect(list_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { Pick(list_->row(item)); });
  // Every query reads the code box, so a press of a query button queries the code it shows.
  for (Control button :
       {Control::按钮2, Control::按钮1, Control::按钮3, Control::按钮4, Control::按钮6}) {
    connect(qobject_cast<QPushButton*>(ops.Widget(button)), &QPushButton::clicked, this,
            [this] { book_.NoteQueried(ToGbk(code_->text())); });
  }
  connect(raw_, &QPlainTextEdit::textChanged, this, &CodeSuggestionsPopup::LearnFromRawReply);
}

void CodeSuggestionsPopup::FetchNames(const Settings& settings) {
  std::vector<std::string> watched;
  for (const QString& code : state_.Watchlist()) watched.push_back(code.toStdString());
  std::vector<std::string> codes = StartNameCodes(BuiltInBatchCodes(), watched);
  if (codes.empty()) return;
  ops_.StartWorker([this, &ops = ops_, codes = std::move(codes), settings] {
    const NameFetch fetch = FetchStockNames(codes, settings);
    // The popup lives as long as the window; Apply runs nothing once the window closes.
    ops.Apply([&](WindowOps&) {
      bool changed = false;
      for (const auto& [code, name] : fetch.names) changed = book_.LearnName(code, name) || changed;
      if (changed) SaveNames();
      if (!fetch.failure.empty()) {
        // The endpoint without the symbols asked for.
        const std::string shown = ShownServiceUrl(fetch.failedUrl);
        const std::string at =
            shown.empty() ? "" : " (" + shown.substr(0, shown.find("list=")) + ")";
        qWarning().noquote() << "tenlevel: stock names not fetched:" << FromGbk(fetch.failure + at);
      }
    });
  });
}

void CodeSuggestionsPopup::NoteName(const std::string& code, const std::string& name) {
  if (book_.NoteName(code, name)) SaveNames();
}

void CodeSuggestionsPopup::NoteNames(const StockNameList& names) {
  bool changed = false;
  for (const auto& [code, name] : names) changed = book_.NoteName(code, name) || changed;
  if (changed) SaveNames();
}

void CodeSuggestionsPopup::SaveNames() { state_.SetSavedNames(FromGbk(book_.Names().SavedText())); }

void CodeSuggestionsPopup::LearnFromRawReply() {
  // The raw box shows CRLF as LF; a ten-level reply has no line breaks, so the head is enough.
  // Only the head is read: the batch test appends to this box many times a second, and the whole
  // text grows without bound.
  QString head;
  for (QTextBlock block = raw_->document()->firstBlock();
       block.isValid() && head.size() < kReplyHead; block = block.next()) {
    if (block != raw_->document()->firstBlock()) head += QLatin1Char('\n');
    head += block.text();
  }
  head.truncate(kReplyHead);
  if (auto found = CodeAndNameOfTenLevelReply(ToGbk(head))) NoteName(found->code, found->name);
}

void CodeSuggestionsPopup::Update(const QString& typed) {
  std::vector<CodeSuggestion> matches = book_.Match(ToGbk(typed), kMaxRows);
  if (matches.empty() || !code_->hasFocus()) {
    Hide();
    return;
  }
  list_->clear();
  for (const CodeSuggestion& match : matches) {
    QString code = FromGbk(match.code);
    QString text = match.name.empty() ? code : code + QStringLiteral("  ") + FromGbk(match.name);
    auto* item = new QListWidgetItem(text, list_);
    item->setData(Qt::UserRole, code);
  }
  list_->setCurrentRow(-1);
  // Above the code box, its left edges aligned: below it the window ends.
  int rowHeight = list_->sizeHintForRow(0);
  int height = rowHeight * list_->count() + 2 * list_->frameWidth();
  int width = std::max(list_->sizeHintForColumn(0) + 2 * list_->frameWidth() + 8, 136);
  QPoint anchor = code_->mapTo(window_, QPoint(0, 0));
  list_->setGeometry(anchor.x(), anchor.y() - height - 2, width, height);
  list_->show();
  list_->raise();
}

void CodeSuggestionsPopup::Pick(int row) {
  QListWidgetItem* item = list_->item(row);
  if (item == nullptr) return;
  code_->setText(item->data(Qt::UserRole).toString());
  Hide();
  emit code_->returnPressed();  // as Enter in the box: the query runs for the code picked
}

void CodeSuggestionsPopup::Hide() {
  list_->hide();
  list_->clear();
}

bool CodeSuggestionsPopup::eventFilter(QObject* watched, QEvent* event) {
  if (watched != code_) return false;
  if (event->type() == QEvent::FocusOut) {
    Hide();
    return false;
  }
  if (!list_->isVisible()) return false;
  if (event->type() == QEvent::ShortcutOverride &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();  // Escape closes the list here rather than reaching the window's shortcut
    return true;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  int row = list_->currentRow();
  switch (key->key()) {
    case Qt::Key_Down:
      list_->setCurrentRow(std::min(row + 1, list_->count() - 1));
      return true;
    case Qt::Key_Up:
      list_->setCurrentRow(std::max(row - 1, -1));
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (row < 0) {
        Hide();
        return false;  // the code box's own Enter runs the query
      }
      Pick(row);
      return true;  // the box's own Enter would run the query a second time
    case Qt::Key_Escape:
      Hide();
      return true;
    default:
      return false;
  }
}

}  // namespace tenlevel
