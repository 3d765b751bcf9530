// A device's settings: every configuration command of the library by the
// names `dvrhost config list` shows, as a form generated from the command's
// field table (the same tables dvrhost reads and writes JSON with). Read
// fills the form from the device (the command's record as the device holds
// it, with the command's defaults); Apply sends the edited record and shows
// the library's or the device's answer. The device work runs on the window's
// device-command thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTreeWidget>

#include <nlohmann/json.hpp>

#include "reference/host/config_catalogue.h"
#include "reference/host/host_libraries.h"

namespace dvr::viewer {

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // run(what, work): runs work(slot) for the current tile's device, and
  // reports with done(what, ok).
  using Work = std::function<bool(int slot, const host::StreamdeskApi& api)>;
  using Runner = std::function<void(const QString& what, Work work)>;
  SettingsDialog(Runner run, QWidget* parent = nullptr);

  QComboBox* commandBox() const { return commands_; }
  QTreeWidget* form() const { return form_; }
  QLabel* answer() const { return answer_; }
  // The field at path (names and list indexes joined by "/"), nullptr when none.
  QTreeWidgetItem* Field(const QString& path) const;
  void Read();
  void Apply();
  // Called with the result of Read's or Apply's work (on the window thread).
  void OnDone(const QString& what, bool ok);

 private:
  const host::ConfigCommand* Command() const;
  void Show(const nlohmann::json& record);
  nlohmann::json Edited() const;

  Runner run_;
  QComboBox* commands_;
  QTreeWidget* form_;
  QLabel* answer_;
  // The record read last, shared with the work that fills and sends it; the
  // queued hand-back orders every use.
  std::shared_ptr<std::vector<std::byte>> record_;
  std::shared_ptr<nlohmann::json> shown_;
};

}  // namespace dvr::viewer
