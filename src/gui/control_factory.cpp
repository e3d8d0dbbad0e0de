#include "gui/control_factory.h"

#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>
#include <algorithm>

#include "gui/rich_box.h"
#include "text/gbk.h"

namespace tenlevel {
namespace {

QFont FontOf(const FontSpec& entry, const QFont& base) {
  QFont font = base;
  if (!entry.face.empty()) font.setFamilies({FromGbk(entry.face)});
  if (entry.pixelSize > 0) font.setPixelSize(entry.pixelSize);
  if (entry.pointSize > 0) font.setPointSize(entry.pointSize);
  if (entry.bold) font.setBold(true);
  return font;
}

void SetColours(QWidget* widget, const ControlSpec& entry) {
  if (entry.textColour == kAutoColour && entry.background == kAutoColour) return;
  QPalette palette = widget->palette();
  auto colour = [](Colour c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
  if (entry.textColour != kAutoColour) palette.setColor(QPalette::Text, colour(entry.textColour));
  if (entry.background != kAutoColour) palette.setColor(QPalette::Base, colour(entry.background));
  widget->setPalette(palette);
}

QWidget* CreateListView(const ControlSpec& entry, QWidget* parent, ListModel** model) {
  QStringList titles;
  for (const auto& column : entry.columns) titles << FromGbk(column.title);
  auto* view = new QTreeView(parent);
  auto* listModel = new ListModel(titles, view);
  view->setModel(listModel);
  view->setRootIsDecorated(false);
  view->setUniformRowHeights(true);
  view->setAlternatingRowColors(false);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->header()->setStretchLastSection(false);
  view->header()->setMinimumSectionSize(0);
  view->header()->setDefaultAlignment(Qt::AlignCenter);
  for (int i = 0; i < static_cast<int>(entry.columns.size()); ++i) {
    view->setColumnWidth(i, entry.columns[i].width);
  }
  *model = listModel;
  return view;
}

QWidget* CreateWidget(const ControlSpec& entry, QWidget* parent, ListModel** model) {
  QString text = FromGbk(entry.text);
  switch (entry.kind) {
    case ControlKind::kEditBox:
      if (entry.multiLine) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return edit;
      }
      return new QLineEdit(text, parent);
    case ControlKind::kRichTextBox: {
      if (!entry.readOnly) {
        // An editable rich box receives displays of any length (an order queue of thousands of
        // entries): a plain text edit keeps the coloured runs but lays out only the lines shown.
        auto* edit = new QPlainTextEdit(parent);
        edit->setProperty(kLongRichBoxProperty, true);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return edit;
      }
      // The read-only box is a display laid out for a 9-point fixed-pitch face: its longest line
      // is 31 half-width cells and it shows 26 lines. Lines as tall as that face needs (not the
      // CJK face's taller default, which only a QTextEdit's layout lets us change) and no frame
      // let all of it fit the form's box.
      auto* edit = new QTextEdit(parent);
      edit->setAcceptRichText(false);
      edit->setReadOnly(true);
      edit->setLineWrapMode(QTextEdit::WidgetWidth);
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      edit->setFrameShape(QFrame::NoFrame);
      edit->document()->setDocumentMargin(2);
      edit->setProperty(kLineHeightProperty, 16);
      return edit;
    }
    case ControlKind::kListView:
      return CreateListView(entry, parent, model);
    case ControlKind::kLabel:
    case ControlKind::kTransparentLabel: {
      auto* label = new QLabel(text, parent);
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      if (entry.kind == ControlKind::kTransparentLabel)
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
      return label;
    }
    case ControlKind::kGroupBox:
      return new QGroupBox(text, parent);
    case ControlKind::kShapeBox: {
      auto* frame = new QFrame(parent);
      frame->setFrameShape(QFrame::Box);
      return frame;
    }
    case ControlKind::kTabControl: {
      auto* tabs = new QTabWidget(parent);
      for (const auto& page : entry.pages) tabs->addTab(new QWidget, FromGbk(page));
      return tabs;
    }
    case ControlKind::kButton:
      return new QPushButton(text, parent);
    case ControlKind::kListBox:
      return new QListWidget(parent);
  }
  return new QWidget(parent);
}

// What a list stands under, for its accessible name: the nearest tab page's title or captioned
// group box among its owners ("实时逐笔数据", "大单数据：(实时)"); the form names lists only
// internally.
std::string ListCaption(const ControlSpec& entry) {
  const ControlSpec* node = &entry;
  while (node->parent) {
    const ControlSpec* owner = nullptr;
    for (const ControlSpec& candidate : WindowControls()) {
      if (candidate.id == *node->parent) owner = &candidate;
    }
    if (owner == nullptr) return {};
    if (node->tabPage >= 0 && static_cast<size_t>(node->tabPage) < owner->pages.size()) {
      return owner->pages[static_cast<size_t>(node->tabPage)];
    }
    if (owner->kind == ControlKind::kGroupBox && !owner->text.empty()) return owner->text;
    node = owner;
  }
  return {};
}

}  // namespace

QString FromGbk(const std::string& gbk) {
  // Most texts the window shows are numbers and codes: ASCII is the same bytes in GBK and Latin-1.
  if (std::all_of(gbk.begin(), gbk.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
  std::string utf8 = GbkToUtf8(gbk);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QWidget* CreateControl(const ControlSpec& entry, QWidget* parent, ListModel** model) {
  *model = nullptr;
  QWidget* widget = CreateWidget(entry, parent, model);
  widget->setObjectName(FromGbk(entry.name));
  if (entry.kind == ControlKind::kListView) widget->setAccessibleName(FromGbk(ListCaption(entry)));
  widget->setGeometry(entry.left, entry.top, entry.width, entry.height);
  if (!entry.font.face.empty() || entry.font.pixelSize || entry.font.pointSize || entry.font.bold) {
    widget->setFont(FontOf(entry.font, widget->font()));
  }
  SetColours(widget, entry);
  widget->setVisible(entry.shown);
  return widget;
}

}  // namespace tenlevel
