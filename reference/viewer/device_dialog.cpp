/*
 * Fills the form's fields from a login and reads them back into a fresh one in Login(); a typed
 * URL disables address and port.
 */
#include "reference/viewer/device_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>

namespace dvr::viewer {

DeviceDialog::DeviceDialog(const host::DeviceLogin& login, QWidget* parent)
    : QDialog(parent),
      url_(new QLineEdit(QString::fromStdString(login.url))),
      address_(new QLineEdit(QString::fromStdString(login.address))),
      port_(new QSpinBox),
      user_(new QLineEdit(QString::fromStdString(login.user))),
      password_(new QLineEdit(QString::fromStdString(login.password))) {
  setWindowTitle(login.address.empty() && login.url.empty() ? tr("Add a device") : tr("Edit the device"));
  port_->setRange(1, 65535);
  port_->setValue(login.port);
  password_->setEchoMode(QLineEdit::Password);
  auto* form = new QFormLayout(this);
  url_->setPlaceholderText(tr("rtsp://… or http://… of an ordinary camera"));
  const auto by_url = [this] {
    address_->setEnabled(url_->text().trimmed().isEmpty());
    port_->setEnabled(url_->text().trimmed().isEmpty());
  };
  connect(url_, &QLineEdit::textChanged, this, by_url);
  // Called once by hand because textChanged reports only later edits: a login that comes with a
  // URL must open with address and port already disabled.
  by_url();
  form->addRow(tr("URL"), url_);
  form->addRow(tr("Address"), address_);
  form->addRow(tr("Port"), port_);
  form->addRow(tr("User"), user_);
  form->addRow(tr("Password"), password_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

host::DeviceLogin DeviceDialog::Login() const {
  host::DeviceLogin login;
  // A disabled field is still read, so beside a URL the login also carries whatever address and
  // port the form shows. Address and URL are trimmed; user and password are taken as typed, since
  // blanks may belong to them.
  login.address = address_->text().trimmed().toStdString();
  login.port = static_cast<uint16_t>(port_->value());
  login.user = user_->text().toStdString();
  login.password = password_->text().toStdString();
  login.url = url_->text().trimmed().toStdString();
  return login;
}

}  // namespace dvr::viewer
