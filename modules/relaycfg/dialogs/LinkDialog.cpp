/*
 * Edits the link settings held in the caller's LinkDialogLogic. buildUi() fills the controls from
 * the logic, and changes of mode or transport go back to it at once, so that its enabling rules
 * can decide which fields are open. The other values are read on OK, when the logic decides
 * whether the dialog closes.
 */
#include "LinkDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace relaycfg {
// applyEnabling() reads the combos and looks up the address row by name, so it can only run once
// buildUi() has made, named and laid them out.
LinkDialog::LinkDialog(LinkDialogLogic& logic, QWidget* parent)
    : ColoredDialog(parent), logic_(logic) {
  buildUi();
  applyEnabling();
}

void LinkDialog::buildUi() {
  setWindowTitle(text(5));
  mode_ = combo({text(16), text(17)});
  transport_ = combo({"TCP/IP", "RS232"});
  QStringList ports;
  // The logic stores list positions, not the shown values: portCOM 0 is Com1, and baudRate 5 is
  // 9600. Reordering or inserting entries would change the meaning of stored settings.
  for (int i = 1; i <= 9; ++i) ports << QStringLiteral("Com%1").arg(i);
  com_ = combo(ports);
  baud_ = combo({"110", "300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"});
  buffer_ = combo({"800", "1500", "2048", "3072", "4096"});
  format_ = new QLineEdit(QString::fromStdString(logic_.formatCOM));
  format_->setMaxLength(3);
  port_ = digitsEdit(5);
  port_->setText(QString::fromStdString(logic_.portText));
  poll_ = digitsEdit(3);
  poll_->setText(QString::fromStdString(logic_.pollText));
  // The four spin boxes share one parent widget, so enabling or disabling that widget switches the
  // whole address.
  auto* address = new QWidget;
  name(address, kLinkAddress);
  auto* row = new QHBoxLayout(address);
  row->setContentsMargins(0, 0, 0, 0);
  for (size_t i = 0; i < address_.size(); ++i) {
    address_[i] = new QSpinBox;
    address_[i]->setRange(0, 255);
    address_[i]->setValue(logic_.address[i]);
    row->addWidget(address_[i]);
  }
  const std::pair<QWidget*, int> named[] = {{mode_, kLinkModeCombo},     {transport_, kLinkTransportCombo},
                                            {com_, kLinkComCombo},       {baud_, kLinkBaudCombo},
                                            {format_, kLinkFormatEdit},  {buffer_, kLinkBufferCombo},
                                            {port_, kLinkPortEdit},      {poll_, kLinkPollEdit}};
  for (const auto& [widget, id] : named) name(widget, id);
  // The stored positions are set before the signals are connected, so filling the combos does not
  // run the handlers below.
  mode_->setCurrentIndex(logic_.mode);
  transport_->setCurrentIndex(logic_.transport);
  com_->setCurrentIndex(logic_.portCOM);
  baud_->setCurrentIndex(logic_.baudRate);
  buffer_->setCurrentIndex(logic_.ipBuffSize);
  for (QLineEdit* e : {poll_, port_, format_}) ownField(e);

  auto* form = new QFormLayout(this);
  form->addRow(text(5), mode_);
  form->addRow(text(8), transport_);
  form->addRow(text(9), com_);
  form->addRow(text(10), baud_);
  form->addRow(text(11), format_);
  form->addRow(text(13), port_);
  form->addRow(text(12), address);
  form->addRow(text(14), buffer_);
  form->addRow(text(15), poll_);
  form->addRow(okCancel());
  connect(mode_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The typed port goes to the logic before setMode(), which may replace it, and the field then
    // shows whatever the logic holds.
    logic_.portText = port_->text().toStdString();
    logic_.setMode(index);
    port_->setText(QString::fromStdString(logic_.portText));
    applyEnabling();
  });
  connect(transport_, &QComboBox::currentIndexChanged, this, [this](int index) {
    logic_.transport = index;
    applyEnabling();
  });
}

void LinkDialog::applyEnabling() {
  // The current choices must be in the logic first, because enabling() takes no arguments and
  // answers from the logic's own state.
  logic_.mode = mode_->currentIndex();
  logic_.transport = transport_->currentIndex();
  const LinkEnabling e = logic_.enabling();
  port_->setEnabled(e.port);
  control(kLinkAddress)->setEnabled(e.address);
  poll_->setEnabled(e.poll);
  for (QWidget* w : std::initializer_list<QWidget*>{com_, baud_, format_}) w->setEnabled(e.serial);
}

void LinkDialog::readControls() {
  logic_.mode = mode_->currentIndex();
  logic_.transport = transport_->currentIndex();
  logic_.portCOM = com_->currentIndex();
  logic_.baudRate = baud_->currentIndex();
  logic_.ipBuffSize = buffer_->currentIndex();
  logic_.formatCOM = format_->text().toStdString();
  logic_.portText = port_->text().toStdString();
  logic_.pollText = poll_->text().toStdString();
  for (size_t i = 0; i < address_.size(); ++i) logic_.address[i] = address_[i]->value();
}

void LinkDialog::accept() {
  readControls();
  const DialogVerdict v = logic_.accept();
  // The logic may have changed the poll text while checking it, so the field is updated even when
  // the dialog stays open.
  poll_->setText(QString::fromStdString(logic_.pollText));
  if (v.close) return QDialog::accept();
  // Text id 0 means that no message appears; only the focus moves to the field at fault.
  refuse(v.focus, 0, 0, false);
}

}  // namespace relaycfg
