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

#include "app/gbk.h"

namespace tenlevel {
namespace {

QFont FontOf(const FontSpec& spec, const QFont& base) {
  QFont font = base;
  if (!spec.face.empty()) font.setFamilies({FromGbk(spec.face)});
  if (spec.pixelSize > 0) font.setPixelSize(spec.pixelSize);
  if (spec.pointSize > 0) font.setPointSize(spec.pointSize);
  if (spec.bold) font.setBold(true);
  return font;
}

void SetColours(QWidget* widget, const ControlSpec& spec) {
  if (spec.textColour == kAutoColour && spec.background == kAutoColour) return;
  QPalette palette = widget->palette();
  auto colour = [](Colour c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
  if (spec.textColour != kAutoColour) palette.setColor(QPalette::Text, colour(spec.textColour));
  if (spec.background != kAutoColour) palette.setColor(QPalette::Base, colour(spec.background));
  widget->setPalette(palette);
}

QWidget* CreateListView(const ControlSpec& spec, QWidget* parent, ListModel** model) {
  QStringList titles;
  for (const auto& column : spec.columns) titles << FromGbk(column.title);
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
  for (int i = 0; i < static_cast<int>(spec.columns.size()); ++i) {
    view->setColumnWidth(i, spec.columns[i].width);
  }
  *model = listModel;
  return view;
}

QWidget* CreateWidget(const ControlSpec& spec, QWidget* parent, ListModel** model) {
  QString text = FromGbk(spec.text);
  switch (spec.kind) {
    case ControlKind::kEditBox:
      if (spec.multiLine) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return edit;
      }
      return new QLineEdit(text, parent);
    case ControlKind::kRichTextBox: {
      auto* edit = new QTextEdit(parent);
      edit->setAcceptRichText(false);
      edit->setReadOnly(spec.readOnly);
      edit->setLineWrapMode(QTextEdit::WidgetWidth);
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      return edit;
    }
    case ControlKind::kListView:
      return CreateListView(spec, parent, model);
    case ControlKind::kLabel:
    case ControlKind::kTransparentLabel: {
      auto* label = new QLabel(text, parent);
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      if (spec.kind == ControlKind::kTransparentLabel) label->setAttribute(Qt::WA_TransparentForMouseEvents);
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
      for (const auto& page : spec.pages) tabs->addTab(new QWidget, FromGbk(page));
      return tabs;
    }
    case ControlKind::kButton:
      return new QPushButton(text, parent);
    case ControlKind::kListBox:
      return new QListWidget(parent);
  }
  return new QWidget(parent);
}

}  // namespace

QString FromGbk(const std::string& gbk) {
  std::string utf8 = GbkToUtf8(gbk);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QWidget* CreateControl(const ControlSpec& spec, QWidget* parent, ListModel** model) {
  *model = nullptr;
  QWidget* widget = CreateWidget(spec, parent, model);
  widget->setObjectName(FromGbk(spec.name));
  widget->setGeometry(spec.left, spec.top, spec.width, spec.height);
  if (!spec.font.face.empty() || spec.font.pixelSize || spec.font.pointSize || spec.font.bold) {
    widget->setFont(FontOf(spec.font, widget->font()));
  }
  SetColours(widget, spec);
  widget->setVisible(spec.shown);
  return widget;
}

}  // namespace tenlevel
