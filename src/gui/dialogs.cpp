/*
 * Wraps Qt's file, input and message dialogs and sets every visible label and button text in
 * Chinese. The first three run modally through exec() and return only once they are closed.
 * SettingsBox only builds its box and hands it to the caller to show.
 */
#include "gui/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tenlevel {
namespace {

const QString kOk = QStringLiteral("确定");
const QString kCancel = QStringLiteral("取消");

}  // namespace

QString AskSavePath(QWidget* parent, const QString& title, const QString& suggested,
                    const QString& filter) {
  QFileDialog dialog(parent, title, suggested, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("位置："));
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件名："));
  dialog.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型："));
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("保存"));
  dialog.setLabelText(QFileDialog::Reject, kCancel);
  // A cancel or a selection with no files returns an empty string, which callers read as
  // cancelled.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

bool AskText(QWidget* parent, const QString& title, const QString& label, QString* text) {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(title);
  dialog.setLabelText(label);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setOkButtonText(kOk);
  dialog.setCancelButtonText(kCancel);
  // On cancel, *text is left as it was; text must not be null.
  if (dialog.exec() != QDialog::Accepted) return false;
  *text = dialog.textValue();
  return true;
}

void ShowWarning(QWidget* parent, const QString& title, const QString& text) {
  // Creating the box with NoButton and then adding kOk makes the box's only button read "确定".
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
  box.addButton(kOk, QMessageBox::AcceptRole);
  box.exec();
}

std::unique_ptr<QMessageBox> SettingsBox(const SettingsLoad& load) {
  QString lines;
  for (const SettingsDiagnostic& diagnostic : load.diagnostics) {
    // Each diagnostic gets its prefix and a trailing newline; the trimmed() call below drops the
    // last newline.
    lines += (diagnostic.error ? QStringLiteral("错误：") : QStringLiteral("警告：")) +
             QString::fromUtf8(diagnostic.text) + QStringLiteral("\n");
  }
  // A single error makes the box critical and says the program will exit; the box itself only
  // reports this.
  const bool errors = load.HasErrors();
  auto box = std::make_unique<QMessageBox>(
      errors ? QMessageBox::Critical : QMessageBox::Warning, QStringLiteral("股票十档查询：设置"),
      errors ? QStringLiteral("设置无法使用，程序将退出：") : QStringLiteral("设置有以下问题："));
  box->setInformativeText(lines.trimmed());
  box->addButton(kOk, QMessageBox::AcceptRole);
  return box;
}

}  // namespace tenlevel
