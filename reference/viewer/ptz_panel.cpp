#include "reference/viewer/ptz_panel.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "reference/viewer/ptz_commands.h"

namespace dvr::viewer {

PtzPanel::PtzPanel(QWidget* parent)
    : QWidget(parent),
      speed_(new QSlider(Qt::Horizontal)),
      channel_(new QSpinBox),
      click_centres_(new QCheckBox(tr("A click on the picture centres the camera"))),
      presets_(new QListWidget),
      preset_name_(new QLineEdit) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* pad = new QGridLayout;
  // A button that moves while held and stops on release.
  const auto hold = [&](const QString& text, const QString& name, unsigned char command, int row, int column) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    connect(button, &QPushButton::pressed, this, [this, command] { emit moveRequested(command); });
    connect(button, &QPushButton::released, this, [this] { emit stopRequested(); });
    pad->addWidget(button, row, column);
  };
  const PtzCommandIndexes& indexes = kPelcoDIndexes;
  hold(tr("Up"), "ptz-up", indexes.up, 0, 1);
  hold(tr("Left"), "ptz-left", indexes.left, 1, 0);
  hold(tr("Right"), "ptz-right", indexes.right, 1, 2);
  hold(tr("Down"), "ptz-down", indexes.down, 2, 1);
  hold(tr("Zoom +"), "ptz-zoom-in", indexes.zoom_in, 3, 0);
  hold(tr("Zoom −"), "ptz-zoom-out", indexes.zoom_out, 3, 2);
  hold(tr("Near"), "ptz-focus-near", indexes.focus_near, 4, 0);
  hold(tr("Far"), "ptz-focus-far", indexes.focus_far, 4, 2);
  layout->addLayout(pad);

  speed_->setRange(0, kPtzSpeedMax);
  speed_->setValue(kPtzSpeedMax / 2);
  channel_->setRange(0, 16);
  auto* form = new QFormLayout;
  form->addRow(tr("Speed"), speed_);
  form->addRow(tr("Channel"), channel_);
  layout->addLayout(form);
  layout->addWidget(click_centres_);

  layout->addWidget(presets_);
  preset_name_->setPlaceholderText(tr("preset name"));
  preset_name_->setMaxLength(15);
  layout->addWidget(preset_name_);
  auto* buttons = new QHBoxLayout;
  const auto button = [&](const QString& text, const QString& name, auto slot) {
    auto* push = new QPushButton(text);
    push->setObjectName(name);
    connect(push, &QPushButton::clicked, this, slot);
    buttons->addWidget(push);
  };
  button(tr("Go to"), "preset-go", [this] {
    if (const int number = SelectedPreset(); number > 0) emit goToPresetRequested(number);
  });
  button(tr("Store"), "preset-store", [this] {
    if (!preset_name_->text().isEmpty()) emit storePresetRequested(preset_name_->text());
  });
  button(tr("Delete"), "preset-delete", [this] {
    if (const int number = SelectedPreset(); number > 0) emit deletePresetRequested(number);
  });
  button(tr("List"), "preset-list", [this] { emit presetsRequested(); });
  layout->addLayout(buttons);
}

void PtzPanel::SetPresets(const std::vector<std::pair<int, QString>>& presets) {
  const int selected = SelectedPreset();
  presets_->clear();
  for (const auto& [number, name] : presets) {
    auto* item = new QListWidgetItem(QString("%1  %2").arg(number).arg(name), presets_);
    item->setData(Qt::UserRole, number);
    if (number == selected) presets_->setCurrentItem(item);
  }
}

int PtzPanel::SelectedPreset() const {
  const QListWidgetItem* item = presets_->currentItem();
  return item == nullptr ? 0 : item->data(Qt::UserRole).toInt();
}

}  // namespace dvr::viewer
