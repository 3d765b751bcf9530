// The viewer's host window: what the libraries post is queued (post only
// queues and returns) and handed to the Qt event loop, which emits each
// message on the window thread in the order posted.
#pragma once

#include <QObject>

#include "reference/viewer/posted_messages.h"

namespace dvr::viewer {

class ViewerHostWindow : public QObject {
  Q_OBJECT

 public:
  explicit ViewerHostWindow(QObject* parent = nullptr);

  HostWindow* window() { return messages_.window(); }

 signals:
  void posted(quint32 message, quintptr wparam, qintptr lparam);

 private:
  void Deliver();

  PostedMessages messages_;
};

}  // namespace dvr::viewer
