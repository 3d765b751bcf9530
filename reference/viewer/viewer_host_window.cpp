/*
 * Queues Deliver on this object's thread when messages_ calls back, then drains the waiting
 * messages and emits posted for each, in list order.
 */
#include "reference/viewer/viewer_host_window.h"

#include <QMetaObject>

namespace dvr::viewer {

ViewerHostWindow::ViewerHostWindow(QObject* parent)
    : QObject(parent), messages_([this] { QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection); }) {}

void ViewerHostWindow::Deliver() {
  for (const PostedMessage& posted_message : messages_.TakeAll()) {
    emit posted(posted_message.message, posted_message.wparam, posted_message.lparam);
  }
}

}  // namespace dvr::viewer
