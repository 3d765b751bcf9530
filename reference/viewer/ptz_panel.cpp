/*
 * Turns button presses into signals that carry the command index the current protocol has for a
 * move, and keeps the preset list in step with the chosen channel. The constructor ends with
 * SetProtocol(std::nullopt), so the move buttons start disabled. A channel change goes through
 * ShowChannel, which refills the list from own_presets_ for channel 0 and from a plain numbering
 * otherwise. Each list item carries its preset number as user data, which SelectedPreset reads
 * back for go to, store and delete.
 */
#include "reference/viewer/ptz_panel.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace dvr::viewer {

namespace {

using host::PtzMove;

struct PadButton {
  PtzMove move;
  const char* text;
  const char* name;
  int row, column;
};
// The eight directions around the centre, then the lens: the closing or
// near side left, the opening or far side right.
constexpr PadButton kPadButtons[] = {
    {PtzMove::kUpLeft, "↖", "ptz-up-left", 0, 0},        {PtzMove::kTiltUp, "Up", "ptz-up", 0, 1},
    {PtzMove::kUpRight, "↗", "ptz-up-right", 0, 2},      {PtzMove::kPanLeft, "Left", "ptz-left", 1, 0},
    {PtzMove::kPanRight, "Right", "ptz-right", 1, 2},    {PtzMove::kDownLeft, "↙", "ptz-down-left", 2, 0},
    {PtzMove::kTiltDown, "Down", "ptz-down", 2, 1},      {PtzMove::kDownRight, "↘", "ptz-down-right", 2, 2},
    {PtzMove::kZoomOut, "Zoom −", "ptz-zoom-out", 3, 0}, {PtzMove::kZoomIn, "Zoom +", "ptz-zoom-in", 3, 2},
    {PtzMove::kFocusNear, "Near", "ptz-focus-near", 4, 0}, {PtzMove::kFocusFar, "Far", "ptz-focus-far", 4, 2},
    {PtzMove::kIrisClose, "Iris −", "ptz-iris-close", 5, 0}, {PtzMove::kIrisOpen, "Iris +", "ptz-iris-open", 5, 2},
};
constexpr int kRecorderChannelsMax = 16;

}  // namespace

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
  for (const PadButton& entry : kPadButtons) {
    auto* button = new QPushButton(tr(entry.text));
    button->setObjectName(entry.name);
    const PtzMove move = entry.move;
    // Moves while held: the press sends the move, the release the protocol's stop.
    connect(button, &QPushButton::pressed, this, [this, move] {
      if (protocol_) {
        if (const std::optional<int> command = host::PtzCommandOf(*protocol_, move)) {
          emit moveRequested(static_cast<unsigned char>(*command));
        }
      }
    });
    connect(button, &QPushButton::released, this, [this] {
      if (protocol_) {
        if (const std::optional<int> stop = host::PtzCommandOf(*protocol_, PtzMove::kStop)) {
          emit stopRequested(static_cast<unsigned char>(*stop));
        }
      }
    });
    // Indexed by the enum value, so SetProtocol and moveButton need no search. A move without a
    // row in kPadButtons would leave a null pointer here; SetProtocol walks the same table and so
    // meets only filled slots.
    buttons_[static_cast<std::size_t>(move)] = button;
    pad->addWidget(button, entry.row, entry.column);
  }
  layout->addLayout(pad);

  speed_->setRange(0, kPtzSpeedMax);
  // Integer division: 63 / 2 starts the slider at 31.
  speed_->setValue(kPtzSpeedMax / 2);
  channel_->setRange(0, kRecorderChannelsMax);
  // Qt shows this text in place of the minimum value, so channel 0 reads "own".
  channel_->setSpecialValueText(tr("own"));
  auto* form = new QFormLayout;
  form->addRow(tr("Speed"), speed_);
  form->addRow(tr("Channel"), channel_);
  layout->addLayout(form);
  layout->addWidget(click_centres_);
  // list_button_ is still null here, and ShowChannel uses it. Nothing below changes the spin box
  // value, so the slot cannot run before the button exists.
  connect(channel_, &QSpinBox::valueChanged, this, [this](int value) {
    // The list is refilled before the signal goes out, so a receiver that looks at it finds the
    // presets of the new channel.
    ShowChannel(value);
    emit channelChanged(value);
  });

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
    return push;
  };
  button(tr("Go to"), "preset-go", [this] {
    if (const int number = SelectedPreset(); number > 0) emit goToPresetRequested(number);
  });
  // Unlike go to and delete, this signal is sent without a selection too, with number 0.
  button(tr("Store"), "preset-store", [this] { emit storePresetRequested(SelectedPreset(), preset_name_->text()); });
  button(tr("Delete"), "preset-delete", [this] {
    if (const int number = SelectedPreset(); number > 0) emit deletePresetRequested(number);
  });
  list_button_ = button(tr("List"), "preset-list", [this] { emit presetsRequested(); });
  layout->addLayout(buttons);
  SetProtocol(std::nullopt);
}

void PtzPanel::SetProtocol(std::optional<int> protocol) {
  protocol_ = protocol;
  for (const PadButton& entry : kPadButtons) {
    buttons_[static_cast<std::size_t>(entry.move)]->setEnabled(protocol.has_value() &&
                                                              host::PtzCommandOf(*protocol, entry.move).has_value());
  }
}

void PtzPanel::SetPresets(const std::vector<std::pair<int, QString>>& presets) {
  // Kept even while a recorder channel is shown, so that ShowChannel can restore the list on the
  // way back to channel 0 without asking the device.
  own_presets_ = presets;
  if (channel() == 0) FillPresets(own_presets_);
}

void PtzPanel::ShowChannel(int channel) {
  const bool own = channel == 0;
  preset_name_->setEnabled(own);
  list_button_->setEnabled(own);
  if (own) {
    FillPresets(own_presets_);
    return;
  }
  std::vector<std::pair<int, QString>> serial;
  // The empty names make FillPresets label these by number alone.
  for (int number = 1; number <= host::kSerialPresets; ++number) serial.emplace_back(number, QString());
  FillPresets(serial);
}

void PtzPanel::FillPresets(const std::vector<std::pair<int, QString>>& presets) {
  // Must be read before clear(), which drops the current item. The number, not the row, is
  // restored, so preset 3 stays selected when the list changes; if the new list has no 3, nothing
  // is selected.
  const int selected = SelectedPreset();
  presets_->clear();
  for (const auto& [number, name] : presets) {
    // Number 3 named "Gate" shows as "3  Gate", and without a name as "Preset 3".
    auto* item = new QListWidgetItem(name.isEmpty() ? tr("Preset %1").arg(number) : QString("%1  %2").arg(number).arg(name),
                                     presets_);
    item->setData(Qt::UserRole, number);
    if (number == selected) presets_->setCurrentItem(item);
  }
}

int PtzPanel::SelectedPreset() const {
  const QListWidgetItem* item = presets_->currentItem();
  return item == nullptr ? 0 : item->data(Qt::UserRole).toInt();
}

}  // namespace dvr::viewer
