// The form a device is added to or edited in the address book with: address,
// port, user name and password (never shown), or for a generic RTSP or HTTP
// MJPEG camera its URL, whose host and port then stand for the address.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>

#include "reference/host/login_options.h"

namespace dvr::viewer {

class DeviceDialog : public QDialog {
  Q_OBJECT

 public:
  DeviceDialog(const host::DeviceLogin& login, QWidget* parent = nullptr);
  host::DeviceLogin Login() const;

 private:
  QLineEdit* url_;
  QLineEdit* address_;
  QSpinBox* port_;
  QLineEdit* user_;
  QLineEdit* password_;
};

}  // namespace dvr::viewer
